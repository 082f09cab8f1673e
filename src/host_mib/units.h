// Unit conversions shared by every group: megabytes and thousandths of a percent.
#pragma once

#include <cstdint>

namespace zph_net {

// Bytes to whole megabytes, half a megabyte rounding up.
long long bytesToMb(long long nBytes);

// An unsigned byte count taken as signed, in megabytes, for an INTEGER cell or
// scalar (which keeps the low 32 bits).
long megabytesOf(std::uint64_t nBytes);

// nPart/nTotal in thousandths of a percent, rounded up from the integer half
// of nTotal; 0 when nTotal is 0.
long long calcPerc(long long nPart, long long nTotal);

// A fraction (1.0 is 100 %) in thousandths of a percent, truncated toward zero.
std::int32_t fractionToPerc(double dFraction);

// A percentage (100.0 is 100 %) in thousandths of a percent, truncated toward zero.
std::int32_t percentToPerc(double dPercent);

}  // namespace zph_net

#include "host_mib/units.h"

#include <cmath>
#include <limits>

namespace zph_net {
namespace {

constexpr long long kBytesPerMb = 1LL << 20;
constexpr long long kHalfMb = 1LL << 19;
constexpr long long kPercScale = 100000;

// Truncates toward zero. A value outside the 32-bit range would make the cast
// undefined, so it saturates instead, and a NaN gives 0.
std::int32_t truncateToInt32(double dValue) {
  if (std::isnan(dValue)) return 0;
  constexpr double kMin = std::numeric_limits<std::int32_t>::min();
  constexpr double kMax = std::numeric_limits<std::int32_t>::max();
  if (dValue <= kMin) return std::numeric_limits<std::int32_t>::min();
  if (dValue >= kMax) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(dValue);
}

}  // namespace

long long bytesToMb(long long nBytes) {
  const long long nMb = nBytes / kBytesPerMb;
  return nBytes % kBytesPerMb >= kHalfMb ? nMb + 1 : nMb;
}

long megabytesOf(std::uint64_t nBytes) { return static_cast<long>(bytesToMb(static_cast<long long>(nBytes))); }

long long calcPerc(long long nPart, long long nTotal) {
  if (nTotal == 0) return 0;
  const long long nScaled = nPart * kPercScale;
  const long long nPerc = nScaled / nTotal;
  return nScaled % nTotal >= nTotal / 2 ? nPerc + 1 : nPerc;
}

std::int32_t fractionToPerc(double dFraction) { return truncateToInt32(dFraction * 100000.0); }

std::int32_t percentToPerc(double dPercent) { return truncateToInt32(dPercent * 1000.0); }

}  // namespace zph_net

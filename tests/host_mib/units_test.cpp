#include "host_mib/units.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace zph_net {
namespace {

struct MbCase {
  long long nBytes;
  long long nMb;
};

TEST(BytesToMb, RoundsToNearestMegabyteHalfUp) {
  const MbCase cases[] = {
      {0, 0},          {524287, 0},    {524288, 1},          {1048576, 1},
      {1572863, 1},    {1572864, 2},   {8589934592LL, 8192}, {(5LL << 40) + (1LL << 19), (5LL << 20) + 1},
  };
  for (const MbCase& c : cases) {
    EXPECT_EQ(bytesToMb(c.nBytes), c.nMb) << c.nBytes << " bytes";
  }
}

struct PercCase {
  long long nPart;
  long long nTotal;
  long long nPerc;
};

TEST(CalcPerc, ThousandthsOfAPercentRoundedAtIntegerHalf) {
  const PercCase cases[] = {
      {5, 0, 0},         {0, 0, 0},         {1, 2, 50000},     {1, 3, 33334},
      {2, 3, 66667},     {1, 7, 14286},     {3, 7, 42857},     {3, 4, 75000},
      {0, 9, 0},         {9, 9, 100000},    {1, 200001, 1},    {1, 200002, 0},
      {92233720368547LL, 92233720368547LL, 100000},
  };
  for (const PercCase& c : cases) {
    EXPECT_EQ(calcPerc(c.nPart, c.nTotal), c.nPerc) << c.nPart << "/" << c.nTotal;
  }
}

struct FractionCase {
  double dValue;
  std::int32_t nPerc;
};

TEST(FractionToPerc, TruncatesTowardZero) {
  const FractionCase cases[] = {
      {0.0, 0},          {0.5, 50000},    {0.123456789, 12345}, {0.4567891, 45678},
      {0.999999999, 99999}, {1.0, 100000}, {3.25, 325000},      {-0.000019, -1},
  };
  for (const FractionCase& c : cases) {
    EXPECT_EQ(fractionToPerc(c.dValue), c.nPerc) << c.dValue;
  }
}

TEST(PercentToPerc, TruncatesTowardZero) {
  const FractionCase cases[] = {
      {0.0, 0}, {12.345, 12345}, {50.0, 50000}, {99.9999999, 99999}, {100.0, 100000},
  };
  for (const FractionCase& c : cases) {
    EXPECT_EQ(percentToPerc(c.dValue), c.nPerc) << c.dValue;
  }
}

TEST(FractionToPerc, SaturatesWhatNoInt32Holds) {
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  EXPECT_EQ(fractionToPerc(1e30), kMax);
  EXPECT_EQ(fractionToPerc(-1e30), kMin);
  EXPECT_EQ(fractionToPerc(std::numeric_limits<double>::infinity()), kMax);
  EXPECT_EQ(fractionToPerc(std::numeric_limits<double>::quiet_NaN()), 0);
}

}  // namespace
}  // namespace zph_net

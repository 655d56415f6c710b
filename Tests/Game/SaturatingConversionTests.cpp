// SaturatingConversion of the game-services client in the bench: both
// helpers over the limits of 32 and 64 bits and their neighbours, the
// infinities, NaN and fractions of either sign.
#include "Tests/Game/Support/GameBenchProcess.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace
{
// Drives the double-to-integer conversions with a table of inputs and the 32-bit and 64-bit
// results expected for each. One bench run serves the whole table: the test sends every value
// through both conversions and compares each answer with its own column, so one input can saturate
// in 32 bits and still convert exactly in 64.
struct ConversionRow
{
    double value;
    int32_t int32;
    int64_t int64;
};

const int32_t kMax32 = std::numeric_limits<int32_t>::max();
const int32_t kMin32 = std::numeric_limits<int32_t>::min();
const int64_t kMax64 = std::numeric_limits<int64_t>::max();
const int64_t kMin64 = std::numeric_limits<int64_t>::min();
// 2^63 and the doubles next to it: 2^63 - 1024 below, 2^63 + 2048 above.
const double kTwoTo63 = 9223372036854775808.0;

// In range the fraction is dropped, out of range the nearer limit is returned, and NaN gives 0 in
// both widths. 2147483648.0 therefore gives kMax32 but stays 2147483648 as an int64_t.
TEST(SaturatingConversionTest, TruncatesTowardZeroAndSaturatesAtBothLimits)
{
    // Fractions next to a limit tell truncation from clamping: -2147483648.5 truncates to a value
    // that still fits 32 bits, while -2147483649.0 has to be clamped.
    const ConversionRow rows[] = {
        {0.0, 0, 0},
        {-0.5, 0, 0},
        {1.9, 1, 1},
        {-1.9, -1, -1},
        {4.9e-324, 0, 0},
        // 2^31 and its neighbours.
        {2147483646.0, 2147483646, 2147483646},
        {2147483647.0, kMax32, 2147483647},
        {2147483647.5, kMax32, 2147483647},
        {2147483648.0, kMax32, 2147483648LL},
        {2147483649.0, kMax32, 2147483649LL},
        {3000000000.0, kMax32, 3000000000LL},
        {-2147483647.0, -2147483647, -2147483647},
        {-2147483648.0, kMin32, -2147483648LL},
        {-2147483648.5, kMin32, -2147483648LL},
        {-2147483649.0, kMin32, -2147483649LL},
        // 2^63 and its neighbours.
        {std::nextafter(kTwoTo63, 0.0), kMax32, 9223372036854774784LL},
        {kTwoTo63, kMax32, kMax64},
        {std::nextafter(kTwoTo63, HUGE_VAL), kMax32, kMax64},
        {-std::nextafter(kTwoTo63, 0.0), kMin32, -9223372036854774784LL},
        {-kTwoTo63, kMin32, kMin64},
        {-std::nextafter(kTwoTo63, HUGE_VAL), kMin32, kMin64},
        {1e300, kMax32, kMax64},
        {-1e300, kMin32, kMin64},
        {std::numeric_limits<double>::infinity(), kMax32, kMax64},
        {-std::numeric_limits<double>::infinity(), kMin32, kMin64},
        {std::numeric_limits<double>::quiet_NaN(), 0, 0},
    };
    RunInGameBench(
        [&](GameBench& bench)
        {
            for (const ConversionRow& row : rows)
            {
                double value = row.value;
                // The input goes into the failure message because the loop sets no trace for the
                // row.
                EXPECT_EQ(bench.Value<int32_t>("SaturatingConversionChecks", "ToInt32", {&value}), row.int32) << value;
                EXPECT_EQ(bench.Value<int64_t>("SaturatingConversionChecks", "ToInt64", {&value}), row.int64) << value;
            }
        });
}
} // namespace

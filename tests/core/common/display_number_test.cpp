// Numbers as the window and the batch tool's table show them.

#include <gtest/gtest.h>

#include <limits>

#include "common/display_number.h"

namespace tallyon {
namespace {

// Values round to two decimals by default, and a carry can drop every decimal: 99.999 gives "100".
// -0.004 rounds to zero and prints "0" with no minus sign. Large values print in full, with no
// exponent.
TEST(DisplayNumber, RoundsToTwoDecimalsAndDropsTrailingZeros)
{
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {36.3030303030303, "36.3"}, {36.306, "36.31"}, {85.0, "85"},   {0.5, "0.5"},   {-0.004, "0"},
        {-2.345678, "-2.35"},       {0.0, "0"},        {100.0, "100"}, {99.999, "100"}, {1234567.891, "1234567.89"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatDisplayNumber(c.value), c.text) << c.value;
    // The second argument sets the number of decimals: 2.56 gives 2.6 with one and 3 with none.
    EXPECT_EQ(FormatDisplayNumber(2.56, 1), "2.6");
    EXPECT_EQ(FormatDisplayNumber(2.56, 0), "3");
    EXPECT_EQ(FormatDisplayNumber(std::numeric_limits<double>::quiet_NaN()), "NaN");
}

// Percent takes a value already in percent; Rate takes a fraction and multiplies it by 100, so
// 0.363636 gives 36.36%.
TEST(DisplayNumber, PercentAndRateCarryTheSign)
{
    EXPECT_EQ(FormatDisplayPercent(36.36363636), "36.36%");
    EXPECT_EQ(FormatDisplayPercent(100.0), "100%");
    EXPECT_EQ(FormatDisplayRate(0.363636), "36.36%");
    EXPECT_EQ(FormatDisplayRate(0.0), "0%");
}

} // namespace
} // namespace tallyon

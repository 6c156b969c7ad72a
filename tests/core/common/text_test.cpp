/*
 * Exercises the text helpers behind the data files: lenient number parsing, rounding half to even,
 * saturating conversion to int16, the data files' number form, and trimming, case-insensitive
 * comparison and option letters.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "common/text.h"

namespace tallyon {
namespace {

TEST(ParseNumber, TakesTheLongestLeadingNumber)
{
    struct Case { const char* text; double expected; };
    // ParseNumber never fails: it takes the longest valid number after leading blanks or tabs and
    // gives 0 when there is none, so "1e" and "1e+" stop before the dangling exponent at 1, "0312"
    // is decimal 312, and a comma ends the number.
    const Case kCases[] = {
        {"", 0},          {"   ", 0},        {"abc", 0},      {"12abc", 12},
        {"  7", 7},       {"\t3.5", 3.5},    {"-.5", -0.5},   {" .5", 0.5},
        {"+4", 4},        {"1e3", 1000},     {"1e", 1},       {"2E-2x", 0.02},
        {"1.2.3", 1.2},   {"-", 0},          {".", 0},        {"0312", 312},
        {"5 6", 5},       {"1,5", 1},        {"1e+", 1},      {"99999", 99999},
    };
    for (const Case& c : kCases)
        EXPECT_DOUBLE_EQ(ParseNumber(c.text), c.expected) << '"' << c.text << '"';
}

TEST(RoundHalfEven, RoundsHalvesToTheEvenNeighbour)
{
    struct Case { double value; double expected; };
    // Exact halves go to the even neighbour (2.5 to 2, 3.5 to 4, -2.5 to -2); anything off the
    // half goes to the nearest whole number.
    const Case kCases[] = {
        {0.5, 0}, {1.5, 2}, {2.5, 2}, {3.5, 4}, {-0.5, 0}, {-1.5, -2}, {-2.5, -2},
        {2.4999, 2}, {2.5001, 3}, {0.4, 0}, {7, 7}, {-7.6, -8},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(RoundHalfEven(c.value), c.expected) << c.value;
}

TEST(ToInt16, RoundsAndSaturates)
{
    // ToInt16 also rounds halves to even (2.5 to 2, -3.5 to -4), clamps to the int16 range and
    // turns NaN into 0.
    EXPECT_EQ(ToInt16(2.5), 2);
    EXPECT_EQ(ToInt16(-3.5), -4);
    EXPECT_EQ(ToInt16(40000), 32767);
    EXPECT_EQ(ToInt16(-40000), -32768);
    EXPECT_EQ(ToInt16(std::nan("")), 0);
}

TEST(FormatGeneral, WritesTheDataFilesNumberForm)
{
    struct Case { double value; const char* expected; };
    // Non-negative values get a leading space where a minus would go, and the zero before the
    // point is dropped; up to 15 significant digits are kept, so 1/3 gives fifteen threes and 0.1
    // + 0.2 gives " .3". E notation with a signed two-digit exponent starts at 1e15 and below
    // 0.0001.
    const Case kCases[] = {
        {0, " 0"},          {2, " 2"},          {0.5, " .5"},        {-0.5, "-.5"},
        {85, " 85"},        {85.25, " 85.25"},  {2.5, " 2.5"},       {-3, "-3"},
        {100, " 100"},      {0.1 + 0.2, " .3"}, {1e15, " 1E+15"},    {123456789012345, " 123456789012345"},
        {0.0001, " .0001"}, {0.00001, " 1E-05"},{-1.5e-7, "-1.5E-07"}, {1234.5678, " 1234.5678"},
        {10, " 10"},        {1.0 / 3.0, " .333333333333333"},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(FormatGeneral(c.value), c.expected) << c.value;
}

TEST(FormatGeneral, SinglePrecisionValuesStayShort)
{
    // Float arguments are formatted at single precision, so 1/3f shows 7 digits and 0.66f shows no
    // binary error; FormatNumber is the same form without the leading space.
    EXPECT_EQ(FormatGeneral(0.66f), " .66");
    EXPECT_EQ(FormatGeneral(1.0f / 3.0f), " .3333333");
    EXPECT_EQ(FormatGeneral(327.67f), " 327.67");
    EXPECT_EQ(FormatGeneral(-2.0f), "-2");
    EXPECT_EQ(FormatNumber(0.5f), ".5");
    EXPECT_EQ(FormatNumber(85.0), "85");
}

TEST(TextHelpers, CaseAndTrim)
{
    EXPECT_EQ(Trim("  a b  "), "a b");
    // Trim removes only spaces and leaves tabs; TrimBlanksAndTabs removes both.
    EXPECT_EQ(Trim("\ta\t"), "\ta\t");
    EXPECT_EQ(TrimBlanksAndTabs(" \ta\t "), "a");
    EXPECT_TRUE(EqualsIgnoreCase("ShiJuan", "SHIJUAN"));
    EXPECT_FALSE(EqualsIgnoreCase("ShiJuan", "ShiJuan1"));
    EXPECT_EQ(FindIgnoreCase("class.1.cho", ".CHO"), 7u);
    // Each digit becomes a letter, 1 as A, in the digits' own order, so "31" gives "CA".
    EXPECT_EQ(OptionLetters("137"), "ACG");
    EXPECT_EQ(OptionLetters("31"), "CA");
}

} // namespace
} // namespace tallyon

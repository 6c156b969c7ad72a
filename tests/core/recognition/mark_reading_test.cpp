#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "recognition/mark_reading.h"

namespace tallyon {
namespace {

constexpr std::int16_t kPaper = 240;
constexpr std::int16_t kMark = 30;
// Statistics of a typical grid: GAvg 230, GMax 250, GMin 20 (GRange 230).
const GridStatistics kStats{230, 250, 20};

// A matrix of paper-white cells with some cells set.
struct Cells {
    CellGreyMatrix matrix;
    Cells()
    {
        for (int r = -5; r <= 30; ++r)
            for (int c = -5; c <= 30; ++c)
                matrix.at(r, c) = kPaper;
    }
    Cells& set(int row, int col, int value)
    {
        matrix.at(row, col) = static_cast<std::int16_t>(value);
        return *this;
    }
};

CardTemplate DigitsTemplate(DigitStart start, std::vector<GridPos> positions)
{
    CardTemplate t;
    t.digits = static_cast<std::int16_t>(positions.size());
    t.examVertical = true;
    t.digitStart = start;
    t.examPositions = std::move(positions);
    return t;
}

TEST(ExamNumber, DigitsByStartValueAndUnclearDigits)
{
    // Digits run down from row 1 in columns 1, 2, 3.
    const std::vector<GridPos> three = {{1, 1}, {2, 1}, {3, 1}};
    struct Case { const char* name; DigitStart start; std::vector<std::pair<int, int>> marks; const char* number; };
    const Case kCases[] = {
        {"clear", DigitStart::Zero, {{1, 4}, {2, 0}, {3, 7}}, "407"},
        {"two equally dark cells", DigitStart::Zero, {{1, 4}, {2, 0}, {2, 5}, {3, 7}}, "0"},
        {"no mark", DigitStart::Zero, {{1, 4}, {3, 7}}, "0"},
        {"start 1: tenth cell is 0", DigitStart::One, {{1, 9}, {2, 0}, {3, 4}}, "015"},
        {"start 9: first cell is 9", DigitStart::Nine, {{1, 0}, {2, 9}, {3, 2}}, "907"},
        {"other start: empty digit texts", DigitStart::Other, {{1, 4}, {2, 0}, {3, 7}}, ""},
    };
    for (const Case& c : kCases) {
        Cells cells;
        for (auto [col, k] : c.marks)
            cells.set(1 + k, col, kMark);
        EXPECT_EQ(ReadExamNumber(cells.matrix, DigitsTemplate(c.start, three)), c.number) << c.name;
    }
    // A faint difference (hi - lo <= 10) is no mark; no digits give "".
    Cells faint;
    faint.set(3, 1, kPaper - 10);
    EXPECT_EQ(ReadExamNumber(faint.matrix, DigitsTemplate(DigitStart::Zero, {{1, 1}})), "0");
    EXPECT_EQ(ReadExamNumber(faint.matrix, DigitsTemplate(DigitStart::Zero, {})), "");
}

TEST(Answers, MarkedOptionsRelativeToTheCardAndTheGrid)
{
    // Question at row 5: label cell in column 2, options 1..4 in columns 3..6.
    struct Case { const char* name; std::vector<std::pair<int, int>> cells; const char* answer; };
    const Case kCases[] = {
        {"options 2 and 4", {{4, kMark}, {6, kMark}}, "24"},
        {"one option", {{5, kMark}}, "3"},
        {"blank on a clean card", {}, ""},
        {"dark label cell, blank options", {{2, kMark}}, ""},
        {"dark label cell, option 1", {{2, kMark}, {3, kMark}}, "1"},
        {"light pencil mark", {{4, 150}}, "2"},
        {"a second lighter mark still counts", {{4, 40}, {5, 120}}, "23"},
        {"very faint smudge", {{5, 226}}, ""},
    };
    for (const Case& c : kCases) {
        Cells cells;
        for (auto [col, value] : c.cells)
            cells.set(5, col, value);
        EXPECT_EQ(ReadAnswer(cells.matrix, kStats, GridPos{3, 5}, 4, false), c.answer) << c.name;
    }
    Cells vertical;
    vertical.set(7, 3, kMark); // options run down rows 5..8 from (3, 5): option 3
    EXPECT_EQ(ReadAnswer(vertical.matrix, kStats, GridPos{3, 5}, 4, true), "3");
    EXPECT_EQ(ReadAnswer(vertical.matrix, kStats, GridPos{3, 5}, 0, true), "") << "no options";
}

TEST(Answers, EachQuestionInOrder)
{
    CardTemplate t;
    t.options = 2;
    t.questions = 3;
    t.answerPositions = {{2, 1}, {2, 2}, {2, 3}};
    Cells cells;
    cells.set(1, 3, kMark).set(3, 2, kMark);
    const auto answers = ReadAnswers(cells.matrix, kStats, t, 3);
    EXPECT_EQ(answers, (std::vector<std::string>{"2", "", "1"}));
}

TEST(ItemValues, CombineRules)
{
    struct Case { int rule; const char* first; const char* second; const char* value; };
    const Case kCases[] = {
        {1, "10", " 5 ", "105"},  // join, blanks removed
        {2, "10", "5", " 15"},    {3, "10", "5", " 5"}, {4, "10", "5", " 50"},
        {5, "10", "4", " 2.5"},   {5, "1", "4", " .25"},
        {5, "10", "0", "10"},     // a quotient by 0 keeps the value
        {6, "10", "5", " 5"},     {6, "5", "10", "5"},   // the smaller; the value's own text when it wins
        {7, "10", "5", "10"},     {7, "5", "10", " 10"},
        {0, "10", " 5", "5"},     {9, "10", "5", "5"},   // any other rule: replace
        {2, "", "7", "7"},        // an empty value takes the label
    };
    for (const Case& c : kCases) {
        const std::string start = CombineLabel("", c.first, c.rule);
        EXPECT_EQ(CombineLabel(start, c.second, c.rule), c.value) << "rule " << c.rule << ": " << c.first << ", "
                                                                   << c.second;
    }
}

TEST(ItemValues, FieldsAreJoinedInFieldOrder)
{
    // Two fields of 4 options running across, labels 10, 5, 3, 1, rule 2 (sum):
    // field 1 marks 10 and 5 -> 15; field 2 marks 3 -> 3; item value "153".
    AdditionalItem item;
    item.combineRule = 2;
    item.optionCount = 4;
    item.labels = {"10", "5", "3", "1"};
    item.fields.resize(2);
    item.fields[0].first = {3, 8};
    item.fields[1].first = {3, 9};
    CardTemplate t;
    t.items = {item};
    Cells cells;
    cells.set(8, 3, kMark).set(8, 4, kMark).set(9, 5, kMark);
    EXPECT_EQ(ReadItemField(cells.matrix, kStats, item, item.fields[0].first), " 15");
    EXPECT_EQ(ReadItems(cells.matrix, kStats, t), (std::vector<std::string>{"153"}));
    // A blank field adds nothing.
    Cells blank;
    EXPECT_EQ(ReadItems(blank.matrix, kStats, t), (std::vector<std::string>{""}));
}

} // namespace
} // namespace tallyon

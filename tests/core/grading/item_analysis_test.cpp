/*
 * Checks the item analysis of question 1: AnalyseItems turns merged results and card answers into
 * a score rate and option percentages stored in the key, and MakeItemAnalysisRow and
 * SortQuestionOrder read the key back. Each case builds cards, merges them with a one-row roster
 * and ranks before analysing.
 */
#include "grading/item_analysis.h"
#include "support/list_text.h"

#include <gtest/gtest.h>

namespace tallyon {
namespace {

// Cards with answers to question 1 (and their exam numbers 1..n), merged with a
// roster that adds one examinee without a card.
struct Fixture {
    GradingList list;
    AnswerMatrix answers;
    MergedResults results;
    AnswerKey key;

    Fixture(const std::vector<std::string>& answerTexts, const std::string& keyAnswer,
            const std::string& rosterOnlyTotal = "")
    {
        Roster roster;
        // This roster-only row counts as having sat only when its total is not blank, as the third
        // case shows with 5.
        roster.appendRow("900", "no card", rosterOnlyTotal);
        int n = 0;
        for (const auto& answer : answerTexts) {
            const int row = list.appendRow("c.jpg");
            test::SetListCell(list, row, kExamNumberColumn, std::to_string(++n));
            test::SetListCell(list, row, kCardScoreColumn, " 1");
            answers.set(row, 1, answer);
        }
        results.merge(roster, list, 4, 0);
        results.rank();
        key.questionCount = 1;
        key.setSlot(1, kAnswerSlot, keyAnswer);
    }

    std::vector<std::string> percentages() const
    {
        const ItemAnalysisRow row = MakeItemAnalysisRow(key, 1);
        return {row.percentages.begin(), row.percentages.end()};
    }
};

TEST(ItemAnalysis, PercentagesOfTheSatCount)
{
    struct Case {
        const char* name;
        std::vector<std::string> answers;
        const char* key;
        const char* rosterOnlyTotal;
        std::vector<std::string> expected; // score rate, A..G
    };
    // Figures are truncated: 2 of 3 right gives 66, not 67. A right answer must match the key as
    // text, so 21 misses key 12. Option columns count each digit marked, so 12 adds to both A and
    // B, and letters add to none.
    const Case kCases[] = {
        {"1 1 12 of key 1", {"1", "1", "12"}, "1", "", {"66", "100", "33", "0", "0", "0", "0", "0"}},
        {"21 is not 12", {"21", "12"}, "12", "", {"50", "100", "100", "0", "0", "0", "0", "0"}},
        {"roster row with additional score counts", {"1", "2"}, "1", "5", {"33", "33", "33", "0", "0", "0", "0", "0"}},
        {"blank key matches blank answers", {"", "3"}, "", "", {"50", "0", "0", "50", "0", "0", "0", "0"}},
        {"letters compare without case", {"ab", "AB"}, "Ab", "", {"100", "0", "0", "0", "0", "0", "0", "0"}},
    };
    for (const Case& c : kCases) {
        Fixture f(c.answers, c.key, c.rosterOnlyTotal);
        AnalyseItems(f.results, f.answers, 4, f.key);
        EXPECT_EQ(f.percentages(), c.expected) << c.name;
    }
}

TEST(ItemAnalysis, NobodySatKeepsThePreviousFigures)
{
    Fixture f({}, "1");
    f.key.setSlot(1, kScoreRateSlot, "42");
    // No card and a blank roster total mean nobody sat, so the count is 0 and the stored rate of
    // 42 is left alone.
    EXPECT_EQ(AnalyseItems(f.results, f.answers, 4, f.key), 0);
    EXPECT_EQ(f.key.slot(1, kScoreRateSlot), "42");
}

TEST(ItemAnalysis, WithoutExamNumbersEveryRowCounts)
{
    Fixture f({"1"}, "1");
    // Merging again with 0 as the third argument drops the roster row. Clearing the card score
    // then shows that a blank total still counts.
    f.results.merge(Roster(), f.list, 0, 0);
    test::SetListCell(f.list, 1, kCardScoreColumn, "");
    f.results.merge(Roster(), f.list, 0, 0); // total blank, still counted
    EXPECT_EQ(AnalyseItems(f.results, f.answers, 0, f.key), 1);
    EXPECT_EQ(f.key.slot(1, kScoreRateSlot), "100");
}

TEST(ItemAnalysis, GridRowsAndOrder)
{
    AnswerKey key;
    key.questionCount = 3;
    key.defaultScore = 2;
    key.setSlot(1, kAnswerSlot, "31");
    key.setSlot(2, kScoreTextSlot, "0");
    for (int q = 1; q <= 3; ++q)
        key.setSlot(q, kScoreRateSlot, std::to_string(40 - q * 10));
    key.setSlot(3, kScoreRateSlot, "30"); // ties with question 1
    const ItemAnalysisRow row = MakeItemAnalysisRow(key, 1);
    // Digits of the answer become letters in order, 1 to A and 3 to C. Question 1 has no score
    // text, so its value falls back to defaultScore.
    EXPECT_EQ(row.answerLetters, "AC");
    EXPECT_EQ(row.scoreValue, "2");
    EXPECT_EQ(MakeItemAnalysisRow(key, 2).scoreValue, "0");
    // Rates are 30, 20, 30. Ascending with ties in question order gives 2, 1, 3, and descending
    // keeps 1 before 3. With 0 as the second argument the rates play no part, and the questions
    // run 3, 2, 1.
    EXPECT_EQ(SortQuestionOrder(key, 3, false), (std::vector<int>{2, 1, 3}));
    EXPECT_EQ(SortQuestionOrder(key, 3, true), (std::vector<int>{1, 3, 2}));
    EXPECT_EQ(SortQuestionOrder(key, 0, true), (std::vector<int>{3, 2, 1}));
}

} // namespace
} // namespace tallyon

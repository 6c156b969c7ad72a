/*
 * Tests how MergedResults joins a roster with a grading list's cards, ranks totals and sorts rows,
 * and how ComputeStatistics and StatisticsGrid turn totals into grade counts, a pass rate and
 * score bands. Helpers build lists of normal cards or rosters holding only totals, and Column
 * reads one merged column top to bottom.
 */
#include "grading/merged_results.h"
#include "support/list_text.h"

#include <gtest/gtest.h>

namespace tallyon {
namespace {

// A grading list of normal cards: (exam number, card score, items...).
GradingList Cards(const std::vector<std::vector<std::string>>& cards)
{
    GradingList list;
    for (const auto& card : cards) {
        const int row = list.appendRow("card.jpg");
        test::SetListCell(list, row, kStatusColumn, "Normal");
        for (std::size_t i = 0; i < card.size(); ++i)
            test::SetListCell(list, row, kExamNumberColumn + static_cast<int>(i), card[i]);
    }
    return list;
}

std::vector<std::string> Column(const MergedResults& results, int column)
{
    std::vector<std::string> cells;
    for (int r = 1; r <= results.rowCount(); ++r)
        cells.push_back(results.cell(r, column));
    return cells;
}

TEST(Merge, JoinsCardsWithTheRoster)
{
    Roster roster;
    roster.appendRow("1001", "Li", "5");
    roster.appendRow("1002", "Wang", "");
    roster.appendRow("1003", "Zhao", "");
    roster.appendRow("1004", "Ma", "5");
    const GradingList list = Cards({{"1001", " 80", "A"}, {"1005", " 70", "B"}, {"1001", " 60", "C"}, {"", " 50"},
                                    {"1002", " 0"}, {"1002", " 40"}});
    MergedResults results;
    // Roster rows come first in roster order, and cards matching no roster row follow in card
    // order. The roster total is added to the card score, so 80 plus 5 gives 85, while 1001's
    // second card keeps 60 on a row of its own. cardLink is the card row behind a merged row, or
    // 0.
    results.merge(roster, list, 4, 1);
    // 1001 fills its roster row, its second card gets a row of its own; 1005 is
    // not on the roster; a card without exam number is left out; 1002's card
    // scoring 0 is overwritten by the next 1002 card.
    EXPECT_EQ(Column(results, kMergedExamNumber),
              (std::vector<std::string>{"1001", "1002", "1003", "1004", "1005", "1001"}));
    EXPECT_EQ(Column(results, kMergedName), (std::vector<std::string>{"Li", "Wang", "Zhao", "Ma", "", ""}));
    EXPECT_EQ(Column(results, kMergedTotal), (std::vector<std::string>{"85", "40", "", "5", "70", "60"}));
    // The card score keeps the card's leading space; the total does not.
    EXPECT_EQ(Column(results, kMergedCardScore), (std::vector<std::string>{" 80", " 40", "", "", " 70", " 60"}));
    EXPECT_EQ(Column(results, kMergedFirstItem), (std::vector<std::string>{"A", "", "", "", "B", "C"}));
    EXPECT_EQ(results.cardLink(1), 1);
    EXPECT_EQ(results.cardLink(2), 6);
    EXPECT_EQ(results.cardLink(3), 0);
    EXPECT_EQ(results.cardLink(5), 2);
}

TEST(Merge, WithoutExamNumbersEveryCardIsARow)
{
    Roster roster;
    roster.appendRow("1", "Li", "");
    MergedResults results;
    // With 0 as the third argument, no card joins a roster row, even card 1 against roster 1.
    results.merge(roster, Cards({{"", " 10"}, {"1", " 20"}}), 0, 0);
    EXPECT_EQ(Column(results, kMergedExamNumber), (std::vector<std::string>{"1", "", "1"}));
    EXPECT_EQ(results.cardLink(2), 1);
    EXPECT_EQ(results.cardLink(3), 2);
}

TEST(Rank, CompetitionRanking)
{
    MergedResults results;
    Roster roster;
    for (const char* total : {"85", "70", "90", "85", ""})
        roster.appendRow("", "", total);
    results.merge(roster, GradingList(), 4, 0);
    results.rank();
    // The two 85s share rank 2, so 70 ranks 4, and the blank total ranks last. rankOrder lists
    // rows by rank, with tied rows in row order.
    EXPECT_EQ(Column(results, kMergedRank), (std::vector<std::string>{"2", "4", "1", "2", "5"}));
    EXPECT_EQ(results.rankOrder(), (std::vector<int>{3, 1, 4, 2, 5}));
}

AnswerKey Thresholds(double a, double b, double c, double d, int bandWidth)
{
    AnswerKey key;
    key.thresholds = {a, b, c, d};
    key.bandWidth = static_cast<std::int16_t>(bandWidth);
    return key;
}

MergedResults Totals(const std::vector<std::string>& totals)
{
    Roster roster;
    for (const auto& total : totals)
        roster.appendRow("", "", total);
    MergedResults results;
    results.merge(roster, GradingList(), 4, 0);
    return results;
}

TEST(Statistics, GradesAndPassRate)
{
    // 89.5 and 80 are good, 60 passes and 59.9 fails. The blank total is not counted, so the pass
    // rate is 4 of 5, which is 80.
    const Statistics st = ComputeStatistics(Totals({"90", "89.5", "80", "60", "59.9", ""}), Thresholds(90, 80, 70, 60, 10));
    EXPECT_EQ(st.count, 5);
    EXPECT_EQ(st.excellent, 1);
    EXPECT_EQ(st.good, 2);
    EXPECT_EQ(st.medium, 0);
    EXPECT_EQ(st.passBand, 1);
    EXPECT_EQ(st.fail, 1);
    EXPECT_EQ(st.passTotal, 4);
    EXPECT_EQ(st.highest, 90);
    EXPECT_EQ(st.lowest, 59.9);
    EXPECT_DOUBLE_EQ(st.average, (90 + 89.5 + 80 + 60 + 59.9) / 5);
    const auto grid = StatisticsGrid(st, 10);
    EXPECT_EQ(grid[11].text, "80"); // pass rate
    EXPECT_EQ(grid[9].text, "5");
    EXPECT_EQ(std::string(grid[10].label.key), "JIGELV");
    EXPECT_EQ(std::string(grid[25].label.key), "FENSHUDUANTONGJI");
    // 26 fixed entries come first, then a label and a count for each band from 0 to the highest:
    // bands 0 to 9 give 26 + 20.
    EXPECT_EQ(grid.size(), 2u * 9 + 28);
    EXPECT_EQ(grid[26 + 2 * 5].text, "50 <= And <60");
    EXPECT_EQ(grid[27 + 2 * 5].text, "1");
    EXPECT_EQ(grid[27 + 2 * 7].text, "0"); // empty bands below the highest are listed
    EXPECT_EQ(grid[27 + 2 * 8].text, "2");
}

TEST(Statistics, BandEdges)
{
    struct Case { const char* total; int width; int highestBand; int countedBand; };
    // A band is the total divided by the width, rounded down: 7 with width 3 is band 2. 20000 is
    // past band 1000, so it counts in the highest band reached, which is 0 here.
    const Case kCases[] = {
        {"100", 10, 10, 10}, {"99.9", 10, 9, 9}, {"0", 10, 0, 0}, {"20000", 10, 0, 0}, {"7", 3, 2, 2},
    };
    for (const Case& c : kCases) {
        const Statistics st = ComputeStatistics(Totals({c.total}), Thresholds(90, 80, 70, 60, c.width));
        EXPECT_EQ(st.highestBand, c.highestBand) << c.total;
        EXPECT_EQ(st.bandCounts.at(static_cast<std::size_t>(c.countedBand)), 1) << c.total;
    }
    // A total beyond band 1000 counts in the highest band reached so far.
    const Statistics st = ComputeStatistics(Totals({"55", "20000"}), Thresholds(90, 80, 70, 60, 10));
    // 55 comes first, so 20000 lands in its band 5.
    EXPECT_EQ(st.highestBand, 5);
    EXPECT_EQ(st.bandCounts[5], 2);
    EXPECT_EQ(StatisticsGrid(ComputeStatistics(Totals({"100"}), Thresholds(90, 80, 70, 60, 10)), 10)[26 + 20].text,
              "100 <= And <110");
}

TEST(Statistics, NobodySat)
{
    const Statistics st = ComputeStatistics(Totals({"", " "}), Thresholds(90, 80, 70, 60, 10));
    EXPECT_EQ(st.count, 0);
    EXPECT_EQ(st.highest, 0);
    EXPECT_EQ(st.lowest, 0);
    const auto grid = StatisticsGrid(st, 10);
    ASSERT_EQ(grid.size(), 28u);
    // With nobody counted, value texts are empty rather than 0, and band 0 is still listed.
    EXPECT_EQ(grid[1].text, "");
    EXPECT_EQ(grid[11].text, "");
    EXPECT_EQ(grid[26].text, "0 <= And <10");
    EXPECT_EQ(grid[27].text, "0");
}

TEST(Statistics, NegativeTotalCountsOutsideTheBands)
{
    const Statistics st = ComputeStatistics(Totals({"-5", "15"}), Thresholds(90, 80, 70, 60, 10));
    EXPECT_EQ(st.count, 2);
    EXPECT_EQ(st.fail, 2);
    EXPECT_EQ(st.lowest, -5);
    // -5 has no band, and the counts end at the highest band.
    EXPECT_EQ(st.bandCounts, (std::vector<int>{0, 1}));
}

TEST(ResultsDisplay, SortByColumn)
{
    Roster roster;
    roster.appendRow("3", " Zhao", "70");
    roster.appendRow("10", "Li", "90");
    roster.appendRow("2", "Wang", "80");
    MergedResults results;
    results.merge(roster, GradingList(), 4, 0);
    results.rank();
    std::vector<int> rows = results.rankOrder();
    SortMergedRows(results, rows, kMergedExamNumber, false); // numeric, not text
    // Exam numbers compare as numbers, 2, 3, 10; as text, 10 would come first.
    EXPECT_EQ(rows, (std::vector<int>{3, 1, 2}));
    SortMergedRows(results, rows, kMergedName, true); // trimmed text
    // true sorts descending, and " Zhao" is trimmed, so it comes first.
    EXPECT_EQ(rows, (std::vector<int>{1, 3, 2}));
    rows.push_back(9); // a row the table does not have is dropped
    SortMergedRows(results, rows, kMergedTotal, false);
    EXPECT_EQ(rows, (std::vector<int>{1, 3, 2}));
}

} // namespace
} // namespace tallyon

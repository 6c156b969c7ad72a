#pragma once
// The analysis of a grading pass: the merged results table (one row per
// examinee), its card links and rank order, and the class statistics.
//
// Merged table: rows 1..N, text columns 1..20:
//   1 exam number   2 name   3 total = card score + additional score   4 rank
//   5 card score    6 additional score   7..20 additional items 1..14
// Card link: the grading-list row merged into each merged row (0 = no card).
// Rank order: merged row numbers, highest total first.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "grading/answer_key.h"
#include "grading/grading_list.h"
#include "grading/roster.h"
#include "shell/language.h"

namespace tallyon {

constexpr int kMergedColumns = 20;
// One row per roster examinee plus one per graded card at most.
constexpr int kMaxMergedRows = kMaxRosterRows + kMaxGradingRows;
constexpr int kMergedStoredColumns = 19;
// Band indices beyond this are counted in the highest band reached so far.
constexpr int kMaxBandIndex = 1000;

enum MergedColumn : int {
    kMergedExamNumber = 1,
    kMergedName = 2,
    kMergedTotal = 3,
    kMergedRank = 4,
    kMergedCardScore = 5,
    kMergedAdditional = 6,
    kMergedFirstItem = 7, // additional item i is column 6 + i
};

class MergedResults {
public:
    using Row = std::array<std::string, kMergedColumns + 1>; // index 0 unused

    int rowCount() const { return static_cast<int>(m_rows.size()); }
    const std::string& cell(int row, int column) const; // out of range: ""
    // A row that no card was merged into (a roster examinee without a card),
    // as the last merge left it.
    bool withoutCard(int row) const { return row >= 1 && row <= rowCount() && cardLink(row) == 0; }
    void setCell(int row, int column, std::string text);
    // The grading-list row merged into `row`; 0 when none.
    int cardLink(int row) const;
    // Merged row at rank position 1..N.
    int rowAtRank(int position) const;
    const std::vector<int>& rankOrder() const { return m_rankOrder; }

    void clear();
    // Replaces the table (a loaded results set); no card links, rank order 1..N.
    void assign(std::vector<Row> rows);

    // Merge: roster rows first (exam number, name, additional score as the
    // provisional total and as column 6), then every graded card in list order is
    // put into the first row with its exam number (case-insensitive, trimmed)
    // whose card score is still numerically zero, or appended as a new row.
    // With `examDigits` 0 every card is appended; otherwise a card with a blank
    // exam number is skipped. `itemCount` additional items are copied.
    void merge(const Roster& roster, const GradingList& list, int examDigits, int itemCount);
    // Competition ranking by total: 90, 85, 85, 70 -> 1, 2, 2, 4. Writes column 4
    // and the rank order (equal totals keep table order).
    void rank();
    // Changes with every clear, assign, merge and rank, so an order kept over
    // the rows (a grid's) knows when to start again from the rank order.
    std::uint64_t layout() const { return m_layout; }

private:
    int appendRow(std::string_view examNumber);
    std::vector<Row> m_rows;      // row r at index r-1
    std::vector<int> m_cardLinks; // row r at index r-1
    std::vector<int> m_rankOrder; // position p at index p-1
    std::uint64_t m_layout = 0;
};

// Sorts `rows` (merged rows, such as the rank order) by `column`: the name
// column as trimmed text, every other column by numeric value. Equal keys
// keep their order in `rows`.
void SortMergedRows(const MergedResults& results, std::vector<int>& rows, int column, bool descending);

struct Statistics {
    double count = 0;       // number who sat (rows with a non-blank total)
    double withoutCard = 0; // of whom without a card (their total is the additional score)
    double sum = 0;
    double average = 0;     // sum / count, 0 when nobody sat
    double highest = 0;
    double lowest = 0;
    double excellent = 0;
    double good = 0;
    double medium = 0;
    double passBand = 0;
    double fail = 0;
    double passTotal = 0;   // count - fail
    std::vector<int> bandCounts; // band 0..highestBand
    int highestBand = 0;
};

// Statistics of the merged table under the key's thresholds and band width. A
// negative total counts everywhere except in the bands (bands start at 0).
Statistics ComputeStatistics(const MergedResults& results, const AnswerKey& key);

// One cell of the statistics grid (one column, 2 * highestBand + 28 rows): a
// label from the language file, or a text (values and band labels). Row 24
// holds the label "QIZHONGWUDATIKA" (of whom without a card) with its count
// in `text`: shown as the label's text, a blank and the count.
struct StatisticsCell {
    LangKey label{};  // label.key empty: show `text`
    std::string text;
    // A band label: its limits (lower <= score < upper); `text` holds the
    // fixed form "60 <= And <70". bandUpper 0: not a band label.
    long long bandLower = 0;
    long long bandUpper = 0;
};
std::vector<StatisticsCell> StatisticsGrid(const Statistics& statistics, int bandWidth);

// What a reader of the window or the batch tool's table sees in a cell: a
// label's text from the language file (its key when missing); a band label in
// the language file's wording "main"/"FENSHUDUANFANWEI", "%1" the lower and
// "%2" the upper limit (the fixed form when the key is missing); else `text`.
std::string StatisticsCellText(const StatisticsCell& cell, const LanguageTable& language);

} // namespace tallyon

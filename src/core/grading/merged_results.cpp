/*
 * Builds and analyses the merged results table. merge fills one row per roster examinee, then
 * places each graded card into a matching row or a new one and records the list row it came from;
 * rank then writes competition ranks and a descending rank order. Operations that reshape the rows
 * or their order bump a layout counter. ComputeStatistics reads only the total column,
 * StatisticsGrid lays the figures out as one labelled column, and StatisticsCellText turns each
 * cell into display text through the language table.
 */
#include "grading/merged_results.h"
#include "grading/scoring.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <unordered_map>

#include "common/text.h"

namespace tallyon {

namespace {

// Out-of-range reads return a reference to this one static string, so the reference stays valid
// after the call.
const std::string kEmpty;

// Exam numbers match without regard to (ASCII) letter case.
std::string FoldCase(std::string_view text)
{
    // Only the bytes A to Z are lowered; every other byte, including those of multibyte
    // characters, passes through unchanged.
    std::string folded(text);
    for (char& c : folded)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return folded;
}

// Additional items that fit into the merged table's columns 7..20.
constexpr int kMaxMergedItems = kMergedColumns - kMergedFirstItem + 1;

} // namespace

const std::string& MergedResults::cell(int row, int column) const
{
    if (row < 1 || row > rowCount() || column < 1 || column > kMergedColumns)
        return kEmpty;
    // Rows are indexed by column number directly, since index 0 of each array is left unused.
    return m_rows[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column)];
}

void MergedResults::setCell(int row, int column, std::string text)
{
    if (row < 1 || row > rowCount() || column < 1 || column > kMergedColumns)
        return;
    m_rows[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column)] = std::move(text);
}

int MergedResults::cardLink(int row) const
{
    if (row < 1 || row > static_cast<int>(m_cardLinks.size()))
        return 0;
    return m_cardLinks[static_cast<std::size_t>(row - 1)];
}

int MergedResults::rowAtRank(int position) const
{
    if (position < 1 || position > static_cast<int>(m_rankOrder.size()))
        return 0;
    return m_rankOrder[static_cast<std::size_t>(position - 1)];
}

void MergedResults::clear()
{
    m_rows.clear();
    m_cardLinks.clear();
    m_rankOrder.clear();
    ++m_layout;
}

void MergedResults::assign(std::vector<Row> rows)
{
    m_rows = std::move(rows);
    // A loaded set carries no card links, so every row counts as without a card until the next
    // merge.
    m_cardLinks.assign(m_rows.size(), 0);
    m_rankOrder.resize(m_rows.size());
    std::iota(m_rankOrder.begin(), m_rankOrder.end(), 1);
    ++m_layout;
}

int MergedResults::appendRow(std::string_view examNumber)
{
    Row row;
    row[kMergedExamNumber] = std::string(examNumber);
    m_rows.push_back(std::move(row));
    // The rank order is not extended here; merge rebuilds it once every card is placed. The return
    // value is the new row's 1-based number.
    m_cardLinks.push_back(0);
    return rowCount();
}

void MergedResults::merge(const Roster& roster, const GradingList& list, int examDigits, int itemCount)
{
    clear();
    m_rows.resize(static_cast<std::size_t>(roster.rowCount()));
    m_cardLinks.assign(m_rows.size(), 0);
    for (int i = 1; i <= roster.rowCount(); ++i) {
        Row& row = m_rows[static_cast<std::size_t>(i - 1)];
        row[kMergedExamNumber] = roster.cell(i, kRosterExamNumber);
        row[kMergedName] = roster.cell(i, kRosterName);
        // Until a card arrives the total is the additional score, so an examinee without a card
        // still has a total.
        row[kMergedTotal] = roster.cell(i, kRosterAdditional);
        row[kMergedAdditional] = roster.cell(i, kRosterAdditional);
    }

    // Rows by folded, trimmed exam number, in table order: the merge takes the
    // first of them whose card score is still zero, without a quadratic scan.
    std::unordered_map<std::string, std::vector<int>> rowsByNumber;
    // With examDigits 0 the map stays empty, so every card is appended as its own row.
    if (examDigits != 0)
        for (int r = 1; r <= rowCount(); ++r)
            rowsByNumber[FoldCase(Trim(cell(r, kMergedExamNumber)))].push_back(r);

    const int items = std::clamp(itemCount, 0, kMaxMergedItems);
    for (int d = 1; d <= list.rowCount(); ++d) {
        const GradedCard& card = list.card(d);
        const std::string& examNumber = card.examNumber;
        if (examDigits != 0 && Trim(examNumber).empty())
            continue;
        int r = 0;
        if (examDigits != 0) {
            const auto found = rowsByNumber.find(FoldCase(examNumber));
            if (found != rowsByNumber.end())
                for (int candidate : found->second)
                    if (ParseNumber(cell(candidate, kMergedCardScore)) == 0.0) {
                        r = candidate;
                        break;
                    }
        }
        if (r == 0) {
            // Appended rows join the map, so a later card with the same number can find them too.
            r = appendRow(examNumber);
            if (examDigits != 0)
                rowsByNumber[FoldCase(Trim(examNumber))].push_back(r);
        }
        Row& row = m_rows[static_cast<std::size_t>(r - 1)];
        // The row takes the exam number as written on the card, replacing the roster's spelling.
        row[kMergedExamNumber] = examNumber;
        row[kMergedCardScore] = card.score ? CardScoreText(*card.score) : std::string();
        // Example: card score 72 and additional score 5 give a total of 77.
        row[kMergedTotal] = FormatNumber(ParseNumber(row[kMergedCardScore]) + ParseNumber(row[kMergedAdditional]));
        // Items beyond 14 are dropped by the clamp above; item k goes to column 6 + k.
        for (int k = 1; k <= items; ++k)
            row[static_cast<std::size_t>(kMergedAdditional + k)] = card.item(k);
        // When several cards land in one row, the last card's list row is kept.
        m_cardLinks[static_cast<std::size_t>(r - 1)] = d;
    }
    m_rankOrder.resize(m_rows.size());
    std::iota(m_rankOrder.begin(), m_rankOrder.end(), 1);
    ++m_layout;
}

void MergedResults::rank()
{
    // Totals are parsed once into keys indexed by row - 1, so the comparator does no text work.
    std::vector<double> keys(m_rows.size());
    for (std::size_t i = 0; i < keys.size(); ++i)
        keys[i] = ParseNumber(m_rows[i][kMergedTotal]);
    m_rankOrder.resize(m_rows.size());
    std::iota(m_rankOrder.begin(), m_rankOrder.end(), 1);
    std::stable_sort(m_rankOrder.begin(), m_rankOrder.end(), [&](int a, int b) {
        return keys[static_cast<std::size_t>(a - 1)] > keys[static_cast<std::size_t>(b - 1)];
    });
    // Competition ranking: a row ties with the one before it or takes its position.
    std::string previousRank;
    for (std::size_t p = 0; p < m_rankOrder.size(); ++p) {
        const std::size_t row = static_cast<std::size_t>(m_rankOrder[p] - 1);
        // Ties need exactly equal parsed totals; a new total takes its 1-based position, so three
        // totals tied at the top all get 1 and the next row gets 4.
        if (p == 0 || keys[row] != keys[static_cast<std::size_t>(m_rankOrder[p - 1] - 1)])
            previousRank = FormatInteger(static_cast<long long>(p) + 1);
        m_rows[row][kMergedRank] = previousRank;
    }
    ++m_layout;
}

void SortMergedRows(const MergedResults& results, std::vector<int>& rows, int column, bool descending)
{
    if (column < 1 || column > kMergedColumns)
        return;
    const std::size_t count = static_cast<std::size_t>(results.rowCount());
    // Row numbers outside the table are dropped because the keys are indexed by row - 1; an
    // out-of-range column returns earlier and leaves rows untouched, invalid entries included.
    std::erase_if(rows, [&](int r) { return r < 1 || static_cast<std::size_t>(r) > count; });
    if (column == kMergedName) {
        std::vector<std::string> keys(count);
        for (std::size_t i = 0; i < keys.size(); ++i)
            keys[i] = Trim(results.cell(static_cast<int>(i) + 1, kMergedName));
        std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) {
            // Trimmed names compare byte by byte through std::string::compare, not by any locale.
            const int cmp = keys[static_cast<std::size_t>(a - 1)].compare(keys[static_cast<std::size_t>(b - 1)]);
            return descending ? cmp > 0 : cmp < 0;
        });
        return;
    }
    std::vector<double> keys(count);
    for (std::size_t i = 0; i < keys.size(); ++i)
        keys[i] = ParseNumber(results.cell(static_cast<int>(i) + 1, column));
    std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) {
        const double ka = keys[static_cast<std::size_t>(a - 1)], kb = keys[static_cast<std::size_t>(b - 1)];
        // Both directions use a strict comparison, so equal keys keep their input order either
        // way.
        return descending ? ka > kb : ka < kb;
    });
}

Statistics ComputeStatistics(const MergedResults& results, const AnswerKey& key)
{
    Statistics st;
    // With nobody counted, lowest keeps this start value until the check after the loop lowers it
    // to highest.
    st.lowest = 10000;
    std::vector<int> bands(kMaxBandIndex + 2, 0);
    // A band width below 1 falls back to the default, so the division below never uses 0.
    const double width = key.bandWidth >= 1 ? key.bandWidth : kDefaultBandWidth;
    const auto& [excellent, good, medium, pass] = key.thresholds;

    for (int r = 1; r <= results.rowCount(); ++r) {
        const std::string total = Trim(results.cell(r, kMergedTotal));
        if (total.empty())
            continue; // no card and no additional score: did not sit
        const double s = ParseNumber(total);
        st.count += 1;
        if (results.withoutCard(r))
            st.withoutCard += 1;
        st.sum += s;

        // Bands start at 0; a negative total has no band but counts elsewhere.
        if (s >= 0) {
            const double index = std::floor(s / width);
            // Example: total 67 with width 10 gives band 6. An index over kMaxBandIndex is counted
            // in the highest band seen so far, 0 if none yet, and does not raise it.
            int b = index > kMaxBandIndex ? st.highestBand : static_cast<int>(index);
            ++bands[static_cast<std::size_t>(b)];
            st.highestBand = std::max(st.highestBand, b);
        }

        // Each examinee is counted once, in the first of excellent, good, medium and pass whose
        // threshold the total reaches, otherwise in fail.
        if (s >= excellent)
            st.excellent += 1;
        else if (s >= good)
            st.good += 1;
        else if (s >= medium)
            st.medium += 1;
        else if (s >= pass)
            st.passBand += 1;
        else
            st.fail += 1;

        // highest starts at 0, so it stays 0 when every total is negative.
        if (s > st.highest)
            st.highest = s;
        if (s < st.lowest)
            st.lowest = s;
    }
    if (st.highest < st.lowest)
        st.lowest = st.highest;
    st.passTotal = st.count - st.fail;
    if (st.count > 0)
        st.average = st.sum / st.count;
    bands.resize(static_cast<std::size_t>(st.highestBand) + 1);
    st.bandCounts = std::move(bands);
    return st;
}

std::vector<StatisticsCell> StatisticsGrid(const Statistics& st, int bandWidth)
{
    // Rows 0..25 are fixed and each band takes two rows from 26, its label at 26 + 2i and its
    // count below; with highestBand 6 that makes 40 rows.
    std::vector<StatisticsCell> cells(static_cast<std::size_t>(2 * st.highestBand + 28));
    const auto label = [&](std::size_t row, LangKey key) { cells[row].label = key; };
    const auto value = [&](std::size_t row, double number) { cells[row].text = FormatNumber(number); };

    label(0, LangKey{"main", "PINGJUNFEN"});
    // With nobody counted, the value rows for the average and the pass rate stay empty.
    if (st.count > 0)
        value(1, st.sum / st.count);
    label(2, LangKey{"main", "ZUIGAOFEN"});
    value(3, st.highest);
    label(4, LangKey{"main", "ZUIDIFEN"});
    value(5, st.lowest);
    label(6, LangKey{"main", "ZONGFEN"});
    value(7, st.sum);
    label(8, LangKey{"main", "SHIJICANKAORENSHU"});
    value(9, st.count);
    label(10, LangKey{"main", "JIGELV"});
    if (st.count > 0)
        value(11, st.passTotal / st.count * 100);
    label(12, LangKey{"main", "YOUXIURENSHU"});
    value(13, st.excellent);
    label(14, LangKey{"main", "LIANGHAORENSHU"});
    value(15, st.good);
    label(16, LangKey{"main", "ZHONGDENGRENSHU"});
    value(17, st.medium);
    label(18, LangKey{"main", "JIGERENSHU"});
    value(19, st.passBand);
    label(20, LangKey{"main", "BUJIGERENSHU"});
    value(21, st.fail);
    label(22, LangKey{"main", "JIGEZONGRENSHU"});
    value(23, st.passTotal);
    label(24, LangKey{"main", "QIZHONGWUDATIKA"});
    value(24, st.withoutCard);
    label(25, LangKey{"main", "FENSHUDUANTONGJI"});
    for (int i = 0; i <= st.highestBand; ++i) {
        const std::size_t row = static_cast<std::size_t>(26 + 2 * i);
        // The limits come from the bandWidth argument: with 10, band 6 spans 60 up to 70.
        cells[row].bandLower = static_cast<long long>(i) * bandWidth;
        cells[row].bandUpper = static_cast<long long>(i + 1) * bandWidth;
        cells[row].text = FormatInteger(cells[row].bandLower) + " <= And <" + FormatInteger(cells[row].bandUpper);
        // A band beyond bandCounts shows a count of 0.
        const int count = i < static_cast<int>(st.bandCounts.size()) ? st.bandCounts[static_cast<std::size_t>(i)] : 0;
        cells[row + 1].text = FormatInteger(count);
    }
    return cells;
}

std::string StatisticsCellText(const StatisticsCell& cell, const LanguageTable& language)
{
    if (!cell.label.key.empty()) {
        const std::string shown = language.text(cell.label);
        const std::string label = shown.empty() ? std::string(cell.label.key) : shown;
        return cell.text.empty() ? label : label + " " + cell.text;
    }
    // Values and counts have no band limits and show their text; a band whose upper limit is 0, as
    // a band width of 0 gives, also shows its fixed form.
    if (cell.bandUpper == 0)
        return cell.text;
    std::string pattern = language.text("main", "FENSHUDUANFANWEI");
    const std::size_t lower = pattern.find("%1");
    const std::size_t upper = pattern.find("%2");
    // Only the first occurrence of each placeholder is replaced; a wording lacking either one
    // shows the fixed form.
    if (lower == std::string::npos || upper == std::string::npos)
        return cell.text;
    // Replace the later placeholder first so the earlier position stays valid.
    const auto put = [&](std::size_t at, long long value) { pattern.replace(at, 2, FormatInteger(value)); };
    if (lower > upper) {
        put(lower, cell.bandLower);
        put(upper, cell.bandUpper);
    } else {
        put(upper, cell.bandUpper);
        put(lower, cell.bandLower);
    }
    return pattern;
}

} // namespace tallyon

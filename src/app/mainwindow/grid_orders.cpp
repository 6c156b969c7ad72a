/*
 * Keeps the row mappings of the grading, results and question grids in step with their tables.
 * Every public call first runs its class's follow, which compares the table's layout value and row
 * count with what the order saw last time, then rebuilds or extends the order before answering.
 * Sorting replaces the order with the result of the table's own sort helper, and that sort lasts
 * only until the next rebuild.
 */
#include "mainwindow/grid_orders.h"

#include <algorithm>
#include <numeric>

namespace tallyon::app {

namespace {

// Maps a 1-based grid position to the stored row, with 0 for any position outside 1..size; for
// example, order {3,1,2} at position 2 gives 1, and at position 4 gives 0.
int At(const std::vector<int>& order, int position)
{
    if (position < 1 || position > static_cast<int>(order.size()))
        return 0;
    return order[static_cast<std::size_t>(position - 1)];
}

// The natural order 1..count; a negative count gives an empty order.
std::vector<int> Counting(int count)
{
    std::vector<int> order(static_cast<std::size_t>(std::max(count, 0)));
    std::iota(order.begin(), order.end(), 1);
    return order;
}

} // namespace

// ------------------------------------------------------------------ grading

void GradingGridOrder::follow() const
{
    const std::size_t count = static_cast<std::size_t>(m_list.rowCount());
    // A new layout or a shorter list means rows were removed or replaced, so the grid starts again
    // in list order; only growth keeps a sort.
    if (m_layout != m_list.layout() || m_order.size() > count) {
        m_order = Counting(m_list.rowCount());
        m_layout = m_list.layout();
        return;
    }
    // Appended rows go to the end: an order of 3 rows over a list of 5 gains rows 4 and 5.
    for (std::size_t row = m_order.size() + 1; row <= count; ++row)
        m_order.push_back(static_cast<int>(row));
}

int GradingGridOrder::listRow(int gridRow) const
{
    follow();
    return At(m_order, gridRow);
}

int GradingGridOrder::gridRow(int listRow) const
{
    follow();
    const auto found = std::find(m_order.begin(), m_order.end(), listRow);
    return found == m_order.end() ? 0 : static_cast<int>(found - m_order.begin()) + 1;
}

const std::vector<int>& GradingGridOrder::rows() const
{
    follow();
    return m_order;
}

void GradingGridOrder::sortBy(int column, bool descending)
{
    follow();
    // A column outside 1..kGradingColumns leaves the order as it was.
    if (column >= 1 && column <= kGradingColumns)
        m_order = SortedGradingRows(m_list, column, descending);
}

// ------------------------------------------------------------------ results

void ResultsGridOrder::follow() const
{
    if (m_followed && m_layout == m_results.layout() && static_cast<int>(m_order.size()) == m_results.rowCount())
        return;
    m_order = m_results.rankOrder();
    // A rank order that does not cover every merged row falls back to merged-row order.
    if (static_cast<int>(m_order.size()) != m_results.rowCount())
        m_order = Counting(m_results.rowCount());
    m_layout = m_results.layout();
    m_followed = true;
}

int ResultsGridOrder::mergedRow(int gridRow) const
{
    follow();
    return At(m_order, gridRow);
}

void ResultsGridOrder::sortBy(int column, bool descending)
{
    follow();
    SortMergedRows(m_results, m_order, column, descending);
}

// ---------------------------------------------------------------- questions

void QuestionGridOrder::follow() const
{
    // Rebuilt in key order when the layout changes or the question count differs, which throws
    // away any earlier sort.
    if (m_followed && m_layout == m_results.layout() && static_cast<int>(m_order.size()) == m_key.questionCount)
        return;
    m_order = Counting(m_key.questionCount);
    m_layout = m_results.layout();
    m_followed = true;
}

int QuestionGridOrder::question(int gridRow) const
{
    follow();
    return At(m_order, gridRow);
}

void QuestionGridOrder::sortBy(int column, bool descending)
{
    follow();
    m_order = SortQuestionOrder(m_key, column, descending);
}

} // namespace tallyon::app

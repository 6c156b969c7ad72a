#include "grading/grading_list.h"

#include <algorithm>
#include <numeric>

#include "common/text.h"

namespace tallyon {

namespace {
const std::string kEmpty;
}

const std::string& GradingList::cell(int row, int column) const
{
    if (row < 1 || row > rowCount() || column < 1 || column > kGradingColumns)
        return kEmpty;
    return m_rows[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column)];
}

void GradingList::setCell(int row, int column, std::string text)
{
    if (row < 1 || row > rowCount() || column < 1 || column > kGradingColumns)
        return;
    m_rows[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column)] = std::move(text);
}

int GradingList::appendRow(std::string imagePath)
{
    if (rowCount() >= kMaxGradingRows)
        return 0;
    Row row;
    row[kImageColumn] = std::move(imagePath);
    m_rows.push_back(std::move(row));
    m_order.push_back(rowCount());
    return rowCount();
}

void GradingList::removeRow(int row)
{
    if (row < 1 || row > rowCount())
        return;
    m_rows.erase(m_rows.begin() + (row - 1));
    std::erase(m_order, row);
    for (int& r : m_order)
        if (r > row)
            --r;
}

void GradingList::clearFrom(int row, int firstColumn, int lastColumn)
{
    for (int c = std::max(firstColumn, 1); c <= std::min(lastColumn, kGradingColumns); ++c)
        setCell(row, c, {});
}

void GradingList::clear()
{
    m_rows.clear();
    m_order.clear();
}

void GradingList::assign(std::vector<Row> rows)
{
    if (static_cast<int>(rows.size()) > kMaxGradingRows)
        rows.resize(kMaxGradingRows);
    m_rows = std::move(rows);
    m_order.resize(m_rows.size());
    std::iota(m_order.begin(), m_order.end(), 1);
}

int GradingList::rowAtGrid(int gridRow) const
{
    if (gridRow < 1 || gridRow > static_cast<int>(m_order.size()))
        return 0;
    return m_order[static_cast<std::size_t>(gridRow - 1)];
}

int GradingList::gridRowOf(int row) const
{
    const auto found = std::find(m_order.begin(), m_order.end(), row);
    return found == m_order.end() ? 0 : static_cast<int>(found - m_order.begin()) + 1;
}

void GradingList::sortBy(int column, bool descending)
{
    std::vector<int> order(m_rows.size());
    std::iota(order.begin(), order.end(), 1);
    if (column == kCardScoreColumn) {
        std::vector<double> keys(m_rows.size());
        for (std::size_t i = 0; i < keys.size(); ++i)
            keys[i] = ParseNumber(m_rows[i][kCardScoreColumn]);
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            const double ka = keys[static_cast<std::size_t>(a - 1)], kb = keys[static_cast<std::size_t>(b - 1)];
            return descending ? ka > kb : ka < kb;
        });
    } else if (column >= 1 && column <= kGradingColumns) {
        const auto key = [&](int r) -> const std::string& {
            return m_rows[static_cast<std::size_t>(r - 1)][static_cast<std::size_t>(column)];
        };
        // Byte by byte as unsigned characters: letter case counts.
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            const int cmp = key(a).compare(key(b));
            return descending ? cmp > 0 : cmp < 0;
        });
    }
    m_order = std::move(order);
}

} // namespace tallyon

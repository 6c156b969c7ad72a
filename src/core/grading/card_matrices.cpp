/*
 * Stores the answer and score grids as flat row-major vectors of 500 cells per row. A vector grows
 * only when a row past its end is written with a non-empty value. An answer cell holds the mask
 * from CanonicalOptionMask; any other text sets kOther in the cell, keeps the digits occurring in
 * it, and stores the text in m_other under the same flat index. index, set, removeRow and at must
 * therefore agree on that key. Reading a row that was never allocated returns an empty result and
 * does not grow the vector.
 */
#include "grading/card_matrices.h"

#include <algorithm>
#include <cassert>

namespace tallyon {

// Each character must be 1..7 and strictly above the one before it. "135" gives 0b10101, while
// "31" and "113" give -1, and "" gives 0.
int CanonicalOptionMask(std::string_view answer)
{
    int mask = 0;
    int lastDigit = 0;
    for (char c : answer) {
        if (c < '1' || c > '7')
            return -1;
        const int digit = c - '0';
        if (digit <= lastDigit) // repeats and descending digits are other texts
            return -1;
        lastDigit = digit;
        mask |= 1 << (digit - 1);
    }
    return mask;
}

// Walks bits 0..6 in order, so the digits come out ascending; bit 7 (kOther) is never read.
std::string OptionDigits(std::uint8_t mask)
{
    std::string digits;
    for (int k = 1; k <= 7; ++k)
        if (mask & (1u << (k - 1)))
            digits += static_cast<char>('0' + k);
    return digits;
}

namespace {

bool ValidCell(int row, int question)
{
    // Only the row's lower bound is checked here; callers that read also compare the row with
    // allocatedRows.
    return row >= 1 && question >= 1 && question <= kMatrixQuestions;
}

// Digits 1..7 occurring anywhere in a text, as a mask.
std::uint8_t DigitsOccurring(std::string_view text)
{
    // "8, 31" gives bits 0 and 2; the result becomes the mask of a cell that is not canonical.
    std::uint8_t mask = 0;
    for (char c : text)
        if (c >= '1' && c <= '7')
            mask |= static_cast<std::uint8_t>(1u << (c - '1'));
    return mask;
}

// Rows are added one card at a time; growing by an eighth (at least 64 rows)
// keeps the spare capacity small at 10000 cards while copying stays linear.
template <class Cells>
void GrowCapacity(Cells& cells, std::size_t needed)
{
    // Capacity 800000 cells (1600 rows) grows to 900000; the minimum step of 64 rows is 32000
    // cells.
    if (cells.capacity() >= needed)
        return;
    constexpr std::size_t kMinimumStep = 64 * kMatrixQuestions;
    cells.reserve(std::max(needed, cells.capacity() + std::max(cells.capacity() / 8, kMinimumStep)));
}

} // namespace

// ------------------------------------------------------------- AnswerMatrix

std::size_t AnswerMatrix::index(int row, int question) const
{
    // Row 1, question 1 maps to 0; row 3, question 2 maps to 1001.
    return static_cast<std::size_t>(row - 1) * kMatrixQuestions + static_cast<std::size_t>(question - 1);
}

void AnswerMatrix::ensureRow(int row)
{
    // Resizes to cover every row through `row` and zero-fills the new cells, so allocatedRows
    // becomes `row`.
    const std::size_t needed = static_cast<std::size_t>(row) * kMatrixQuestions;
    if (m_cells.size() < needed) {
        GrowCapacity(m_cells, needed);
        m_cells.resize(needed, 0);
    }
}

std::string AnswerMatrix::at(int row, int question) const
{
    if (!ValidCell(row, question) || row > allocatedRows())
        return {};
    const std::size_t i = index(row, question);
    const std::uint8_t cell = m_cells[i];
    // A cell with kOther set but no side-table entry reads as "".
    if (cell & kOther) {
        const auto found = m_other.find(i);
        return found == m_other.end() ? std::string() : found->second;
    }
    return OptionDigits(cell);
}

void AnswerMatrix::set(int row, int question, std::string_view answer)
{
    if (!ValidCell(row, question))
        return;
    const int mask = CanonicalOptionMask(answer);
    // Clearing a cell therefore never allocates, but a text that is not canonical always does,
    // even in a new row.
    if (mask == 0 && row > allocatedRows())
        return; // an empty answer in a row never written: nothing to store
    ensureRow(row);
    const std::size_t i = index(row, question);
    if (mask >= 0) {
        // Drops any old side text, so m_other holds entries only for cells with kOther set.
        if (m_cells[i] & kOther)
            m_other.erase(i);
        m_cells[i] = static_cast<std::uint8_t>(mask);
    } else {
        // The low bits still carry the digits that occur, so optionMask works for any text: "31"
        // stores kOther | 0b101.
        m_cells[i] = static_cast<std::uint8_t>(kOther | DigitsOccurring(answer));
        m_other[i] = std::string(answer);
    }
}

std::uint8_t AnswerMatrix::optionMask(int row, int question) const
{
    if (!ValidCell(row, question) || row > allocatedRows())
        return 0;
    return static_cast<std::uint8_t>(m_cells[index(row, question)] & ~kOther);
}

bool AnswerMatrix::isCanonical(int row, int question) const
{
    // Unwritten cells count as canonical, since "" is canonical.
    if (!ValidCell(row, question) || row > allocatedRows())
        return true;
    return (m_cells[index(row, question)] & kOther) == 0;
}

void AnswerMatrix::removeRow(int first, int last)
{
    if (first < 1 || last < first)
        return;
    const int allocated = allocatedRows();
    if (first > allocated)
        return;
    // With 10 rows allocated, removeRow(3, 20) shifts rows 4..10 to 3..9 and clears row 10.
    const int top = std::min(last, allocated); // rows above hold nothing
    // Texts kept aside move with their rows; rows first..top-1 take row + 1.
    std::unordered_map<std::size_t, std::string> moved;
    // Rebuilds the side table. Entries outside first..top keep their key, those in first+1..top
    // move down one row, and row first's entry is dropped.
    for (auto& [i, text] : m_other) {
        const int row = static_cast<int>(i / kMatrixQuestions) + 1;
        if (row < first || row > top)
            moved.emplace(i, std::move(text));
        else if (row > first)
            moved.emplace(i - kMatrixQuestions, std::move(text));
    }
    m_other = std::move(moved);
    const auto begin = m_cells.begin() + static_cast<std::ptrdiff_t>(index(first, 1));
    const auto end = m_cells.begin() + static_cast<std::ptrdiff_t>(index(top, 1));
    // When first equals top nothing moves and only row top is cleared.
    std::move(begin + kMatrixQuestions, end + kMatrixQuestions, begin);
    std::fill(end, end + kMatrixQuestions, std::uint8_t{0});
}

void AnswerMatrix::clear()
{
    m_cells.clear();
    // Requests release of the storage as well as the contents.
    m_cells.shrink_to_fit();
    m_other.clear();
}

std::size_t AnswerMatrix::memoryBytes() const
{
    // Capacity counts the spare reserved cells. Each side entry is estimated as key, string
    // object, two pointers of node overhead and the string's heap capacity.
    std::size_t bytes = m_cells.capacity();
    for (const auto& [key, text] : m_other)
        bytes += sizeof(key) + sizeof(text) + 2 * sizeof(void*) + text.capacity();
    return bytes;
}

// -------------------------------------------------------------- ScoreMatrix

std::size_t ScoreMatrix::index(int row, int question) const
{
    return static_cast<std::size_t>(row - 1) * kMatrixQuestions + static_cast<std::size_t>(question - 1);
}

void ScoreMatrix::ensureRow(int row)
{
    const std::size_t needed = static_cast<std::size_t>(row) * kMatrixQuestions;
    if (m_cells.size() < needed) {
        GrowCapacity(m_cells, needed);
        m_cells.resize(needed, 0.0f);
    }
}

float ScoreMatrix::at(int row, int question) const
{
    if (!ValidCell(row, question) || row > allocatedRows())
        return 0.0f;
    return m_cells[index(row, question)];
}

void ScoreMatrix::set(int row, int question, float score)
{
    if (!ValidCell(row, question))
        return;
    // A zero score in an unallocated row is a no-op, matching what at returns there.
    if (score == 0.0f && row > allocatedRows())
        return;
    ensureRow(row);
    m_cells[index(row, question)] = score;
}

void ScoreMatrix::removeRow(int first, int last)
{
    if (first < 1 || last < first)
        return;
    const int allocated = allocatedRows();
    if (first > allocated)
        return;
    const int top = std::min(last, allocated);
    const auto begin = m_cells.begin() + static_cast<std::ptrdiff_t>(index(first, 1));
    const auto end = m_cells.begin() + static_cast<std::ptrdiff_t>(index(top, 1));
    // The same shift as AnswerMatrix::removeRow, without a side table to move.
    std::move(begin + kMatrixQuestions, end + kMatrixQuestions, begin);
    std::fill(end, end + kMatrixQuestions, 0.0f);
}

void ScoreMatrix::clear()
{
    m_cells.clear();
    m_cells.shrink_to_fit();
}

} // namespace tallyon

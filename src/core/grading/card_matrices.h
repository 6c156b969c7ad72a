#pragma once
// The answers matrix and the score matrix: per grading-list row (1..10000) and
// question (1..500), the examinee's answer text and the question's score.
//
// Memory: 10000 cards x 500 questions must stay small, so an answer is kept as
// one byte: the set of marked options 1..7 as a bit mask (bit k-1 = option k),
// which is exactly what the reader produces ("13" = options 1 and 3). Any other
// text (a file edited by hand, "31", "8") is kept exactly in a side table, so
// every text reads back as it was stored. Scores are single-precision floats.
// Rows are allocated as they are first written; a cell never written reads as
// "" / 0, exactly as a freshly re-created matrix does.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tallyon {

// Questions per matrix row (the results files store exactly this many).
constexpr int kMatrixQuestions = 500;

class AnswerMatrix {
public:
    // Answer of row `row` (>= 1), question `question` (1..500); "" when unset.
    std::string at(int row, int question) const;
    // Stores an answer (callers pass it trimmed). Out-of-range cells are ignored.
    void set(int row, int question, std::string_view answer);

    // The option bit mask of a cell (bit k-1 = digit k occurs), and whether the
    // cell's text is exactly the ascending digits of that mask. For other texts
    // the mask still says which digits 1..7 occur anywhere in the text.
    std::uint8_t optionMask(int row, int question) const;
    bool isCanonical(int row, int question) const;

    // Moves rows first+1..last up by one (row `first` is overwritten) and
    // clears row `last`.
    void removeRow(int first, int last);
    // Clears every cell.
    void clear();
    // Rows with storage (the highest row written).
    int allocatedRows() const { return static_cast<int>(m_cells.size() / kMatrixQuestions); }
    // Bytes held by the matrix (cells plus side table), for the benchmarks.
    std::size_t memoryBytes() const;

private:
    static constexpr std::uint8_t kOther = 0x80; // text kept in m_other
    std::size_t index(int row, int question) const; // the one place that maps (row, q)
    void ensureRow(int row);
    std::vector<std::uint8_t> m_cells;                  // row r at (r-1) * 500
    std::unordered_map<std::size_t, std::string> m_other; // texts that are no mask
};

class ScoreMatrix {
public:
    float at(int row, int question) const;
    void set(int row, int question, float score);
    void removeRow(int first, int last);
    void clear();
    int allocatedRows() const { return static_cast<int>(m_cells.size() / kMatrixQuestions); }
    std::size_t memoryBytes() const { return m_cells.capacity() * sizeof(float); }

private:
    std::size_t index(int row, int question) const;
    void ensureRow(int row);
    std::vector<float> m_cells; // row r at (r-1) * 500
};

// The option bit mask of an answer text when the text is exactly ascending
// digits 1..7 without repeats ("" -> 0, "13" -> 0b101); -1 for any other text.
int CanonicalOptionMask(std::string_view answer);
// The ascending digits of a mask (0b101 -> "13").
std::string OptionDigits(std::uint8_t mask);

} // namespace tallyon

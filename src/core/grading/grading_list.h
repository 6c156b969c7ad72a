#pragma once
// The grading list: one row per graded card image, in the order the cards were
// added, plus the grid order (grid row r shows list row order[r]) that header
// sorts rearrange. Rows 1..G, G at most kMaxGradingRows; text columns 1..20:
//   1 image file path        2 status text (the language text of "ZHENGCHANG",
//   3 exam number              "WUFASHIBEI", "KAOHAOCHONGFU" or "KAOHAOBUHEFA";
//   4 card score text          empty for a row reserved but not read yet)
//   5..20 additional items 1..16
// Statuses are stored as the shown text, so they are compared with the current
// language's texts (StatusTexts).

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace tallyon {

constexpr int kMaxGradingRows = 10000;
constexpr int kGradingColumns = 20;    // columns 1..20 exist
constexpr int kGradingStoredColumns = 19; // columns 1..19 are saved with a results set
constexpr int kFirstItemColumn = 5;    // additional item i is column 4 + i

enum GradingColumn : int {
    kImageColumn = 1,
    kStatusColumn = 2,
    kExamNumberColumn = 3,
    kCardScoreColumn = 4,
};

// The texts of the four statuses in the current language.
struct StatusTexts {
    std::string normal;     // "main"/"ZHENGCHANG"
    std::string unreadable; // "main"/"WUFASHIBEI"
    std::string duplicate;  // "main"/"KAOHAOCHONGFU"
    std::string illegal;    // "main"/"KAOHAOBUHEFA"
};

class GradingList {
public:
    using Row = std::array<std::string, kGradingColumns + 1>; // index 0 unused

    int rowCount() const { return static_cast<int>(m_rows.size()); }
    // Cell of list row 1..G, column 1..20; out of range reads "".
    const std::string& cell(int row, int column) const;
    void setCell(int row, int column, std::string text);

    // Appends a row holding only the image path; it goes to the end of the grid
    // order. Returns its row number, or 0 when the list is full.
    int appendRow(std::string imagePath);
    // Removes row `row`: later rows move up by one, the grid order loses it.
    void removeRow(int row);
    // Sets columns 2..19 of `row` to "" (a reserved or failed row keeps its path
    // in column 1; column 20 is never stored and stays).
    void clearFrom(int row, int firstColumn, int lastColumn);
    void clear();
    // Replaces the rows (a loaded results set); the grid order becomes 1..G.
    void assign(std::vector<Row> rows);

    // Grid order: grid row r (1..G) shows list row rowAtGrid(r).
    int rowAtGrid(int gridRow) const;
    // The grid row that shows list row `row`; 0 when none.
    int gridRowOf(int row) const;
    const std::vector<int>& order() const { return m_order; }
    // Sorts the grid order by `column` (1..20): column 4 (card score) by numeric
    // value, the others as text, byte by byte (letter case significant). Equal
    // keys keep list order.
    void sortBy(int column, bool descending);

private:
    std::vector<Row> m_rows;  // row r at index r-1
    std::vector<int> m_order; // grid row r at index r-1
};

} // namespace tallyon

#pragma once
// The grading list: one GradedCard per graded card image, in the order the
// cards were added. Rows 1..G, G at most kMaxGradingRows. The order a grid
// shows them in is the grid's own (SortedGradingRows gives the sorts).
//
// The list's text form has the grid's and the results file's columns 1..20:
//   1 image file path        2 status text in the current language
//   3 exam number            4 card score text (" 85"; "" when none)
//   5..20 additional items 1..16
// Only the edges use it (the grading grid, the results-set files).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "grading/graded_card.h"

namespace tallyon {

constexpr int kMaxGradingRows = 10000;
constexpr int kGradingColumns = 20;       // columns 1..20 exist
constexpr int kGradingStoredColumns = 19; // columns 1..19 are saved with a results set
constexpr int kFirstItemColumn = 5;       // additional item i is column 4 + i
static_assert(kMaxListItems == kGradingColumns - kFirstItemColumn + 1);

enum GradingColumn : int {
    kImageColumn = 1,
    kStatusColumn = 2,
    kExamNumberColumn = 3,
    kCardScoreColumn = 4,
};

// The texts of the statuses in the current language.
struct StatusTexts {
    std::string normal;     // "main"/"ZHENGCHANG"
    std::string unreadable; // "main"/"WUFASHIBEI"
    std::string duplicate;  // "main"/"KAOHAOCHONGFU"
    std::string illegal;    // "main"/"KAOHAOBUHEFA"
    std::string corrected = "YIXIUZHENG";    // "main"/"YIXIUZHENG"
    std::string notOnRoster = "BUZAIMINGCE"; // "main"/"BUZAIMINGCE"
};

// The text of a status in the language of `texts` ("" for a card not read;
// the loaded text itself for an unrecognised one).
std::string StatusText(const GradedCard& card, const StatusTexts& texts);

// The status a text names: the texts of `current` and of every shipped
// language (and the language keys themselves, which a language file without
// the texts shows), compared after trimming. "" is NotRead; any other text is
// Unrecognised.
GradingStatus StatusFromText(std::string_view text, const StatusTexts& current);

// The text of column 1..20 of a card (see above); "" outside.
std::string GradingCellText(const GradedCard& card, int column, const StatusTexts& texts);

class GradingList {
public:
    int rowCount() const { return static_cast<int>(m_cards.size()); }
    // Card of list row 1..G. Out of range reads an empty card.
    const GradedCard& card(int row) const;
    // Every card: row r at index r-1.
    const std::vector<GradedCard>& cards() const { return m_cards; }
    GradedCard& card(int row); // row 1..G only
    bool contains(int row) const { return row >= 1 && row <= rowCount(); }

    // Appends a row holding only the image path. Returns its row number, or 0
    // when the list is full.
    int appendRow(std::string imagePath);
    // Removes row `row`: later rows move up by one.
    void removeRow(int row);
    void clear();
    // Replaces the rows (a loaded results set).
    void assign(std::vector<GradedCard> cards);

    // Changes whenever rows are removed or replaced (not when appended), so an
    // order kept over the list rows knows when to start again.
    std::uint64_t layout() const { return m_layout; }

private:
    std::vector<GradedCard> m_cards; // row r at index r-1
    std::uint64_t m_layout = 0;
};

// The list rows 1..G ordered by `column` (1..20): column 4 (card score) by
// numeric value (none counts as 0), column 2 by status in the fixed order not
// read, unreadable, normal, corrected, not on roster, illegal, duplicate,
// unrecognised (by text), the others as text, byte by byte (letter case
// significant). Equal keys keep list order; another column gives list order.
std::vector<int> SortedGradingRows(const GradingList& list, int column, bool descending);

} // namespace tallyon

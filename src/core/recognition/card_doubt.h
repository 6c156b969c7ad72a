#pragma once
// How sure the reading of one card is. The mark decisions themselves are
// those of mark_reading.h and are not changed here; beside them this measures,
// from the card's own cells, how far each decision lies from flipping.
//
// The card's own scale runs from its blank level (the typical paper inside its
// blank bubbles: the bright part of their samples) to its mark level (the
// typical pencil of its marked cells: the dark part of their samples). A cell's
// darkness is where it lies on that scale, 0 blank, 1 a full mark. A place (an
// exam-number digit, a question, an item field) is doubtful when
//  - a marked cell's pencil or a blank cell's paper lies in the band between
//    the two levels, or on the wrong side of it: a faint mark, a smudge or a
//    badly erased mark, a cell partly off the paper;
//  - two of its cells were pulled onto the same print (their centres closed up:
//    the grid lies off the bubbles there);
//  - for a digit, a second cell lies close to the digit's own boundary (two
//    marks of close darkness).
// The whole card is checked against its template by its label cells: a
// printed label is darker than a blank bubble and far lighter than a mark, so
// a grid that lands on the wrong cells (a card of another type, a frame fitted
// wrongly) puts most of its label cells on something else.

#include <cstdint>
#include <string>
#include <vector>

namespace tallyon {

class CellGreyMatrix;
struct CellParts;
struct GridStatistics;
struct CardTemplate;

// Why a card needs review (the first that applies, in this order).
enum class DoubtReason : std::uint8_t {
    None,
    // The sampled cells do not line up with printed bubbles and marks: a card
    // of another type, or a grid that lands between the bubbles.
    WrongTemplate,
    LowQuality,     // marked and unmarked cells do not separate cleanly
    DoubtfulPlaces, // some places are doubtful
};

struct CardDoubt {
    // How cleanly this card's marked and unmarked option cells separate:
    // 1 for a clean, well-fitted card, falling by 4 for each share of option
    // cells in the band or on the wrong side of it (0 when the card has no
    // usable scale: less than 24 grey levels between blank and mark, and on a
    // reading that failed, which is not measured).
    double quality = 0.0;
    // Grey levels of the card's own scale (0 when the card was not measured).
    double markLevel = 0.0;
    double blankLevel = 0.0;
    // Margin of each place, in units of the card's scale (blank level minus
    // mark level): how far its least sure cell lies from the doubt band,
    // negative when the place is doubtful. Digit d at index d-1, question q at q-1, item i
    // at i-1 (the smallest margin of its fields).
    std::vector<float> digitMargins;
    std::vector<float> answerMargins;
    std::vector<float> itemMargins;
    // The doubtful places, 1-based and ascending: digit positions, question
    // numbers, item numbers.
    std::vector<int> examDigits;
    std::vector<int> questions;
    std::vector<int> items;
    bool review = false;
    DoubtReason reason = DoubtReason::None;
    // For WrongTemplate: "does not look like a card of template NAME".
    std::string detail;
};

// Measures the doubt of a read card from its levelled cell grey matrix, the
// same cells' samples beyond their means (CellParts in cell_sampling.h; their
// dark and bright parts move with the levelling of the mean) and the grid
// statistics: the digits, the first `questionCount` questions and the items of
// `cardTemplate`, as the reading read them. The template must have passed the
// reader's checks (every cell within the matrix).
CardDoubt MeasureDoubt(const CellGreyMatrix& cells, const CellParts& parts, const GridStatistics& stats,
                       const CardTemplate& cardTemplate, int questionCount);

} // namespace tallyon

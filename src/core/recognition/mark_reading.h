#pragma once
// Turning the cell grey matrix into what the card says: the exam number, the
// marked options of every question and the values of the additional items.
// A mark is judged relative to the card itself (the other cells of the same
// digit or question and the statistics of the whole grid), never against a
// fixed grey level.

#include <bitset>
#include <string>
#include <string_view>
#include <vector>

#include "recognition/card_reading.h"

namespace tallyon {

// The cells of one place (a digit, a question or an item field) that its rule
// marks: bit p is option p (0-based; cell k of a digit). The text readers below
// are built on these, so whatever else looks at the marks (the doubt measure)
// sees exactly the decisions of the reading. A run of cells never holds more
// cells than the grey matrix has in a row.
using PlaceMarks = std::bitset<CellGreyMatrix::kSpan>;

// Ten cells from `first`: cell k is marked when its value <= lo + (hi - lo) / 6
// and the ten span more than 10 grey levels.
PlaceMarks MarkedDigitCells(const CellGreyMatrix& cells, GridPos first, bool vertical);
// The options of an answered question (none when it is judged unanswered).
PlaceMarks MarkedAnswerCells(const CellGreyMatrix& cells, const GridStatistics& stats, GridPos first, int options,
                             bool vertical);
// The options of an answered item field.
PlaceMarks MarkedItemCells(const CellGreyMatrix& cells, const GridStatistics& stats, const AdditionalItem& item,
                           GridPos first);

// The exam number: one digit text per digit in order; "0" as soon as a digit
// has not exactly one marked cell; "" when the template has no digits.
std::string ReadExamNumber(const CellGreyMatrix& cells, const CardTemplate& cardTemplate);

// Answer text of the question whose first option cell is `first` ("24" =
// options 2 and 4; "" = unanswered). The cell before the first option is the
// printed label cell; it takes part in the spread and the mean only.
std::string ReadAnswer(const CellGreyMatrix& cells, const GridStatistics& stats, GridPos first, int options,
                       bool vertical);

// Answers of questions 1..count (count <= Q), trimmed.
std::vector<std::string> ReadAnswers(const CellGreyMatrix& cells, const GridStatistics& stats,
                                     const CardTemplate& cardTemplate, int count);

// Combines the label of a marked option into a field value: an empty value takes
// the label; otherwise rule 1 appends the trimmed label, 2 sum, 3 difference,
// 4 product, 5 quotient (on the numbers the texts start with), 6 the smaller and
// 7 the larger number; any other rule replaces the value by the trimmed label.
// A quotient by 0 (or any result that is not a finite number) leaves the value
// as it was.
std::string CombineLabel(const std::string& value, std::string_view label, int rule);

// Value of one item field: the labels of its marked options, combined.
std::string ReadItemField(const CellGreyMatrix& cells, const GridStatistics& stats, const AdditionalItem& item,
                          GridPos first);

// One value per item of the template: its field values joined in field order.
std::vector<std::string> ReadItems(const CellGreyMatrix& cells, const GridStatistics& stats,
                                   const CardTemplate& cardTemplate);

} // namespace tallyon

#pragma once
// The geometry of a printed answer card: where the frame, the orientation
// block, every cell and every text of a card template go on the page, in
// millimetres (see template/card_painter.h for the coordinates).
//
// The layout follows how the recognition engine reads a card:
//  - Grid lines 0..H (across) and 0..V (down) lie on the centre line of the
//    frame stroke; cell (row r, column c) is the square between lines r-1, r
//    and c-1, c. Header rows (r <= 0) continue the pitch outward beyond the top
//    side, so they lie outside the frame.
//  - The frame stroke is thin (kFrameStroke), so the header row next to it
//    stays clear of it, and the orientation block is a small solid square
//    touching the frame's inner top-right corner.
//  - Every cell is drawn smaller than its pitch, leaving white channels between
//    rows and columns; nothing long and straight is printed inside the frame
//    (titles, name boxes and instructions go outside it).
//  - Bubbles are light outlines with a light letter or digit; a question's
//    label cell carries its printed number on a light grey ground, so that
//    the reader's sampled mean of it is reliably darker than a blank bubble
//    and far lighter than even a light pencil mark.

#include <optional>
#include <string>
#include <vector>

#include "template/card_painter.h"
#include "template/card_template.h"

namespace tallyon {

// Width of the frame stroke in mm.
inline constexpr double kFrameStroke = 1.0;
// Side of the orientation block in mm. Probes of the frame fit that start
// inside it walk out past the frame into the clear band beyond it and find
// nothing there; a block this large still catches the orientation samples
// when a bowed or tilted card puts the fitted corner a couple of millimetres
// off.
inline constexpr double kOrientationBlockSide = 3.5;

struct LayoutOptions {
    double pageWidth = 210.0;  // A4 portrait, mm
    double pageHeight = 297.0;
    bool allowLandscape = true; // turn the page when that gives a clearly larger pitch
    double margin = 10.0;       // white border of the page above the header, mm
    double frameMargin = 15.0;  // paper beside and below the frame, mm
    double maxPitch = 8.0;      // largest cell pitch, mm
    std::string title;          // printed above the card; empty: the template name
};

enum class CellRole : std::uint8_t {
    ExamDigit,     // one of the ten cells of an exam-number digit
    AnswerOption,  // an option bubble of a question
    QuestionLabel, // the label cell before a question's first option
    ItemOption,    // an option bubble of an additional item's field
    ItemLabel,     // the label cell before a field's first option
    WriteIn,       // a box to write an exam-number digit by hand
};

struct LayoutCell {
    CellRole role = CellRole::AnswerOption;
    GridPos pos;
    MmRect box;       // the bubble, the label area or the write-in box
    std::string text; // printed inside it (may be empty)
    double capHeight = 0.0; // of the text, mm
};

struct LayoutText {
    MmRect box;
    std::string text;
    double capHeight = 3.0;
    TextAlign align = TextAlign::Left;
    bool bold = false; // drawn in full black rather than the text ink
};

struct LayoutBox {
    MmRect rect;
    double stroke = 0.3;
};

struct CardLayout {
    double pageWidth = 210.0;
    double pageHeight = 297.0;
    bool landscape = false;
    double pitchX = 5.0;
    double pitchY = 5.0;
    MmRect grid;          // grid lines 0 and H (x), 0 and V (y): the frame's centre line
    double frameStroke = kFrameStroke;
    MmRect orientationBlock;
    double bubbleWidth = 3.5;
    double bubbleHeight = 2.8;
    std::vector<LayoutCell> cells;
    std::vector<LayoutText> texts; // everything printed outside the cells
    std::vector<LayoutBox> boxes;  // name and class boxes outside the frame

    // The square of a cell between its grid lines (header rows and positions
    // outside the grid included).
    MmRect cellRect(GridPos pos) const;
    // The bubble drawn centred in a cell.
    MmRect bubbleRect(GridPos pos) const;
};

// Lays out a card for `cardTemplate` on one page. Never fails: a template with
// a very large grid gets a small pitch.
CardLayout LayoutCard(const CardTemplate& cardTemplate, const LayoutOptions& options = {});

// Cells of the template, by the same arithmetic the recognition engine uses.
// digit and question are 0-based; value is the digit 0..9 the cell stands for.
// Empty when the digit start value gives no cell that digit.
std::optional<GridPos> ExamDigitCell(const CardTemplate& cardTemplate, int digit, int value);
// option 0..N-1; -1 is the question's label cell.
GridPos AnswerOptionCell(const CardTemplate& cardTemplate, int question, int option);
// field 0..F-1, option 0..K-1; -1 is the field's label cell.
GridPos ItemOptionCell(const AdditionalItem& item, int field, int option);
// Text printed in exam-number cell k (0..9) under the template's digit start value.
std::string ExamDigitText(DigitStart start, int k);

} // namespace tallyon

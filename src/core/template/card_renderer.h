#pragma once
// Draws answer cards: blank, or filled in as a pencil would fill them.
//
// PaintCard draws a CardLayout (template/card_layout.h) through any
// CardPainter; RenderCard lays out and paints a whole A4 page into an image.

#include <string>
#include <vector>

#include "imaging/image_view.h"
#include "template/card_layout.h"
#include "template/card_painter.h"
#include "template/card_template.h"

namespace tallyon {

// What an examinee marked.
struct CardMarks {
    // One character per exam-number digit; a character that is not a digit
    // (or a missing one) leaves that digit blank.
    std::string examNumber;
    // Per question (index q-1): the marked option numbers as digits, "24" =
    // options 2 and 4; "" = unanswered. Digits beyond the template's option
    // count are ignored.
    std::vector<std::string> answers;
    // itemOptions[item][field]: the marked option numbers 1..K of that field.
    std::vector<std::vector<std::vector<int>>> itemOptions;
};

struct PaintOptions {
    double markDarkness = 1.0; // 1 a solid pencil mark; lower is lighter (0 draws nothing)
    bool colour = false;       // bubbles and their letters in a light red, as cards are printed
};

struct RenderOptions {
    double dpi = 300.0;
    double markDarkness = 1.0; // 1 a solid pencil mark; lower is lighter
    bool colour = false;       // Rgb24 with red bubbles; otherwise a Grey8 image
    LayoutOptions layout;
};

// Paints the card and the marks. The painter receives millimetres on the page.
void PaintCard(CardPainter& painter, const CardTemplate& cardTemplate, const CardLayout& layout,
               const CardMarks& marks, const PaintOptions& options = {});

// The whole page as an image at options.dpi (at least 10 dpi, at most 1200:
// std::invalid_argument beyond).
Image RenderCard(const CardTemplate& cardTemplate, const CardMarks& marks, const RenderOptions& options = {});

} // namespace tallyon

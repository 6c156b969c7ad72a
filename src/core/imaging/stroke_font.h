#pragma once
// A stroke font: digits, capital letters and common punctuation drawn as
// straight strokes, so cards can be rendered without a font library.
//
// Lower-case letters are drawn as capitals. A character the font lacks (any
// other byte, or a multi-byte UTF-8 character) is drawn as an empty box of the
// same width, so the text keeps its length and shows that something is there.

#include <string_view>
#include <vector>

#include "template/card_painter.h"

namespace tallyon {

struct StrokeSegment {
    MmPoint a;
    MmPoint b;
};

// Horizontal distance from one character to the next, as a multiple of the
// cap height.
inline constexpr double kStrokeAdvance = 0.95;

// Width of `text` (UTF-8) at the given cap height, in the cap height's unit.
double StrokeTextWidth(std::string_view text, double capHeight);

// The strokes of `text` with the top of its capitals at y = 0 and its left end
// at x = 0, in the cap height's unit (y runs down). Descending strokes (the
// comma, the underscore) reach a little below capHeight.
std::vector<StrokeSegment> StrokeTextSegments(std::string_view text, double capHeight);

} // namespace tallyon

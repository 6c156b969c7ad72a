#pragma once
// How the template's grid lies between the frame corners of an image, for each
// orientation of the card.
//
// Grid lines are counted in image space: "down" lines cross the image's left
// and right frame sides (line 0 at the top corners), "across" lines cross the
// top and bottom sides (line 0 at the left corners). Cell (i, j) of the image
// lies between down lines i - 1 and i and across lines j - 1 and j. The header
// rows of the template continue the row pitch beyond the top frame side of the
// card, which is a different image side for each orientation.

#include "recognition/card_reading.h"

namespace tallyon {

struct GridShape {
    int headerRows = 0; // h
    int rows = 0;       // V
    int columns = 0;    // H
};

struct LineRange {
    int first = 0;
    int last = 0;
};

struct GridLines {
    int downCount = 0;   // n of the left and right tables: lines 0..n span the frame
    int acrossCount = 0; // n of the top and bottom tables
    LineRange down;      // indexes the left and right tables hold (with header lines)
    LineRange across;    // indexes the top and bottom tables hold
};

GridShape ShapeOf(const CardTemplate& cardTemplate);

// Line counts and table ranges of `shape` seen in orientation `o` (Unknown
// counts as Upright).
GridLines GridLinesFor(const GridShape& shape, Orientation o);

// Where image cell (i, j) is stored in the cell grey matrix: the card in its
// own row and column numbering, header rows at 1 - h .. 0.
GridPos StoredCell(const GridShape& shape, Orientation o, int i, int j);

} // namespace tallyon

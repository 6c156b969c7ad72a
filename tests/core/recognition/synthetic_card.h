#pragma once
// Small card images drawn directly for the engine's unit tests: a white page,
// a frame around the grid, the orientation block inside the frame's top-right
// corner, and filled cells. Cell (row r, column c) of the grid occupies
// [left + (c-1) P, left + c P) x [top + (r-1) P, top + r P), with header rows
// (r <= 0) above the frame.

#include <cstdint>
#include <vector>

#include "imaging/image_view.h"
#include "template/card_template.h"

namespace tallyon::test {

struct SyntheticLayout {
    int headerRows = 1;
    int rows = 12;
    int columns = 14;
    int pitch = 40;       // P, pixels per cell
    int margin = 80;      // white border around the header and the frame
    int frameStroke = 6;  // drawn outside the grid rectangle
    int blockSize = 16;   // orientation block inside the top-right corner
    std::uint8_t paper = 255;
};

struct CellMark {
    int row = 0;
    int col = 0;
    std::uint8_t grey = 0; // how dark the filled mark is
};

// Left and top pixel of the grid rectangle (inside the frame).
int GridLeft(const SyntheticLayout& layout);
int GridTop(const SyntheticLayout& layout);

Image DrawSyntheticCard(const SyntheticLayout& layout, const std::vector<CellMark>& marks);

// Fills a rectangle of a Grey8 image, clipped to the image.
void FillRect(Image& image, int x0, int y0, int x1, int y1, std::uint8_t grey);

// A template for the synthetic layout: 3 vertical exam digits (columns 2..4,
// rows 1..10, digit start 0), 10 questions of 4 horizontal options (rows 1..10,
// label in column 6, options in columns 7..10), and one item whose single
// vertical field of 5 options labelled "1".."5" lies in column 12, rows 2..6,
// joined by `combineRule`.
CardTemplate SyntheticTemplate(int combineRule = 1);

// The marks of a card with exam number `exam` (3 digits), answers (one text of
// option digits per question) and the marked options (1..5) of the item field.
std::vector<CellMark> SyntheticMarks(const char* exam, const std::vector<const char*>& answers,
                                     const std::vector<int>& itemOptions, std::uint8_t grey = 0);

} // namespace tallyon::test

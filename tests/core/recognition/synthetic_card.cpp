/*
 * Draws grey card images for the recognition tests and builds the template and mark list that
 * describe the same grid. DrawSyntheticCard sizes the page from the layout and whitens it. It then
 * paints the frame, the corner block and each CellMark through FillRect, with GridLeft and GridTop
 * fixing where grid cell (1,1) begins. SyntheticMarks puts marks at the positions
 * SyntheticTemplate gives the engine.
 */
#include "synthetic_card.h"

#include <algorithm>
#include <string>

namespace tallyon::test {

int GridLeft(const SyntheticLayout& layout) { return layout.margin; }
// Header rows sit between the margin and the grid, so with the defaults the grid starts at 80 + 1
// * 40 = 120 pixels down.
int GridTop(const SyntheticLayout& layout) { return layout.margin + layout.headerRows * layout.pitch; }

// Rectangles are half-open, and clamping to the image bounds lets callers pass coordinates beyond
// the page; when y1 <= y0 no row is filled.
void FillRect(Image& image, int x0, int y0, int x1, int y1, std::uint8_t grey)
{
    x0 = std::clamp(x0, 0, image.width());
    x1 = std::clamp(x1, 0, image.width());
    y0 = std::clamp(y0, 0, image.height());
    y1 = std::clamp(y1, 0, image.height());
    for (int y = y0; y < y1; ++y)
        std::fill(image.row(y) + x0, image.row(y) + x1, grey);
}

Image DrawSyntheticCard(const SyntheticLayout& layout, const std::vector<CellMark>& marks)
{
    const int P = layout.pitch;
    // With the defaults the page is 2 * 80 + 14 * 40 = 720 pixels wide and 2 * 80 + 13 * 40 = 680
    // high, header rows included.
    const int width = 2 * layout.margin + layout.columns * P;
    const int height = 2 * layout.margin + (layout.rows + layout.headerRows) * P;
    Image image(width, height, PixelFormat::Grey8);
    FillRect(image, 0, 0, width, height, layout.paper);

    const int left = GridLeft(layout), top = GridTop(layout);
    const int right = left + layout.columns * P, bottom = top + layout.rows * P;
    const int t = layout.frameStroke;
    // Four bars of thickness t lie outside the grid rectangle; the top and bottom bars reach t
    // past each side to close the corners.
    FillRect(image, left - t, top - t, right + t, top, 0);
    FillRect(image, left - t, bottom, right + t, bottom + t, 0);
    FillRect(image, left - t, top, left, bottom, 0);
    FillRect(image, right, top, right + t, bottom, 0);
    // The orientation block is a solid square inside the grid, flush with its top-right corner.
    FillRect(image, right - layout.blockSize, top, right, top + layout.blockSize, 0);

    // Each mark leaves a fifth of the pitch free on every side: at P = 40 it fills the middle 24
    // by 24 pixels of its cell.
    const int inset = P / 5;
    for (const CellMark& mark : marks) {
        // Rows and columns are 1-based, so a mark in row 0 lands one pitch above the grid, in the
        // header.
        const int x0 = left + (mark.col - 1) * P, y0 = top + (mark.row - 1) * P;
        FillRect(image, x0 + inset, y0 + inset, x0 + P - inset, y0 + P - inset, mark.grey);
    }
    return image;
}

CardTemplate SyntheticTemplate(int combineRule)
{
    CardTemplate t;
    t.name = "synthetic";
    t.headerRows = 1;
    t.rows = 12;
    t.columns = 14;
    t.digits = 3;
    t.options = 4;
    t.questions = 10;
    t.examVertical = true;
    t.examDirection = "CHUIZHI";
    t.digitStart = DigitStart::Zero;
    for (int d = 0; d < 3; ++d)
        t.examPositions.push_back(GridPos{static_cast<std::int16_t>(2 + d), 1});
    for (int q = 0; q < 10; ++q)
        t.answerPositions.push_back(GridPos{7, static_cast<std::int16_t>(1 + q)});
    AdditionalItem item;
    item.name = "Group";
    item.fieldCount = 1;
    item.combineRule = static_cast<std::int16_t>(combineRule);
    item.optionCount = 5;
    item.runsDown = true;
    ItemField field;
    field.first = GridPos{12, 2};
    item.fields.push_back(field);
    for (int k = 1; k <= 5; ++k)
        item.labels.push_back(std::to_string(k));
    t.items.push_back(item);
    return t;
}

std::vector<CellMark> SyntheticMarks(const char* exam, const std::vector<const char*>& answers,
                                     const std::vector<int>& itemOptions, std::uint8_t grey)
{
    std::vector<CellMark> marks;
    // Digit d of the exam number marks column 2 + d in row 1 + digit, matching digit start zero:
    // "305" marks (row 4, col 2), (1, 3) and (6, 4).
    for (int d = 0; exam[d] != '\0'; ++d)
        marks.push_back(CellMark{1 + (exam[d] - '0'), 2 + d, grey});
    for (std::size_t q = 0; q < answers.size(); ++q)
        for (const char* option = answers[q]; *option != '\0'; ++option)
            marks.push_back(CellMark{1 + static_cast<int>(q), 7 + (*option - '1'), grey});
    for (int option : itemOptions)
        marks.push_back(CellMark{2 + option - 1, 12, grey});
    return marks;
}

} // namespace tallyon::test

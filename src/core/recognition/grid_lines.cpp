/*
 * Turns the template's grid shape into the image-space line tables of one card orientation, and
 * maps an image cell back to where the card stores it. GridLinesFor swaps the two line counts for
 * the quarter turns. It then widens one table range by the header rows, on the image side where
 * the card's top lies. StoredCell undoes the turn for a single cell.
 */
#include "recognition/grid_lines.h"

namespace tallyon {

GridShape ShapeOf(const CardTemplate& cardTemplate)
{
    return GridShape{cardTemplate.headerRows, cardTemplate.rows, cardTemplate.columns};
}

GridLines GridLinesFor(const GridShape& shape, Orientation o)
{
    GridLines lines;
    // In these two turns the card's columns are stacked down the image, so the down and across
    // counts trade places.
    const bool quarterTurn = (o == Orientation::TopLeft || o == Orientation::BottomRight);
    lines.downCount = quarterTurn ? shape.columns : shape.rows;
    lines.acrossCount = quarterTurn ? shape.rows : shape.columns;
    lines.down = {0, lines.downCount};
    lines.across = {0, lines.acrossCount};
    // The header lies before line 0 or beyond line n of the tables that carry
    // the template's rows.
    switch (o) {
    case Orientation::Unknown:
    case Orientation::Upright: lines.down.first = -shape.headerRows; break;
    case Orientation::UpsideDown: lines.down.last += shape.headerRows; break;
    case Orientation::TopLeft: lines.across.first = -shape.headerRows; break;
    case Orientation::BottomRight: lines.across.last += shape.headerRows; break;
    }
    return lines;
}

GridPos StoredCell(const GridShape& shape, Orientation o, int i, int j)
{
    int row = i, col = j;
    switch (o) {
    case Orientation::Unknown:
    case Orientation::Upright: break;
    case Orientation::UpsideDown:
        row = shape.rows + 1 - i;
        col = shape.columns + 1 - j;
        break;
    case Orientation::TopLeft:
        row = j;
        col = shape.columns + 1 - i;
        break;
    case Orientation::BottomRight:
        row = shape.rows + 1 - j;
        col = i;
        break;
    }
    return GridPos{static_cast<std::int16_t>(col), static_cast<std::int16_t>(row)};
}

} // namespace tallyon

#pragma once
// The product artwork of the splash window and the about box, drawn rather than
// shipped: a filled-in answer card with a tick beside the product name. The
// Chinese artwork carries the Chinese product name, the other the English one.

#include <QPixmap>
#include <QSize>

namespace tallyon::app {

QPixmap ProductArtwork(QSize size, bool chinese);

// The program's icon (windows, the desktop entry): the card and tick alone.
QPixmap ProductIcon(int side);

} // namespace tallyon::app

#pragma once
// The card painter of the desktop program: draws a card layout with a QPainter
// on any paint device (a PDF file, a printer page, an image), millimetres
// turned into device pixels at the device's own resolution, so a card comes
// out exactly as the layout places it.

#include <QFont>

#include "template/card_painter.h"

class QPainter;

namespace tallyon::app {

class QtCardPainter : public CardPainter {
public:
    // `pixelsPerMm`: the device's resolution (dots per inch / 25.4). The
    // painter's origin must be the page's top-left corner.
    QtCardPainter(QPainter& painter, double pixelsPerMm);

    void line(MmPoint a, MmPoint b, double width, Ink ink) override;
    void fillRect(const MmRect& rect, Ink ink) override;
    void strokeRect(const MmRect& rect, double width, Ink ink) override;
    void fillEllipse(const MmRect& rect, Ink ink) override;
    void strokeEllipse(const MmRect& rect, double width, Ink ink) override;
    void text(const MmRect& box, std::string_view text, double capHeight, Ink ink, TextAlign align) override;

private:
    QPainter& m_painter;
    double m_scale;
    QFont m_font;
    double m_capPerPixelSize; // cap height of the font per pixel of font size
};

} // namespace tallyon::app

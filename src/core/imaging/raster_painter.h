#pragma once
// A CardPainter that draws into an Image with anti-aliased edges.
//
// Millimetres become pixels at the painter's resolution: page point (x, y) mm
// is image point (x, y) x dpi / 25.4, where image point (0, 0) is the top-left
// corner of the top-left pixel. Shapes are blended over what is already there
// by their coverage of each pixel (a box filter), so thin light strokes come
// out lighter, as a printer's would. Text uses the stroke font
// (imaging/stroke_font.h).
//
// The image must be Grey8 or Rgb24 (other formats throw std::invalid_argument);
// a Grey8 image receives the grey level of each ink.

#include "imaging/image_view.h"
#include "template/card_painter.h"

namespace tallyon {

class RasterPainter final : public CardPainter {
public:
    // Throws std::invalid_argument for an unsupported pixel format or a
    // resolution that is not positive.
    RasterPainter(Image& image, double dpi);

    double pixelsPerMm() const { return m_scale; }

    void line(MmPoint a, MmPoint b, double width, Ink ink) override;
    void fillRect(const MmRect& rect, Ink ink) override;
    void strokeRect(const MmRect& rect, double width, Ink ink) override;
    void fillEllipse(const MmRect& rect, Ink ink) override;
    void strokeEllipse(const MmRect& rect, double width, Ink ink) override;
    void text(const MmRect& box, std::string_view text, double capHeight, Ink ink, TextAlign align) override;

private:
    // Blends `ink` into pixel (x, y) with coverage 0..1; pixels outside the
    // image are ignored.
    void blend(int x, int y, double coverage, Ink ink);
    // Fills a rectangle given in pixels, with exact partial coverage at its edges.
    void fillPixelRect(double left, double top, double right, double bottom, Ink ink);

    Image& m_image;
    double m_scale; // pixels per millimetre
};

} // namespace tallyon

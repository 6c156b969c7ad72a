#pragma once
// A small drawing interface for answer cards, in millimetres on the page.
//
//  (0,0) is the top-left corner of the page; x runs right, y down, both in mm.
//
// The card layout is drawn only through this interface, so the same drawing
// code makes raster images (imaging/raster_painter.h, no font library needed)
// and, in the desktop program, PDF files and printed pages.

#include <cstdint>
#include <string_view>

namespace tallyon {

struct MmPoint {
    double x = 0.0;
    double y = 0.0;
};

struct MmRect {
    double left = 0.0;
    double top = 0.0;
    double width = 0.0;
    double height = 0.0;

    double right() const { return left + width; }
    double bottom() const { return top + height; }
    MmPoint centre() const { return {left + width / 2, top + height / 2}; }
    // The rectangle grown by `d` mm on every side (shrunk for negative d).
    MmRect grown(double d) const { return {left - d, top - d, width + 2 * d, height + 2 * d}; }
};

// An ink colour. Grey inks have r = g = b.
struct Ink {
    std::uint8_t r = 0, g = 0, b = 0;
    static constexpr Ink Grey(std::uint8_t level) { return {level, level, level}; }
    friend bool operator==(const Ink&, const Ink&) = default;
};

enum class TextAlign : std::uint8_t { Left, Centre, Right };

class CardPainter {
public:
    virtual ~CardPainter() = default;

    // A straight stroke from a to b, `width` mm wide, with round ends.
    virtual void line(MmPoint a, MmPoint b, double width, Ink ink) = 0;
    virtual void fillRect(const MmRect& rect, Ink ink) = 0;
    // The outline of `rect`, centred on its border, `width` mm wide.
    virtual void strokeRect(const MmRect& rect, double width, Ink ink) = 0;
    // The ellipse inscribed in `rect`.
    virtual void fillEllipse(const MmRect& rect, Ink ink) = 0;
    virtual void strokeEllipse(const MmRect& rect, double width, Ink ink) = 0;
    // One line of text (UTF-8) whose capital letters are `capHeight` mm tall,
    // centred vertically in `box` and aligned horizontally as asked. Text that
    // is wider than the box is drawn anyway (callers size their boxes).
    virtual void text(const MmRect& box, std::string_view text, double capHeight, Ink ink, TextAlign align) = 0;
};

} // namespace tallyon

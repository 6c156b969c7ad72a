#pragma once
// The scanned picture inside a scanner's PDF page, found without rendering.
//
// A copier's PDF page is usually nothing but one JPEG picture drawn over the
// whole page. When that picture has exactly the size the page would be
// rendered at, decoding it is the same picture as rendering the page, only an
// order of magnitude faster, and without the renderer's resampling.
//
// FindScanJpeg recognises only that plain case, and says "no" to anything
// else, so the caller renders the page instead:
//   - a classic cross-reference table (chains of /Prev included; no
//     cross-reference streams, no compressed object streams);
//   - the page unrotated, its media box at the origin, no crop box that
//     differs from it;
//   - a content stream (plain or Flate-compressed) that is only
//     "q  w 0 0 h 0 0 cm  /Name Do  Q", drawing the image over the whole box;
//   - the image a /DCTDecode stream, 8 bits, /DeviceGray or /DeviceRGB, no
//     decode array, mask or decode parameters;
//   - its width and height equal to the page's size at `dpi`, to the pixel.
// Touches only its arguments; any malformed input simply gives "no".

#include <cstdint>
#include <optional>
#include <span>

namespace tallyon {

// The JPEG bytes of page `page` (1-based), a view into `pdf`.
std::optional<std::span<const std::uint8_t>> FindScanJpeg(std::span<const std::uint8_t> pdf, int page, double dpi);

} // namespace tallyon

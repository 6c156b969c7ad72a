#pragma once
// Reading a whole row of an ImageView at once, with the pixel-format switch
// outside the loop. For bulk readers (encoders, resamplers, buffer copies).

#include <cstdint>

#include "imaging/image_view.h"

namespace tallyon {

// Writes `count` pixels of row `y`, from column `x` on, as R, G, B triples to
// `out` (3 * count bytes). The caller keeps the span inside the view.
void ReadRowRgb(const ImageView& view, int x, int y, int count, std::uint8_t* out);

// The same pixels as grey levels (GreyOf for colour views), one byte each.
void ReadRowGrey(const ImageView& view, int x, int y, int count, std::uint8_t* out);

} // namespace tallyon

#pragma once
// Decoding a JPEG at a fraction of its size. The decoder's scaled inverse DCT
// produces each 8 x 8 block as a 4 x 4, 2 x 2 or 1 x 1 block of averages, so a
// picture read at 1/4 of its size costs the entropy decoding of the whole file
// but a sixteenth of the transforms and the pixel writing.

#include <cstdint>
#include <span>

#include "common/result.h"
#include "imaging/image_view.h"

namespace tallyon {

struct JpegHeader {
    int width = 0;
    int height = 0;
    bool grey = false; // a one-component file
};

// The size of a JPEG from its header alone. BadFormat when the bytes are not a
// JPEG header the decoder accepts.
Result<JpegHeader> ReadJpegHeader(std::span<const std::uint8_t> bytes);

// The scale denominators the decoder offers: 1, 2, 4 and 8.
bool IsJpegScaleDenominator(int denominator);

// The size of a side of `side` pixels decoded at 1/denominator: rounded up.
int JpegScaledSide(int side, int denominator);

// Decodes a JPEG to its luminance at 1/denominator of its size (1, 2, 4 or 8;
// anything else is BadFormat). Refuses the same sizes and damaged data that
// DecodeImage refuses. At denominator 1 the pixels equal those of a grey
// DecodeImage.
Result<Image> DecodeJpegGreyScaled(std::span<const std::uint8_t> bytes, int denominator);

} // namespace tallyon

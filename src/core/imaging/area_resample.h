#pragma once
// Resizing by area averaging.
//
// Both pictures are laid over the same rectangle; every target pixel gets the
// mean of the source area it covers, each source pixel weighted by the part
// of it that lies under the target pixel. Shrinking therefore averages whole
// neighbourhoods (2:1 is the mean of each 2 x 2 block), enlarging repeats
// pixels with blended seams, and equal sizes copy. Channels are rounded to the
// nearest integer.

#include "imaging/image_view.h"

namespace tallyon {

// `source` resized to width x height (both > 0; the caller checks sizes).
// A Grey8 source gives a Grey8 image, every other format Rgb24.
Image ResampleArea(const ImageView& source, int width, int height);

// The same for the source extended to extentWidth x extentHeight (at least
// its own size) by repeating its last column and row: the target covers the
// extended picture. An encoder that pads its planes by repetition uses this
// to keep every target pixel over whole source pixels (2:1 exactly).
Image ResampleArea(const ImageView& source, int width, int height, int extentWidth, int extentHeight);

} // namespace tallyon

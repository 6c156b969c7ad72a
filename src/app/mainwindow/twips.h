#pragma once
// Sizes of the main window's layout are stated in twips (1/1440 inch); on
// screen a pixel is 15 twips.

namespace tallyon::app {

inline constexpr int kTwipsPerPixel = 15;

// Twips to pixels, rounded to the nearest pixel.
constexpr int Twips(int twips)
{
    return twips >= 0 ? (twips + kTwipsPerPixel / 2) / kTwipsPerPixel : -((-twips + kTwipsPerPixel / 2) / kTwipsPerPixel);
}

} // namespace tallyon::app

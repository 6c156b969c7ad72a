#pragma once
// Distortions of card images for recognition tests: what scanners, cameras,
// paper and pencils do to a rendered card. Each takes a Grey8 or Rgb24 image
// (other formats are converted to Rgb24 first) and returns a new image in the
// same format; resampling is bilinear over pixel centres. Sizes are in pixels
// of the given image unless a name says otherwise.
//
// Light pencil marks are not a distortion of the image: render the card with
// RenderOptions::markDarkness below 1 (0.5 is a light pencil).

#include <cstdint>
#include <string>

#include "imaging/image_view.h"

namespace tallyon::test {

enum class Side : std::uint8_t { Left, Right, Top, Bottom };

// Turned by `degrees` (positive: clockwise on screen) about the image centre,
// on a canvas of the same size; corners that come in from outside are
// `background`.
Image Rotate(const Image& image, double degrees, std::uint8_t background = 255);

// Turned clockwise by 90, 180 or 270 degrees (any multiple of 90), without
// resampling; a quarter turn swaps width and height.
Image Turn(const Image& image, int degreesClockwise);

// A camera's view of the card lying on a darker desk: the whole image (the
// page) shrinks into a trapezoid on a canvas of the same size whose near side
// is (1 - 2 x margin) of the canvas width and whose far side is `farShrink`
// (0.10 = 10 %) shorter than the near side; the page is also foreshortened
// in depth by half of farShrink. The desk around the page is grey `desk`.
Image Perspective(const Image& image, double farShrink, Side farSide = Side::Top, std::uint8_t desk = 90,
                  double margin = 0.06);

enum class BowKind : std::uint8_t {
    Bow,  // the page sags in an arc across its width: top and bottom sides bend
    Curl, // the page curls towards its bottom edge: its left and right sides
          // move inward by amplitude x t^2 (t = y / height), each row scaled
          // evenly about the centre, so the bend is largest at the bottom
};
// Bends the page by up to `amplitude` pixels (1 cm at 300 dpi is 118 pixels);
// space uncovered at the borders is white.
Image Bend(const Image& image, double amplitude, BowKind kind = BowKind::Bow);

// Gaussian blur with standard deviation `sigma` pixels (edges repeat).
Image Blur(const Image& image, double sigma);

// Adds Gaussian noise of standard deviation `sigma` grey levels to every
// channel of every pixel; the same seed gives the same image.
Image AddNoise(const Image& image, double sigma, std::uint32_t seed);

// Uneven light: every pixel is darkened by a factor that falls from about 1
// near the top left to 1 - strength at the bottom-right corner: half a linear
// gradient across the diagonal and half a vignette around a point at 30 % of
// the width and height.
Image UnevenLight(const Image& image, double strength);

// Encoded as a JPEG of the given quality (libjpeg-turbo) and decoded again.
// Throws std::runtime_error when either step fails.
Image JpegRoundTrip(const Image& image, int quality = 75);

// A line of dark text (cap height `capHeight` pixels) written along the
// image's centre row (Left, Right) or centre column (Top, Bottom), from 15 %
// to 45 % of the way from the centre towards `side`, as a stray note between
// the centre and the frame would be. `offset` moves it across its direction
// (pixels, down or right).
Image AddStrayText(const Image& image, Side side, double capHeight, double offset = 0.0,
                   const std::string& text = "SEE NOTE ON PAGE 2");

} // namespace tallyon::test

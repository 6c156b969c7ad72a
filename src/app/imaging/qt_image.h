#pragma once
// The one place where Qt pictures and the core's pixel views meet.

#include <QImage>

#include "imaging/image_view.h"

namespace tallyon::app {

// A view of the pixels of `image`. Formats with a matching view format
// (Grayscale8, RGB888, BGR888, RGB32/ARGB32, RGBA8888/RGBX8888) are viewed in
// place; any other format is first converted in `image` itself. The view is
// valid while `image` lives unchanged.
ImageView ViewOf(QImage& image);

// A QImage holding a copy of the view's pixels (RGB888 or Grayscale8).
QImage ToQImage(const ImageView& view);

} // namespace tallyon::app

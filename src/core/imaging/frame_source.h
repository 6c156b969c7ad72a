#pragma once
// Where live pictures come from: a camera, or a list of image files standing in
// for one. Whatever the camera window does with a frame (preview, manual grab,
// automatic reading) goes through this interface.

#include "imaging/image_view.h"

namespace tallyon {

class FrameSource {
public:
    virtual ~FrameSource() = default;

    // The latest frame, as a picture of its own (later frames do not change
    // it). A null Image when no frame is available (the camera has not
    // delivered one yet, or the file could not be decoded).
    virtual Image grab() = 0;
};

} // namespace tallyon

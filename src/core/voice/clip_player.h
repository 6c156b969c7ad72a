#pragma once
// Playback of recorded sound clips, one at a time.

#include <filesystem>

namespace tallyon {

class ClipPlayer {
public:
    virtual ~ClipPlayer() = default;

    // Plays one wave file and returns when it has finished. A file that is
    // missing or cannot be decoded sounds the beep in its place. Never throws;
    // with no sound device nothing is heard and the call returns at once.
    virtual void play(const std::filesystem::path& clip) = 0;

    // Sounds the short warning beep and returns when it has finished.
    virtual void beep() = 0;
};

} // namespace tallyon

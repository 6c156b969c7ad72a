#pragma once
// The sound card's clip player: wave files decoded with libsndfile and played
// through ALSA, blocking until the clip has been heard.
//
// The device is opened for each clip and closed after it (nothing is cached), so
// a sound card plugged in or taken away while the program runs is followed. With
// no usable device a clip plays as silence and the call returns at once; a
// missing or undecodable clip plays the beep, a short generated tone, or rings
// the terminal bell when there is no device for the tone either.

#include <filesystem>
#include <string>

#include "voice/clip_player.h"

namespace tallyon {

// What one call did, for tests and diagnostics.
enum class PlayOutcome {
    Played,   // the clip went to the device and was drained
    NoDevice, // the clip is fine but no device could be opened: nothing heard
    Beep,     // the clip could not be read: the beep tone was played instead
    Bell,     // no clip and no device: the terminal bell was rung
};

class AlsaClipPlayer final : public ClipPlayer {
public:
    // `device` is an ALSA PCM name; "default" follows the user's configuration.
    explicit AlsaClipPlayer(std::string device = "default");

    void play(const std::filesystem::path& clip) override { playClip(clip); }
    void beep() override { playBeep(); }

    PlayOutcome playClip(const std::filesystem::path& clip);
    PlayOutcome playBeep();

    const std::string& device() const { return m_device; }

private:
    std::string m_device;
};

} // namespace tallyon

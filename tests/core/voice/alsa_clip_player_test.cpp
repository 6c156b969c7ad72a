#include "voice/alsa_clip_player.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/test_support.h"
#include "voice/speak_score.h"

namespace tallyon {
namespace {

// Points ALSA at a private configuration whose default device is the null
// device: everything is really written to a device, nothing is heard, and the
// test needs no sound card. The configuration is read afresh when the variable
// changes, and put back when the test ends.
class NullSoundDevice {
public:
    NullSoundDevice()
    {
        test::WriteFile(m_dir / "asound.conf", "pcm.!default { type null }\n");
        const char* previous = std::getenv("ALSA_CONFIG_PATH");
        m_hadPrevious = previous != nullptr;
        if (m_hadPrevious)
            m_previous = previous;
        setenv("ALSA_CONFIG_PATH", (m_dir / "asound.conf").c_str(), 1);
    }
    ~NullSoundDevice()
    {
        if (m_hadPrevious)
            setenv("ALSA_CONFIG_PATH", m_previous.c_str(), 1);
        else
            unsetenv("ALSA_CONFIG_PATH");
    }

private:
    test::TempDir m_dir;
    std::string m_previous;
    bool m_hadPrevious = false;
};

std::filesystem::path ShippedClips() { return test::SourceDir() / "install" / "sys"; }

TEST(AlsaClipPlayer, PlaysThroughADevice)
{
    NullSoundDevice device;
    AlsaClipPlayer player;
    test::TempDir dir;
    test::WriteFile(dir / "broken.wav", "RIFF\x10\0\0\0WAVEjunkjunkjunk");

    struct Case {
        std::filesystem::path clip;
        PlayOutcome expected;
    };
    const Case kCases[] = {
        {ShippedClips() / "5.wav", PlayOutcome::Played},
        {ShippedClips() / "dian.wav", PlayOutcome::Played},
        {dir / "missing.wav", PlayOutcome::Beep},
        {dir / "broken.wav", PlayOutcome::Beep},
        {dir.path(), PlayOutcome::Beep}, // a folder is no clip
    };
    for (const Case& c : kCases)
        EXPECT_EQ(player.playClip(c.clip), c.expected) << c.clip;
    EXPECT_EQ(player.playBeep(), PlayOutcome::Beep);
}

TEST(AlsaClipPlayer, WithoutADeviceNothingIsPlayedAndNothingFails)
{
    AlsaClipPlayer player("tallyon_no_such_device");
    EXPECT_EQ(player.playClip(ShippedClips() / "5.wav"), PlayOutcome::NoDevice);
    EXPECT_EQ(player.playClip(ShippedClips() / "missing.wav"), PlayOutcome::Bell);
    // A whole score goes through without a device.
    SpeakScore(999.99, player, ShippedClips());
}

TEST(AlsaClipPlayer, ShipsEveryClipASpokenScoreNeeds)
{
    NullSoundDevice device;
    AlsaClipPlayer player;
    for (const char* name : {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "100", "dian"})
        EXPECT_EQ(player.playClip(ClipFile(ShippedClips(), name)), PlayOutcome::Played) << name;
}

} // namespace
} // namespace tallyon

/*
 * Tests SpeakScore, which turns a score into number clip names and can play them. Digits are
 * followed by 10 and 100 as place words, a zero tens after hundreds is said as 0, and up to two
 * decimals follow "dian". A score of 1000 or more, a score with three or more decimals, and a
 * negative or non-finite score are silent. The player overload plays each name as folder/name.wav
 * through a ClipPlayer.
 */
#include "voice/speak_score.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace tallyon {
namespace {

std::string Joined(const std::vector<std::string>& clips)
{
    std::string text;
    for (const std::string& clip : clips)
        text += (text.empty() ? "" : " ") + clip;
    return text;
}

struct Case {
    double score;
    const char* clips; // clip names joined by blanks; "" = silent
};

TEST(SpeakScore, BuildsTheClipSequence)
{
    // 85.25 gives "8 10 5 dian 2 5": eight, the tens word, five, point, then each decimal digit.
    // 15 omits the leading 1, while 110 keeps it as "1 10".
    const Case kCases[] = {
        {0, "0"},
        {7.5, "7 dian 5"},
        {0.5, "0 dian 5"},
        {15, "10 5"},
        {20, "2 10"},
        {85.25, "8 10 5 dian 2 5"},
        {100, "1 100"},
        {101, "1 100 0 1"},
        {105, "1 100 0 5"},
        {110, "1 100 1 10"},
        {115, "1 100 1 10 5"},
        {999.99, "9 100 9 10 9 dian 9 9"},
        {10.05, "10 dian 0 5"},
        {10, "10"},
        {60.5, "6 10 dian 5"},
        {200.5, "2 100 dian 5"},
        {0.05, "0 dian 0 5"},
        {1000, ""},
        {999.991, ""},
        {85.125, ""},
        {1.0 / 3.0, ""},
        {100.0 / 3.0, ""},
        // A value too small for fixed notation has no point in its text and
        // speaks as its integer part.
        {0.00001, "0"},
        // Below zero and not a number there are no words.
        {-5, ""},
        {std::numeric_limits<double>::quiet_NaN(), ""},
        {std::numeric_limits<double>::infinity(), ""},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(Joined(SpeakScore(c.score)), c.clips) << "score " << c.score;
}

// Records played paths and beeps instead of sounding them.
class RecordingPlayer : public ClipPlayer {
public:
    void play(const std::filesystem::path& clip) override { played.push_back(clip); }
    void beep() override { ++beeps; }
    std::vector<std::filesystem::path> played;
    int beeps = 0;
};

TEST(SpeakScore, PlaysEachClipFileInOrder)
{
    RecordingPlayer player;
    SpeakScore(105, player, "/data/sys");
    const std::vector<std::filesystem::path> expected = {"/data/sys/1.wav", "/data/sys/100.wav", "/data/sys/0.wav",
                                                         "/data/sys/5.wav"};
    EXPECT_EQ(player.played, expected);
    EXPECT_EQ(player.beeps, 0);

    player.played.clear();
    // 85.125 has three decimals, so nothing is played.
    SpeakScore(85.125, player, "/data/sys");
    EXPECT_TRUE(player.played.empty());
}

} // namespace
} // namespace tallyon

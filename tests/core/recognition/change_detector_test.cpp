#include "recognition/change_detector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace tallyon {
namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;

// The empty desk: an even grey, a little darker towards the bottom.
Image Desk(int brighter = 0)
{
    Image image(kWidth, kHeight, PixelFormat::Grey8);
    for (int y = 0; y < kHeight; ++y)
        std::fill_n(image.row(y), kWidth, static_cast<std::uint8_t>(110 - y / 16 + brighter));
    return image;
}

// A white card with a dark frame and a few marks laid on the desk.
Image CardOnDesk()
{
    Image image = Desk();
    for (int y = 20; y < 220; ++y)
        for (int x = 40; x < 280; ++x) {
            const bool frame = x < 46 || x >= 274 || y < 26 || y >= 214;
            const bool mark = (y / 12) % 3 == 0 && (x / 20) % 4 == 1;
            image.row(y)[x] = frame || mark ? 20 : 235;
        }
    return image;
}

// Plays a list of pictures, one per grab, and stays on the last.
class PlayedFrames : public FrameSource {
public:
    explicit PlayedFrames(std::vector<Image> frames) : m_frames(std::move(frames)) {}
    Image grab() override
    {
        const Image& frame = m_frames[std::min(m_next, m_frames.size() - 1)];
        ++m_next;
        return frame;
    }

private:
    std::vector<Image> m_frames;
    std::size_t m_next = 0;
};

std::vector<Image> Repeat(const Image& image, int count) { return std::vector<Image>(static_cast<std::size_t>(count), image); }

std::vector<Image> Then(std::vector<Image> first, const std::vector<Image>& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

bool SamePixels(const Image& a, const Image& b)
{
    return a.width() == b.width() && a.height() == b.height()
        && std::equal(a.data(), a.data() + a.byteCount(), b.data());
}

// Runs `ticks` ticks over the frames and returns the pictures read.
std::vector<Image> RunTicks(ChangeDetector& detector, std::vector<Image> frames, int ticks)
{
    PlayedFrames source(std::move(frames));
    std::vector<Image> read;
    for (int i = 0; i < ticks; ++i)
        Tick(detector, source, [&](const Image& picture) { read.push_back(picture); });
    return read;
}

TEST(ChangeDetector, MeasuresSixProfilesOfOneHundredPoints)
{
    struct Case {
        const char* name;
        Image reference;
        Image now;
        int expected;
    };
    const Case kCases[] = {
        {"unchanged", Desk(), Desk(), 0},
        {"three levels brighter", Desk(), Desk(3), 1785},
        {"four levels brighter", Desk(), Desk(4), 2380},
        {"card laid down", Desk(), CardOnDesk(), -1},
    };
    for (const Case& c : kCases) {
        ChangeDetector detector;
        PlayedFrames source({c.reference, c.now});
        CaptureReference(detector, source);
        const int change = MeasureChange(detector, source);
        if (c.expected >= 0)
            EXPECT_EQ(change, c.expected) << c.name;
        else
            EXPECT_GT(change, kChangeThresholdAfterRead) << c.name;
        EXPECT_TRUE(SamePixels(detector.picture, c.now)) << c.name;
    }
}

TEST(ChangeDetector, ReadsThePointsOfTheProfiles)
{
    // A picture whose grey is its column: profile 1 runs left to right over the
    // columns i*W/100 (halves to even), profile 3 right to left, and point 100
    // of profile 1 lies beyond the right border.
    Image ramp(200, 10, PixelFormat::Grey8);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 200; ++x)
            ramp.row(y)[x] = static_cast<std::uint8_t>(x);
    const ChangeProfiles profiles = SampleProfiles(ramp.view());
    EXPECT_EQ(profiles[0][0], 2);
    EXPECT_EQ(profiles[0][98], 198);
    EXPECT_EQ(profiles[0][99], kOutsideGrey);
    EXPECT_EQ(profiles[2][0], 198);
    EXPECT_EQ(profiles[2][99], 0);
    EXPECT_EQ(profiles[4][0], 33);  // W/6 = 33.3
    EXPECT_EQ(profiles[5][0], 167); // 5W/6 = 166.7

    Image odd(5, 3, PixelFormat::Grey8); // i*5/100 = 2.5 at i = 50 rounds to 2
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            odd.row(y)[x] = static_cast<std::uint8_t>(10 * x);
    EXPECT_EQ(SampleProfiles(odd.view())[0][49], 20);
    EXPECT_EQ(SampleProfiles(odd.view())[0][29], 20); // 1.5 rounds to 2
}

TEST(ChangeDetector, ReadsACardOnceAfterItHasLainStill)
{
    struct Case {
        const char* name;
        std::vector<Image> frames;
        int ticks;
        std::vector<Image> expectedReads;
    };
    const Image desk = Desk();
    const Image card = CardOnDesk();
    const Case kCases[] = {
        {"still desk", Repeat(desk, 1), 30, {}},
        {"card laid down and left", Then(Repeat(desk, 4), Repeat(card, 1)), 30, {card}},
        {"card taken away again", Then(Then(Repeat(desk, 4), Repeat(card, 12)), Repeat(desk, 1)), 40, {card, desk}},
        {"light three levels brighter", Then(Repeat(desk, 4), Repeat(Desk(3), 1)), 30, {}},
        {"light four levels brighter", Then(Repeat(desk, 4), Repeat(Desk(4), 1)), 30, {Desk(4)}},
        // Moving all the time: never still for two measurements.
        {"hand moving", {desk, card, desk, card, desk, card, desk, card, desk, card, desk, card}, 12, {}},
    };
    for (const Case& c : kCases) {
        ChangeDetector detector;
        const std::vector<Image> read = RunTicks(detector, c.frames, c.ticks);
        ASSERT_EQ(read.size(), c.expectedReads.size()) << c.name;
        for (std::size_t i = 0; i < read.size(); ++i)
            EXPECT_TRUE(SamePixels(read[i], c.expectedReads[i])) << c.name << ", read " << i;
    }
}

TEST(ChangeDetector, FollowsThePhasesOfOneCycle)
{
    const Image desk = Desk();
    const Image card = CardOnDesk();
    PlayedFrames source({desk, card, card, card, card, card});
    ChangeDetector detector;
    int reads = 0;
    const ReadStillPicture read = [&](const Image&) { ++reads; };

    Tick(detector, source, read); // reference: the desk
    EXPECT_EQ(detector.phase, 1);
    Tick(detector, source, read); // the card: a change, the cycle starts again
    EXPECT_EQ(detector.phase, 0);
    EXPECT_TRUE(detector.changed);
    Tick(detector, source, read); // reference: the card
    Tick(detector, source, read); // still: held
    EXPECT_EQ(detector.phase, 2);
    EXPECT_TRUE(SamePixels(detector.held, card));
    EXPECT_EQ(reads, 0);
    Tick(detector, source, read); // still again: read
    EXPECT_EQ(reads, 1);
    EXPECT_FALSE(detector.changed);
    EXPECT_EQ(detector.threshold, kChangeThresholdAfterRead);
}

TEST(ChangeDetector, AfterAReadOnlyALargerChangeCounts)
{
    // After a read the threshold is 3000: 4 levels (2380) no longer count,
    // 6 levels (3570) do, and the threshold is back at 2000 after that change.
    ChangeDetector detector;
    const std::vector<Image> firstRead = RunTicks(detector, Then(Repeat(Desk(), 4), Repeat(CardOnDesk(), 1)), 12);
    ASSERT_EQ(firstRead.size(), 1u);

    // The same state, a new scene: each cycle starts with a reference of Desk().
    ChangeDetector afterRead = detector;
    afterRead.phase = 0;
    const std::vector<Image> none = RunTicks(afterRead, Then(Repeat(Desk(), 1), Repeat(Desk(4), 1)), 12);
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(afterRead.threshold, kChangeThresholdAfterRead);

    ChangeDetector larger = detector;
    larger.phase = 0;
    const std::vector<Image> once = RunTicks(larger, Then(Repeat(Desk(), 1), Repeat(Desk(6), 1)), 12);
    EXPECT_EQ(once.size(), 1u);
}

TEST(ChangeDetector, NoFrameStartsTheCycleAgain)
{
    class NoFrames : public FrameSource {
    public:
        Image grab() override { return {}; }
    } source;
    ChangeDetector detector;
    int reads = 0;
    for (int i = 0; i < 9; ++i) {
        Tick(detector, source, [&](const Image&) { ++reads; });
        EXPECT_EQ(detector.phase, 0);
    }
    EXPECT_EQ(reads, 0);
    EXPECT_FALSE(detector.changed);
}

} // namespace
} // namespace tallyon

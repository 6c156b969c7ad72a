#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "recognition/image_sampling.h"
#include "synthetic_card.h"

namespace tallyon {
namespace {

using test::FillRect;

Image WhiteImage(int width, int height)
{
    Image image(width, height, PixelFormat::Grey8);
    FillRect(image, 0, 0, width, height, 255);
    return image;
}

TEST(ImageSampling, GreyOfColoursAndOutside)
{
    struct Case { std::uint8_t r, g, b; int grey; };
    const Case kCases[] = {{255, 0, 0, 76}, {0, 255, 0, 150}, {0, 0, 255, 29}, {255, 255, 255, 255}, {0, 0, 0, 0}};
    Image image(5, 1, PixelFormat::Rgb24);
    for (int i = 0; i < 5; ++i) {
        image.row(0)[3 * i] = kCases[i].r;
        image.row(0)[3 * i + 1] = kCases[i].g;
        image.row(0)[3 * i + 2] = kCases[i].b;
    }
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(image.view().grey(i, 0), kCases[i].grey) << i;
    const RunSurface surface(image.view());
    for (auto [x, y] : {std::pair{-1, 0}, std::pair{5, 0}, std::pair{0, 1}, std::pair{0, -40000}})
        EXPECT_EQ(surface.grey(x, y), 28);
}

TEST(ImageSampling, RoundingHalvesToEvenAndSaturating)
{
    const std::pair<double, long long> kCases[] = {
        {2.5, 2}, {3.5, 4}, {-2.5, -2}, {-3.5, -4}, {2.4999, 2}, {-2.7, -3}, {0.5, 0}, {-0.5, 0}, {1.5, 2},
        {4503599627370495.5, 1000000000000000}, {-1e300, -1000000000000000}, {std::nan(""), 1000000000000000}};
    for (auto [value, rounded] : kCases)
        EXPECT_EQ(RoundToLong(value), rounded) << value;
}

TEST(ImageSampling, StepIsWidthOver600RoundedHalfToEven)
{
    const std::pair<double, int> kCases[] = {{1, 1}, {599, 1}, {600, 1}, {900, 2}, {1500, 2}, {2100, 4}, {2480, 4}};
    for (auto [width, step] : kCases)
        EXPECT_EQ(SamplingStep(width), step) << width;
}

TEST(ImageSampling, CalibrationOfTheMiddleRow)
{
    // Samples at x = 1 .. W; the last lies just beyond the image when s divides W
    // and reads as the dark outside.
    Image image = WhiteImage(600, 11);
    FillRect(image, 100, 0, 110, 11, 40);
    Calibration c = Calibrate(image.view(), 600, 11, 1);
    EXPECT_EQ(c.brightest, 255);
    EXPECT_EQ(c.darkest, 28);
    EXPECT_EQ(c.edgeContrast, 255 - 28);

    Image wide = WhiteImage(901, 11); // s = 2: samples x = 2 .. 900, all inside
    FillRect(wide, 300, 0, 304, 11, 100);
    c = Calibrate(wide.view(), 901, 11, 2);
    EXPECT_EQ(c.brightest, 255);
    EXPECT_EQ(c.darkest, 100);
    EXPECT_EQ(c.edgeContrast, 155);
}

// A surface with step 1 and full contrast.
RunSurface Surface(const Image& image)
{
    RunSurface surface(image.view());
    surface.step = 1;
    surface.calibration = Calibration{255, 0, 255};
    return surface;
}

class EdgeWalk : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_image = WhiteImage(200, 400);
        FillRect(m_image, 50, 100, 56, 300, 0); // a long dark line x = 50..55, y = 100..299
        FillRect(m_image, 120, 190, 126, 230, 0); // a short one, 40 pixels high
        m_surface = Surface(m_image);
    }
    Image m_image;
    RunSurface m_surface;
};

TEST_F(EdgeWalk, FindsTheNearEdgeOfALineAndNothingFromOnTheLine)
{
    Probe hit = WalkToEdge(m_surface, Point16{100, 150}, -1, 0, 100);
    EXPECT_TRUE(hit.found);
    EXPECT_EQ(hit.point, (Point16{55, 150}));
    // Started on the line: the walk looks for a turn to darker and finds none
    // until the image border.
    hit = WalkToEdge(m_surface, Point16{53, 150}, -1, 0, 40);
    EXPECT_FALSE(hit.found);
    EXPECT_EQ(hit.point, (Point16{13, 150}));
    hit = WalkToEdge(m_surface, Point16{53, 150}, -1, 0, 100);
    EXPECT_TRUE(hit.found);
    EXPECT_EQ(hit.point, (Point16{-1, 150}));
    // No steps: nothing found, the start point comes back.
    hit = WalkToEdge(m_surface, Point16{100, 150}, -1, 0, 0);
    EXPECT_FALSE(hit.found);
    EXPECT_EQ(hit.point, (Point16{100, 150}));
}

TEST_F(EdgeWalk, ContinuityCheckNeedsALongLine)
{
    // From an edge of the long line 60 pixels above its end the probes follow it
    // down; from the short line they run off its end.
    EXPECT_TRUE(CheckSideContinuity(m_surface, Point16{55, 200}, -1, 0));
    EXPECT_FALSE(CheckSideContinuity(m_surface, Point16{55, 250}, -1, 0));
    EXPECT_FALSE(CheckSideContinuity(m_surface, Point16{125, 190}, -1, 0));
}

TEST_F(EdgeWalk, DarkCentrePullMovesTowardsTheDarkerSide)
{
    // Window 20: u = 4, samples 8, 12, 16 and 20 pixels to either side.
    Image image = WhiteImage(300, 300);
    FillRect(image, 152, 140, 169, 161, 0); // dark right of (150, 150) on its row only
    m_surface = Surface(image);
    // Sx = 3 x (0 - 255): x moves by 765 x 4 / 255 = 12; the column above and
    // below is white, so y stays.
    EXPECT_EQ(PullToDarkCentre(m_surface, Point16{150, 150}, 20), (Point16{162, 150}));
    // On uniform paper nothing moves.
    EXPECT_EQ(PullToDarkCentre(m_surface, Point16{50, 50}, 20), (Point16{50, 50}));
    // Off-centre inside a mark (x, y = 40..60) the nearer mark edges win: two
    // dark samples on the right move x by 8, two dark above move y by -8; the y
    // samples use the unshifted x.
    FillRect(image, 40, 40, 61, 61, 0);
    EXPECT_EQ(PullToDarkCentre(m_surface, Point16{47, 53}, 20), (Point16{55, 45}));
}

TEST_F(EdgeWalk, CellMeanAveragesAFiveByFiveLattice)
{
    // Black left of x = 100: with pitch 10 the lattice columns are 98..102,
    // two of them black.
    Image image = WhiteImage(200, 200);
    FillRect(image, 0, 0, 100, 200, 0);
    m_surface = Surface(image);
    EXPECT_EQ(CellMean(m_surface, Point16{100, 100}, 10), 153);
    EXPECT_EQ(CellMean(m_surface, Point16{150, 100}, 10), 255);
    // Half-pixel offsets round half to even: pitch 5 gives offsets -1, -0.5,
    // 0, 0.5, 1 -> columns 99, 100, 100, 100, 101 at x = 100 (one black column).
    EXPECT_EQ(CellMean(m_surface, Point16{100, 100}, 5), 204);
    // At x = 101 the offsets round to 100, 100, 101, 102, 102: no black column.
    EXPECT_EQ(CellMean(m_surface, Point16{101, 100}, 5), 255);
}

} // namespace
} // namespace tallyon

// Cards rendered from the shipped templates, distorted as scanners, cameras,
// paper and pencils distort them, and read back: the reading must give back
// exactly the marks drawn, in all four orientations.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "recognition/card_reading.h"
#include "recognition/frame_detection.h"
#include "recognition/grid_lines.h"
#include "recognition/image_sampling.h"
#include "recognition/projective_grid.h"
#include "recognition/timing_tables.h"
#include "shipped_cards.h"
#include "template/card_layout.h"
#include "support/card_distortions.h"

namespace tallyon {
namespace {

using namespace tallyon::test;

constexpr double kDpi = 300;
constexpr int kTurns[] = {0, 90, 180, 270};

struct ShippedCard {
    CardTemplate cardTemplate;
    CardMarks marks;
    std::string expected;
    Image card;      // solid pencil
    Image lightCard; // light pencil
};

// Rendering an A4 page takes a while: each template's card is drawn once.
const ShippedCard& Card(const std::string& name)
{
    static std::map<std::string, ShippedCard> cards;
    auto found = cards.find(name);
    if (found != cards.end())
        return found->second;
    ShippedCard card;
    card.cardTemplate = ShippedTemplate(name);
    card.marks = SampleMarks(card.cardTemplate, 1);
    card.expected = ExpectedReading(card.cardTemplate, card.marks);
    RenderOptions options;
    options.dpi = kDpi;
    card.card = RenderCard(card.cardTemplate, card.marks, options);
    options.markDarkness = 0.5;
    card.lightCard = RenderCard(card.cardTemplate, card.marks, options);
    return cards.emplace(name, std::move(card)).first->second;
}

std::string Read(const Image& image, const CardTemplate& t, GridModel grid)
{
    ReadOptions options;
    options.grid = grid;
    return ReadingText(ReadCard(image.view(), t, options));
}

constexpr double kMm = kDpi / 25.4; // pixels per millimetre

struct Distortion {
    const char* name;
    std::function<Image(const ShippedCard&)> apply;
    bool scanned; // a scanner could give this: both grid models must read it
};

const Distortion kDistortions[] = {
    {"clean", [](const ShippedCard& c) { return c.card; }, true},
    {"rotated 2 degrees", [](const ShippedCard& c) { return Rotate(c.card, 2.0); }, true},
    {"rotated -3 degrees", [](const ShippedCard& c) { return Rotate(c.card, -3.0); }, true},
    {"blurred", [](const ShippedCard& c) { return Blur(c.card, 1.5); }, true},
    {"noisy", [](const ShippedCard& c) { return AddNoise(c.card, 12.0, 5); }, true},
    {"uneven light", [](const ShippedCard& c) { return UnevenLight(c.card, 0.45); }, true},
    {"JPEG quality 75", [](const ShippedCard& c) { return JpegRoundTrip(c.card, 75); }, true},
    {"light pencil", [](const ShippedCard& c) { return c.lightCard; }, true},
    {"stray text left of the centre", [](const ShippedCard& c) { return AddStrayText(c.card, Side::Left, 3 * kMm); },
     true},
    {"stray text above the centre", [](const ShippedCard& c) { return AddStrayText(c.card, Side::Top, 3 * kMm); },
     true},
    {"camera: perspective 10%", [](const ShippedCard& c) { return Perspective(c.card, 0.10); }, false},
    {"camera: perspective, dim, noisy, JPEG",
     [](const ShippedCard& c) {
         return JpegRoundTrip(AddNoise(UnevenLight(Blur(Perspective(c.lightCard, 0.08), 1.0), 0.35), 6.0, 9), 75);
     },
     false},
};

TEST(CardRoundTrip, ShippedTemplatesUnderEveryDistortionInAllFourOrientations)
{
    for (const std::string& name : ShippedTemplateNames()) {
        const ShippedCard& card = Card(name);
        for (const Distortion& distortion : kDistortions) {
            const Image distorted = distortion.apply(card);
            for (int turn : kTurns) {
                SCOPED_TRACE(name + ", " + distortion.name + ", turned " + std::to_string(turn));
                const Image image = turn ? Turn(distorted, turn) : distorted;
                EXPECT_EQ(Read(image, card.cardTemplate, GridModel::Projective), card.expected);
                if (distortion.scanned) {
                    EXPECT_EQ(Read(image, card.cardTemplate, GridModel::Exact), card.expected);
                }
            }
        }
    }
}

// Both grid models place the centres of a flat, scanned card alike: within a
// tenth of a pitch of each other before the pulls.
TEST(CardRoundTrip, ProjectiveCentresLieWithinATenthOfAPitchOfTheExactOnes)
{
    for (const std::string& name : ShippedTemplateNames()) {
        const ShippedCard& card = Card(name);
        const GridShape shape = ShapeOf(card.cardTemplate);
        for (const Image& scanned : {card.card, Rotate(card.card, 2.5)}) {
            for (int turn : kTurns) {
                SCOPED_TRACE(name + ", turned " + std::to_string(turn));
                const Image image = turn ? Turn(scanned, turn) : scanned;
                const RunSurface surface = MakeRunSurface(image.view());
                FrameGeometry frame;
                ASSERT_TRUE(FindFrame(surface, frame));
                ASSERT_TRUE(FindCorners(surface, frame));
                const Orientation o = FindOrientation(surface, frame, Orientation::Unknown);
                const GridLines lines = GridLinesFor(shape, o);
                TimingTables tables;
                ASSERT_TRUE(BuildTimingTables(frame, lines, tables));
                const auto projective = ProjectiveGrid::Make(frame, lines);
                ASSERT_TRUE(projective);
                EXPECT_FALSE(projective->bent());
                const CellPitch pitch = CellPitches(frame, shape, o);
                double worst = 0;
                for (int i = lines.down.first + 1; i <= lines.down.last; ++i) {
                    for (int j = lines.across.first + 1; j <= lines.across.last; ++j) {
                        const Point16 a = ExactCellCentre(tables, frame, i, j);
                        const Point16 b = projective->centre(i, j);
                        worst = std::max({worst, std::abs(a.x - b.x) / pitch.x, std::abs(a.y - b.y) / pitch.y});
                    }
                }
                EXPECT_LE(worst, 0.1);
            }
        }
    }
}

// A camera photographs the card at an angle and the paper bends: every
// shipped template, with the far side 5 %, 10 %, 20 %, 30 % and 35 % shorter at each
// of the card's four sides, bowed by 2 mm, 6 mm and 1 cm and curled by 6 mm
// and 1 cm, in all four orientations of the picture, reads right in the
// default mode. The slight tilt and bow move the picture's centre, where the
// frame search starts, by a few millimetres: it must still lie in a clear band
// across the frame, not among the filled marks.
class CameraRoundTrip : public ::testing::TestWithParam<std::string> {};

TEST_P(CameraRoundTrip, PerspectiveAtEachSideBowAndCurlReadInTheDefaultMode)
{
    const std::string name = GetParam();
    const ShippedCard& card = Card(name);
    struct Case {
        std::string what;
        Image photo;
    };
    std::vector<Case> cases;
    const std::pair<Side, const char*> kSides[] = {
        {Side::Top, "top"}, {Side::Right, "right"}, {Side::Bottom, "bottom"}, {Side::Left, "left"}};
    for (const int percent : {5, 10, 20, 30, 35})
        for (const auto& [side, sideName] : kSides)
            cases.push_back({"far side " + std::string(sideName) + " " + std::to_string(percent) + "%",
                             Perspective(card.card, percent / 100.0, side)});
    for (const int mm : {2, 6, 10})
        cases.push_back({"bowed " + std::to_string(mm) + " mm", Bend(card.card, mm * kMm, BowKind::Bow)});
    for (const int mm : {6, 10})
        cases.push_back({"curled " + std::to_string(mm) + " mm", Bend(card.card, mm * kMm, BowKind::Curl)});
    for (const Case& c : cases) {
        for (int turn : kTurns) {
            SCOPED_TRACE(name + ", " + c.what + ", turned " + std::to_string(turn));
            EXPECT_EQ(Read(turn ? Turn(c.photo, turn) : c.photo, card.cardTemplate, GridModel::Projective),
                      card.expected);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(ShippedTemplates, CameraRoundTrip, ::testing::ValuesIn(ShippedTemplateNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

// With the far side 35 % shorter at the card's left, the frame's first fit
// runs the probes of the short side's halves past its corners onto the page
// edge, and a corner lands millimetres off the side. Fitted again
// between the corners, the short side is as straight as the camera saw it (the
// far and near sides of this view are upright in the picture); on a flat card
// the second fit moves no corner by more than two pixels (0.17 mm).
TEST(CardRoundTrip, SidesFittedAgainBetweenTheCornersFollowTheShortSide)
{
    const ShippedCard& card = Card("Exam50");
    const auto corners = [](const Image& image, bool refit) {
        const RunSurface surface = MakeRunSurface(image.view());
        FrameGeometry frame;
        EXPECT_TRUE(FindFrame(surface, frame));
        EXPECT_TRUE(FindCorners(surface, frame));
        if (refit) {
            EXPECT_TRUE(RefitSidesBetweenCorners(surface, frame));
        }
        return frame.corners;
    };
    for (const auto& [side, name] : {std::pair{Side::Left, "left"}, std::pair{Side::Right, "right"}}) {
        SCOPED_TRACE(std::string("far side ") + name);
        const Image photo = Perspective(card.card, 0.35, side);
        const auto first = corners(photo, false);
        const auto refitted = corners(photo, true);
        const auto skew = [](const std::array<Point16, 4>& c, int top, int bottom) {
            return std::abs(c[top].x - c[bottom].x);
        };
        if (side == Side::Left) {
            EXPECT_GT(skew(first, kTL, kBL), 12);
        }
        EXPECT_LE(skew(refitted, kTL, kBL), 3);
        EXPECT_LE(skew(refitted, kTR, kBR), 3);
    }
    for (const Image& flat : {card.card, Rotate(card.card, 2.5)}) {
        const auto first = corners(flat, false);
        const auto refitted = corners(flat, true);
        for (int c = 0; c < 4; ++c) {
            EXPECT_LE(std::abs(first[c].x - refitted[c].x), 2);
            EXPECT_LE(std::abs(first[c].y - refitted[c].y), 2);
        }
    }
}

// Turned a quarter, with the far side 30 % shorter at the card's top, the short
// side is upright in the picture and its probes, a sixtieth of the frame's
// height apart, run past its corners: the printed side fit fails all its
// attempts. The default mode tries shorter reaches and reads the card; the
// exact mode keeps the printed frame finding and its failure.
TEST(CardRoundTrip, ASideThatFailsAtThePrintedReachIsFittedWithAShorterOne)
{
    const ShippedCard& card = Card("Quiz20");
    const Image photo = Turn(Perspective(card.card, 0.30, Side::Top), 90);
    const RunSurface surface = MakeRunSurface(photo.view());
    FrameGeometry frame;
    const Result<void> printed = FindFrame(surface, frame, FrameSearch::Printed);
    ASSERT_FALSE(printed);
    EXPECT_EQ(printed.error().code, FailureCode::SideNotConfirmed);
    EXPECT_TRUE(FindFrame(surface, frame, FrameSearch::ShorterReaches));
    EXPECT_EQ(Read(photo, card.cardTemplate, GridModel::Projective), card.expected);
    EXPECT_NE(Read(photo, card.cardTemplate, GridModel::Exact), card.expected);
}

// Bowed (6 mm) and curled (1 cm) cards read right in the default mode; on the
// bowed card the side offsets bring the placed centres (before the pulls)
// within a quarter of a pitch of the printed cells, where the homography of the
// corners alone is off by nearly half a pitch or more.
TEST(CardRoundTrip, BowedAndCurledCardsReadInTheDefaultMode)
{
    for (const std::string& name : ShippedTemplateNames()) {
        const ShippedCard& card = Card(name);
        const double bow = 6 * kMm;
        const Image bowed = Bend(card.card, bow, BowKind::Bow);
        const Image curled = Bend(card.card, 10 * kMm, BowKind::Curl);
        for (int turn : kTurns) {
            SCOPED_TRACE(name + ", turned " + std::to_string(turn));
            EXPECT_EQ(Read(turn ? Turn(bowed, turn) : bowed, card.cardTemplate, GridModel::Projective), card.expected);
            EXPECT_EQ(Read(turn ? Turn(curled, turn) : curled, card.cardTemplate, GridModel::Projective),
                      card.expected);
        }

        SCOPED_TRACE(name + ": centres on the bowed card");
        const RunSurface surface = MakeRunSurface(bowed.view());
        FrameGeometry frame;
        ASSERT_TRUE(FindFrame(surface, frame, FrameSearch::ShorterReaches));
        ASSERT_TRUE(FindCorners(surface, frame));
        ASSERT_TRUE(RefitSidesBetweenCorners(surface, frame));
        ASSERT_EQ(FindOrientation(surface, frame, Orientation::Unknown), Orientation::Upright);
        const GridLines lines = GridLinesFor(ShapeOf(card.cardTemplate), Orientation::Upright);
        const auto grid = ProjectiveGrid::Make(frame, lines);
        const auto flat = SquareToQuad(frame.corners);
        ASSERT_TRUE(grid && flat);
        EXPECT_TRUE(grid->bent());
        const CardLayout layout = LayoutCard(card.cardTemplate);
        const double pitch = layout.pitchX * kMm;
        double worstPatched = 0, worstFlat = 0;
        for (int i = lines.down.first + 1; i <= lines.down.last; ++i) {
            for (int j = 1; j <= lines.acrossCount; ++j) {
                // Where the bow put the printed cell's centre.
                const MmRect cell = layout.cellRect(GridPos{static_cast<std::int16_t>(j), static_cast<std::int16_t>(i)});
                const double x = (cell.left + cell.width / 2) * kMm;
                const double t = x / bowed.width();
                const double y = (cell.top + cell.height / 2) * kMm + bow * 4 * t * (1 - t);
                const Point16 patched = grid->centre(i, j);
                double fx = 0, fy = 0;
                ASSERT_TRUE(flat->map((j - 0.5) / lines.acrossCount, (i - 0.5) / lines.downCount, fx, fy));
                worstPatched = std::max(worstPatched, std::hypot(patched.x - x, patched.y - y) / pitch);
                worstFlat = std::max(worstFlat, std::hypot(fx - x, fy - y) / pitch);
            }
        }
        EXPECT_LT(worstPatched, 0.25);
        EXPECT_GT(worstFlat, 0.4);
        EXPECT_LT(worstPatched, worstFlat / 2);
    }
}

} // namespace
} // namespace tallyon

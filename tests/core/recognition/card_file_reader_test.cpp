// Cards read from JPEG files at a reduced scale: the scale each template and
// resolution gets, every round-trip and camera card read alike at that scale,
// and the cards that must be read again at full size.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "imaging/image_loader.h"
#include "imaging/jpeg_scaled_decode.h"
#include "recognition/card_file_reader.h"
#include "recognition/decision_margin.h"
#include "shipped_cards.h"
#include "support/card_distortions.h"
#include "support/demo_card_list.h"
#include "support/test_support.h"
#include "synthetic_card.h"
#include "template/card_layout.h"

namespace tallyon {
namespace {

using namespace tallyon::test;

constexpr double kDpi = 300;
constexpr double kMm = kDpi / 25.4;
constexpr int kTurns[] = {0, 90, 180, 270};
constexpr int kQuality = 90;

struct ShippedCard {
    CardTemplate cardTemplate;
    std::string expected;
    Image card;
    Image lightCard;
};

const ShippedCard& Card(const std::string& name)
{
    static std::map<std::string, ShippedCard> cards;
    if (auto found = cards.find(name); found != cards.end())
        return found->second;
    ShippedCard card;
    card.cardTemplate = ShippedTemplate(name);
    const CardMarks marks = SampleMarks(card.cardTemplate, 1);
    card.expected = ExpectedReading(card.cardTemplate, marks);
    RenderOptions options;
    options.dpi = kDpi;
    card.card = RenderCard(card.cardTemplate, marks, options);
    options.markDarkness = 0.5;
    card.lightCard = RenderCard(card.cardTemplate, marks, options);
    return cards.emplace(name, std::move(card)).first->second;
}

std::vector<std::uint8_t> Jpeg(const Image& image)
{
    auto bytes = EncodeJpegPlatform(image.view(), kQuality);
    EXPECT_TRUE(bytes) << bytes.error().detail;
    return bytes ? std::move(*bytes) : std::vector<std::uint8_t>();
}

// A4 pages: 8.27 x 11.69 inches.
struct PageCase {
    const char* templateName;
    int dpi;
    int scale;
};

TEST(ReadScale, ChosenFromThePictureSizeAndTheTemplateGrid)
{
    const PageCase kCases[] = {
        {"Exam50", 150, 2},  {"Exam50", 200, 2},  {"Exam50", 300, 4},  {"Exam50", 600, 8},
        {"Exam100", 150, 2}, {"Exam100", 200, 2}, {"Exam100", 300, 4}, {"Exam100", 600, 8},
        {"Quiz20", 150, 2},  {"Quiz20", 200, 4},  {"Quiz20", 300, 4},  {"Quiz20", 600, 8},
        {"Exam100", 72, 1},  {"Quiz20", 72, 1},  {"Quiz20", 100, 2},
    };
    for (const PageCase& c : kCases) {
        SCOPED_TRACE(std::string(c.templateName) + " at " + std::to_string(c.dpi) + " dpi");
        const CardTemplate t = ShippedTemplate(c.templateName);
        const int width = static_cast<int>(std::lround(8.27 * c.dpi));
        const int height = static_cast<int>(std::lround(11.69 * c.dpi));
        EXPECT_EQ(ChooseReadScale(width, height, t), c.scale);
        // A landscape picture of the same page gets the same scale.
        EXPECT_EQ(ChooseReadScale(height, width, t), c.scale);
    }
    CardTemplate empty;
    EXPECT_EQ(ChooseReadScale(2480, 3508, empty), 1);
    EXPECT_EQ(ChooseReadScale(0, 3508, ShippedTemplate("Exam50")), 1);
}

struct Distortion {
    std::string name;
    std::function<Image(const ShippedCard&)> apply;
    bool scanned = false; // a scanner could give this: both grid models must read it
};

// The distortions of the round-trip and camera tests.
std::vector<Distortion> Distortions()
{
    std::vector<Distortion> list = {
        {"clean", [](const ShippedCard& c) { return c.card; }, true},
        {"rotated 2 degrees", [](const ShippedCard& c) { return Rotate(c.card, 2.0); }, true},
        {"rotated -3 degrees", [](const ShippedCard& c) { return Rotate(c.card, -3.0); }, true},
        {"blurred", [](const ShippedCard& c) { return Blur(c.card, 1.5); }, true},
        {"noisy", [](const ShippedCard& c) { return AddNoise(c.card, 12.0, 5); }, true},
        {"uneven light", [](const ShippedCard& c) { return UnevenLight(c.card, 0.45); }, true},
        {"JPEG quality 75", [](const ShippedCard& c) { return JpegRoundTrip(c.card, 75); }, true},
        {"light pencil", [](const ShippedCard& c) { return c.lightCard; }, true},
        {"stray text left", [](const ShippedCard& c) { return AddStrayText(c.card, Side::Left, 3 * kMm); }, true},
        {"stray text above", [](const ShippedCard& c) { return AddStrayText(c.card, Side::Top, 3 * kMm); }, true},
        {"camera: perspective, dim, noisy",
         [](const ShippedCard& c) {
             return AddNoise(UnevenLight(Blur(Perspective(c.lightCard, 0.08), 1.0), 0.35), 6.0, 9);
         }},
    };
    const std::pair<Side, const char*> kSides[] = {
        {Side::Top, "top"}, {Side::Right, "right"}, {Side::Bottom, "bottom"}, {Side::Left, "left"}};
    for (const int percent : {5, 10, 20, 30, 35})
        for (const auto& [side, sideName] : kSides)
            list.push_back({"far side " + std::string(sideName) + " " + std::to_string(percent) + "%",
                            [side = side, percent](const ShippedCard& c) {
                                return Perspective(c.card, percent / 100.0, side);
                            }});
    for (const int mm : {2, 6, 10})
        list.push_back({"bowed " + std::to_string(mm) + " mm",
                        [mm](const ShippedCard& c) { return Bend(c.card, mm * kMm, BowKind::Bow); }});
    for (const int mm : {6, 10})
        list.push_back({"curled " + std::to_string(mm) + " mm",
                        [mm](const ShippedCard& c) { return Bend(c.card, mm * kMm, BowKind::Curl); }});
    return list;
}

// Every card of the round-trip and camera tests, saved as a JPEG, reads as
// drawn; most of them at the reduced scale, the rest read again at full size.
class ReducedScaleRoundTrip : public ::testing::TestWithParam<std::string> {};

TEST_P(ReducedScaleRoundTrip, EveryCardReadsAsDrawn)
{
    const ShippedCard& card = Card(GetParam());
    int reduced = 0, total = 0;
    std::map<FullSizeReason, int> again;
    for (const Distortion& distortion : Distortions()) {
        const Image distorted = distortion.apply(card);
        for (int turn : kTurns) {
            SCOPED_TRACE(GetParam() + ", " + distortion.name + ", turned " + std::to_string(turn));
            const auto jpeg = Jpeg(turn ? Turn(distorted, turn) : distorted);
            const CardFileReading read = ReadCardImageBytes(jpeg, card.cardTemplate);
            EXPECT_EQ(ReadingText(read.reading), card.expected);
            EXPECT_GT(read.firstScale, 1);
            if (distortion.scanned) {
                ReadOptions exact;
                exact.grid = GridModel::Exact;
                EXPECT_EQ(ReadingText(ReadCardImageBytes(jpeg, card.cardTemplate, exact).reading), card.expected);
            }
            ++total;
            if (read.scale > 1)
                ++reduced;
            else
                ++again[read.readAgain];
        }
    }
    std::string reasons;
    for (const auto& [reason, count] : again)
        reasons += " " + std::to_string(static_cast<int>(reason)) + ":" + std::to_string(count);
    std::printf("%s: %d of %d cards read at the reduced scale; read again (reason:count)%s\n", GetParam().c_str(),
                reduced, total, reasons.c_str());
    // The flat cards at least are all read at the reduced scale.
    EXPECT_GE(reduced, total / 2);
}

INSTANTIATE_TEST_SUITE_P(ShippedTemplates, ReducedScaleRoundTrip, ::testing::ValuesIn(ShippedTemplateNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

// The reduced reading gives its geometry in full-size pixels: the corners lie
// within two reduced pixels of those found at full size, the cell centres
// within a sixth of the pitch.
TEST(ReducedScaleReading, GeometryInFullSizePixels)
{
    const ShippedCard& card = Card("Exam50");
    const auto jpeg = Jpeg(Rotate(card.card, 2.0));
    ReadOptions options;
    options.keepCellCentres = true;
    const CardFileReading reduced = ReadCardImageBytes(jpeg, card.cardTemplate, options);
    ASSERT_EQ(reduced.scale, 4);
    auto image = DecodeImage(jpeg, LoadOptions{.grey = true});
    ASSERT_TRUE(image);
    const CardReading full = ReadCard(image->view(), card.cardTemplate, options);
    ASSERT_TRUE(full.success && reduced.reading.success);
    for (int c = 0; c < 4; ++c) {
        EXPECT_NEAR(reduced.reading.frame.corners[c].x, full.frame.corners[c].x, 2 * reduced.scale);
        EXPECT_NEAR(reduced.reading.frame.corners[c].y, full.frame.corners[c].y, 2 * reduced.scale);
    }
    ASSERT_EQ(reduced.reading.centres.size(), full.centres.size());
    const double pitch = SmallestCellPitch(full, card.cardTemplate);
    for (std::size_t i = 0; i < full.centres.size(); ++i) {
        EXPECT_NEAR(reduced.reading.centres[i].centre.x, full.centres[i].centre.x, pitch / 6);
        EXPECT_NEAR(reduced.reading.centres[i].centre.y, full.centres[i].centre.y, pitch / 6);
    }
    EXPECT_EQ(reduced.reading.step, 4);
}

// An option half filled in, at a grey where the reduced reading's decision
// lies within the close margin of its threshold: the card is read again at
// full size and reads as the full-size picture does.
TEST(ReducedScaleReading, ACloseDecisionIsReadAgainAtFullSize)
{
    const ShippedCard& card = Card("Exam50");
    const CardTemplate& t = card.cardTemplate;
    const CardLayout layout = LayoutCard(t);
    // The last option of question 1, which the sample marks leave blank or
    // mark; either way a grey fill moves it towards the threshold.
    const GridPos first = t.answerPositions[0];
    const MmRect cell = layout.cellRect(GridPos{static_cast<std::int16_t>(first.col + t.options - 1), first.row});
    bool sawClose = false;
    for (int grey = 250; grey >= 0 && !sawClose; grey -= 5) {
        Image image = card.card;
        FillRect(image, static_cast<int>((cell.left + cell.width * 0.2) * kMm),
                 static_cast<int>((cell.top + cell.height * 0.2) * kMm),
                 static_cast<int>((cell.left + cell.width * 0.8) * kMm),
                 static_cast<int>((cell.top + cell.height * 0.8) * kMm), static_cast<std::uint8_t>(grey));
        const auto jpeg = Jpeg(image);
        const CardFileReading read = ReadCardImageBytes(jpeg, t);
        if (read.readAgain != FullSizeReason::CloseDecision)
            continue;
        sawClose = true;
        SCOPED_TRACE("option filled with grey " + std::to_string(grey));
        EXPECT_EQ(read.firstScale, 4);
        EXPECT_EQ(read.scale, 1);
        auto full = DecodeImage(jpeg, LoadOptions{.grey = true});
        ASSERT_TRUE(full);
        EXPECT_EQ(ReadingText(read.reading), ReadingText(ReadCard(full->view(), t)));
        // The reduced reading it replaced was indeed close.
        auto reduced = DecodeJpegGreyScaled(jpeg, 4);
        ASSERT_TRUE(reduced);
        const CardReading close = ReadCard(reduced->view(), t);
        EXPECT_LT(SmallestDecisionMargin(close, t, t.questions), kCloseDecisionMargin);
    }
    EXPECT_TRUE(sawClose);
}

// A card that fills only part of the picture has smaller cells than the scale
// assumed: read again at full size.
TEST(ReducedScaleReading, SmallCardInALargePictureIsReadAgainAtFullSize)
{
    const ShippedCard& card = Card("Exam100");
    RenderOptions options;
    options.dpi = 150;
    const CardMarks marks = SampleMarks(card.cardTemplate, 1);
    const Image small = RenderCard(card.cardTemplate, marks, options);
    Image page(2480, 3508, PixelFormat::Grey8);
    FillRect(page, 0, 0, page.width(), page.height(), 255);
    for (int y = 0; y < small.height(); ++y)
        std::copy(small.row(y), small.row(y) + small.width(), page.row(y + 900) + 600);
    const CardFileReading read = ReadCardImageBytes(Jpeg(page), card.cardTemplate);
    EXPECT_EQ(read.firstScale, 4);
    EXPECT_EQ(read.readAgain, FullSizeReason::SmallCells);
    EXPECT_EQ(read.scale, 1);
    EXPECT_EQ(ReadingText(read.reading), card.expected);
}

// The demo cards the build renders into the data folder read as listed.
TEST(ReducedScaleReading, DemoCardsReadAsListed)
{
    const auto cards = ReadDemoCardList(SourceDir() / "demo" / "demo_cards.tsv");
    ASSERT_TRUE(cards) << cards.error().detail;
    const auto folder = BinaryDir() / "bin" / "data" / "Bmp" / "demo";
    int reduced = 0;
    for (const DemoCard& card : *cards) {
        SCOPED_TRACE(card.file);
        const CardTemplate t = ShippedTemplate(card.templateName);
        auto bytes = ReadImageFileBytes(folder / card.file);
        ASSERT_TRUE(bytes) << bytes.error().detail;
        const CardFileReading read = ReadCardImageBytes(*bytes, t);
        if (card.distortion == "blank") {
            EXPECT_FALSE(read.reading.success);
            continue;
        }
        EXPECT_EQ(ReadingText(read.reading), ExpectedReading(t, card.marks));
        reduced += read.scale > 1;
    }
    EXPECT_GT(reduced, 0);
}

// A curled card's cells are placed by the measured bend of its sides, which a
// reduced picture measures coarser: at 150 dpi read at 1/2, a card curled by
// 1 cm loses five marks with no decision anywhere near its threshold. A frame
// whose sides bend is read again at full size.
TEST(ReducedScaleReading, ABentFrameIsReadAgainAtFullSize)
{
    const CardTemplate t = ShippedTemplate("Exam50");
    const CardMarks marks = SampleMarks(t, 1);
    RenderOptions options;
    options.dpi = 150;
    const Image curled = Bend(RenderCard(t, marks, options), 10 * 150 / 25.4, BowKind::Curl);
    const auto jpeg = Jpeg(curled);
    auto reduced = DecodeJpegGreyScaled(jpeg, 2);
    ASSERT_TRUE(reduced);
    const CardReading atHalf = ReadCard(reduced->view(), t);
    EXPECT_NE(ReadingText(atHalf), ExpectedReading(t, marks));
    EXPECT_GE(SmallestDecisionMargin(atHalf, t, t.questions), kCloseDecisionMargin);
    EXPECT_GT(SideBendDegrees(atHalf.frame), kMaxScaledSideBend);

    const CardFileReading read = ReadCardImageBytes(jpeg, t);
    EXPECT_EQ(read.firstScale, 2);
    EXPECT_EQ(read.readAgain, FullSizeReason::BentFrame);
    EXPECT_EQ(read.scale, 1);
    EXPECT_EQ(ReadingText(read.reading), ExpectedReading(t, marks));

    // Flat cards, turned or photographed at an angle, have straight sides.
    for (const Image& flat : {Card("Exam50").card, Rotate(Card("Exam50").card, -3.0),
                              Perspective(Card("Exam50").card, 0.35, Side::Left)}) {
        auto bytes = Jpeg(flat);
        auto image = DecodeJpegGreyScaled(bytes, 4);
        ASSERT_TRUE(image);
        EXPECT_LT(SideBendDegrees(ReadCard(image->view(), t).frame), kMaxScaledSideBend / 2);
    }
}

// Other files read at full size; an undecodable file says why, with its name.
TEST(ReducedScaleReading, OtherFormatsAndDamagedFiles)
{
    const ShippedCard& card = Card("Quiz20");
    TempDir dir;
    const auto png = dir.path() / "card.png";
    ASSERT_TRUE(SavePng(card.card.view(), png));
    auto bytes = ReadImageFileBytes(png);
    ASSERT_TRUE(bytes);
    const CardFileReading read = ReadCardImageBytes(*bytes, card.cardTemplate);
    EXPECT_EQ(read.firstScale, 1);
    EXPECT_EQ(read.scale, 1);
    EXPECT_EQ(ReadingText(read.reading), card.expected);
    EXPECT_EQ(ReadingText(ReadCardFile(png, card.cardTemplate)), card.expected);

    auto jpeg = Jpeg(card.card);
    jpeg.resize(jpeg.size() / 2);
    const auto cut = dir.path() / "cut.jpg";
    WriteFile(cut, std::string(jpeg.begin(), jpeg.end()));
    const CardReading damaged = ReadCardFile(cut, card.cardTemplate, {}, Orientation::UpsideDown);
    EXPECT_FALSE(damaged.success);
    EXPECT_EQ(damaged.failure.code, FailureCode::BadFormat);
    EXPECT_NE(damaged.failure.detail.find("cut.jpg"), std::string::npos) << damaged.failure.detail;
    EXPECT_EQ(damaged.orientation, Orientation::Unknown);

    const CardReading missing = ReadCardFile(dir.path() / "none.jpg", card.cardTemplate);
    EXPECT_EQ(missing.failure.code, FailureCode::FileNotFound);
}

} // namespace
} // namespace tallyon

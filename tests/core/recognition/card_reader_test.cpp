/*
 * Checks ReadCard end to end on a synthetic card that carries exam number "407", ten answer fields
 * and items. Each test builds the template with SyntheticTemplate and reads a view of the drawn
 * card, often rotated. It then compares the answers, joined with "|", against kAnswers. The tests
 * cover orientation detection in both grid models, colour input, question limits and kept cell
 * centres, and orientation carried from the previous card. They also cover the failure codes for
 * unreadable images and templates, and two threads reading at once.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <thread>
#include <vector>

#include "recognition/card_reading.h"
#include "synthetic_card.h"

namespace tallyon {
namespace {

using test::DrawSyntheticCard;
using test::FillRect;
using test::SyntheticLayout;
using test::SyntheticMarks;
using test::SyntheticTemplate;

// Puts "|" only between entries, so blank answers stay visible: {"1", "", "24"} gives "1||24", and
// an empty vector gives "".
std::string Joined(const std::vector<std::string>& texts)
{
    std::string out;
    for (std::size_t i = 0; i < texts.size(); ++i)
        out += (i ? "|" : "") + texts[i];
    return out;
}

// Answers FilledCard draws, joined as Joined joins them; the empty fields are questions left
// blank.
const char* const kAnswers = "1||24|3|1234||2|4|1|13";

// markGrey is the grey of the drawn marks: 0 is solid, and the tests also use 140 for light marks.
// Readings of this card must give the items "24".
Image FilledCard(std::uint8_t markGrey = 0)
{
    return DrawSyntheticCard(SyntheticLayout{}, SyntheticMarks("407", {"1", "", "24", "3", "1234", "", "2", "4", "1", "13"},
                                                               {2, 4}, markGrey));
}

TEST(ReadCard, SyntheticCardInEveryOrientationAndGridModel)
{
    const CardTemplate t = SyntheticTemplate();
    // Pairs each image turn in degrees with the orientation ReadCard must report for the view
    // turned that far.
    const struct { int turn; Orientation o; } kTurns[] = {
        {0, Orientation::Upright}, {90, Orientation::BottomRight}, {180, Orientation::UpsideDown}, {270, Orientation::TopLeft}};
    for (std::uint8_t markGrey : {0, 140}) {
        const Image card = FilledCard(markGrey);
        for (GridModel grid : {GridModel::Exact, GridModel::Projective}) {
            for (const auto& turn : kTurns) {
                SCOPED_TRACE("turn " + std::to_string(turn.turn) + (grid == GridModel::Exact ? " exact" : " projective")
                             + " marks " + std::to_string(markGrey));
                ReadOptions options;
                options.grid = grid;
                const CardReading reading = ReadCard(card.view().rotated(turn.turn), t, options);
                ASSERT_TRUE(reading.success) << reading.failure.detail;
                EXPECT_EQ(reading.failure.code, FailureCode::None);
                EXPECT_EQ(reading.orientation, turn.o);
                EXPECT_EQ(reading.step, 1);
                EXPECT_EQ(reading.examNumber, "407");
                EXPECT_EQ(Joined(reading.answers), kAnswers);
                EXPECT_EQ(Joined(reading.items), "24");
            }
        }
    }
}

TEST(ReadCard, ColourImagesReadLikeGrey)
{
    const Image grey = FilledCard();
    // Converts the same pixels to Bgra32, so any difference in the reading comes from the pixel
    // format alone.
    const Image colour = Image::CopyOf(grey.view(), PixelFormat::Bgra32);
    const CardReading reading = ReadCard(colour.view(), SyntheticTemplate());
    ASSERT_TRUE(reading.success) << reading.failure.detail;
    EXPECT_EQ(Joined(reading.answers), kAnswers);
}

TEST(ReadCard, QuestionLimitCellCentresAndTheTemplatesOwnItems)
{
    CardTemplate t = SyntheticTemplate();
    ReadOptions options;
    // With a limit of 4 only the first four answers are read, giving "1||24|3". keepCellCentres
    // makes the reading return its cell centres.
    options.questionLimit = 4;
    options.keepCellCentres = true;
    CardReading reading = ReadCard(FilledCard().view(), t, options, Orientation::Unknown);
    ASSERT_TRUE(reading.success);
    EXPECT_EQ(Joined(reading.answers), "1||24|3");
    EXPECT_EQ(reading.centres.size(), 13u * 14u); // header row and 12 rows of 14 cells
    // A template without items reads none, whatever was read before.
    t.items.clear();
    // Default options are used here, so keepCellCentres is off and the reassigned reading must
    // also come back with no centres.
    reading = ReadCard(FilledCard().view(), t);
    ASSERT_TRUE(reading.success);
    EXPECT_TRUE(reading.items.empty());
    EXPECT_TRUE(reading.centres.empty());
}

TEST(ReadCard, NoOrientationBlockUsesThePreviousOrientation)
{
    SyntheticLayout layout;
    // A block size of 0 draws no orientation block, so the image gives no orientation and ReadCard
    // must use the one passed as its fourth argument.
    layout.blockSize = 0;
    const Image card = DrawSyntheticCard(layout, SyntheticMarks("407", {"1", "", "24"}, {}));
    // Read upside down with the previous card upside down: the same marks.
    const CardReading reading =
        ReadCard(card.view().rotated(180), SyntheticTemplate(), {}, Orientation::UpsideDown);
    ASSERT_TRUE(reading.success);
    EXPECT_EQ(reading.orientation, Orientation::UpsideDown);
    // orientationCarried tells that the orientation came from the previous card, not from the
    // image.
    EXPECT_TRUE(reading.orientationCarried);
    EXPECT_EQ(reading.examNumber, "407");
    EXPECT_EQ(reading.answers[2], "24");
    // The geometry kept with the reading rebuilds its cells in the carried
    // orientation, whatever card was read last, in both grid models.
    for (const GridModel model : {GridModel::Projective, GridModel::Exact}) {
        ReadOptions options;
        options.grid = model;
        options.keepCellCentres = true;
        const CardReading kept = ReadCard(card.view().rotated(180), SyntheticTemplate(), options, Orientation::UpsideDown);
        // GeometryOf takes the geometry out of the kept reading. Rebuilding cells from it must
        // give the same cells and centres, entry by entry, as the reading kept.
        const auto rebuilt = CellCentresOf(card.view().rotated(180), SyntheticTemplate(), GeometryOf(kept, options));
        ASSERT_EQ(rebuilt.size(), kept.centres.size());
        for (std::size_t i = 0; i < rebuilt.size(); ++i)
            ASSERT_TRUE(rebuilt[i].cell == kept.centres[i].cell && rebuilt[i].centre == kept.centres[i].centre) << i;
    }
    // Before the first card the card counts as upright.
    const CardReading first = ReadCard(card.view(), SyntheticTemplate());
    // With no previous orientation passed, the card is read upright and the orientation counts as
    // carried.
    EXPECT_EQ(first.orientation, Orientation::Upright);
    EXPECT_TRUE(first.orientationCarried);
    // A card with its orientation block finds its own orientation, so nothing is carried.
    EXPECT_FALSE(ReadCard(FilledCard().view(), SyntheticTemplate()).orientationCarried);
}

TEST(ReadCard, UnreadableImagesEndWithAReason)
{
    // code is the failure the case must end with; None means the case only requires some failure,
    // with any code.
    struct Case { const char* name; Image image; FailureCode code; };
    auto filled = [](int width, int height, std::uint8_t grey) {
        Image image(width, height, PixelFormat::Grey8);
        FillRect(image, 0, 0, width, height, grey);
        return image;
    };
    // The fixed seed keeps the noise image the same on every run.
    std::mt19937 random(7);
    Image noise(800, 1000, PixelFormat::Grey8);
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x)
            noise.row(y)[x] = static_cast<std::uint8_t>(random() & 0xFF);
    const Image card = FilledCard();
    // The frame cut by the right image border: the side is found at the border.
    const Image cut = Image::CopyOf(card.view().region(0, 0, 620, card.height()), PixelFormat::Grey8);
    Image unframed = FilledCard();
    FillRect(unframed, 0, 0, 90, unframed.height(), 255); // left side erased

    std::vector<Case> cases;
    // A default-constructed Image gives a null view.
    cases.push_back({"null view", Image(), FailureCode::NoFrame});
    // A 1-pixel-wide middle row holds only the outside sample x = 1.
    cases.push_back({"1x1 white", filled(1, 1, 255), FailureCode::UniformImage});
    cases.push_back({"1x1 black", filled(1, 1, 0), FailureCode::UniformImage});
    cases.push_back({"2x3 grey", filled(2, 3, 128), FailureCode::NoFrame});
    cases.push_back({"blank page", filled(600, 800, 255), FailureCode::NoFrame});
    cases.push_back({"uniform grey", filled(901, 700, 128), FailureCode::UniformImage});
    cases.push_back({"black page", filled(901, 700, 0), FailureCode::UniformImage});
    cases.push_back({"noise", std::move(noise), FailureCode::None});
    cases.push_back({"frame cut by the border", Image(cut), FailureCode::CornersOutside});
    cases.push_back({"no left side", std::move(unframed), FailureCode::NoFrame});
    for (const Case& c : cases) {
        for (int turn : {0, 90, 180, 270}) {
            const CardReading reading = ReadCard(c.image.view().rotated(turn), SyntheticTemplate());
            EXPECT_FALSE(reading.success) << c.name << " turn " << turn;
            EXPECT_FALSE(reading.failure.detail.empty()) << c.name;
            EXPECT_NE(reading.failure.code, FailureCode::None) << c.name;
            // The exact code is required only unturned, or at every turn for square images, whose
            // turned views keep the same width and height. Other turns need only some failure with
            // a detail.
            if (c.code != FailureCode::None && (turn == 0 || c.image.width() == c.image.height())) {
                EXPECT_EQ(reading.failure.code, c.code) << c.name << ": " << reading.failure.detail;
            }
        }
    }
}

TEST(ReadCard, TemplatesBeyondTheGridAreRefused)
{
    struct Case { const char* name; void (*change)(CardTemplate&); FailureCode code; };
    // Each case breaks one template field. A single row must give ZeroDivisor; the others must
    // give OutsideGrid, e.g. 95 rows plus 6 header rows make 101.
    const Case kCases[] = {
        {"one row", [](CardTemplate& t) { t.rows = 1; }, FailureCode::ZeroDivisor},
        {"header too deep", [](CardTemplate& t) { t.headerRows = 21; }, FailureCode::OutsideGrid},
        {"rows and header beyond 100", [](CardTemplate& t) { t.rows = 95; t.headerRows = 6; }, FailureCode::OutsideGrid},
        {"negative header", [](CardTemplate& t) { t.headerRows = -1; }, FailureCode::OutsideGrid},
        {"last option beyond 100", [](CardTemplate& t) { t.answerPositions[9].col = 98; }, FailureCode::OutsideGrid},
        {"label cell below -20", [](CardTemplate& t) { t.answerPositions[0].col = -20; }, FailureCode::OutsideGrid},
        {"digit beyond 100", [](CardTemplate& t) { t.examPositions[1].row = 92; }, FailureCode::OutsideGrid},
        {"item field beyond 100", [](CardTemplate& t) { t.items[0].fields[0].first.row = 97; }, FailureCode::OutsideGrid},
    };
    for (const Case& c : kCases) {
        CardTemplate t = SyntheticTemplate();
        c.change(t);
        const CardReading reading = ReadCard(FilledCard().view(), t);
        EXPECT_FALSE(reading.success) << c.name;
        EXPECT_EQ(reading.failure.code, c.code) << c.name << ": " << reading.failure.detail;
    }
    // Questions beyond the limit are not read, so their cells do not matter.
    CardTemplate t = SyntheticTemplate();
    // This is the cell refused above for question 10, index 9.
    t.answerPositions[9].col = 98;
    ReadOptions options;
    // A limit of 9 reads only questions 1 to 9, so the out-of-grid cell is never checked and the
    // template is accepted.
    options.questionLimit = 9;
    EXPECT_TRUE(ReadCard(FilledCard().view(), t, options).success);
}

TEST(ReadCard, CardsReadOnTwoThreadsAtOnceGiveTheSameReadings)
{
    const CardTemplate t = SyntheticTemplate();
    const Image upright = FilledCard();
    const Image light = FilledCard(140);
    // One result string per worker and card; each thread writes only its own row, so the two never
    // share an element.
    std::string results[2][20];
    auto work = [&](int worker) {
        for (int k = 0; k < 20; ++k) {
            // The workers take the two cards in opposite phase, so at each k they read different
            // images, and the turns cycle through 0, 90, 180 and 270.
            const Image& card = (k + worker) % 2 ? upright : light;
            const CardReading r = ReadCard(card.view().rotated(90 * (k % 4)), t);
            results[worker][k] = r.examNumber + "/" + Joined(r.answers) + "/" + Joined(r.items);
        }
    };
    std::thread first(work, 0), second(work, 1);
    first.join();
    second.join();
    // Every read must match, whichever card, turn or thread it came from.
    const std::string expected = std::string("407/") + kAnswers + "/24";
    for (int worker = 0; worker < 2; ++worker)
        for (int k = 0; k < 20; ++k)
            EXPECT_EQ(results[worker][k], expected) << worker << " " << k;
}

} // namespace
} // namespace tallyon

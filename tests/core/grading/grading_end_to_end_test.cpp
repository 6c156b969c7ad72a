// End to end: cards of a shipped template are rendered, saved as JPEG and BMP
// files, read by the real decoder and engine in a folder run, graded against a
// key, merged with a roster, ranked and analysed.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <mutex>

#include "common/files.h"
#include "core/grading/bench_fixture.h"
#include "imaging/image_loader.h"
#include "template/card_layout.h"
#include "template/card_renderer.h"
#include "support/list_text.h"

namespace tallyon {
namespace {

namespace fs = std::filesystem;

constexpr double kDpi = 150;

void WriteCard(const CardTemplate& cardTemplate, const CardMarks& marks, const fs::path& file)
{
    RenderOptions options;
    options.dpi = kDpi;
    const Image page = RenderCard(cardTemplate, marks, options);
    if (file.extension() == ".bmp") {
        ASSERT_TRUE(SaveBmp24(page.view(), file));
    } else {
        auto jpeg = EncodeJpegPlatform(page.view(), 90);
        ASSERT_TRUE(jpeg);
        ASSERT_TRUE(WriteFileAtomic(file, std::string_view(reinterpret_cast<const char*>(jpeg->data()), jpeg->size())));
    }
}

CardMarks Marks(std::string examNumber, std::vector<std::string> answers)
{
    CardMarks marks;
    marks.examNumber = std::move(examNumber);
    marks.answers = std::move(answers);
    return marks;
}

TEST(GradingEndToEnd, RenderedCardsOfAShippedTemplate)
{
    test::DataDir data;
    fs::copy_file(test::SourceDir() / "install/DaTiKa/Exam100.DTK", data / "DaTiKa/Exam100.DTK");
    // Quiz20 is the third template: Exam100, Exam50, Quiz20.
    std::string key = test::QuizKeyText(5, {"1", "2", "3", "4", "12"}, 2);
    key.replace(key.find("DATIKALEIXINGXUHAO=1"), 20, "DATIKALEIXINGXUHAO=2");
    const std::string limits = "GRADE_A= 90\r\nGRADE_B= 80\r\nGRADE_C= 70\r\nGRADE_D= 60\r\nFENSHUDUANJIANGE= 10";
    key.replace(key.find(limits), limits.size(), "GRADE_A= 10\r\nGRADE_B= 8\r\nGRADE_C= 6\r\nGRADE_D= 4\r\nFENSHUDUANJIANGE= 5");
    test::WriteFile(data / "ShiJuan/quiz.CHO", key);
    test::WriteFile(data / "MingCe/class.TXT", "\"20260001\",\"Li\",\"5\",\"\"\r\n\"20260002\",\"Wang\",\"\",\"\"\r\n"
                                               "\"20260003\",\"Zhao\",\"\",\"\"\r\n\"20260004\",\"Ma\",\"\",\"\"\r\n");

    test::ScriptedPrompter prompter;
    Workbench bench(data.folder(), test::TestStatusTexts());
    bench.setReadThreads(2);
    bench.initialiseFileLists("1", "1", prompter);
    ASSERT_TRUE(bench.hasTemplate());
    ASSERT_EQ(bench.cardTemplate().name, "Quiz20");

    CardMarks first = Marks("20260001", {"1", "2", "3", "4", "12"});
    first.itemOptions = {{{1}, {3}}};
    WriteCard(bench.cardTemplate(), first, data / "cards/a.jpg");
    WriteCard(bench.cardTemplate(), Marks("20260002", {"1", "2", "3", "1", "12"}), data / "cards/b.jpg");
    WriteCard(bench.cardTemplate(), Marks("20260003", {"1", "2", "3", "1", "12", "4"}), data / "cards/c.bmp");
    WriteCard(bench.cardTemplate(), Marks("20269999", {"2", "2", "", "", "1"}), data / "cards/d.jpg");
    test::WriteFile(data / "cards/e.jpg", "not a picture");

    const RunSummary summary = bench.gradeFolder(data / "cards", prompter);
    EXPECT_EQ(summary.read, 5);
    EXPECT_EQ(summary.recognised, 4);
    const GradingList& list = bench.gradingList();
    std::map<std::string, std::vector<std::string>> rows; // by file name: status, exam number, score
    for (int row = 1; row <= list.rowCount(); ++row)
        rows[fs::path(test::ListCell(list, row, kImageColumn)).filename().string()] = {
            test::ListCell(list, row, kStatusColumn), test::ListCell(list, row, kExamNumberColumn), test::ListCell(list, row, kCardScoreColumn)};
    EXPECT_EQ(rows["a.jpg"], (std::vector<std::string>{"Normal", "20260001", " 10"}));
    EXPECT_EQ(rows["b.jpg"], (std::vector<std::string>{"Normal", "20260002", " 8"}));
    EXPECT_EQ(rows["c.bmp"], (std::vector<std::string>{"Normal", "20260003", " 8"}));
    EXPECT_EQ(rows["d.jpg"], (std::vector<std::string>{"Not on roster", "20269999", " 2"}));
    EXPECT_EQ(rows["e.jpg"], (std::vector<std::string>{"Unreadable", "", ""}));
    EXPECT_EQ(test::ListCell(list, 1, kImageColumn), (data / "cards/a.jpg").string()) << "JPEG files first";
    EXPECT_EQ(test::ListCell(list, 5, kImageColumn), (data / "cards/c.bmp").string()) << "then bitmaps";
    EXPECT_EQ(test::ListCell(list, 1, kFirstItemColumn), "02") << "item fields joined";
    EXPECT_EQ(bench.answers().at(5, 6), "") << "questions beyond the key are not read";

    bench.enterResultsArea();
    std::vector<std::vector<std::string>> ranked;
    for (int row : bench.results().rankOrder())
        ranked.push_back({bench.results().cell(row, kMergedExamNumber), bench.results().cell(row, kMergedName),
                          bench.results().cell(row, kMergedTotal), bench.results().cell(row, kMergedRank)});
    EXPECT_EQ(ranked, (std::vector<std::vector<std::string>>{{"20260001", "Li", "15", "1"},
                                                             {"20260002", "Wang", "8", "2"},
                                                             {"20260003", "Zhao", "8", "2"},
                                                             {"20269999", "", "2", "4"},
                                                             {"20260004", "Ma", "", "5"}}));
    const Statistics& st = bench.statistics();
    EXPECT_EQ(st.count, 4);
    EXPECT_EQ(st.average, 8.25);
    EXPECT_EQ(st.highest, 15);
    EXPECT_EQ(st.lowest, 2);
    EXPECT_EQ(st.excellent, 1);
    EXPECT_EQ(st.good, 2);
    EXPECT_EQ(st.fail, 1);
    EXPECT_EQ(bench.resultsDesk().statisticsGrid(bench.answerKey().bandWidth)[11].text, "75");
    EXPECT_EQ(st.bandCounts, (std::vector<int>{1, 2, 0, 1}));

    std::vector<ItemAnalysisRow> items;
    for (int q = 1; q <= bench.answerKey().questionCount; ++q)
        items.push_back(MakeItemAnalysisRow(bench.answerKey(), q));
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(items[3].percentages.begin(), items[3].percentages.begin() + 5),
              (std::vector<std::string>{"25", "50", "0", "0", "25"}));
    EXPECT_EQ(std::vector<std::string>(items[4].percentages.begin(), items[4].percentages.begin() + 3),
              (std::vector<std::string>{"75", "100", "75"}));
    EXPECT_EQ(items[4].answerLetters, "AB");
}

} // namespace
} // namespace tallyon

namespace tallyon {
namespace {

// Paints the orientation block of a rendered card and the same squares in the
// three other inner corners of the frame white, so that no corner is darkest
// and a reader has to take the orientation carried from the card before.
void HideBlock(Image& page, const CardTemplate& cardTemplate, double dpi)
{
    const CardLayout layout = LayoutCard(cardTemplate);
    ASSERT_FALSE(layout.landscape);
    const MmRect block = layout.orientationBlock;
    const double inset = layout.grid.right() - block.right();
    const double down = block.top - layout.grid.top;
    const auto px = [dpi](double mm) { return static_cast<int>(mm * dpi / 25.4); };
    const double size = block.width + 1.0;
    for (const double left : {layout.grid.left + inset - 0.5, block.left - 0.5})
        for (const double top : {layout.grid.top + down - 0.5, layout.grid.top + layout.grid.height - down - block.height - 0.5})
            for (int y = std::max(px(top), 0); y < std::min(px(top + size), page.height()); ++y)
                for (int x = std::max(px(left), 0); x < std::min(px(left + size), page.width()); ++x)
                    page.row(y)[x] = 255;
}

// The overlay of a card draws the geometry kept with the card: for a card
// whose orientation was carried over, the cells its grade was read from, not
// those of a reading with whatever orientation the last card left.
TEST(GradingEndToEnd, OverlayOfACardWithACarriedOrientationMatchesItsGrade)
{
    test::DataDir data;
    test::WriteFile(data / "ShiJuan/quiz.CHO", test::QuizKeyText(5, {"1", "2", "3", "4", "12"}, 2));
    test::ScriptedPrompter prompter;
    Workbench bench(data.folder(), test::TestStatusTexts());
    bench.initialiseFileLists("1", "0", prompter);
    ASSERT_EQ(bench.cardTemplate().name, "Quiz20");
    const CardTemplate& quiz = bench.cardTemplate();
    RenderOptions options;
    options.dpi = kDpi;
    const auto write = [&](const Image& page, const char* name) {
        ASSERT_TRUE(SaveBmp24(page.view(), data / "cards" / name));
    };
    // a: turned over, with its block; b: turned over, block hidden (carries a's
    // orientation); c: upright, so the run carries on upright.
    write(Image::CopyOf(RenderCard(quiz, Marks("20260001", {"1", "2", "3", "4", "12"}), options).view().rotated(180),
                        PixelFormat::Grey8),
          "a.bmp");
    Image hidden = RenderCard(quiz, Marks("20260002", {"4", "", "1", "2", "3"}), options);
    HideBlock(hidden, quiz, kDpi);
    write(Image::CopyOf(hidden.view().rotated(180), PixelFormat::Grey8), "b.bmp");
    write(RenderCard(quiz, Marks("20260003", {"1", "1", "1", "1", "1"}), options), "c.bmp");

    bench.gradeFolder(data / "cards", prompter);
    ASSERT_EQ(bench.gradingList().rowCount(), 3);
    const GradedCard& b = bench.gradingList().card(2);
    ASSERT_EQ(b.status, GradingStatus::Normal);
    EXPECT_EQ(b.examNumber, "20260002");
    EXPECT_EQ(bench.answers().at(2, 1), "4");
    ASSERT_TRUE(b.geometry);
    EXPECT_EQ(b.geometry->orientation, Orientation::UpsideDown);
    EXPECT_EQ(bench.carriedOrientation(), Orientation::Upright);

    const auto picture = LoadImage(data / "cards/b.bmp", LoadOptions{.grey = true});
    ASSERT_TRUE(picture);
    ReadOptions kept;
    kept.keepCellCentres = true;
    kept.questionLimit = 5;
    const CardReading graded = ReadCard(picture->view(), quiz, kept, Orientation::UpsideDown);
    ASSERT_EQ(graded.answers[0], "4");
    const std::vector<CellCentre> overlay = CellCentresOf(picture->view(), quiz, *b.geometry);
    ASSERT_EQ(overlay.size(), graded.centres.size());
    for (std::size_t i = 0; i < overlay.size(); ++i)
        ASSERT_TRUE(overlay[i].cell == graded.centres[i].cell && overlay[i].centre == graded.centres[i].centre) << i;
    // Read again with the orientation the run ends with, the card gives
    // another picture of marks: what an overlay that reads again would show.
    const CardReading again = ReadCard(picture->view(), quiz, kept, bench.carriedOrientation());
    EXPECT_NE(again.answers, graded.answers);
}

// A blank page fails before its orientation is looked for, so reading it
// again with the orientation the cards before it left would fail the same way:
// on two threads it is read once, hands that orientation on, and the run gives
// what one thread gives.
TEST(GradingEndToEnd, ABlankPageIsReadOnceAndHandsTheOrientationOn)
{
    test::DataDir data;
    test::WriteFile(data / "ShiJuan/quiz.CHO", test::QuizKeyText(5, {"1", "2", "3", "4", "12"}, 2));
    test::ScriptedPrompter prompter;
    std::mutex mutex;
    std::map<std::string, int> reads;
    const CardReader inner = DefaultCardReader();
    const CardReader counting = [&](const fs::path& image, const CardTemplate& t, const ReadOptions& o,
                                    Orientation previous) {
        {
            std::lock_guard lock(mutex);
            ++reads[image.filename().string()];
        }
        return inner(image, t, o, previous);
    };
    Workbench first(data.folder(), test::TestStatusTexts(), counting);
    first.initialiseFileLists("1", "0", prompter);
    const CardTemplate& quiz = first.cardTemplate();
    RenderOptions options;
    options.dpi = kDpi;
    // a: turned over, with its block; then a blank page with a line across
    // it; b: turned over with its block hidden, so it needs a's orientation.
    const Image a = RenderCard(quiz, Marks("20260001", {"1", "2", "3", "4", "12"}), options);
    ASSERT_TRUE(SaveBmp24(Image::CopyOf(a.view().rotated(180), PixelFormat::Grey8).view(), data / "cards/a.bmp"));
    Image blank(a.width(), a.height(), PixelFormat::Grey8);
    for (int y = 0; y < blank.height(); ++y)
        std::fill_n(blank.row(y), blank.width(),
                    static_cast<std::uint8_t>(y > blank.height() / 2 && y < blank.height() / 2 + 8 ? 0 : 255));
    ASSERT_TRUE(SaveBmp24(blank.view(), data / "cards/a2.bmp"));
    Image hidden = RenderCard(quiz, Marks("20260002", {"4", "", "1", "2", "3"}), options);
    HideBlock(hidden, quiz, kDpi);
    ASSERT_TRUE(SaveBmp24(Image::CopyOf(hidden.view().rotated(180), PixelFormat::Grey8).view(), data / "cards/b.bmp"));

    std::vector<std::string> oneThread;
    for (const int threads : {1, 2}) {
        // Each run starts afresh: no orientation carried in.
        reads.clear();
        Workbench bench(data.folder(), test::TestStatusTexts(), counting);
        bench.initialiseFileLists("1", "0", prompter);
        bench.setReadThreads(threads);
        bench.gradeFolder(data / "cards", prompter);
        ASSERT_EQ(bench.gradingList().rowCount(), 3);
        EXPECT_EQ(bench.gradingList().card(2).status, GradingStatus::Unreadable);
        EXPECT_EQ(bench.answers().at(3, 1), "4") << threads << " threads";
        EXPECT_EQ(reads["a2.bmp"], 1) << threads << " threads";
        std::vector<std::string> cells;
        for (int row = 1; row <= 3; ++row)
            for (int column = 1; column <= 4; ++column)
                cells.push_back(test::ListCell(bench, row, column));
        if (threads == 1)
            oneThread = cells;
        else
            EXPECT_EQ(cells, oneThread);
    }
}

} // namespace
} // namespace tallyon

// End to end: cards of a shipped template are rendered, saved as JPEG and BMP
// files, read by the real decoder and engine in a folder run, graded against a
// key, merged with a roster, ranked and analysed.

#include <gtest/gtest.h>

#include "common/files.h"
#include "core/grading/bench_fixture.h"
#include "imaging/image_loader.h"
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
    EXPECT_EQ(rows["d.jpg"], (std::vector<std::string>{"Normal", "20269999", " 2"}));
    EXPECT_EQ(rows["e.jpg"], (std::vector<std::string>{"Unreadable", "", ""}));
    EXPECT_EQ(test::ListCell(list, 1, kImageColumn), (data / "cards/a.jpg").string()) << "JPEG files first";
    EXPECT_EQ(test::ListCell(list, 5, kImageColumn), (data / "cards/c.bmp").string()) << "then bitmaps";
    EXPECT_EQ(test::ListCell(list, 1, kFirstItemColumn), "02") << "item fields joined";
    EXPECT_EQ(bench.answers().at(5, 6), "") << "questions beyond the key are not read";

    bench.enterResultsArea();
    std::vector<std::vector<std::string>> ranked;
    for (int p = 1; p <= bench.results().rowCount(); ++p)
        ranked.push_back({bench.resultsGridCell(p, kMergedExamNumber), bench.resultsGridCell(p, kMergedName),
                          bench.resultsGridCell(p, kMergedTotal), bench.resultsGridCell(p, kMergedRank)});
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
    EXPECT_EQ(bench.statisticsGrid()[11].text, "75");
    EXPECT_EQ(st.bandCounts, (std::vector<int>{1, 2, 0, 1}));

    const auto items = bench.itemAnalysisRows();
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(items[3].percentages.begin(), items[3].percentages.begin() + 5),
              (std::vector<std::string>{"25", "50", "0", "0", "25"}));
    EXPECT_EQ(std::vector<std::string>(items[4].percentages.begin(), items[4].percentages.begin() + 3),
              (std::vector<std::string>{"75", "100", "75"}));
    EXPECT_EQ(items[4].answerLetters, "AB");
}

} // namespace
} // namespace tallyon

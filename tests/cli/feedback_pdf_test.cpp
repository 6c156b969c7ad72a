// "tallyon-batch export --feedback-pdf": one page per merged row, rendered by
// pdftoppm and its text read back by pdftotext, both independent of the
// writer.

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/reports/report_bench.h"
#include "imaging/image_loader.h"
#include "template/card_renderer.h"

namespace tallyon {
namespace {

namespace fs = std::filesystem;

// Returns the command's exit code, or -1 if it was ended by a signal.
int RunShell(const std::string& command)
{
    const int raw = std::system(command.c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

// Wraps a path in single quotes for the shell.
std::string Quoted(const fs::path& path) { return "'" + path.string() + "'"; }

TEST(FeedbackPdf, OnePagePerMergedRowInTableOrder)
{
    // Both tools are needed: one counts the pages by rendering them, the other reads their text.
    if (RunShell("command -v pdftoppm >/dev/null && command -v pdftotext >/dev/null") != 0)
        GTEST_SKIP() << "pdftoppm and pdftotext (poppler-utils) are needed";
    test::ReportBench b;
    // The Chinese captions searched for on the pages below come from this language file.
    fs::copy_file(test::SourceDir() / "install/Language.txt", b.data / "Language.txt",
                  fs::copy_options::overwrite_existing);
    // Three examinees. 2024002's additional score is empty, and 2024003 has no card in the bench.
    test::WriteFile(b.data / "MingCe/class.TXT",
                    "\"2024001\",\"王小明\",\"2\"\r\n\"2024002\",\"Bob\",\"\"\r\n\"2024003\",\"Chen\",\"5\"\r\n");
    // Selecting the roster before entering the results area lets the merged table take its names.
    b.bench.rosters().selectFile(1, b.prompter);
    b.bench.enterResultsArea();
    ASSERT_TRUE(b.bench.saveResultsNamed("class3"));
    // The roster's three examinees plus 2024009, a card with no roster entry, give four merged
    // rows, and so four pages.
    const int rows = b.bench.results().rowCount();
    ASSERT_EQ(rows, 4);

    test::TempDir scratch;
    const fs::path pdf = scratch / "feedback.pdf";
    // The tool reads only the saved set and writes one sheet per merged row.
    ASSERT_EQ(RunShell(Quoted(test::BinaryDir() / "bin" / "tallyon-batch") + " export --results class3 --data "
                       + Quoted(b.data.path()) + " --feedback-pdf " + Quoted(pdf) + " >/dev/null 2>"
                       + Quoted(scratch / "err.txt")),
              0)
        << test::ReadFile(scratch / "err.txt");

    // At 30 dpi the rendering is quick. Only the page count matters here, and pdftoppm writes one
    // PNG per page with the "page" prefix.
    ASSERT_EQ(RunShell("pdftoppm -r 30 -png " + Quoted(pdf) + " " + Quoted(scratch / "page")), 0);
    int rendered = 0;
    // Only pdftoppm's output has the .png extension in scratch, so the count equals the number of
    // pages.
    for (const auto& entry : fs::directory_iterator(scratch.path()))
        rendered += entry.path().extension() == ".png" ? 1 : 0;
    EXPECT_EQ(rendered, rows);

    // Merged-table order: 2024001, 2024002, 2024003 (no card), 2024009.
    const auto pageText = [&](int page) {
        // Each page's text goes to its own file, so the checks below never see another page's
        // text.
        const fs::path text = scratch / ("page" + std::to_string(page) + ".txt");
        // -f and -l both set to the same number extract just that page. UTF-8 output keeps the
        // Chinese text searchable.
        EXPECT_EQ(RunShell("pdftotext -f " + std::to_string(page) + " -l " + std::to_string(page) + " -enc UTF-8 "
                           + Quoted(pdf) + " " + Quoted(text)),
                  0);
        return test::ReadFile(text);
    };
    // The first row, 王小明, answered every question correctly, and the set holds a hand correction.
    const std::string first = pageText(1);
    EXPECT_NE(first.find("王小明"), std::string::npos) << first;
    EXPECT_NE(first.find("2024001"), std::string::npos) << first;
    EXPECT_NE(first.find("成绩反馈单"), std::string::npos) << first;
    EXPECT_NE(first.find("没有错题"), std::string::npos) << first;
    EXPECT_NE(first.find("人工修正"), std::string::npos) << first;
    const std::string second = pageText(2);
    EXPECT_NE(second.find("Bob"), std::string::npos) << second;
    // Bob answered 12, 3 and nothing against 1, 2, 34: all three wrong.
    EXPECT_NE(second.find("1. AB"), std::string::npos) << second;
    EXPECT_NE(second.find("3. 未作答"), std::string::npos) << second;
    // The third row has a roster entry but no card, so its sheet says that no card was read.
    const std::string third = pageText(3);
    EXPECT_NE(third.find("Chen"), std::string::npos) << third;
    EXPECT_NE(third.find("没有阅到该考生的答题卡"), std::string::npos) << third;
    EXPECT_NE(pageText(4).find("2024009"), std::string::npos);
}

// Cards graded from their pictures: each sheet shows the card's own picture
// (pdfimages lists one picture on each page with a card, none on the page of
// the examinee without one).
TEST(FeedbackPdf, SheetsShowTheCardsOwnPictures)
{
    // Only pdfimages is checked, but pdftoppm and pdftotext are not used here.
    if (RunShell("command -v pdfimages >/dev/null") != 0)
        GTEST_SKIP() << "pdfimages (poppler-utils) is needed";
    // The data folder is built by hand from the shipped templates, with the folders the tool
    // expects.
    test::TempDir dir;
    const fs::path data = dir / "data";
    fs::create_directories(data);
    fs::copy(test::SourceDir() / "install/DaTiKa", data / "DaTiKa");
    for (const char* folder : {"ShiJuan", "MingCe", "ChengJi", "cards"})
        fs::create_directories(data / folder);
    // The same Quiz20 key as in the grade command tests: three questions worth 2 points each.
    test::WriteFile(data / "ShiJuan/quiz.CHO",
                    "[main]\r\nDATIKALEIXINGXUHAO=2\r\nZONGTS= 3\r\nMARK= 2\r\n[DATA]\r\n1DA=1\r\n2DA=2\r\n3DA=34\r\n");
    // Three examinees, but cards are rendered only for the first two, so 20260003 has a row and a
    // sheet without a picture.
    test::WriteFile(data / "MingCe/class.TXT", "\"20260001\",\"A\",\"\"\r\n\"20260002\",\"B\",\"\"\r\n"
                                               "\"20260003\",\"C\",\"\"\r\n");
    auto quiz = LoadCardTemplate(data, "Quiz20");
    ASSERT_TRUE(quiz);
    RenderOptions options;
    options.dpi = 150;
    // The first card answers every question correctly. The second answers 1, 3 and leaves the
    // third blank.
    const CardMarks marks[] = {{"20260001", {"1", "2", "34"}, {}}, {"20260002", {"1", "3", ""}, {}}};
    for (int i = 0; i < 2; ++i) {
        // The rendered page is encoded as a JPEG of quality 85 and saved under cards as 0.jpg and
        // 1.jpg.
        auto jpeg = EncodeJpegPlatform(RenderCard(*quiz, marks[i], options).view(), 85);
        ASSERT_TRUE(jpeg);
        test::WriteFile(data / ("cards/" + std::to_string(i) + ".jpg"), std::string(jpeg->begin(), jpeg->end()));
    }
    const std::string batch = Quoted(test::BinaryDir() / "bin" / "tallyon-batch");
    // Grading from the pictures saves the set "class", which keeps the card images the feedback
    // sheets then show.
    ASSERT_EQ(RunShell(batch + " grade --key quiz --roster class --save class --data " + Quoted(data) + " "
                       + Quoted(data / "cards") + " >/dev/null 2>&1"),
              0);
    const fs::path pdf = dir / "sheets.pdf";
    ASSERT_EQ(RunShell(batch + " export --results class --data " + Quoted(data) + " --feedback-pdf " + Quoted(pdf)
                       + " >/dev/null 2>&1"),
              0);
    // The listing has two header lines, then one line per picture starting with its page number,
    // object number and type.
    ASSERT_EQ(RunShell("pdfimages -list " + Quoted(pdf) + " > " + Quoted(dir / "images.txt")), 0);
    // "page num type ...": the page numbers of the pictures.
    std::vector<int> pages;
    std::istringstream lines(test::ReadFile(dir / "images.txt"));
    std::string line;
    // The header lines fail to read an integer first and are skipped. So are mask entries, whose
    // type is not "image".
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        int page = 0;
        std::string num, type;
        if (fields >> page >> num >> type && type == "image")
            pages.push_back(page);
    }
    // Pages 1 and 2 carry the two cards. Page 3, for 20260003, must hold no picture.
    EXPECT_EQ(pages, (std::vector<int>{1, 2})) << test::ReadFile(dir / "images.txt");
}

} // namespace
} // namespace tallyon

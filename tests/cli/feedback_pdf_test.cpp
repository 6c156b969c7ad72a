// "tallyon-batch export --feedback-pdf": one page per merged row, rendered by
// pdftoppm and its text read back by pdftotext, both independent of the
// writer.

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "core/reports/report_bench.h"

namespace tallyon {
namespace {

namespace fs = std::filesystem;

int RunShell(const std::string& command)
{
    const int raw = std::system(command.c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

std::string Quoted(const fs::path& path) { return "'" + path.string() + "'"; }

TEST(FeedbackPdf, OnePagePerMergedRowInTableOrder)
{
    if (RunShell("command -v pdftoppm >/dev/null && command -v pdftotext >/dev/null") != 0)
        GTEST_SKIP() << "pdftoppm and pdftotext (poppler-utils) are needed";
    test::ReportBench b;
    fs::copy_file(test::SourceDir() / "install/Language.txt", b.data / "Language.txt",
                  fs::copy_options::overwrite_existing);
    test::WriteFile(b.data / "MingCe/class.TXT",
                    "\"2024001\",\"王小明\",\"2\"\r\n\"2024002\",\"Bob\",\"\"\r\n\"2024003\",\"Chen\",\"5\"\r\n");
    b.bench.selectRosterFile(1, b.prompter);
    b.bench.enterResultsArea();
    ASSERT_TRUE(b.bench.saveResultsNamed("class3"));
    const int rows = b.bench.results().rowCount();
    ASSERT_EQ(rows, 4);

    test::TempDir scratch;
    const fs::path pdf = scratch / "feedback.pdf";
    ASSERT_EQ(RunShell(Quoted(test::BinaryDir() / "bin" / "tallyon-batch") + " export --results class3 --data "
                       + Quoted(b.data.path()) + " --feedback-pdf " + Quoted(pdf) + " >/dev/null 2>"
                       + Quoted(scratch / "err.txt")),
              0)
        << test::ReadFile(scratch / "err.txt");

    ASSERT_EQ(RunShell("pdftoppm -r 30 -png " + Quoted(pdf) + " " + Quoted(scratch / "page")), 0);
    int rendered = 0;
    for (const auto& entry : fs::directory_iterator(scratch.path()))
        rendered += entry.path().extension() == ".png" ? 1 : 0;
    EXPECT_EQ(rendered, rows);

    // Merged-table order: 2024001, 2024002, 2024003 (no card), 2024009.
    const auto pageText = [&](int page) {
        const fs::path text = scratch / ("page" + std::to_string(page) + ".txt");
        EXPECT_EQ(RunShell("pdftotext -f " + std::to_string(page) + " -l " + std::to_string(page) + " -enc UTF-8 "
                           + Quoted(pdf) + " " + Quoted(text)),
                  0);
        return test::ReadFile(text);
    };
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
    const std::string third = pageText(3);
    EXPECT_NE(third.find("Chen"), std::string::npos) << third;
    EXPECT_NE(third.find("没有阅到该考生的答题卡"), std::string::npos) << third;
    EXPECT_NE(pageText(4).find("2024009"), std::string::npos);
}

} // namespace
} // namespace tallyon

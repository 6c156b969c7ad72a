// "tallyon-batch card --pdf": the PDF card, rasterised as a printer would
// print it, is read back by the recognition engine.

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "imaging/image_loader.h"
#include "recognition/card_reading.h"
#include "support/test_support.h"
#include "template/card_template.h"

namespace tallyon {
namespace {

namespace fs = std::filesystem;

// Runs the command through the shell and returns its exit code if the shell ended normally, or -1
// if it was ended by a signal, so a crashed tool never matches an expected status of 0, 1 or 2.
int RunShell(const std::string& command)
{
    const int raw = std::system(command.c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

// Wraps a path in single quotes so that spaces and double quotes in temporary paths reach the tool
// as one shell argument.
std::string Quoted(const fs::path& path) { return "'" + path.string() + "'"; }

// The batch tool as built, taken from the build directory's bin folder.
std::string Batch() { return Quoted(test::BinaryDir() / "bin" / "tallyon-batch"); }

TEST(CardPdf, PrintedCardsReadBackAsMarked)
{
    // "command -v" exits non-zero when pdftoppm is not on the path, so the test is skipped rather
    // than failed on machines without poppler-utils.
    if (RunShell("command -v pdftoppm >/dev/null") != 0)
        GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed";
    // marks is written to marks.json as it stands. An empty examNumber means no exam number is
    // checked. answers covers only the first questions, and every later question must read blank.
    struct Case {
        const char* templateName;
        const char* marks;       // JSON
        const char* examNumber;  // as read
        std::vector<std::string> answers; // first answers as read
    };
    // Three templates with their own marks, the Quiz20 case adding "items", and an Exam50 card
    // with no marks that must read entirely blank.
    const Case kCases[] = {
        {"Exam50", R"({"exam_number": "20261234", "answers": ["1", "2", "34", "", "4", "1"]})", "20261234",
         {"1", "2", "34", "", "4", "1"}},
        {"Exam100", R"({"exam_number": "77001059", "answers": ["5", "12345", "", "3"]})", "77001059",
         {"5", "12345", "", "3"}},
        {"Quiz20", R"({"exam_number": "31415926", "answers": ["", "2", "4"], "items": [[[1], [8]], [[2]]]})", "31415926",
         {"", "2", "4"}},
        {"Exam50", "{}", "", {"", "", ""}}, // a blank card
    };
    // One folder serves all cases: marks.json, card.pdf and page.png are overwritten by each case
    // in turn.
    test::TempDir dir;
    const fs::path data = test::SourceDir() / "install";
    for (const Case& c : kCases) {
        // Labels each failure with the template and marks of the case that produced it.
        SCOPED_TRACE(std::string(c.templateName) + " " + c.marks);
        test::WriteFile(dir / "marks.json", c.marks);
        // The card must be written with status 0. The tool's error output is discarded.
        ASSERT_EQ(RunShell(Batch() + " card --template " + c.templateName + " --pdf " + Quoted(dir / "card.pdf")
                      + " --marks " + Quoted(dir / "marks.json") + " --data " + Quoted(data) + " 2>/dev/null"),
                  0);
        // 200 dpi grey, as a scanner delivers a printed page.
        ASSERT_EQ(RunShell("pdftoppm -r 200 -gray -png -singlefile " + Quoted(dir / "card.pdf") + " "
                      + Quoted(dir / "page")),
                  0);
        // The PNG is loaded as grey, as in the rasterising step above.
        auto image = LoadImage(dir / "page.png", LoadOptions{.grey = true});
        ASSERT_TRUE(image);
        // A4 is 210 mm, about 8.27 in, and 8.27 × 200 dpi gives 1654 pixels. The tolerance of 2
        // allows for the renderer's rounding.
        EXPECT_NEAR(image->width(), 1654, 2); // A4 at 200 dpi
        auto cardTemplate = LoadCardTemplate(data, c.templateName);
        ASSERT_TRUE(cardTemplate);
        // The engine reads the page with no hint from the marks file, so only what was printed is
        // seen.
        const CardReading reading = ReadCard(image->view(), *cardTemplate);
        ASSERT_TRUE(reading.success) << reading.failure.detail;
        // An empty exam number, as in the blank card, skips the check.
        if (*c.examNumber) {
            EXPECT_EQ(reading.examNumber, c.examNumber);
        }
        // Guarantees that the index loop below stays inside reading.answers.
        ASSERT_GE(reading.answers.size(), c.answers.size());
        for (std::size_t q = 0; q < c.answers.size(); ++q)
            EXPECT_EQ(reading.answers[q], c.answers[q]) << "question " << q + 1;
        // Questions beyond the listed ones were never marked, so each must read as an empty
        // answer.
        for (std::size_t q = c.answers.size(); q < reading.answers.size(); ++q)
            EXPECT_EQ(reading.answers[q], "") << "question " << q + 1;
    }
}

// Status 2 is expected when an argument is missing (no template, or --pdf with no file). Status 1
// is expected when the arguments parse but the run fails: an unknown template, a missing folder,
// or the --darkness value 3.
TEST(CardPdf, BadArgumentsAreRefused)
{
    test::TempDir dir;
    struct Case { std::string arguments; int status; };
    const Case kCases[] = {
        {"card --pdf " + Quoted(dir / "x.pdf"), 2},                              // no template
        {"card --template Exam50 --pdf", 2},                                     // no file
        {"card --template NoSuchCard --pdf " + Quoted(dir / "x.pdf"), 1},
        {"card --template Exam50 --pdf " + Quoted(dir / "no/such/folder/x.pdf"), 1},
        {"card --template Exam50 --darkness 3 --pdf " + Quoted(dir / "x.pdf"), 1},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(RunShell(Batch() + " " + c.arguments + " --data " + Quoted(test::SourceDir() / "install") + " 2>/dev/null"),
                  c.status)
            << c.arguments;
    // No case may leave a PDF behind, not even a partial one.
    EXPECT_FALSE(fs::exists(dir / "x.pdf"));
}

} // namespace
} // namespace tallyon

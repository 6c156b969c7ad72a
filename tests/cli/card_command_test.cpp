// Smoke tests of "tallyon-batch card": the program is run as a user would run it.

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "imaging/image_loader.h"
#include "support/test_support.h"

namespace tallyon {
namespace {

namespace fs = std::filesystem;

// status is the exit code or -1; errors holds stderr only.
struct BatchRun {
    int status;
    std::string errors;
};

// Runs tallyon-batch with `arguments` (already quoted where needed).
BatchRun RunBatch(const test::TempDir& dir, const std::string& arguments)
{
    const fs::path program = test::BinaryDir() / "bin" / "tallyon-batch";
    const fs::path errors = dir / "stderr.txt";
    // stdout is discarded; the error messages are kept in a file in the test's folder.
    const std::string command = "'" + program.string() + "' " + arguments + " 2>'" + errors.string() + "' >/dev/null";
    const int raw = std::system(command.c_str());
    // -1 when the process did not exit normally, which no test expects.
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, test::ReadFile(errors)};
}

// The install folder of the source tree, holding the shipped templates and keys.
std::string DataOption() { return "--data '" + (test::SourceDir() / "install").string() + "'"; }

TEST(CardCommand, RendersFilledCardsInEveryImageFormat)
{
    test::TempDir dir;
    // A blank answer ("") and a two-option answer ("24") sit beside a plain one.
    test::WriteFile(dir / "marks.json",
                    R"({"exam_number": "20261234", "answers": ["1", "", "24"], "items": [[[1], [8]], [[2]]]})");
    // The output's type follows its extension; all three must load back at the same size.
    for (const char* name : {"card.png", "card.jpg", "card.bmp"}) {
        const fs::path out = dir / name;
        const BatchRun run = RunBatch(dir, "card --template Quiz20 --dpi 100 --marks '" + (dir / "marks.json").string()
                                          + "' --out '" + out.string() + "' " + DataOption());
        ASSERT_EQ(run.status, 0) << name << ": " << run.errors;
        auto image = LoadImage(out);
        ASSERT_TRUE(image) << name;
        // 210 mm is 8.27 in, so 826.8 pixels at 100 dpi, rounded to 827; 297 mm gives 1169.
        EXPECT_EQ(image->width(), 827) << name; // A4 at 100 dpi
        EXPECT_EQ(image->height(), 1169) << name;
    }
    // A template given by its path.
    const BatchRun byPath = RunBatch(dir, "card --template '" + (test::SourceDir() / "install/DaTiKa/Exam50.DTK").string()
                                         + "' --dpi 50 --out '" + (dir / "blank.png").string() + "'");
    EXPECT_EQ(byPath.status, 0) << byPath.errors;
    EXPECT_TRUE(fs::exists(dir / "blank.png"));
}

TEST(CardCommand, BadInputGivesAClearMessageAndWritesNothing)
{
    struct Case {
        const char* name;
        const char* marks; // nullptr: no marks file
        const char* options;
        int status;
        const char* message;
    };
    // Each message is a part of the expected error text, looked for as a substring.
    const Case kCases[] = {
        {"broken JSON", R"({"answers": ["1", )", "", 1, "line 1"},
        {"answer as a number", R"({"answers": [1]})", "", 1, "option digits"},
        {"answer with a letter", R"({"answers": ["A"]})", "", 1, "option digits"},
        {"exam number as a number", R"({"exam_number": 2026})", "", 1, "exam_number"},
        {"unknown key", R"({"exam": "1"})", "", 1, "unknown key"},
        {"option number out of range", R"({"items": [[[0]]]})", "", 1, "1 to 41"},
        {"deep nesting", "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[", "", 1, "deeply"},
        {"not an object", R"(["1"])", "", 1, "one object"},
        {"missing marks file", nullptr, "--marks /nonexistent/marks.json", 1, "cannot read"},
        {"unknown template", nullptr, "--template NoSuchCard", 1, "cannot load the template"},
        {"template name with a path", nullptr, "--template ../DaTiKa/Exam50", 1, "cannot load the template"},
        {"unknown image type", nullptr, "--out card.gif", 1, ".png"},
        {"resolution out of range", nullptr, "--dpi 5000", 1, "--dpi"},
        {"resolution not a number", nullptr, "--dpi high", 1, "--dpi"},
        {"unknown option", nullptr, "--size 3", 2, "unknown option"},
    };
    for (const Case& c : kCases) {
        // A new folder per case, so an output left by one case cannot pass the checks of another.
        test::TempDir dir;
        // The base command is valid; each case adds one bad marks file or option after it.
        std::string arguments = std::string("card --template Quiz20 --dpi 50 --out '") + (dir / "card.png").string()
                              + "' " + DataOption();
        if (c.marks) {
            test::WriteFile(dir / "marks.json", c.marks);
            arguments += " --marks '" + (dir / "marks.json").string() + "'";
        }
        std::string options = c.options;
        // An --out case is moved into the case's folder, so card.gif lands where the check below
        // looks for it.
        if (options.rfind("--out ", 0) == 0)
            options = "--out '" + (dir / options.substr(6)).string() + "'";
        const BatchRun run = RunBatch(dir, arguments + " " + options);
        EXPECT_EQ(run.status, c.status) << c.name;
        EXPECT_NE(run.errors.find(c.message), std::string::npos) << c.name << ": " << run.errors;
        // A failed run writes no image.
        EXPECT_FALSE(fs::exists(dir / "card.png")) << c.name;
        EXPECT_FALSE(fs::exists(dir / "card.gif")) << c.name;
    }
}

} // namespace
} // namespace tallyon

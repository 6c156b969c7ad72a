/*
 * Checks how exports reach the disk. WriteNewFile must pick a fresh numbered name beside an
 * existing export, leave nothing else behind, and report a folder it cannot write to. FileStem
 * must turn any caption into a usable file name.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "reports/export_files.h"
#include "support/test_support.h"

namespace tallyon {
namespace {

namespace fs = std::filesystem;

// The first call finds class3.xlsx taken and writes (2); the second finds (2) taken and writes
// (3). Each file holds its own expected name, so reading it back shows which call wrote it.
TEST(WriteNewFile, NumbersTheNameInsteadOfReplacingAnOlderExport)
{
    test::TempDir dir;
    test::WriteFile(dir / "class3.xlsx", "older export");
    const char* kExpected[] = {"class3 (2).xlsx", "class3 (3).xlsx"};
    for (const char* expected : kExpected) {
        auto written = WriteNewFile(dir.path(), "class3", ".xlsx", expected);
        ASSERT_TRUE(written) << written.error().detail;
        EXPECT_EQ(written->filename(), expected);
        EXPECT_EQ(test::ReadFile(*written), expected);
    }
    // The older export keeps its content, and the folder must hold exactly it plus the two
    // numbered files.
    EXPECT_EQ(test::ReadFile(dir / "class3.xlsx"), "older export");
    // Nothing else is left in the folder (no temporary files).
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 3);
}

TEST(WriteNewFile, FailsCleanlyWhenTheFolderCannotTakeIt)
{
    test::TempDir dir;
    auto missing = WriteNewFile(dir / "no such folder", "x", ".docx", "bytes");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().code, FailureCode::WriteFailed);
    EXPECT_NE(missing.error().detail.find("no such folder"), std::string::npos);

    if (::geteuid() != 0) { // root writes anywhere
        fs::create_directory(dir / "locked");
        // Read and execute permission only, so creating a file inside fails.
        fs::permissions(dir / "locked", fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_FALSE(WriteNewFile(dir / "locked", "x", ".docx", "bytes"));
        // Write permission is given back so the folder can be removed afterwards.
        fs::permissions(dir / "locked", fs::perms::owner_all);
    }
}

TEST(FileStem, MakesAPlainFileName)
{
    struct Case { const char* text; const char* stem; };
    // Path separators and tabs become underscores and surrounding spaces are trimmed. Text that is
    // empty afterwards, or equals "..", falls back to "report".
    const Case kCases[] = {
        {"class3", "class3"}, {"a/b\\c", "a_b_c"}, {"", "report"}, {"  ", "report"},
        {"..", "report"},     {"tab\there", "tab_here"}, {" 数学 ", "数学"},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(FileStem(c.text), c.stem) << c.text;
}

} // namespace
} // namespace tallyon

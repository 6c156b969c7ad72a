/*
 * Checks LanguageTable, which reads a language file and exposes a Chinese-mode flag, the matching
 * application title and text lookup by section and key. Section and key names match regardless of
 * case, values are trimmed, and a missing key or a missing file gives an empty string rather than
 * an error. Each case gets its own TempDir, so a file written for one case cannot be read by the
 * next.
 */
#include "shell/language.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace tallyon {
namespace {

using test::TempDir;
using test::WriteFile;

TEST(LanguageTable, ChineseModeAndTitle)
{
    struct Case {
        const char* file; // nullptr: no language file
        bool chinese;
    };
    // Only the exact value Chinese, after trimming, turns the mode on; the section and key
    // themselves may be in any case.
    const Case kCases[] = {
        {"[info]\r\nLanguage=Chinese\r\n", true},
        {"[INFO]\r\nlanguage = Chinese \r\n", true}, // the reader drops blanks around values
        {"[info]\r\nLanguage=chinese\r\n", false},   // case matters
        {"[info]\r\nLanguage=English\r\n", false},
        {"[info]\r\nLanguage=Chinese (PRC)\r\n", false},
        {"", false},
        {nullptr, false},
    };
    for (const Case& c : kCases) {
        TempDir dir;
        if (c.file)
            WriteFile(dir / "Language.txt", c.file);
        // For the nullptr case nothing is written, so the table is built from a path that does not
        // exist and must fall back to the non-Chinese mode and title.
        const LanguageTable table(dir / "Language.txt");
        EXPECT_EQ(table.chineseMode(), c.chinese) << (c.file ? c.file : "no file");
        EXPECT_EQ(table.applicationTitle(), c.chinese ? "答卷通" : "Tallyon");
    }
}

TEST(LanguageTable, LooksUpBySectionAndKey)
{
    TempDir dir;
    WriteFile(dir / "Language.txt", "[main]\r\nbangzhu=Help\r\nWENJIANYIBAOCUN= File saved \r\n"
                                    "[TOOLTIP]\r\nBANGZHU=Open the user guide\r\n");
    const LanguageTable table(dir / "Language.txt");
    EXPECT_EQ(table.text("main", "BANGZHU"), "Help");
    EXPECT_EQ(table.text("TOOLTIP", "bangzhu"), "Open the user guide");
    EXPECT_EQ(table.text(LangKey{"main", "WENJIANYIBAOCUN"}), "File saved");
    EXPECT_EQ(table.text("main", "MISSING"), "");
    // The same empty result comes from a table whose file does not exist.
    EXPECT_EQ(LanguageTable(dir / "none.txt").text("main", "bangzhu"), "");
}

} // namespace
} // namespace tallyon

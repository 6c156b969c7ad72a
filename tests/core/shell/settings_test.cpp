/*
 * Checks the settings file SYS/sys.cho under a given folder: each key is written into its own
 * section in its own number form, reads are lenient and give 0 or "" for anything missing, the
 * shipped install file holds all defaults, and a saved list position is applied only when it lies
 * inside the list. Writes go to one file in turn, so the expected text shows the combined result
 * of all of them.
 */
#include "shell/settings.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/test_support.h"

namespace tallyon {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

TEST(Settings, WritesEachKeyInItsForm)
{
    TempDir dir;
    // The SYS folder must exist beforehand; the last check of ReadsLeniently shows that a write
    // into a missing folder fails.
    fs::create_directories(dir / "SYS");
    const fs::path file = SettingsFile(dir.path());
    EXPECT_EQ(file, dir / "SYS" / "sys.cho");
    ASSERT_TRUE(WriteSetting(file, kAnswerKeyListPositionKey, 2));
    ASSERT_TRUE(WriteSetting(file, kRosterListPositionKey, -1));
    ASSERT_TRUE(WriteSetting(file, kAutoAnnounceKey, 1));
    ASSERT_TRUE(WriteSetting(file, kReportTableKeys[0], 1));
    ASSERT_TRUE(WriteSetting(file, kReportTableKeys[3], 0));
    ASSERT_TRUE(WriteSettingText(file, kPasswordKey, "  $y$hash  "));
    // The report-table keys are written with a blank after '=' and the others without; the
    // password is stored trimmed.
    EXPECT_EQ(ReadFile(file), "[USER]\r\nSHIJUAN=2\r\nMINGCE=-1\r\nZIDONGBAOFEN=1\r\n"
                              "[FrmToWORD]\r\nBIOAOGE1= 1\r\nBIOAOGE4= 0\r\n"
                              "[admin]\r\npwd=$y$hash\r\n");
    EXPECT_EQ(ReadSetting(file, kAnswerKeyListPositionKey), 2);
    EXPECT_EQ(ReadSetting(file, kRosterListPositionKey), -1);
    EXPECT_EQ(ReadSetting(file, kReportTableKeys[0]), 1);
    EXPECT_EQ(ReadSettingText(file, kPasswordKey), "$y$hash");
    // The leading blank is not added before a negative number.
    EXPECT_EQ(FormatSetting(-1, IniNumberForm::LeadingBlank), "-1");
}

TEST(Settings, ReadsLeniently)
{
    struct Case {
        const char* value; // nullptr: key missing
        int expected;
    };
    // The number is taken from the start of the value: blanks are skipped, trailing text is
    // dropped ("3abc" is 3), a fraction is cut ("2.5" is 2), single quotes are removed, and a
    // value too large is held at 32767 ("1e9"); a missing or non-numeric value reads as 0.
    const Case kCases[] = {
        {nullptr, 0}, {"", 0},   {"  7 ", 7},     {"3abc", 3},    {"abc", 0},
        {" -1", -1},  {"2.5", 2}, {"1e9", 32767}, {"'4'", 4},
    };
    for (const Case& c : kCases) {
        TempDir dir;
        const fs::path file = dir / "sys.cho";
        WriteFile(file, c.value ? std::string("[USER]\r\nSHIJUAN=") + c.value + "\r\n" : "[USER]\r\n");
        EXPECT_EQ(ReadSetting(file, kAnswerKeyListPositionKey), c.expected) << (c.value ? c.value : "missing");
    }
    TempDir dir;
    WriteFile(dir / "sys.cho", "[admin]\r\npwd=    \r\n");
    EXPECT_EQ(ReadSettingText(dir / "sys.cho", kPasswordKey), "");
    EXPECT_EQ(ReadSettingText(dir / "none.cho", kPasswordKey), "");
    EXPECT_EQ(ReadSetting(dir / "none.cho", kAutoAnnounceKey), 0);
    // WriteSetting reports the failure by returning false.
    EXPECT_FALSE(WriteSetting(dir / "sys" / "sys.cho", kAutoAnnounceKey, 1)); // missing folder
}

TEST(Settings, ShippedFileHoldsTheDefaults)
{
    const fs::path file = SettingsFile(test::SourceDir() / "install");
    ASSERT_TRUE(fs::exists(file));
    EXPECT_EQ(ReadSettingText(file, kPasswordKey), "");
    // A fresh installation starts with every list position, the auto-announce flag and each
    // report-table switch at 0 and with no password.
    for (const IniKey<int>& key : {kAnswerKeyListPositionKey, kRosterListPositionKey, kAutoAnnounceKey})
        EXPECT_EQ(ReadSetting(file, key), 0) << key.key;
    for (const IniKey<int>& key : kReportTableKeys)
        EXPECT_EQ(ReadSetting(file, key), 0) << key.key;
}

TEST(Settings, ListPositionAppliesOnlyWithinTheList)
{
    struct Case {
        int saved;
        int entries;
        std::optional<int> applied;
    };
    // A saved position applies when 0 <= saved < entries; -1 is passed through with 3 entries,
    // while -2, positions at or past the end and any position in an empty list give nullopt.
    const Case kCases[] = {
        {0, 3, 0}, {2, 3, 2}, {3, 3, std::nullopt}, {7, 3, std::nullopt},
        {-1, 3, -1}, {-2, 3, std::nullopt}, {0, 0, std::nullopt},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(ListPositionToApply(c.saved, c.entries), c.applied) << c.saved << " of " << c.entries;
}

} // namespace
} // namespace tallyon

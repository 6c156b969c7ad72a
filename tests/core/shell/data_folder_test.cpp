/*
 * Checks the data folder layer. Names are resolved against real entries without regard to case.
 * Folders can be listed by extension and their entries counted. There are a plain-file-name check
 * and a Chinese-locale test on the environment. Locate picks the data folder, and on first start
 * it is filled from a skeleton with a language file chosen by locale. The language table merges
 * keys the folder lacks. ScopedEnvironment changes variables for one scope and restores them. The
 * DataFolderLocate fixture builds a skeleton and points XDG_DATA_HOME into its temporary folder.
 */
#include "shell/data_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "support/test_support.h"

namespace tallyon {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// Sets environment variables for one test and puts the old values back.
class ScopedEnvironment {
public:
    // Records the previous value before changing the variable; a null value unsets it. Setting the
    // same name twice records two entries.
    void set(const char* name, const char* value)
    {
        const char* old = std::getenv(name);
        // The getenv result is copied into a string at once, because a later setenv may overwrite
        // the memory it points to.
        m_saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    // Restores in reverse order. When a name was set more than once, its first saved value, the
    // one from before the scope, is applied last and wins.
    ~ScopedEnvironment()
    {
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
            if (it->second)
                ::setenv(it->first.c_str(), it->second->c_str(), 1);
            else
                ::unsetenv(it->first.c_str());
        }
    }

private:
    // The name and its earlier value, where nullopt means the variable was unset.
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

// Each relative path is resolved segment by segment against existing names. Backslashes and a
// leading separator are accepted. A segment with no match keeps the spelling it was given.
TEST(DataFolder, ResolvesWithoutRegardToCase)
{
    TempDir dir;
    fs::create_directories(dir / "SHIJUAN");
    WriteFile(dir / "SHIJUAN" / "Exam.cho", "x");
    fs::create_directories(dir / "datika");
    fs::create_directories(dir / "sys");
    WriteFile(dir / "sys" / "sys.cho", "x");
    fs::create_directories(dir / "ChengJi");
    // ChengJi and CHENGJI can only coexist on a case-sensitive file system. In name order CHENGJI
    // comes first, since 'H' (0x48) sorts before 'h' (0x68).
    fs::create_directories(dir / "CHENGJI");
    const DataFolder folder(dir.path());

    struct Case {
        const char* relative;
        const char* expected;
    };
    const Case kCases[] = {
        {"ShiJuan/exam.CHO", "SHIJUAN/Exam.cho"},
        {"ShiJUan/new.CHO", "SHIJUAN/new.CHO"},  // missing file keeps its spelling
        {"\\ShiJuan\\EXAM.cho", "SHIJUAN/Exam.cho"},
        {"DaTiKa/a.DTK", "datika/a.DTK"},
        {"SYS/SYS.CHO", "sys/sys.cho"},
        {"ChengJi", "ChengJi"},   // an exact spelling wins
        {"chengji", "CHENGJI"},   // otherwise the first in name order
        {"Missing/Sub/x.txt", "Missing/Sub/x.txt"},
    };
    // Each expected result is the temporary root joined with the spelling found on disk.
    for (const Case& c : kCases)
        EXPECT_EQ(folder.resolve(c.relative), dir.path() / c.expected) << c.relative;
}

// Only regular files whose extension matches without regard to case are listed: sub.CHO is a
// folder, d.chox and e.txt do not match, and "cho" has no dot. ".CHO" counts as having the
// extension. The order ignores case, which puts C.Cho after b.cho. countEntries gives 8, the seven
// files plus the subfolder.
TEST(DataFolder, ListsByExtensionAndCountsEntries)
{
    TempDir dir;
    fs::create_directories(dir / "shijuan" / "sub.CHO");
    for (const char* name : {"b.cho", "a.CHO", "C.Cho", "d.chox", "e.txt", "cho", ".CHO"})
        WriteFile(dir / "shijuan" / name, "x");
    const DataFolder folder(dir.path());
    EXPECT_EQ(folder.list("ShiJuan", "CHO"), (std::vector<std::string>{".CHO", "a.CHO", "b.cho", "C.Cho"}));
    // A leading dot in the extension argument makes no difference.
    EXPECT_EQ(folder.list("ShiJuan", ".cho"), folder.list("ShiJuan", "CHO"));
    // A folder that does not exist lists as empty and counts as 0 entries.
    EXPECT_TRUE(folder.list("MingCe", "TXT").empty());
    EXPECT_EQ(folder.countEntries("SHIJUAN"), 8u);
    EXPECT_EQ(folder.countEntries("Bmp"), 0u);
}

// Plain names may hold blanks, non-ASCII text and single dots. Names are refused when they are
// empty or all blank, or when they hold a path separator, a drive colon, "..", a tab or a line
// break.
TEST(DataFolder, PlainFileNames)
{
    struct Case {
        const char* name;
        bool plain;
    };
    const Case kCases[] = {
        {"Exam 1", true},       {"期末考试", true},    {" padded ", true}, {"a.b", true},
        {"", false},            {"   ", false},        {"a/b", false},     {"a\\b", false},
        {"C:x", false},         {"..", false},         {"../sys", false},  {"a..b", false},
        {"tab\there", false},   {"line\nbreak", false},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(IsPlainFileName(c.name), c.plain) << c.name;
}

// The first set, non-empty variable among LC_ALL, LC_MESSAGES and LANG decides. The zh_ values
// shown count as Chinese; an unset locale does not.
TEST(DataFolder, LocaleDecidesChinese)
{
    struct Case {
        const char* all;
        const char* messages;
        const char* lang;
        bool chinese;
    };
    const Case kCases[] = {
        {nullptr, nullptr, "zh_CN.UTF-8", true},
        {nullptr, nullptr, "en_US.UTF-8", false},
        {nullptr, nullptr, nullptr, false},
        {"C.UTF-8", nullptr, "zh_CN.UTF-8", false},   // LC_ALL overrides
        {nullptr, "zh_TW.UTF-8", "en_GB.UTF-8", true}, // LC_MESSAGES before LANG
        {"", "", "zh_SG", true},                       // empty values do not count
    };
    for (const Case& c : kCases) {
        // Declared inside the loop, so each case's variables are put back before the next case
        // starts.
        ScopedEnvironment environment;
        environment.set("LC_ALL", c.all);
        environment.set("LC_MESSAGES", c.messages);
        environment.set("LANG", c.lang);
        EXPECT_EQ(LocaleIsChinese(), c.chinese) << (c.lang ? c.lang : "-");
    }
}

// The skeleton holds one answer-card file, a Chinese Language.txt and an English Language.en.txt.
// prefix/bin stands for the program's folder. XDG_DATA_HOME is redirected so the user folder lands
// under m_dir/xdg.
class DataFolderLocate : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(m_dir / "skeleton" / "DaTiKa");
        WriteFile(m_dir / "skeleton" / "DaTiKa" / "card.DTK", "[MAIN]\r\n");
        WriteFile(m_dir / "skeleton" / "Language.txt", "[info]\r\nLanguage=Chinese\r\n");
        WriteFile(m_dir / "skeleton" / "Language.en.txt", "[info]\r\nLanguage=English\r\n");
        fs::create_directories(m_dir / "prefix" / "bin");
        m_environment.set("XDG_DATA_HOME", (m_dir / "xdg").c_str());
    }

    // The program file itself is never created; only its location is passed to Locate.
    fs::path program() const { return m_dir / "prefix" / "bin" / "tallyon"; }
    fs::path skeleton() const { return m_dir / "skeleton"; }

    // m_environment is declared after m_dir, so it is destroyed first and the variables are
    // restored before the temporary folder goes.
    TempDir m_dir;
    ScopedEnvironment m_environment;
};

// Lookup order: an explicit folder, then a data folder beside the program if one exists, then
// XDG_DATA_HOME/tallyon.
TEST_F(DataFolderLocate, OverrideThenBesideProgramThenUserFolder)
{
    EXPECT_EQ(DataFolder::Locate(program(), m_dir / "mine", skeleton()).root(), m_dir / "mine");
    EXPECT_FALSE(fs::exists(m_dir / "mine")); // an explicit folder is used as it is

    fs::create_directories(m_dir / "prefix" / "bin" / "data");
    EXPECT_EQ(DataFolder::Locate(program(), std::nullopt, skeleton()).root(), m_dir / "prefix" / "bin" / "data");
    // Removing the folder beside the program lets the last Locate fall through to the user folder.
    fs::remove(m_dir / "prefix" / "bin" / "data");

    EXPECT_EQ(DataFolder::Locate(program(), std::nullopt, skeleton()).root(), m_dir / "xdg" / "tallyon");
}

// On first start the skeleton is copied. The Chinese locale keeps Language.txt, while any other
// locale gets the English file under that name. All six standard folders exist afterwards, even
// those the skeleton lacks.
TEST_F(DataFolderLocate, FirstStartCopiesSkeletonWithLocaleLanguage)
{
    struct Case {
        const char* lang;
        const char* language;
    };
    const Case kCases[] = {{"zh_CN.UTF-8", "Chinese"}, {"de_DE.UTF-8", "English"}};
    for (const Case& c : kCases) {
        // Cleared each round so every case is a first start.
        fs::remove_all(m_dir / "xdg");
        // LC_ALL and LC_MESSAGES are unset so that LANG alone decides.
        m_environment.set("LC_ALL", nullptr);
        m_environment.set("LC_MESSAGES", nullptr);
        m_environment.set("LANG", c.lang);
        const fs::path root = DataFolder::Locate(program(), std::nullopt, skeleton()).root();
        EXPECT_EQ(ReadFile(root / "DaTiKa" / "card.DTK"), "[MAIN]\r\n");
        EXPECT_EQ(ReadFile(root / "Language.txt"), std::string("[info]\r\nLanguage=") + c.language + "\r\n");
        for (const char* folder : {"DaTiKa", "ShiJuan", "MingCe", "ChengJi", "Bmp", "sys"})
            EXPECT_TRUE(fs::is_directory(root / folder)) << folder;
        // Only the finished folder is left beside it.
        std::size_t siblings = 0;
        // Counting entries in xdg shows that no temporary copy is left next to the finished
        // folder.
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator(m_dir / "xdg"))
            ++siblings;
        EXPECT_EQ(siblings, 1u);
    }
}

// An existing user folder is used as found: its language file is untouched and no skeleton content
// is copied in.
TEST_F(DataFolderLocate, ExistingFolderIsLeftAlone)
{
    fs::create_directories(m_dir / "xdg" / "tallyon");
    WriteFile(m_dir / "xdg" / "tallyon" / "Language.txt", "mine");
    const fs::path root = DataFolder::Locate(program(), std::nullopt, skeleton()).root();
    EXPECT_EQ(ReadFile(root / "Language.txt"), "mine");
    EXPECT_FALSE(fs::exists(root / "DaTiKa"));
}

// A folder made by an older version keeps its language file: texts added since
// come from the shipped file of the same language; the folder's own texts
// (even a blank one) stay as the user has them.
TEST_F(DataFolderLocate, KeysTheFolderLacksComeFromTheShippedFileOfItsLanguage)
{
    // The skeleton files are rewritten so that both languages have A and NEW under [main].
    WriteFile(m_dir / "skeleton" / "Language.txt", "[info]\r\nLanguage=Chinese\r\n[main]\r\nA=甲\r\nNEW=新\r\n");
    WriteFile(m_dir / "skeleton" / "Language.en.txt", "[info]\r\nLanguage=English\r\n[main]\r\nA=a\r\nNEW=new\r\n");
    struct Case {
        const char* own;
        const char* a;
        const char* added;
    };
    // In the first case an English folder keeps A=mine and gets NEW from the English file. In the
    // second a Chinese folder keeps its blank A and gets NEW from the Chinese file. A key in
    // neither file reads as empty.
    const Case kCases[] = {
        {"[info]\r\nLanguage=English\r\n[main]\r\nA=mine\r\n", "mine", "new"},
        {"[info]\r\nLanguage=Chinese\r\n[main]\r\nA=\r\n", "", "新"},
    };
    for (const Case& c : kCases) {
        fs::create_directories(m_dir / "old");
        WriteFile(m_dir / "old" / "Language.txt", c.own);
        const LanguageTable language = LoadLanguage(DataFolder(m_dir / "old"), skeleton());
        EXPECT_EQ(language.text("main", "A"), c.a);
        EXPECT_EQ(language.text("main", "NEW"), c.added);
        EXPECT_EQ(language.text("main", "NONE"), "");
    }
    // The skeleton itself as the data folder: no second look-up of itself.
    EXPECT_EQ(LoadLanguage(DataFolder(skeleton()), skeleton()).text("main", "NEW"), "新");
}

// A missing skeleton does not stop CreateDataFolder from making the standard folders.
// InstalledSkeleton maps a program in /usr/bin to share/tallyon/skeleton under /usr.
TEST_F(DataFolderLocate, MissingSkeletonGivesStandardFolders)
{
    EXPECT_TRUE(CreateDataFolder(m_dir / "new", m_dir / "no-skeleton", false));
    EXPECT_TRUE(fs::is_directory(m_dir / "new" / "ShiJuan"));
    EXPECT_EQ(InstalledSkeleton("/usr/bin/tallyon"), fs::path("/usr/share/tallyon/skeleton"));
}

} // namespace
} // namespace tallyon

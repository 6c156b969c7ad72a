/*
 * Checks the settings-file layer. IniDocument parses bytes for reading sections and keys,
 * including quoting and a 255-byte cut. It edits single values in place while keeping the rest of
 * the file's bytes. It refuses writes that would change the file's structure. ReadKey and WriteKey
 * apply the same rules to files on disk, including a GB18030 file, which is read and written in
 * its own encoding. CheckReads runs tables of read cases against fresh documents.
 */
#include "shell/ini.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "common/files.h"
#include "support/test_support.h"

namespace tallyon {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// One read case: the file text, the section and key to ask for, the expected value, and a name for
// failure messages.
struct ReadCase {
    const char* name;
    const char* file;
    const char* section;
    const char* key;
    const char* expected;
};

// Each case parses its own document, so cases never affect one another. A missing value is
// expected as an empty string.
void CheckReads(const ReadCase* begin, const ReadCase* end)
{
    for (const ReadCase* c = begin; c != end; ++c) {
        const IniDocument document{std::string(c->file)};
        EXPECT_EQ(document.read(c->section, c->key), c->expected) << c->name;
    }
}

// The cases cover several rules. Line ends may be CRLF, LF or a lone CR. A byte-order mark and
// blank lines are skipped. A header name ends at its first "]" (or at the line end), is trimmed
// and matches without regard to case, but only in full. Only the first matching section is
// searched: B=3 in the second [Main] is never found. Keys before the first header belong to no
// section.
TEST(IniRead, LinesAndSections)
{
    const ReadCase kCases[] = {
        {"empty file", "", "main", "A", ""},
        {"crlf", "[main]\r\nA=1\r\nB=2\r\n", "main", "B", "2"},
        {"lf", "[main]\nA=1\nB=2\n", "main", "B", "2"},
        {"lone cr", "[main]\rA=1\rB=2", "main", "B", "2"},
        {"last line without end", "[main]\r\nA=1", "main", "A", "1"},
        {"blank lines", "\r\n[main]\r\n\r\n  \r\nA=1\r\n", "main", "A", "1"},
        {"byte-order mark", "\xEF\xBB\xBF[main]\r\nA=1\r\n", "main", "A", "1"},
        {"header after blanks", "  \t[main]\r\nA=1\r\n", "main", "A", "1"},
        {"name ends at first ]", "[main]x]\r\nA=1\r\n", "main", "A", "1"},
        {"text after ] ignored", "[main] ; note\r\nA=1\r\n", "main", "A", "1"},
        {"no ] at all", "[main\r\nA=1\r\n", "main", "A", "1"},
        {"name trimmed", "[ \tmain \t]\r\nA=1\r\n", "main", "A", "1"},
        {"section case", "[MAIN]\r\nA=1\r\n", "main", "A", "1"},
        {"section not a prefix", "[mainx]\r\nA=1\r\n", "main", "A", ""},
        {"prefix of section", "[main]\r\nA=1\r\n", "mai", "A", ""},
        {"first section wins", "[main]\r\nA=1\r\n[Main]\r\nA=2\r\nB=3\r\n", "main", "B", ""},
        {"before first header", "A=0\r\n[main]\r\n", "main", "A", ""},
        {"arguments trimmed", "[main]\r\nA=1\r\n", "  main ", " A\t", "1"},
        {"missing section", "[main]\r\nA=1\r\n", "other", "A", ""},
    };
    CheckReads(std::begin(kCases), std::end(kCases));
}

// The cases cover several rules. Keys are trimmed but keep inner blanks, match without regard to
// case and only in full, and the first key wins. The value starts after the first "=" and is
// trimmed. Then one matching pair of outer quotes is removed, and nothing else. Only whole lines
// starting with ";" are comments; "#" and backslashes are ordinary text.
TEST(IniRead, KeysAndValues)
{
    const ReadCase kCases[] = {
        {"blanks around key", "[DAANWEIZHI]\r\n 1X = 5\r\n", "DAANWEIZHI", "1X", "5"},
        {"blank inside key", "[m]\r\nA B=1\r\n", "m", "A B", "1"},
        {"inner blank is part of key", "[m]\r\nA B=1\r\n", "m", "AB", ""},
        {"key case", "[m]\r\nbangzhu=help\r\n", "m", "BANGZHU", "help"},
        {"key not a prefix", "[m]\r\nAB=1\r\n", "m", "A", ""},
        {"first key wins", "[m]\r\nA=1\r\na=2\r\n", "m", "A", "1"},
        {"value holds =", "[m]\r\nA=x=y\r\n", "m", "A", "x=y"},
        {"comment line", "[m]\r\n;A=1\r\n", "m", "A", ""},
        {"comment after blanks", "[m]\r\n  ;A=1\r\nA=2\r\n", "m", "A", "2"},
        {"no trailing comments", "[m]\r\nA=1 ; note\r\n", "m", "A", "1 ; note"},
        {"hash is ordinary", "[m]\r\n#A=1\r\n", "m", "#A", "1"},
        {"line without = keeps section", "[m]\r\nnoise\r\nA=1\r\n", "m", "A", "1"},
        {"key in other section", "[m]\r\n[n]\r\nA=1\r\n", "m", "A", ""},
        {"value trimmed", "[m]\r\nA= \t x y \t\r\n", "m", "A", "x y"},
        {"only blanks", "[m]\r\nA=   \r\n", "m", "A", ""},
        {"double quotes", "[m]\r\nA= \" x \" \r\n", "m", "A", " x "},
        {"single quotes", "[m]\r\nA='x'\r\n", "m", "A", "x"},
        {"one pair only", "[m]\r\nA=\"\"x\"\"\r\n", "m", "A", "\"x\""},
        {"one-sided quote", "[m]\r\nA=\"x\r\n", "m", "A", "\"x"},
        {"mismatched quotes", "[m]\r\nA=\"x'\r\n", "m", "A", "\"x'"},
        {"single quote char", "[m]\r\nA=\"\r\n", "m", "A", "\""},
        {"empty quotes", "[m]\r\nA=\"\"\r\n", "m", "A", ""},
        {"no escapes", "[m]\r\nA=C:\\tg\\n\r\n", "m", "A", "C:\\tg\\n"},
        {"missing key", "[m]\r\nA=1\r\n", "m", "B", ""},
        {"empty key name", "[m]\r\n=1\r\n", "m", "", "1"},
    };
    CheckReads(std::begin(kCases), std::end(kCases));
}

TEST(IniRead, CutsAt255BytesWithoutSplittingCharacters)
{
    // Without quotes, 300 bytes of ASCII are cut to the first 255.
    const std::string ascii(300, 'a');
    EXPECT_EQ(IniDocument("[m]\r\nA=" + ascii + "\r\n").read("m", "A"), std::string(255, 'a'));
    // Cut after unquoting: the quotes do not count.
    EXPECT_EQ(IniDocument("[m]\r\nA=\"" + std::string(255, 'b') + "\"\r\n").read("m", "A"), std::string(255, 'b'));
    // 100 three-byte characters: 85 fit (255 bytes); 1 + 100 of them: the 85th would end at 256.
    std::string chinese;
    for (int i = 0; i < 100; ++i)
        chinese += "阅";
    // 100 three-byte characters are 300 bytes, and 85 of them fill exactly 255.
    EXPECT_EQ(IniDocument("[m]\r\nA=" + chinese + "\r\n").read("m", "A").size(), 255u);
    // With one leading byte, 85 characters would need 1+255 = 256 bytes, so 84 are kept: 1+252 =
    // 253 bytes.
    EXPECT_EQ(IniDocument("[m]\r\nA=x" + chinese + "\r\n").read("m", "A").size(), 253u);
}

// find tells a key present with an empty value (an empty string) apart from a missing key or
// section (nullopt); read gives "" for all three.
TEST(IniRead, FindTellsMissingFromEmpty)
{
    const IniDocument document(std::string("[m]\r\nA=\r\n"));
    EXPECT_EQ(document.find("m", "A"), std::optional<std::string>(""));
    EXPECT_EQ(document.find("m", "B"), std::nullopt);
    EXPECT_EQ(document.find("n", "A"), std::nullopt);
}

struct WriteCase {
    const char* name;
    const char* before;
    const char* section;
    const char* key;
    const char* value;
    const char* after;
};

// Replacing a value rewrites only the text after "=", trailing blanks included, and keeps the
// key's spacing, the header comment and the file's LF ends. A new key goes right after the last
// key line of the first matching section, or after its header if it has no keys. A new section is
// appended at the end. A missing final line end is added first, and CRLF is used for the lines
// added.
TEST(IniWrite, EditsInPlace)
{
    const WriteCase kCases[] = {
        {"empty file", "", "S", "K", "V", "[S]\r\nK=V\r\n"},
        {"only a byte-order mark", "\xEF\xBB\xBF", "S", "K", "V", "\xEF\xBB\xBF[S]\r\nK=V\r\n"},
        {"value as given", "", "main", "ZONGTS", " 50", "[main]\r\nZONGTS= 50\r\n"},
        {"nothing escaped", "", "m", "A", "\"x\" ;=\\", "[m]\r\nA=\"x\" ;=\\\r\n"},
        {"arguments trimmed", "", " m ", " A ", "1", "[m]\r\nA=1\r\n"},
        {"replace value only", "[Main] ; c\r\n  Key = old \r\n", "MAIN", "key", "new",
         "[Main] ; c\r\n  Key =new\r\n"},
        {"replace keeps lf file", "[m]\nA=1\nB=2\n", "m", "A", "9", "[m]\nA=9\nB=2\n"},
        {"first of duplicate keys", "[m]\r\nA=1\r\nA=2\r\n", "m", "a", "9", "[m]\r\nA=9\r\nA=2\r\n"},
        {"first of duplicate sections", "[m]\r\nA=1\r\n[M]\r\nA=2\r\n", "m", "A", "9",
         "[m]\r\nA=9\r\n[M]\r\nA=2\r\n"},
        {"new key after last key", "[m]\r\nA=1\r\n; tail\r\n\r\n[n]\r\nB=2\r\n", "m", "C", "3",
         "[m]\r\nA=1\r\nC=3\r\n; tail\r\n\r\n[n]\r\nB=2\r\n"},
        {"new key past non-key lines", "[m]\r\nA=1\r\nnoise\r\nB=2\r\n\r\n", "m", "C", "3",
         "[m]\r\nA=1\r\nnoise\r\nB=2\r\nC=3\r\n\r\n"},
        {"new key in empty section", "[m]\r\n\r\n[n]\r\n", "m", "A", "1", "[m]\r\nA=1\r\n\r\n[n]\r\n"},
        {"new key at end without line end", "[m]\r\nA=1", "m", "B", "2", "[m]\r\nA=1\r\nB=2\r\n"},
        {"new key after header without line end", "[m]", "m", "A", "1", "[m]\r\nA=1\r\n"},
        {"new key into first duplicate section", "[m]\r\nA=1\r\n[x]\r\n[m]\r\nB=2\r\n", "m", "B", "9",
         "[m]\r\nA=1\r\nB=9\r\n[x]\r\n[m]\r\nB=2\r\n"},
        {"new section at end", "[m]\r\nA=1\r\n\r\n", "n", "B", "2", "[m]\r\nA=1\r\n\r\n[n]\r\nB=2\r\n"},
        {"new section without line end", "[m]\r\nA=1", "n", "B", "2", "[m]\r\nA=1\r\n[n]\r\nB=2\r\n"},
        {"bytes before first header kept", "x=0\r\n[m]\r\n", "m", "x", "1", "x=0\r\n[m]\r\nx=1\r\n"},
        {"section is not a prefix", "[mainx]\r\nA=1\r\n", "main", "A", "2", "[mainx]\r\nA=1\r\n[main]\r\nA=2\r\n"},
        {"key is not a prefix", "[m]\r\nAB=1\r\n", "m", "A", "2", "[m]\r\nAB=1\r\nA=2\r\n"},
        {"comment is not a key", "[m]\r\n;A=1\r\n", "m", "A", "2", "[m]\r\nA=2\r\n;A=1\r\n"},
    };
    // Every case must be accepted and give exactly the bytes listed.
    for (const WriteCase& c : kCases) {
        IniDocument document{std::string(c.before)};
        EXPECT_TRUE(document.write(c.section, c.key, c.value)) << c.name;
        EXPECT_EQ(document.bytes(), c.after) << c.name;
    }
}

// Later writes build on earlier ones: C lands after B, and section o is created only once, with E
// after D.
TEST(IniWrite, NewKeysKeepTheirOrder)
{
    IniDocument document(std::string("[m]\r\nA=1\r\n\r\n[n]\r\n"));
    ASSERT_TRUE(document.write("m", "B", "2"));
    ASSERT_TRUE(document.write("m", "C", "3"));
    ASSERT_TRUE(document.write("o", "D", "4"));
    ASSERT_TRUE(document.write("o", "E", "5"));
    EXPECT_EQ(document.bytes(), "[m]\r\nA=1\r\nB=2\r\nC=3\r\n\r\n[n]\r\n[o]\r\nD=4\r\nE=5\r\n");
    EXPECT_EQ(document.read("m", "C"), "3");
}

// What would add lines or change names instead of one value is refused.
TEST(IniWrite, RefusesStructureChanges)
{
    struct Case {
        const char* name;
        const char* section;
        const char* key;
        // The value is a std::string so that the embedded NUL of the "nul in value" case is kept.
        std::string value;
    };
    const Case kCases[] = {
        {"line break in value", "m", "A", "1\r\n[admin]\r\npwd=x"},
        {"lf in value", "m", "A", "1\nB=2"},
        {"nul in value", "m", "A", std::string("1\0", 2)},
        {"line break in key", "m", "A\nB", "1"},
        {"= in key", "m", "A=B", "1"},
        {"key as comment", "m", ";A", "1"},
        {"key as header", "m", "[A", "1"},
        {"] in section", "m]x", "A", "1"},
        {"line break in section", "m\r\n", "A", "1"},
        // Not UTF-8: the file would read as GB18030 afterwards.
        {"not UTF-8 in value", "m", "A", "\x0f\xb5"},
        {"not UTF-8 in key", "m", "\xc3", "1"},
    };
    for (const Case& c : kCases) {
        // Each refused write must leave the document byte for byte as it was.
        IniDocument document(std::string("[m]\r\nA=0\r\n"));
        EXPECT_FALSE(document.write(c.section, c.key, c.value)) << c.name;
        EXPECT_EQ(document.bytes(), "[m]\r\nA=0\r\n") << c.name;
    }
}

// A missing file reads as empty, and the first write creates it with CRLF lines. ReadKey reads the
// file again on every call, so an outside change shows at once. A new key in an existing section
// is appended after its last key.
TEST(IniFile, ReadsAfreshAndWritesCrashSafely)
{
    TempDir dir;
    const fs::path file = dir / "sys.cho";
    EXPECT_EQ(ReadKey("USER", "SHIJUAN", file), "");
    ASSERT_TRUE(WriteKey("USER", "SHIJUAN", "2", file));
    EXPECT_EQ(ReadFile(file), "[USER]\r\nSHIJUAN=2\r\n");
    EXPECT_EQ(ReadKey("user", "shijuan", file), "2");
    WriteFile(file, "[USER]\r\nSHIJUAN=3\r\n"); // nothing cached
    EXPECT_EQ(ReadKey("USER", "SHIJUAN", file), "3");
    ASSERT_TRUE(WriteKey("USER", "MINGCE", "-1", file));
    EXPECT_EQ(ReadFile(file), "[USER]\r\nSHIJUAN=3\r\nMINGCE=-1\r\n");
}

// A missing folder, a directory at the path and a refused value all make WriteKey fail and leave
// the disk as it was.
TEST(IniFile, WritesNothingWhereItCannot)
{
    TempDir dir;
    // Missing folder: nothing is created.
    EXPECT_FALSE(WriteKey("m", "A", "1", dir / "sys" / "sys.cho"));
    EXPECT_FALSE(fs::exists(dir / "sys"));
    // A path that exists but is no readable file is never replaced.
    fs::create_directory(dir / "folder.cho");
    EXPECT_FALSE(WriteKey("m", "A", "1", dir / "folder.cho"));
    EXPECT_TRUE(fs::is_directory(dir / "folder.cho"));
    // A refused value leaves the file as it was.
    WriteFile(dir / "a.ini", "[m]\r\nA=0\r\n");
    EXPECT_FALSE(WriteKey("m", "A", "1\r\nB=2", dir / "a.ini"));
    EXPECT_EQ(ReadFile(dir / "a.ini"), "[m]\r\nA=0\r\n");
}

// A settings file left by an older Chinese installation is GB18030. It is read
// character by character (a trail byte may look like "]" or a letter) and
// edited in its own encoding.
TEST(IniFile, Gb18030Fixture)
{
    const fs::path fixture = test::SourceDir() / "tests/core/shell/data/legacy_gb18030.ini";
    const std::string original = ReadFile(fixture);
    ASSERT_FALSE(original.empty());
    // The fixture must not be valid UTF-8, or the GB18030 path would go untested.
    ASSERT_FALSE(IsValidUtf8(original));

    const IniDocument document(original);
    EXPECT_TRUE(document.isGb18030());
    EXPECT_EQ(document.read("info", "Language"), "Chinese");
    EXPECT_EQ(document.read("main", "WENJIAN"), "文件");
    // Section and key names match without regard to case here too.
    EXPECT_EQ(document.read("MAIN", "biaoti"), "答卷通 8.0");
    // "塢" ends in the byte of "]"; "圓" and "坅" differ only in a trail byte
    // that reads as "A" or "a".
    EXPECT_EQ(document.read("塢", "圓"), "圆形");
    EXPECT_EQ(document.read("塢", "坅"), "小写");

    TempDir dir;
    const fs::path file = dir / "sys.cho";
    WriteFile(file, original);
    ASSERT_TRUE(WriteKey("main", "WENJIAN", "文件夹", file));
    ASSERT_TRUE(WriteKey("塢", "新", "值", file));
    const std::string edited = ReadFile(file);
    EXPECT_FALSE(IsValidUtf8(edited));
    // The expected bytes are built by converting the original to UTF-8, making the same two edits
    // there and converting back. Appending the new key to the end assumes [塢] is the last section
    // and that its last key line ends the file.
    std::string expected = Gb18030ToUtf8(original);
    const std::string oldLine = "WENJIAN = 文件 \r\n";
    // The old value and its trailing blank are replaced; "WENJIAN =" keeps its spacing.
    expected.replace(expected.find(oldLine), oldLine.size(), "WENJIAN =文件夹\r\n");
    expected += "新=值\r\n";
    expected = Utf8ToGb18030(expected);
    EXPECT_EQ(edited, expected);
    EXPECT_EQ(ReadKey("main", "WENJIAN", file), "文件夹");
    EXPECT_EQ(ReadKey("塢", "新", file), "值");

    // The 255-byte cut counts the file's own bytes: 200 two-byte characters
    // give 127 whole characters.
    std::string longValue;
    for (int i = 0; i < 200; ++i)
        longValue += "阅";
    ASSERT_TRUE(WriteKey("main", "LONG", longValue, file));
    // The 400 bytes are cut at 255, which keeps 127 two-byte characters, or 254 bytes. ReadKey
    // returns UTF-8, where each of them takes three bytes, hence 127·3.
    EXPECT_EQ(ReadKey("main", "LONG", file), longValue.substr(0, 127 * 3));
}

} // namespace
} // namespace tallyon

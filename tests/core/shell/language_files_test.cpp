// The shipped language files against the code: every key the code looks up
// must be in both files, and both files must carry the same keys.

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <sstream>

#include "common/files.h"
#include "common/text.h"
#include "shell/ini.h"
#include "shell/language.h"
#include "support/test_support.h"

namespace tallyon {
namespace {

namespace fs = std::filesystem;

// The Chinese file comes first: the last check expects chineseMode() for index 0 and not for index
// 1, and the key-set comparison measures each later file against this first one.
const char* const kShippedFiles[] = {"install/Language.txt", "install/Language.en.txt"};

// One LangKey use found in the sources: the section and key as written, and the source path
// relative to the source root, which appears only in failure messages.
struct Key {
    std::string section;
    std::string key;
    std::string where;
};

// Every LangKey{"section", "KEY"} written in the sources.
std::vector<Key> KeysUsedByTheCode()
{
    // Only the literal brace form with two plain string literals matches; a LangKey built from
    // variables, or a literal holding an escaped quote, is not seen by the scan.
    const std::regex pattern(R"re(LangKey\s*\{\s*"([^"]*)"\s*,\s*"([^"]*)"\s*\})re");
    std::vector<Key> keys;
    for (const auto& entry : fs::recursive_directory_iterator(test::SourceDir() / "src")) {
        const std::string extension = entry.path().extension().string();
        // Directories and files other than .cpp and .h are skipped.
        if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".h"))
            continue;
        const std::string text = test::ReadFile(entry.path());
        for (std::sregex_iterator it(text.begin(), text.end(), pattern), end; it != end; ++it)
            keys.push_back({(*it)[1], (*it)[2], fs::relative(entry.path(), test::SourceDir()).string()});
    }
    return keys;
}

// "section/key" of every key line of a file, folded to upper case, and the
// longest value in bytes.
std::set<std::string> KeysOfFile(const std::string& text, std::size_t& longestValue)
{
    std::set<std::string> keys;
    std::string section;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        const std::string trimmed = TrimBlanksAndTabs(line);
        if (trimmed.empty() || trimmed[0] == ';')
            continue;
        if (trimmed[0] == '[') {
            // substr(1, find(']') - 1) takes the text between the brackets, e.g. "[main]" gives
            // find 5, substr(1, 4) = "main", stored as "MAIN"; without a ']' the length is npos -
            // 1 and the rest of the line becomes the name.
            section = ToUpperAscii(trimmed.substr(1, trimmed.find(']') - 1));
            continue;
        }
        const std::size_t equals = trimmed.find('=');
        // A line that is neither a section nor holds '=' is ignored, not reported.
        if (equals == std::string::npos)
            continue;
        // Upper-casing makes "bangzhu" in one file and "BANGZHU" in the other the same key; a key
        // repeated within one file collapses in the set.
        keys.insert(section + "/" + ToUpperAscii(TrimBlanksAndTabs(trimmed.substr(0, equals))));
        // longestValue is only ever raised, so the caller must start it at 0.
        longestValue = std::max(longestValue, TrimBlanksAndTabs(trimmed.substr(equals + 1)).size());
    }
    return keys;
}

TEST(LanguageFiles, HoldEveryKeyTheCodeUses)
{
    const std::vector<Key> used = KeysUsedByTheCode();
    // Without this guard, a scan that found nothing would let the loop below pass with no checks
    // at all.
    ASSERT_FALSE(used.empty()) << "the scan found no LangKey in src/";
    for (const char* shipped : kShippedFiles) {
        const IniDocument file(test::ReadFile(test::SourceDir() / shipped));
        for (const Key& key : used) {
            const auto text = file.find(key.section, key.key);
            // A key that is present but has an empty value fails like a missing one.
            EXPECT_TRUE(text && !text->empty())
                << shipped << " lacks [" << key.section << "] " << key.key << " (used in " << key.where << ")";
        }
    }
}

TEST(LanguageFiles, CarryTheSameKeysInFullLength)
{
    std::set<std::string> first;
    for (const char* shipped : kShippedFiles) {
        const std::string bytes = test::ReadFile(test::SourceDir() / shipped);
        EXPECT_TRUE(IsValidUtf8(bytes)) << shipped;
        std::size_t longest = 0;
        const std::set<std::string> keys = KeysOfFile(bytes, longest);
        EXPECT_LE(longest, kIniValueLimit) << shipped << ": a value would be cut";
        // The first non-empty key set becomes the reference; if the first file had no keys at all,
        // the second file would become the reference instead of being compared.
        if (first.empty())
            first = keys;
        else
            EXPECT_EQ(keys, first) << shipped << " and " << kShippedFiles[0] << " differ";
    }
    EXPECT_TRUE(LanguageTable(test::SourceDir() / kShippedFiles[0]).chineseMode());
    EXPECT_FALSE(LanguageTable(test::SourceDir() / kShippedFiles[1]).chineseMode());
}

} // namespace
} // namespace tallyon

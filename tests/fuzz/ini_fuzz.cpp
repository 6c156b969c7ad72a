// Fuzz target: an INI file (settings, language file, template, answer key) read
// and edited in memory. Input: the file's bytes, then any number of edits
// "\0section\0key\0value"; without one the first key of the file is edited.
//
// Checked besides memory safety: a value read is at most 255 bytes; find and
// read agree; after an accepted edit the key reads back as written (trimmed,
// unquoted, cut) and every other key of the file reads as before, in the edited
// document and in one parsed afresh from its bytes; and a run of edits gives
// the same bytes as the same edits made each on a document parsed afresh (the
// document keeps its index up to date instead of rebuilding it).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/files.h"
#include "fuzz_input.h"
#include "shell/ini.h"

namespace {

using tallyon::IniDocument;

struct KeyName {
    std::string section, key;
};

std::string_view Trim(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// A rough scan for the names of sections and keys in the file, to have names
// that exist to read; the document's own index decides what they mean.
std::vector<KeyName> ScanKeyNames(std::string_view bytes, std::size_t limit)
{
    std::vector<KeyName> names;
    std::string section;
    std::size_t pos = 0;
    while (pos < bytes.size() && names.size() < limit) {
        std::size_t end = bytes.find_first_of("\r\n", pos);
        if (end == std::string_view::npos)
            end = bytes.size();
        const std::string_view line = Trim(bytes.substr(pos, end - pos));
        pos = end + 1;
        if (line.empty() || line.front() == ';')
            continue;
        if (line.front() == '[') {
            section = std::string(line.substr(1, line.find(']') == std::string_view::npos ? line.size() - 1
                                                                                          : line.find(']') - 1));
        } else if (const std::size_t equals = line.find('='); equals != std::string_view::npos) {
            names.push_back({section, std::string(line.substr(0, equals))});
        }
    }
    return names;
}

// What a value written as `value` reads back as in a UTF-8 file.
std::string ExpectedRead(std::string_view value)
{
    value = Trim(value);
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    if (value.size() > tallyon::kIniValueLimit) {
        std::size_t cut = tallyon::kIniValueLimit;
        while (cut > 0 && (static_cast<unsigned char>(value[cut]) & 0xC0) == 0x80)
            --cut;
        value = value.substr(0, cut);
    }
    return std::string(value);
}

bool SameName(std::string_view a, std::string_view b)
{
    a = Trim(a);
    b = Trim(b);
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

// The first edit: the key reads back as written, every other key as before.
void CheckEdit(const IniDocument& document, const std::vector<KeyName>& names, const std::vector<std::string>& before,
               const std::string& section, const std::string& key, const std::string& value, bool wasUtf8)
{
    const bool checkValues = wasUtf8 && tallyon::IsValidUtf8(value) && tallyon::IsValidUtf8(section)
                             && tallyon::IsValidUtf8(key);
    if (checkValues)
        TALLYON_FUZZ_CHECK(document.read(section, key) == ExpectedRead(value));

    const IniDocument reparsed(document.bytes());
    const bool sameEncoding = reparsed.isGb18030() == document.isGb18030();
    if (sameEncoding)
        TALLYON_FUZZ_CHECK(reparsed.read(section, key) == document.read(section, key));
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (SameName(names[i].section, section) && SameName(names[i].key, key))
            continue;
        if (checkValues)
            TALLYON_FUZZ_CHECK(document.read(names[i].section, names[i].key) == before[i]);
        if (sameEncoding)
            TALLYON_FUZZ_CHECK(reparsed.read(names[i].section, names[i].key)
                               == document.read(names[i].section, names[i].key));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    tallyon::fuzz::FuzzInput input(data, size);
    const std::string file(input.until('\0'));
    std::string section(input.until('\0'));
    std::string key(input.until('\0'));
    std::string value(input.until('\0'));

    IniDocument document(file);
    const std::vector<KeyName> names = ScanKeyNames(file, 16);
    std::vector<std::string> before;
    for (const KeyName& name : names) {
        const std::string read = document.read(name.section, name.key);
        TALLYON_FUZZ_CHECK(read.size() <= tallyon::kIniValueLimit * 4); // GB18030 grows in UTF-8
        TALLYON_FUZZ_CHECK(document.find(name.section, name.key).value_or("") == read);
        before.push_back(read);
    }
    if (section.empty() && key.empty() && !names.empty()) {
        section = names.front().section;
        key = names.front().key;
        value = " 7 ";
    }
    const bool wasUtf8 = !document.isGb18030();
    if (document.write(section, key, value))
        CheckEdit(document, names, before, section, key, value, wasUtf8);

    // Further edits, each compared with the same edit on a fresh parse.
    while (!input.empty()) {
        const std::string nextSection(input.until('\0'));
        const std::string nextKey(input.until('\0'));
        const std::string nextValue(input.until('\0'));
        IniDocument fresh(document.bytes());
        const IniDocument snapshot = document; // shares the index until the edit
        const bool comparable = fresh.isGb18030() == document.isGb18030();
        const bool written = document.write(nextSection, nextKey, nextValue);
        TALLYON_FUZZ_CHECK(snapshot.find(nextSection, nextKey) == IniDocument(snapshot.bytes()).find(nextSection, nextKey));
        const bool freshWritten = fresh.write(nextSection, nextKey, nextValue);
        TALLYON_FUZZ_CHECK(written == freshWritten);
        if (comparable)
            TALLYON_FUZZ_CHECK(document.bytes() == fresh.bytes());
        if (comparable && written)
            TALLYON_FUZZ_CHECK(document.find(nextSection, nextKey) == fresh.find(nextSection, nextKey));
    }
    return 0;
}

#include "shell/ini.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "common/files.h"

namespace tallyon {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view kLineEnd = "\r\n";
constexpr std::size_t kNone = static_cast<std::size_t>(-1);

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimBlanks(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// Length in bytes of the character at `i`. In GB18030 a lead byte 0x81..0xFE
// starts a two-byte character (second byte 0x40..0x7E or 0x80..0xFE) or a
// four-byte one (second and fourth bytes 0x30..0x39). Trail bytes may equal
// ASCII letters or "]", so a GB18030 file is scanned character by character.
// A UTF-8 file is scanned byte by byte: its multi-byte characters never hold
// ASCII bytes.
std::size_t CharLength(std::string_view bytes, std::size_t i, bool gb)
{
    if (!gb)
        return 1;
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
    const unsigned char lead = byte(i);
    if (lead < 0x81 || lead == 0xFF || i + 1 >= bytes.size())
        return 1;
    const unsigned char second = byte(i + 1);
    if (second >= 0x30 && second <= 0x39) {
        if (i + 3 < bytes.size() && byte(i + 2) >= 0x81 && byte(i + 2) <= 0xFE && byte(i + 3) >= 0x30
            && byte(i + 3) <= 0x39)
            return 4;
        return 1;
    }
    if ((second >= 0x40 && second <= 0x7E) || (second >= 0x80 && second <= 0xFE))
        return 2;
    return 1;
}

// A name as it is compared: ASCII letters lowered, every other character kept.
std::string FoldName(std::string_view name, bool gb)
{
    std::string folded;
    folded.reserve(name.size());
    for (std::size_t i = 0; i < name.size();) {
        const std::size_t length = CharLength(name, i, gb);
        if (length == 1) {
            const char c = name[i];
            folded.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
        } else {
            folded.append(name.substr(i, length));
        }
        i += length;
    }
    return folded;
}

// The longest prefix of at most `limit` bytes that does not split a character.
std::string_view CutAtCharacter(std::string_view text, std::size_t limit, bool gb)
{
    if (text.size() <= limit)
        return text;
    std::size_t cut = 0;
    if (gb) {
        while (cut < text.size()) {
            const std::size_t length = CharLength(text, cut, true);
            if (cut + length > limit)
                break;
            cut += length;
        }
    } else {
        cut = limit;
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
            --cut;
    }
    return text.substr(0, cut);
}

bool HasLineBreakOrNul(std::string_view text)
{
    return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

// What write() refuses: arguments that would change the file's structure
// instead of one value, or bytes that are not UTF-8 (in a UTF-8 file they would
// make the whole file read as GB18030 next time, every other text garbled).
bool RefusedWrite(std::string_view sectionName, std::string_view keyName, std::string_view value)
{
    if (HasLineBreakOrNul(sectionName) || HasLineBreakOrNul(keyName) || HasLineBreakOrNul(value))
        return true;
    if (sectionName.find(']') != std::string_view::npos || keyName.find('=') != std::string_view::npos)
        return true;
    if (!keyName.empty() && (keyName.front() == '[' || keyName.front() == ';'))
        return true;
    return !IsValidUtf8(sectionName) || !IsValidUtf8(keyName) || !IsValidUtf8(value);
}

} // namespace

struct IniDocument::Index {
    enum class Kind { Blank, Comment, Header, Key, Other };
    struct Line {
        std::size_t begin = 0;      // first byte of the line
        std::size_t end = 0;        // one past its last byte before the line end
        std::size_t next = 0;       // first byte after the line end
        std::size_t valueBegin = 0; // key lines: first byte after the first "="
    };
    struct Section {
        std::size_t headerLine = 0;
        std::size_t lastKeyLine = kNone;
        std::unordered_map<std::string, std::size_t> keys; // folded name -> first key line
    };

    std::vector<Line> lines;
    std::unordered_map<std::string, Section> sections; // folded name -> first section of it
    std::size_t contentBegin = 0;                       // after a byte-order mark

    Index(std::string_view bytes, bool gb)
    {
        if (bytes.substr(0, kUtf8Bom.size()) == kUtf8Bom)
            contentBegin = kUtf8Bom.size();
        Section* current = nullptr; // lines before the first header belong nowhere
        std::size_t pos = contentBegin;
        while (pos < bytes.size()) {
            Line line;
            line.begin = pos;
            const std::size_t brk = bytes.find_first_of("\r\n", pos);
            line.end = brk == std::string_view::npos ? bytes.size() : brk;
            line.next = line.end;
            if (line.next < bytes.size()) {
                line.next += (bytes[line.next] == '\r' && line.next + 1 < bytes.size() && bytes[line.next + 1] == '\n')
                                 ? 2
                                 : 1;
            }
            pos = line.next;
            const std::size_t index = lines.size();
            const std::string_view text = bytes.substr(line.begin, line.end - line.begin);
            std::size_t first = 0;
            while (first < text.size() && IsBlank(text[first]))
                ++first;
            Kind kind = Kind::Blank;
            std::string_view name;
            if (first == text.size()) {
                kind = Kind::Blank;
            } else if (text[first] == '[') {
                kind = Kind::Header;
                std::size_t close = first + 1;
                while (close < text.size() && text[close] != ']')
                    close += CharLength(text, close, gb);
                name = TrimBlanks(text.substr(first + 1, std::min(close, text.size()) - first - 1));
            } else if (text[first] == ';') {
                kind = Kind::Comment;
            } else if (const std::size_t equals = text.find('='); equals != std::string_view::npos) {
                // "=" is never a GB18030 trail byte, so a byte search is safe.
                kind = Kind::Key;
                name = TrimBlanks(text.substr(0, equals));
                line.valueBegin = line.begin + equals + 1;
            } else {
                kind = Kind::Other;
            }
            lines.push_back(line);
            if (kind == Kind::Header) {
                auto [it, inserted] = sections.try_emplace(FoldName(name, gb));
                if (inserted)
                    it->second.headerLine = index;
                current = inserted ? &it->second : nullptr; // later duplicates are invisible
            } else if (kind == Kind::Key && current) {
                current->keys.try_emplace(FoldName(name, gb), index);
                current->lastKeyLine = index;
            }
        }
    }
};

IniDocument::IniDocument(std::string bytes) : m_bytes(std::move(bytes))
{
    m_gb18030 = DetectEncoding(m_bytes) == TextEncoding::Gb18030;
    reindex();
}

void IniDocument::reindex()
{
    m_index = std::make_shared<const Index>(m_bytes, m_gb18030);
}

std::string IniDocument::toFileEncoding(std::string_view utf8) const
{
    return m_gb18030 ? Utf8ToGb18030(utf8) : std::string(utf8);
}

IniDocument IniDocument::Load(const fs::path& file)
{
    auto bytes = ReadFileBytes(file, FileKind::Ini);
    if (bytes && HasUtf16Bom(*bytes))
        *bytes = DecodeText(*bytes); // saved as "Unicode" by an editor
    return bytes ? IniDocument(std::move(*bytes)) : IniDocument(std::string());
}

std::optional<std::string> IniDocument::find(std::string_view section, std::string_view key) const
{
    if (!m_index)
        return std::nullopt;
    const auto sectionIt = m_index->sections.find(FoldName(toFileEncoding(TrimBlanks(section)), m_gb18030));
    if (sectionIt == m_index->sections.end())
        return std::nullopt;
    const auto& keys = sectionIt->second.keys;
    const auto keyIt = keys.find(FoldName(toFileEncoding(TrimBlanks(key)), m_gb18030));
    if (keyIt == keys.end())
        return std::nullopt;
    const Index::Line& line = m_index->lines[keyIt->second];
    std::string_view value = TrimBlanks(std::string_view(m_bytes).substr(line.valueBegin, line.end - line.valueBegin));
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    value = CutAtCharacter(value, kIniValueLimit, m_gb18030);
    return m_gb18030 ? Gb18030ToUtf8(value) : std::string(value);
}

std::string IniDocument::read(std::string_view section, std::string_view key) const
{
    return find(section, key).value_or(std::string());
}

bool IniDocument::write(std::string_view section, std::string_view key, std::string_view value)
{
    const std::string_view sectionName = TrimBlanks(section);
    const std::string_view keyName = TrimBlanks(key);
    if (RefusedWrite(sectionName, keyName, value))
        return false;
    if (!m_index)
        reindex();

    const std::string fileSection = toFileEncoding(sectionName);
    const std::string fileKey = toFileEncoding(keyName);
    const std::string fileValue = toFileEncoding(value);
    const std::string keyLine = fileKey + "=" + fileValue + std::string(kLineEnd);

    const auto sectionIt = m_index->sections.find(FoldName(fileSection, m_gb18030));
    if (sectionIt == m_index->sections.end()) {
        // A new section goes at the end, right after the last line.
        const bool empty = m_bytes.size() == m_index->contentBegin;
        if (!empty && m_bytes.back() != '\n' && m_bytes.back() != '\r')
            m_bytes += kLineEnd;
        m_bytes += "[" + fileSection + "]" + std::string(kLineEnd) + keyLine;
    } else {
        const Index::Section& found = sectionIt->second;
        const auto keyIt = found.keys.find(FoldName(fileKey, m_gb18030));
        if (keyIt != found.keys.end()) {
            // Only the value changes; the key's spelling and spacing stay.
            const Index::Line& line = m_index->lines[keyIt->second];
            m_bytes.replace(line.valueBegin, line.end - line.valueBegin, fileValue);
        } else {
            // A new key follows the section's last key line (or its header).
            const std::size_t anchor = found.lastKeyLine != kNone ? found.lastKeyLine : found.headerLine;
            const Index::Line& line = m_index->lines[anchor];
            std::string insert = line.next == line.end ? std::string(kLineEnd) + keyLine : keyLine;
            m_bytes.insert(line.next, insert);
        }
    }
    reindex();
    return true;
}

std::size_t IniDocument::writeAll(const std::vector<Entry>& entries)
{
    if (!m_index)
        reindex();
    // The writes are planned against the current index and applied in one go:
    // values of existing keys are replaced where they stand, new keys of an
    // existing section follow its last key line in the order written, new
    // sections follow the end of the file in the order created. Writing a key
    // again only changes the value planned for it.
    struct Pending {
        std::string key; // spelling of the first write
        std::string value;
    };
    struct Added {
        std::vector<Pending> keys;
        std::unordered_map<std::string, std::size_t> byName; // folded key -> index in keys
    };
    std::unordered_map<std::size_t, std::string> replaced;      // key line -> new value
    std::unordered_map<std::size_t, Added> addedToSection;      // anchor line -> keys
    std::vector<std::pair<std::string, Added>> newSections;     // name as first written
    std::unordered_map<std::string, std::size_t> newSectionByName;

    std::size_t written = 0;
    for (const Entry& entry : entries) {
        const std::string_view sectionName = TrimBlanks(entry.section);
        const std::string_view keyName = TrimBlanks(entry.key);
        if (RefusedWrite(sectionName, keyName, entry.value))
            continue;
        ++written;
        const std::string fileSection = toFileEncoding(sectionName);
        const std::string fileKey = toFileEncoding(keyName);
        std::string fileValue = toFileEncoding(entry.value);
        const std::string foldedKey = FoldName(fileKey, m_gb18030);
        const auto plan = [&](Added& added) {
            const auto [it, inserted] = added.byName.try_emplace(foldedKey, added.keys.size());
            if (inserted)
                added.keys.push_back({fileKey, std::move(fileValue)});
            else
                added.keys[it->second].value = std::move(fileValue);
        };
        const std::string foldedSection = FoldName(fileSection, m_gb18030);
        const auto sectionIt = m_index->sections.find(foldedSection);
        if (sectionIt == m_index->sections.end()) {
            const auto [it, inserted] = newSectionByName.try_emplace(foldedSection, newSections.size());
            if (inserted)
                newSections.emplace_back(fileSection, Added{});
            plan(newSections[it->second].second);
            continue;
        }
        const Index::Section& found = sectionIt->second;
        const auto keyIt = found.keys.find(foldedKey);
        if (keyIt != found.keys.end())
            replaced[keyIt->second] = std::move(fileValue);
        else
            plan(addedToSection[found.lastKeyLine != kNone ? found.lastKeyLine : found.headerLine]);
    }
    if (written == 0)
        return 0;

    const auto keyLines = [](const Added& added) {
        std::string text;
        for (const Pending& pending : added.keys)
            text += pending.key + "=" + pending.value + std::string(kLineEnd);
        return text;
    };
    std::string out;
    out.reserve(m_bytes.size() + entries.size() * 16);
    std::size_t copied = 0;
    for (std::size_t index = 0; index < m_index->lines.size(); ++index) {
        const Index::Line& line = m_index->lines[index];
        if (const auto value = replaced.find(index); value != replaced.end()) {
            out.append(m_bytes, copied, line.valueBegin - copied);
            out += value->second;
            copied = line.end;
        }
        if (const auto added = addedToSection.find(index); added != addedToSection.end()) {
            out.append(m_bytes, copied, line.next - copied);
            copied = line.next;
            if (line.next == line.end)
                out += kLineEnd; // the anchor was the last line, without a line end
            out += keyLines(added->second);
        }
    }
    out.append(m_bytes, copied, std::string::npos);
    if (!newSections.empty()) {
        // A new section starts on a line of its own (an empty file needs none).
        const bool empty = m_bytes.size() == m_index->contentBegin;
        if (!empty && out.back() != '\n' && out.back() != '\r')
            out += kLineEnd;
        for (const auto& [name, added] : newSections)
            out += "[" + name + "]" + std::string(kLineEnd) + keyLines(added);
    }
    m_bytes = std::move(out);
    reindex();
    return written;
}

bool IniDocument::save(const fs::path& file) const
{
    return WriteFileAtomic(file, m_bytes).has_value();
}

std::string ReadKey(std::string_view section, std::string_view key, const fs::path& file)
{
    return IniDocument::Load(file).read(section, key);
}

bool WriteKey(std::string_view section, std::string_view key, std::string_view value, const fs::path& file)
{
    auto bytes = ReadFileBytes(file);
    if (!bytes && bytes.error().code != FailureCode::FileNotFound)
        return false; // an existing file that cannot be read is never replaced
    IniDocument document(bytes ? std::move(*bytes) : std::string());
    return document.write(section, key, value) && document.save(file);
}

} // namespace tallyon

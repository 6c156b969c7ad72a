#pragma once
// INI files with the semantics of the private-profile functions that settings,
// language files, card templates and answer keys were written with:
//  - sections and keys match without regard to case, as whole names; the first
//    section of a name and the first key of a name win;
//  - values are trimmed of blanks and tabs, one matching pair of quotes is
//    removed, the result is cut to 255 bytes; no escapes, no trailing comments;
//  - a write edits the file in place (only that line's value changes; new keys go
//    after the section's last key line, new sections at the end) and reaches the
//    disk crash-safely.
// `IniDocument` holds the bytes of one file for many reads and writes;
// `ReadKey` and `WriteKey` read the file afresh at every call.
//
// Text: files are UTF-8 or (older installations) GB18030. Values go in and come
// out as UTF-8; a GB18030 file is edited in GB18030 so its other bytes stay.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tallyon {

// A value read is cut to this many bytes (after trimming and unquoting).
constexpr std::size_t kIniValueLimit = 255;

class IniDocument {
public:
    IniDocument() = default;
    // Parses the bytes of a file (UTF-8 or GB18030).
    explicit IniDocument(std::string bytes);

    // Reads the file; a missing or unreadable file gives an empty document.
    static IniDocument Load(const std::filesystem::path& file);

    // The value of `key` in `section`, "" when missing. Blanks around the
    // arguments are ignored.
    std::string read(std::string_view section, std::string_view key) const;

    // The value of `key` in `section`, or nothing when the section or key does
    // not exist (a present but empty key gives ""). For files whose defaults
    // apply only to missing keys.
    std::optional<std::string> find(std::string_view section, std::string_view key) const;

    // Sets `key` in `section` to `value`, written exactly as given. Refuses
    // (false, nothing changed) what would change the file's structure instead
    // of one value: a line break or NUL in any argument, a "]" in the section
    // name, a "=" in the key name or a key name starting with "[" or ";"; and
    // any argument that is not valid UTF-8.
    bool write(std::string_view section, std::string_view key, std::string_view value);

    // One value of writeAll.
    struct Entry {
        std::string_view section, key, value;
    };
    // Writes the entries in order, exactly as the same calls of write() one
    // after another would (the bytes are identical, refused entries are skipped),
    // but indexes the file once: thousands of keys (an answer key of 500
    // questions) cost one pass instead of one pass per key. Returns the number
    // of entries written.
    std::size_t writeAll(const std::vector<Entry>& entries);

    // Saves the document crash-safely. False when the folder is missing or the
    // write fails; the old file then stays as it was.
    bool save(const std::filesystem::path& file) const;

    const std::string& bytes() const { return m_bytes; }

    bool isGb18030() const { return m_gb18030; }

    struct Index; // where each line, section and key lies in m_bytes

private:
    void reindex();
    std::string toFileEncoding(std::string_view utf8) const;

    std::string m_bytes; // the file's bytes in its own encoding
    bool m_gb18030 = false;
    std::shared_ptr<const Index> m_index; // rebuilt after every change
};

// A key of one of the system's INI files, declared once where it is used:
//   inline constexpr IniKey<int> kListPosition{"USER", "SHIJUAN", 0};
// `fallback` is the value of a missing key; `form` says how a number is written.
enum class IniNumberForm {
    Bare,        // decimal digits, a minus sign when negative: "2", "-1"
    LeadingBlank // one blank before a value that is not negative: " 1", "-1"
};

template <class T>
struct IniKey {
    std::string_view section;
    std::string_view key;
    T fallback{};
    IniNumberForm form = IniNumberForm::Bare;
};

// One value from a file, read afresh ("" when the file, section or key is missing).
std::string ReadKey(std::string_view section, std::string_view key, const std::filesystem::path& file);

// Writes one value into a file (creating the file, never its folder). False when
// nothing could be written: the folder is missing, the existing file cannot be
// read (it is never replaced then), the write fails or the arguments are
// refused (see IniDocument::write).
bool WriteKey(std::string_view section, std::string_view key, std::string_view value,
              const std::filesystem::path& file);

} // namespace tallyon

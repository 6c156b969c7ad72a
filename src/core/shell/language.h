#pragma once
// The language file: every user-visible text is looked up by section and a
// pinyin key ("main"/"WENJIANYIBAOCUN"). Sections: "info", "main", "TOOLTIP",
// "frmSplash", "LOGIN", "MIMA", "frmMain", "frmToWord".
// A missing file, section or key gives the empty text (or the fallback's).

#include <filesystem>
#include <string>
#include <string_view>

#include "shell/ini.h"

namespace tallyon {

// A language key as code names it: write every key the code uses in this form,
// LangKey{"main", "WENJIANYIBAOCUN"}, so the test that checks the shipped
// language files finds it.
struct LangKey {
    std::string_view section;
    std::string_view key;
};

class LanguageTable {
public:
    LanguageTable() = default;
    // Reads the file once; the language does not change while the program runs.
    explicit LanguageTable(const std::filesystem::path& file);

    // The shipped language file of the same language, for the keys a user's
    // copy lacks: a data folder made by an older version keeps its language
    // file, and texts added since would otherwise show as nothing.
    void setFallback(const std::filesystem::path& file);

    // The text of a key, as the INI reader returns it (UTF-8).
    std::string text(std::string_view section, std::string_view key) const;
    std::string text(LangKey key) const { return text(key.section, key.key); }

    // "info"/"Language" is exactly "Chinese" (case matters, no trimming).
    bool chineseMode() const;

    // The application title: the Chinese form in Chinese mode, else "Tallyon".
    std::string applicationTitle() const;

private:
    IniDocument m_document;
    IniDocument m_fallback;
};

inline constexpr std::string_view kEnglishTitle = "Tallyon";
inline constexpr std::string_view kChineseTitle = "答卷通"; // Tallyon in its Chinese form
inline constexpr int kVersionMajor = 8;
inline constexpr int kVersionMinor = 0;

} // namespace tallyon

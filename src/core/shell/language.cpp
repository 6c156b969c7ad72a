/*
 * Answers text lookups from a language file loaded once into memory, and falls back to a second
 * loaded file only for keys the first lacks; a missing file loads as an empty document.
 */
#include "shell/language.h"

#include <optional>

namespace tallyon {

LanguageTable::LanguageTable(const std::filesystem::path& file) : m_document(IniDocument::Load(file)) {}

void LanguageTable::setFallback(const std::filesystem::path& file) { m_fallback = IniDocument::Load(file); }

std::string LanguageTable::text(std::string_view section, std::string_view key) const
{
    // A key present but empty in the user's file stays empty rather than taking the fallback's
    // text.
    if (std::optional<std::string> found = m_document.find(section, key))
        return *found;
    return m_fallback.read(section, key);
}

bool LanguageTable::chineseMode() const
{
    // Exactly "Chinese": "chinese" or any other spelling means another language.
    return m_document.read("info", "Language") == "Chinese";
}

std::string LanguageTable::applicationTitle() const
{
    return std::string(chineseMode() ? kChineseTitle : kEnglishTitle);
}

} // namespace tallyon

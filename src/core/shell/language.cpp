#include "shell/language.h"

namespace tallyon {

LanguageTable::LanguageTable(const std::filesystem::path& file) : m_document(IniDocument::Load(file)) {}

std::string LanguageTable::text(std::string_view section, std::string_view key) const
{
    return m_document.read(section, key);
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

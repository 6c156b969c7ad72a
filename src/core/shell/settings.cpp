/*
 * Reads and writes the settings file's typed keys, loading or rewriting the whole file at every
 * call; numbers pass through ToInt16 on reading and FormatSetting on writing, and texts are
 * trimmed both ways.
 */
#include "shell/settings.h"

#include "common/text.h"
#include "shell/data_folder.h"

namespace tallyon {

namespace fs = std::filesystem;

fs::path SettingsFile(const fs::path& dataFolder)
{
    return DataFolder(dataFolder).resolve(kSettingsFile);
}

std::int16_t ReadSetting(const fs::path& settingsFile, const IniKey<int>& key)
{
    // find rather than read: only an absent key takes the fallback, while an empty value is still
    // parsed and reads as 0.
    const auto value = IniDocument::Load(settingsFile).find(key.section, key.key);
    if (!value)
        return ToInt16(key.fallback);
    return ToInt16(ParseNumber(Trim(*value)));
}

bool WriteSetting(const fs::path& settingsFile, const IniKey<int>& key, std::int16_t value)
{
    return WriteKey(key.section, key.key, FormatSetting(value, key.form), settingsFile);
}

std::string ReadSettingText(const fs::path& settingsFile, const IniKey<std::string_view>& key)
{
    const auto value = IniDocument::Load(settingsFile).find(key.section, key.key);
    return Trim(value ? *value : key.fallback);
}

bool WriteSettingText(const fs::path& settingsFile, const IniKey<std::string_view>& key, std::string_view value)
{
    return WriteKey(key.section, key.key, Trim(value), settingsFile);
}

std::string FormatSetting(std::int16_t value, IniNumberForm form)
{
    const std::string digits = FormatInteger(value);
    // Example: LeadingBlank gives " 0" for 0 but "-1" for -1, the minus sign standing where the
    // blank would.
    return form == IniNumberForm::LeadingBlank && value >= 0 ? " " + digits : digits;
}

std::optional<int> ListPositionToApply(int saved, int entryCount)
{
    // Example: with 5 entries, saved 4 gives 4 and saved -1 gives -1 (select nothing), while 5 or
    // -2 give no result.
    if (saved < -1 || saved >= entryCount)
        return std::nullopt;
    return saved;
}

} // namespace tallyon

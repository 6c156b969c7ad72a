#pragma once
// The settings file "sys/sys.cho" of the data folder: every key it holds is
// declared here, once, with the form its value is written in.
//  - "admin"/"pwd": the administrator password (see shell/password.h; never the
//    clear text), trimmed on reading and before writing; empty = no password.
//  - "USER" keys: 16-bit numbers as bare digits with a minus sign ("2", "-1").
//  - "FrmToWORD" keys: 0 or 1 with one leading blank (" 1").
// Numbers read back leniently: blanks trimmed, the numeric prefix taken, an
// empty or non-numeric value reads as 0. Nothing is cached: each call reads or
// writes the file afresh, so the last window to write a key wins.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "shell/ini.h"

namespace tallyon {

inline constexpr IniKey<std::string_view> kPasswordKey{"admin", "pwd", ""};

// Positions of the last selected entries of the answer-key and roster lists;
// position 0 is the first entry ("Blank document").
inline constexpr IniKey<int> kAnswerKeyListPositionKey{"USER", "SHIJUAN", 0};
inline constexpr IniKey<int> kRosterListPositionKey{"USER", "MINGCE", 0};
// 1: every graded card's score is read aloud.
inline constexpr IniKey<int> kAutoAnnounceKey{"USER", "ZIDONGBAOFEN", 0};
// The scanner chosen with "select image input device" (a SANE device name);
// empty: the first scanner found.
inline constexpr IniKey<std::string_view> kScannerDeviceKey{"SAOMIAOYI", "SHEBEI", ""};
// Whether report table 1..4 is ticked for the document export.
inline constexpr std::array<IniKey<int>, 4> kReportTableKeys{{
    {"FrmToWORD", "BIOAOGE1", 0, IniNumberForm::LeadingBlank},
    {"FrmToWORD", "BIOAOGE2", 0, IniNumberForm::LeadingBlank},
    {"FrmToWORD", "BIOAOGE3", 0, IniNumberForm::LeadingBlank},
    {"FrmToWORD", "BIOAOGE4", 0, IniNumberForm::LeadingBlank},
}};

// The settings file of a data folder (its "sys" folder matched without regard
// to case).
std::filesystem::path SettingsFile(const std::filesystem::path& dataFolder);

// A number setting; a missing file or key gives the key's fallback, an empty or
// non-numeric value 0. Rounded and saturated to 16 bits.
std::int16_t ReadSetting(const std::filesystem::path& settingsFile, const IniKey<int>& key);

// Writes a number in the key's form. False when the file could not be written
// (the settings are then as before; callers may ignore it).
bool WriteSetting(const std::filesystem::path& settingsFile, const IniKey<int>& key, std::int16_t value);

// A text setting, trimmed of blanks.
std::string ReadSettingText(const std::filesystem::path& settingsFile, const IniKey<std::string_view>& key);

// Writes a text setting trimmed of blanks.
bool WriteSettingText(const std::filesystem::path& settingsFile, const IniKey<std::string_view>& key,
                      std::string_view value);

// A number as the key's form writes it: Bare 2 -> "2", -1 -> "-1";
// LeadingBlank 1 -> " 1", -1 -> "-1".
std::string FormatSetting(std::int16_t value, IniNumberForm form);

// A saved list position applies only when it is smaller than the number of
// entries: then it is the position to select (-1 selects nothing); otherwise
// the list keeps its default selection (empty result). Positions below -1
// select nothing a list can show, so they also keep the default.
std::optional<int> ListPositionToApply(int saved, int entryCount);

} // namespace tallyon

#pragma once
// The data folder (AppDir): every file of the system lives under it, laid out as
//   DaTiKa/   card templates (*.DTK)       ShiJuan/  answer keys (*.CHO)
//   MingCe/   rosters (*.TXT)              ChengJi/  results sets (*.CHO and companions)
//   Bmp/      temporary card images        sys/      settings (sys.cho), report templates, clips
//   Language.txt                           help/     the user guide
// Names are matched without regard to letter case, so a folder copied as
// "SHIJUAN" or "datika" is found, and "*.CHO" lists "exam.cho" too.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/language.h"

namespace tallyon {

inline constexpr std::string_view kTemplatesFolder = "DaTiKa";
inline constexpr std::string_view kKeysFolder = "ShiJuan";
inline constexpr std::string_view kRostersFolder = "MingCe";
inline constexpr std::string_view kResultsFolder = "ChengJi";
inline constexpr std::string_view kImagesFolder = "Bmp";
inline constexpr std::string_view kSysFolder = "sys";
inline constexpr std::string_view kSettingsFile = "sys/sys.cho";
inline constexpr std::string_view kLanguageFile = "Language.txt";

class DataFolder {
public:
    DataFolder() = default;
    explicit DataFolder(std::filesystem::path root);

    const std::filesystem::path& root() const { return m_root; }

    // The path of a relative name ("ShiJuan/exam.CHO", "sys/sys.cho"), each
    // component matched without regard to case against what exists; components
    // that do not exist are kept as given.
    std::filesystem::path resolve(std::string_view relative) const;

    // Names (with extension) of the files in `folder` whose extension equals
    // `extension` without regard to case ("CHO" lists a.CHO and b.cho), sorted
    // by name so every listing is repeatable. A missing folder lists nothing.
    std::vector<std::string> list(std::string_view folder, std::string_view extension) const;

    // Number of entries (files and folders) in a folder, leaving out those
    // `skip` takes; 0 when missing.
    std::size_t countEntries(std::string_view folder,
                             const std::function<bool(const std::filesystem::path&)>& skip = {}) const;

    // Where the data folder is:
    //  1. `override` when given (the --data option);
    //  2. "data" beside the program, when it exists (a build tree or portable copy);
    //  3. otherwise $XDG_DATA_HOME/tallyon (default ~/.local/share/tallyon),
    //     created on first use from the installed skeleton `skeleton`.
    //  The new folder gets the language file matching the user's locale
    //  (LocaleIsChinese). When it cannot be created the path is returned
    //  anyway, and reads and writes under it fail like those of a missing file.
    static DataFolder Locate(const std::filesystem::path& programFile,
                             const std::optional<std::filesystem::path>& override,
                             const std::filesystem::path& skeleton);

private:
    std::filesystem::path m_root;
};

// The running program's file (from /proc/self/exe); empty when unknown.
std::filesystem::path ProgramFile();

// Where an installed program finds the data-folder skeleton:
// <prefix>/share/tallyon/skeleton for a program in <prefix>/bin.
std::filesystem::path InstalledSkeleton(const std::filesystem::path& programFile);

// The data folder's language file, with the skeleton's file of the same
// language for the keys it lacks (a folder made by an older version).
LanguageTable LoadLanguage(const DataFolder& data, const std::filesystem::path& skeleton);

// True when the user's locale asks for Chinese: the first non-empty one of
// LC_ALL, LC_MESSAGES and LANG starts with "zh".
bool LocaleIsChinese();

// Creates the data folder `target` as a copy of `skeleton` (or with only the
// standard folders when there is no skeleton). The skeleton holds the Chinese
// "Language.txt" and the English "Language.en.txt"; unless `chinese`, the
// English file becomes the new folder's Language.txt. The copy is made under a
// temporary name and renamed into place, so an interrupted first start never
// leaves a half-filled folder. True when `target` exists afterwards.
bool CreateDataFolder(const std::filesystem::path& target, const std::filesystem::path& skeleton, bool chinese);

// A file name as the user typed it must be a plain name: not blank after
// trimming, no path separator ("/" or "\"), no ":", no ".." and no control
// character.
bool IsPlainFileName(std::string_view name);

} // namespace tallyon

/*
 * Finds, creates and reads the program's data folder. Locate picks the root and, when needed,
 * builds it from the skeleton through CreateDataFolder. After that, every lookup goes through
 * resolve, which walks a relative name one component at a time and takes whatever spelling exists
 * on disk. Directory errors are swallowed throughout, so a missing or unreadable folder yields
 * nothing.
 */
#include "shell/data_folder.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <random>
#include <system_error>

#include "common/text.h"

namespace tallyon {

namespace fs = std::filesystem;

namespace {

constexpr std::array<std::string_view, 6> kStandardFolders = {
    kTemplatesFolder, kKeysFolder, kRostersFolder, kResultsFolder, kImagesFolder, kSysFolder};
constexpr std::string_view kEnglishLanguageFile = "Language.en.txt";

// Both slash kinds split the name, and empty parts are dropped: "/ShiJuan//a.CHO" gives
// {"ShiJuan", "a.CHO"}. The <= bound lets the last part, which has no separator after it, be
// taken.
std::vector<std::string> SplitPath(std::string_view relative)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= relative.size()) {
        std::size_t end = relative.find_first_of("/\\", start);
        if (end == std::string_view::npos)
            end = relative.size();
        if (end > start)
            parts.emplace_back(relative.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// Names compare without regard to case first, so a listing reads like the
// older platform's; exact bytes break ties so the order is always the same.
bool NameBefore(const std::string& a, const std::string& b)
{
    const std::string upperA = ToUpperAscii(a);
    const std::string upperB = ToUpperAscii(b);
    return upperA != upperB ? upperA < upperB : a < b;
}

const char* Environment(const char* name)
{
    const char* value = std::getenv(name);
    // An empty variable counts as unset, so HOME="" falls through to the password entry.
    return value && *value ? value : nullptr;
}

fs::path HomeFolder()
{
    if (const char* home = Environment("HOME"))
        return home;
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir)
        return entry->pw_dir;
    // When neither source gives a folder, the result is empty and Locate ends up with a relative
    // .local/share path.
    return {};
}

} // namespace

DataFolder::DataFolder(fs::path root) : m_root(std::move(root)) {}

fs::path DataFolder::resolve(std::string_view relative) const
{
    fs::path current = m_root;
    bool matching = true;
    for (const std::string& part : SplitPath(relative)) {
        std::error_code error;
        // symlink_status does not follow links, so a dangling link with the exact spelling counts
        // as present and no scan is made.
        if (matching && !fs::exists(fs::symlink_status(current / part, error))) {
            // Several spellings may exist side by side; take the first in name
            // order so the choice is repeatable.
            std::optional<std::string> found;
            for (fs::directory_iterator it(current, error), end; !error && it != end; it.increment(error)) {
                const std::string name = it->path().filename().string();
                // If "SHIJUAN" and "shijuan" both exist and "ShiJuan" is asked for, the upper-case
                // forms tie and the bytes choose "SHIJUAN".
                if (EqualsIgnoreCase(name, part) && (!found || NameBefore(name, *found)))
                    found = name;
            }
            if (found) {
                current /= *found;
                continue;
            }
            matching = false; // below a missing component nothing can match
        }
        current /= part;
    }
    return current;
}

std::vector<std::string> DataFolder::list(std::string_view folder, std::string_view extension) const
{
    if (!extension.empty() && extension.front() == '.')
        extension.remove_prefix(1);
    std::vector<std::string> names;
    std::error_code error;
    for (fs::directory_iterator it(resolve(folder), error), end; !error && it != end; it.increment(error)) {
        std::error_code typeError;
        if (!it->is_regular_file(typeError))
            continue;
        const std::string name = it->path().filename().string();
        // With "CHO", "a.cho" and ".cho" are listed, but "acho" and a file named just "cho" are
        // not.
        if (name.size() > extension.size() && name[name.size() - extension.size() - 1] == '.'
            && EndsWithIgnoreCase(name, extension))
            names.push_back(name);
    }
    std::sort(names.begin(), names.end(), NameBefore);
    return names;
}

std::size_t DataFolder::countEntries(std::string_view folder, const std::function<bool(const fs::path&)>& skip) const
{
    std::size_t count = 0;
    std::error_code error;
    // Every entry counts, folders and links included.
    for (fs::directory_iterator it(resolve(folder), error), end; !error && it != end; it.increment(error))
        if (!skip || !skip(it->path()))
            ++count;
    return count;
}

DataFolder DataFolder::Locate(const fs::path& programFile, const std::optional<fs::path>& override,
                              const fs::path& skeleton)
{
    if (override)
        return DataFolder(*override);
    std::error_code error;
    if (!programFile.empty()) {
        const fs::path beside = programFile.parent_path() / "data";
        if (fs::is_directory(beside, error))
            return DataFolder(beside);
    }
    fs::path base;
    if (const char* xdg = Environment("XDG_DATA_HOME"); xdg && fs::path(xdg).is_absolute())
        base = xdg;
    else
        base = HomeFolder() / ".local" / "share";
    const fs::path target = base / "tallyon";
    // The result of CreateDataFolder is ignored. An error from exists counts as absent, so
    // creation is attempted.
    if (!fs::exists(target, error))
        CreateDataFolder(target, skeleton, LocaleIsChinese());
    return DataFolder(target);
}

fs::path ProgramFile()
{
    std::error_code error;
    fs::path file = fs::read_symlink("/proc/self/exe", error);
    return error ? fs::path() : file;
}

LanguageTable LoadLanguage(const DataFolder& data, const fs::path& skeleton)
{
    const fs::path file = data.resolve(kLanguageFile);
    LanguageTable language(file);
    // The shipped file is chosen by the language of the data folder's own file, not by the locale.
    const fs::path shipped = skeleton / (language.chineseMode() ? kLanguageFile : kEnglishLanguageFile);
    std::error_code error;
    // When the data folder's file is missing, equivalent reports an error and returns false, so
    // the fallback is still set.
    if (fs::is_regular_file(shipped, error) && !fs::equivalent(shipped, file, error))
        language.setFallback(shipped);
    return language;
}

fs::path InstalledSkeleton(const fs::path& programFile)
{
    // For /usr/bin/tallyon this gives /usr/share/tallyon/skeleton.
    return programFile.parent_path().parent_path() / "share" / "tallyon" / "skeleton";
}

bool LocaleIsChinese()
{
    // Only the first non-empty variable decides, so LC_ALL=C together with LANG=zh_CN gives false.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        if (const char* value = Environment(name))
            return std::string_view(value).substr(0, 2) == "zh";
    }
    return false;
}

bool CreateDataFolder(const fs::path& target, const fs::path& skeleton, bool chinese)
{
    std::error_code error;
    if (fs::exists(target, error))
        return true;
    const fs::path parent = target.parent_path();
    fs::create_directories(parent, error);
    if (error)
        return false;

    std::random_device random;
    // The staging folder is a hidden sibling in the same parent, so the final rename stays within
    // one file system. The random suffix keeps simultaneous starts apart.
    const fs::path staging = parent / ("." + target.filename().string() + ".new-" + std::to_string(random()));
    // Removes the staging copy, then reports success only if another start has put the target in
    // place meanwhile.
    auto abandon = [&] {
        std::error_code ignored;
        fs::remove_all(staging, ignored);
        return fs::exists(target, ignored);
    };
    if (fs::is_directory(skeleton, error))
        fs::copy(skeleton, staging, fs::copy_options::recursive, error);
    else
        fs::create_directory(staging, error);
    if (error)
        return abandon();
    for (std::string_view folder : kStandardFolders) {
        fs::create_directories(staging / folder, error);
        if (error)
            return abandon();
    }
    const fs::path english = staging / kEnglishLanguageFile;
    if (!chinese && fs::exists(english, error)) {
        // When `chinese` is set, or the copy has no English file, Language.txt stays as the
        // skeleton has it.
        fs::copy_file(english, staging / kLanguageFile, fs::copy_options::overwrite_existing, error);
        if (error)
            return abandon();
    }
    fs::rename(staging, target, error);
    if (error)
        return abandon(); // another start may have created it first
    return true;
}

bool IsPlainFileName(std::string_view name)
{
    const std::string trimmed = Trim(name);
    // Any "..", even one inside "a..b", rejects the name. The checks run on the Trim result.
    if (trimmed.empty() || trimmed.find("..") != std::string::npos)
        return false;
    return std::none_of(trimmed.begin(), trimmed.end(), [](char c) {
        return c == '/' || c == '\\' || c == ':' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
    });
}

} // namespace tallyon

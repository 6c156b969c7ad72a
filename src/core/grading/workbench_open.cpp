// Opening an answer key or a roster from anywhere (a file dropped on its
// area): the file joins the data folder's list, then it is chosen as if picked
// in the list.

#include <functional>
#include <system_error>

#include "common/files.h"
#include "common/text.h"
#include "grading/workbench.h"

namespace tallyon {

namespace fs = std::filesystem;

namespace {

// The list entry whose name is `name` without regard to letter case; 0 none.
int ListedEntry(const FileList& list, std::string_view name)
{
    for (int entry = 1; entry < list.count(); ++entry)
        if (EqualsIgnoreCase(Trim(list.entry(entry)), name))
            return entry;
    return 0;
}

bool SameFolder(const fs::path& a, const fs::path& b)
{
    std::error_code error;
    return fs::equivalent(a, b, error);
}

bool OpenFileFrom(const DataFolder& data, const fs::path& file, std::string_view folder, std::string_view extension,
                  FileKind kind, FileList& list, Prompter& prompter, const std::function<bool(int)>& choose)
{
    const std::string name = file.filename().string();
    if (!EqualsIgnoreCase(file.extension().string(), extension))
        return false;
    const fs::path target = data.resolve(std::string(folder) + "/" + name);
    if (!SameFolder(file.parent_path(), target.parent_path())) {
        // A copy of a file from elsewhere; one of the same name is replaced
        // only when the user says so.
        std::error_code error;
        if (fs::exists(target, error) && !prompter.askYesNo(LangKey{"main", "WENJIANYICUNZAISHIFOUYAOFUGAI"}, "\n" + name))
            return false;
        const auto bytes = ReadFileBytes(file, kind);
        if (!bytes) {
            prompter.showMessage(LangKey{"main", "WENJIANWUFADAKAI"}, "\n" + file.string());
            return false;
        }
        if (!WriteFileAtomic(target, *bytes)) {
            prompter.showMessage(LangKey{"main", "WENJIANBAOCUNSHIBAI"}, "\n" + target.string());
            return false;
        }
    }
    int entry = ListedEntry(list, name);
    if (entry == 0)
        entry = list.append(name);
    return choose(entry);
}

} // namespace

bool Workbench::openKeyFileFrom(const fs::path& file, Prompter& prompter)
{
    return OpenFileFrom(m_data, file, kKeysFolder, ".CHO", FileKind::Ini, m_keyFiles, prompter,
                        [&](int entry) { return chooseKeyFile(entry, prompter); });
}

bool Workbench::openRosterFileFrom(const fs::path& file, Prompter& prompter)
{
    return OpenFileFrom(m_data, file, kRostersFolder, ".TXT", FileKind::Roster, m_rosterFiles, prompter,
                        [&](int entry) { return chooseRosterFile(entry, prompter); });
}

} // namespace tallyon

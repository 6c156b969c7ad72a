/*
 * Holds the names shown in a file list, with the blank-document placeholder always at index 0, and
 * the selected index (-1 for none). Also judges a typed save-as name and checks a directory
 * listing for a name plus an extension of given length.
 */
#include "grading/file_list.h"

#include "common/text.h"

namespace tallyon {

namespace {
// Returned by reference for indices out of range, so it must outlive every reference callers keep.
const std::string kEmpty;
}

FileList::FileList() : m_entries{std::string(kBlankDocument)} {}

void FileList::assign(std::vector<std::string> names)
{
    // Resets to just the placeholder, then appends the names in order; the selection returns to 0.
    m_entries.assign(1, std::string(kBlankDocument));
    for (auto& name : names)
        m_entries.push_back(std::move(name));
    m_selected = 0;
}

const std::string& FileList::entry(int index) const
{
    if (index < 0 || index >= count())
        return kEmpty;
    return m_entries[static_cast<std::size_t>(index)];
}

// An index out of range selects -1, not the nearest entry.
void FileList::select(int index) { m_selected = (index >= 0 && index < count()) ? index : -1; }

int FileList::append(std::string name)
{
    m_entries.push_back(std::move(name));
    return count() - 1;
}

void FileList::remove(int index)
{
    if (index > 0 && index < count())
        m_entries.erase(m_entries.begin() + index);
    // The selection goes to 0 even when the index was invalid.
    m_selected = 0;
}

SaveAsName JudgeSaveAsName(const std::optional<std::string>& typed)
{
    if (!typed || typed->empty())
        return SaveAsName::Cancelled;
    // A name that is blank after trimming, or contains a backslash, slash, colon or dot, is
    // refused; an absent or empty name counts as cancelled instead.
    if (Trim(*typed).empty() || typed->find_first_of("\\/:.") != std::string::npos)
        return SaveAsName::Refused;
    return SaveAsName::Valid;
}

bool ListedNameExists(const std::vector<std::string>& listed, std::string_view name, std::size_t extensionLength)
{
    for (const auto& entry : listed)
        if (entry.size() == name.size() + extensionLength && StartsWithIgnoreCase(entry, name))
            return true;
    return false;
}

} // namespace tallyon

/*
 * Ties one roster table to the list of roster files in the rosters folder, the path of the file
 * shown and an unsaved-edits flag. Grid edits go through RosterDesk, which forwards them to Roster
 * and sets m_modified when something changed. chooseFile guards a switch of file with MayLeaveFile
 * before selectFile loads the new file, and saves clear the flag only when the write succeeds.
 * Messages and questions reach the user through the Prompter.
 */
#include "grading/roster_desk.h"

#include <algorithm>
#include <system_error>

#include "common/text.h"
#include "grading/desk_files.h"

namespace tallyon {

namespace fs = std::filesystem;

void RosterDesk::fillList(int entry, Prompter& prompter)
{
    m_files.assign(m_data.list(kRostersFolder, "TXT"));
    if (entry >= 0)
        selectFile(entry, prompter);
    else
        m_files.select(-1);
}

void RosterDesk::selectFile(int entry, Prompter& prompter)
{
    m_files.select(entry);
    // Entry 0, or an entry outside the list, only changes the selection, so the table and m_path
    // stay as they were.
    if (entry <= 0 || entry >= m_files.count())
        return;
    const fs::path file = DeskFilePath(m_data, kRostersFolder, Trim(m_files.entry(entry)));
    // The per-question scores of cards already graded stay: their card scores
    // stay in the grading list too. The merged table stays until the next
    // analysis pass rebuilds it, so a results save in between loses nothing.
    auto roster = LoadRosterChecked(file);
    // A missing file opens as an empty table without a message. Any other load failure shows its
    // detail and empties the table, and m_path below is set in either case.
    if (!roster && roster.error().code != FailureCode::FileNotFound) {
        prompter.showMessage(LangKey{"main", "WENJIANSUNHUAI"}, "\n\n" + roster.error().detail);
        m_roster = Roster();
    } else {
        m_roster = roster ? std::move(*roster) : Roster();
    }
    m_path = file.string();
}

bool RosterDesk::save(Prompter& prompter)
{
    // Entry 0 has no file behind it, so it can only be saved under a new name.
    if (m_files.selected() <= 0)
        return saveAs(prompter);
    if (!SaveSelectedFile(prompter, m_data, kRostersFolder, m_files,
                          [&](const fs::path& file) { return static_cast<bool>(SaveRoster(m_roster, file)); }))
        return false;
    // Cleared only after a successful write, so a failed save still counts as unsaved.
    m_modified = false;
    return true;
}

bool RosterDesk::saveAs(Prompter& prompter)
{
    return SaveUnderNewName(
        prompter, m_data, kRostersFolder, ".txt", m_files, true,
        [&](const std::string& name) {
            if (!SaveRoster(m_roster, DeskFilePath(m_data, kRostersFolder, name + ".txt")))
                return false;
            m_modified = false;
            return true;
        },
        [&](int entry) { selectFile(entry, prompter); });
}

void RosterDesk::deleteFile(Prompter& prompter)
{
    if (DeleteSelectedFile(prompter, m_data, kRostersFolder, m_files))
        selectFile(0, prompter);
}

int RosterDesk::insertRow(int afterRow, bool autoExamNumber)
{
    const int row = m_roster.insertRow(afterRow, autoExamNumber);
    // A full roster keeps the grid selection where it was and leaves the flag unchanged.
    if (row == 0)
        return afterRow;
    m_modified = true;
    return row;
}

int RosterDesk::deleteRows(int currentRow, int otherEnd, Prompter& prompter)
{
    if (currentRow <= 0) {
        prompter.showMessage(LangKey{"main", "QINGXIANXUANZEYAOSHANCHUDEJILU"});
        return 0;
    }
    // The two ends may come in either order. Example: current 7 and other end 3 delete rows 3..7
    // and select row 2. An other end of 0 or less starts from row 1.
    const int first = std::max(std::min(currentRow, otherEnd), 1);
    const int last = std::max(currentRow, otherEnd);
    m_roster.deleteRows(first, last - first + 1);
    m_modified = true;
    return first - 1;
}

int RosterDesk::moveRowUp(int row)
{
    if (!m_roster.moveUp(row))
        return row;
    m_modified = true;
    return row - 1;
}

int RosterDesk::moveRowDown(int row)
{
    if (!m_roster.moveDown(row))
        return row;
    m_modified = true;
    return row + 1;
}

void RosterDesk::paste(std::string_view clipboardText, Prompter& prompter)
{
    std::optional<std::vector<PastedRosterRow>> rows = SplitPastedRoster(clipboardText);
    if (!rows) {
        prompter.showMessage(LangKey{"main", "CONGEXCELZHANTIESHUJUDECAOZUO"}, "  ");
        return;
    }
    // A copied header row would become an examinee: offer to leave it out,
    // showing its cells as they were copied.
    if (!rows->empty() && LooksLikeRosterHeader(clipboardText)) {
        std::string cells;
        for (const char c : clipboardText.substr(0, clipboardText.find('\n')))
            if (c == '\t')
                cells += " | ";
            else if (c != '\r')
                cells += c;
        // Empty trailing cells would leave dangling separators. Example: "Exam\tName\t\r" shows as
        // "Exam | Name".
        while (cells.size() >= 3 && cells.compare(cells.size() - 3, 3, " | ") == 0)
            cells.resize(cells.size() - 3);
        if (prompter.askYesNo(LangKey{"main", "MINGCEBIAOTOUHANG"}, "\n\n" + cells))
            rows->erase(rows->begin());
    }
    m_roster.appendPasted(*rows);
    m_modified = true;
    // Two examinees under one exam number cannot both be matched with their
    // cards: say which numbers now repeat.
    const std::vector<std::string> duplicates = m_roster.duplicateExamNumbers();
    if (!duplicates.empty()) {
        constexpr std::size_t kListed = 20;
        std::string list;
        // At most 20 numbers are listed, then the total: 23 repeats show 20 of them and ", ...
        // (23)".
        for (std::size_t i = 0; i < duplicates.size() && i < kListed; ++i)
            list += (i == 0 ? "" : ", ") + duplicates[i];
        if (duplicates.size() > kListed)
            list += ", ... (" + std::to_string(duplicates.size()) + ")";
        prompter.showMessage(LangKey{"main", "MINGCEKAOHAOCHONGFU"}, "\n\n" + list);
    }
}

void RosterDesk::setCell(int row, int column, std::string text)
{
    // Only columns 1..3 can be edited from the grid, so the carried column and column 5 cannot be
    // changed here.
    if (row < 1 || row > m_roster.rowCount() || column < kRosterExamNumber || column > kRosterAdditional)
        return;
    m_roster.setCell(row, column, std::move(text));
    m_modified = true;
}

bool RosterDesk::chooseFile(int entry, Prompter& prompter)
{
    if (!MayLeaveFile(m_modified, m_files, entry, LangKey{"main", "SHIFOUBAOCUNMINGCE"}, prompter,
                      [&] { return save(prompter); }))
        return false;
    // Computed before selectFile because selectFile changes the selection. Choosing the same entry
    // or entry 0 keeps the flag.
    const bool other = entry > 0 && entry != m_files.selected();
    selectFile(entry, prompter);
    // The edits were saved or dropped on the user's word.
    if (other)
        m_modified = false;
    return true;
}

void RosterDesk::replaceWithSetExaminees(Roster examinees)
{
    m_roster = std::move(examinees);
    // The path is cleared while m_modified is left unchanged, so the table counts as neither saved
    // nor newly edited.
    m_files.select(0);
    m_path.clear();
}

} // namespace tallyon

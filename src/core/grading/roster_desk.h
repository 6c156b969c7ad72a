#pragma once
// The roster area's state and operations: the roster table, the list of the
// roster files ("MingCe/*.txt"), the file shown and whether the table has
// unsaved edits. Rows and columns are 1-based, as the grid numbers them.
// Messages and questions go through the Prompter by language key.

#include <string>
#include <string_view>

#include "grading/file_list.h"
#include "grading/roster.h"
#include "shell/data_folder.h"
#include "shell/prompter.h"

namespace tallyon {

class RosterDesk {
public:
    // `data` outlives the desk.
    explicit RosterDesk(const DataFolder& data) : m_data(data) {}

    const Roster& roster() const { return m_roster; }
    const FileList& files() const { return m_files; }
    bool modified() const { return m_modified; }
    const std::string& currentPath() const { return m_path; }

    // Fills the list from the data folder and selects `entry` (-1: none).
    void fillList(int entry, Prompter& prompter);
    // Entry 0 shows an empty grid and keeps the table; another entry reads
    // "MingCe/<entry>" and makes it the current roster path. A damaged file
    // shows "WENJIANSUNHUAI" with its reason and leaves an empty table.
    void selectFile(int entry, Prompter& prompter);
    // The user's choice of an entry: with unsaved edits and another file
    // chosen, asks Yes/No/Cancel ("SHIFOUBAOCUNMINGCE" with the file's name);
    // Yes saves first (a save that does not happen keeps everything), No drops
    // the edits, Cancel keeps them. False when nothing changed.
    bool chooseFile(int entry, Prompter& prompter);
    // Entry 0 (or none): save as. Otherwise writes the file and shows
    // "WENJIANYIBAOCUN". True when the file was written.
    bool save(Prompter& prompter);
    // Save as "MingCe/<name>.txt" (see SaveUnderNewName).
    bool saveAs(Prompter& prompter);
    // Only entry 0 in the list: "ZUIHOUYITIAOJILUBUNENGSHANCHU". Else asks
    // "NINSHIFOUQUEDINGYAOSHANCHUDANGQIANJILU" with the file's name; Yes
    // deletes the file and selects entry 0. The table stays.
    void deleteFile(Prompter& prompter);

    // Each returns the grid row to select.
    int insertRow(int afterRow, bool autoExamNumber);
    int deleteRows(int currentRow, int otherEnd, Prompter& prompter);
    int moveRowUp(int row);
    int moveRowDown(int row);
    // Appends rows from clipboard text; text without a line feed shows
    // "CONGEXCELZHANTIESHUJUDECAOZUO" and changes nothing. A first line that
    // looks like a header row is offered for skipping ("MINGCEBIAOTOUHANG",
    // Yes skips it); exam numbers held by more than one row afterwards are
    // listed with "MINGCEKAOHAOCHONGFU".
    void paste(std::string_view clipboardText, Prompter& prompter);
    // A grid edit: column 1..3 of row 1..M.
    void setCell(int row, int column, std::string text);

    // The examinees of a loaded results set become the table; it is no longer
    // the file of any list entry, so entry 0 is selected.
    void replaceWithSetExaminees(Roster examinees);

private:
    const DataFolder& m_data;
    Roster m_roster;
    FileList m_files;
    std::string m_path;
    bool m_modified = false;
};

} // namespace tallyon

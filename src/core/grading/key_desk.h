#pragma once
// The answer-key area's state and operations: the answer key, the list of the
// key files ("ShiJuan/*.CHO"), the file shown and whether the key has unsaved
// edits. Questions are 1-based, as the grid numbers them. Messages and
// questions go through the Prompter by language key.
//
// A key names its card template and decides the cards' scores, which belong to
// other areas: after a key has been read into the table the desk calls its
// `KeyRead` hook, through which the workbench follows.

#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "grading/answer_key.h"
#include "grading/file_list.h"
#include "shell/data_folder.h"
#include "shell/prompter.h"

namespace tallyon {

// One row of the answer-key grid.
struct KeyGridRow {
    int question = 0;
    std::string scoreValue;       // the question's score value as a number text
    std::array<bool, 7> options{}; // option A..G is part of the correct answer
};

// The rows of the settings grid (answer-key area).
enum SettingsRow : int {
    kSettingDefaultScore = 1, // "MORENFENZHI"
    kSettingExcellent = 2,    // "YOUXIU"
    kSettingGood = 3,         // "LIANGHAO"
    kSettingMedium = 4,       // "ZHONGDENG"
    kSettingPass = 5,         // "JIGE"
    kSettingBandWidth = 6,    // "FENSHUDUANJIANGE"
};

// Where a key read into the table came from.
enum class KeySource {
    ListedFile, // a file of the key list
    HandOver,   // the hand-over file another program leaves (taken by position only)
};

class KeyDesk {
public:
    using KeyRead = std::function<void(const KeyReadOutcome& outcome, KeySource source, Prompter& prompter)>;

    // `data` outlives the desk.
    KeyDesk(const DataFolder& data, KeyRead keyRead) : m_data(data), m_keyRead(std::move(keyRead)) {}

    const AnswerKey& key() const { return m_key; }
    // The key for the areas that follow it (its template, a loaded results
    // set, an applied regrade); they mark it modified themselves.
    AnswerKey& key() { return m_key; }
    const FileList& files() const { return m_files; }
    bool modified() const { return m_modified; }
    void markModified() { m_modified = true; }
    // The key file last read ("tg_key.txt" after the hand-over import); "" none.
    const std::string& currentPath() const { return m_path; }

    // Fills the list from the data folder and selects `entry` (-1: none).
    void fillList(int entry, Prompter& prompter);
    // Entry 0 shows an empty grid and keeps the key; another entry reads
    // "ShiJuan/<entry>" and makes it the current key path. A damaged file shows
    // "WENJIANSUNHUAI" with its reason and keeps the key in memory.
    void selectFile(int entry, Prompter& prompter);
    // The user's choice of an entry: with unsaved edits and another file
    // chosen, asks Yes/No/Cancel ("SHIFOUBAOCUNDAAN" with the key's file name);
    // Yes saves first (a save that does not happen keeps everything as it
    // was), No drops the edits, Cancel keeps them. False when the key and the
    // list's selection stayed as they were.
    bool chooseFile(int entry, Prompter& prompter);
    // Entry 0 (or none): save as. Otherwise writes the key to its file and
    // shows "WENJIANYIBAOCUN". True when the file was written.
    bool save(Prompter& prompter);
    // Save as "ShiJuan/<name>.CHO" (see SaveUnderNewName); a new file is
    // appended to the list and selected.
    bool saveAs(Prompter& prompter);
    // Only entry 0 in the list: "ZUIHOUYITIAOJILUBUNENGSHANCHU". Entry 0
    // selected: nothing. Else asks "NINSHIFOUQUEDINGYAOSHANCHUDANGQIANJILU"
    // with the file's name; Yes deletes the file, removes the entry, selects
    // entry 0. The key stays.
    void deleteFile(Prompter& prompter);
    // Reads the hand-over key file (when it exists): selects entry 0, reads
    // the key, takes the file's name as the current key path and deletes the
    // file. The key is marked modified so that closing offers to save it (the
    // file is gone). False when there was no file, or it is not a key (then it
    // stays, and a damaged one is reported).
    bool importHandOver(const std::filesystem::path& file, Prompter& prompter);

    // Answer-key grid row of question q (1..Q).
    KeyGridRow gridRow(int question) const;
    // Inserts an empty question after grid row `afterRow` (0 = header). At 500
    // questions shows "DUIBUQIKAOTIBUNENGCHAOGUO500". Returns the grid row to
    // select.
    int insertQuestion(int afterRow, Prompter& prompter);
    // Deletes the selected grid rows from `currentRow` to `otherEnd` (either
    // order). currentRow 0 shows "QINGXIANXUANZEYAOSHANCHUDEJILU". Returns the
    // grid row to select.
    int deleteQuestions(int currentRow, int otherEnd, Prompter& prompter);
    // Move question `row` up or down; return the grid row to select.
    int moveQuestionUp(int row);
    int moveQuestionDown(int row);
    // A click in option column `option` (1..7 = A..G) of question row `question`.
    void toggleOption(int question, int option);
    // The typed score value of a question (slot 2).
    void setScoreText(int question, std::string text);
    // The position chosen in the grading-standard list (0, 1, 2).
    void setGradingStandard(int standard);
    // Settings grid value text of row 1..6 (kSettingDefaultScore...).
    std::string settingText(int row) const;
    // Commits an edit of the settings grid's value column: stores the numeric
    // value of `text` (band width: below 1 becomes 1, then rounded half to
    // even). Returns the text the cell shows afterwards.
    std::string setSetting(int row, std::string_view text);

private:
    const DataFolder& m_data;
    KeyRead m_keyRead;
    AnswerKey m_key;
    FileList m_files;
    std::string m_path;
    bool m_modified = false;
};

} // namespace tallyon

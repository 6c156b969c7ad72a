/*
 * Edits an answer key held in memory and moves it between the CHO files listed from the keys
 * folder and a one-time hand-over file. The editing operations change m_key and set m_modified;
 * save, saveAs and chooseFile clear the flag only once the key was written or the user left the
 * file, while importHandOver sets it. Selecting a listed entry above 0 reads that file into m_key
 * and, when the read is not refused, passes the outcome to the KeyRead hook so the other areas can
 * follow. The grid-editing methods return the grid row to select next.
 */
#include "grading/key_desk.h"

#include <algorithm>
#include <optional>
#include <system_error>

#include "common/files.h"
#include "common/text.h"
#include "grading/desk_files.h"

namespace tallyon {

namespace fs = std::filesystem;

void KeyDesk::fillList(int entry, Prompter& prompter)
{
    // A negative entry only clears the selection; nothing is read and the key in memory is
    // untouched.
    m_files.assign(m_data.list(kKeysFolder, "CHO"));
    if (entry >= 0)
        selectFile(entry, prompter);
    else
        m_files.select(-1);
}

void KeyDesk::selectFile(int entry, Prompter& prompter)
{
    m_files.select(entry);
    // Entry 0 and any entry past the end only move the selection; the key and the modified flag
    // are left as they are.
    if (entry <= 0 || entry >= m_files.count())
        return;
    const fs::path file = DeskFilePath(m_data, kKeysFolder, Trim(m_files.entry(entry)));
    m_path = file.string();
    const KeyReadOutcome outcome = LoadAnswerKey(file, m_key);
    if (outcome.refused) { // no answer key: the key in memory stays
        prompter.showMessage(LangKey{"main", "WENJIANSUNHUAI"}, "\n\n" + outcome.refused->detail);
        return;
    }
    // The hook runs only for a read that was not refused.
    m_keyRead(outcome, KeySource::ListedFile, prompter);
}

bool KeyDesk::chooseFile(int entry, Prompter& prompter)
{
    if (!MayLeaveFile(m_modified, m_files, entry, LangKey{"main", "SHIFOUBAOCUNDAAN"}, prompter,
                  [&] { return save(prompter); }))
        return false;
    // Computed before selectFile changes the selection, so it compares with the entry shown until
    // now; choosing entry 0 or the same entry leaves the modified flag as it was.
    const bool other = entry > 0 && entry != m_files.selected();
    selectFile(entry, prompter);
    // The edits were saved or dropped on the user's word: the key now shown
    // is the file's.
    if (other)
        m_modified = false;
    return true;
}

bool KeyDesk::save(Prompter& prompter)
{
    // With no file behind the selection there is no name to write to, so the user is asked for
    // one.
    if (m_files.selected() <= 0)
        return saveAs(prompter);
    if (!SaveSelectedFile(prompter, m_data, kKeysFolder, m_files,
                          [&](const fs::path& file) { return static_cast<bool>(SaveAnswerKey(m_key, file)); }))
        return false;
    // Cleared only after SaveSelectedFile reports success; a failed write keeps the edits marked
    // unsaved.
    m_modified = false;
    return true;
}

bool KeyDesk::saveAs(Prompter& prompter)
{
    // The modified flag is cleared inside the writer, so it changes only when the key file was
    // actually written; the last callback goes through selectFile, so an entry above 0 handed to
    // it is read back and the KeyRead hook runs again.
    return SaveUnderNewName(
        prompter, m_data, kKeysFolder, ".CHO", m_files, false,
        [&](const std::string& name) {
            if (!SaveAnswerKey(m_key, DeskFilePath(m_data, kKeysFolder, name + ".CHO")))
                return false;
            m_modified = false;
            return true;
        },
        [&](int entry) { selectFile(entry, prompter); });
}

void KeyDesk::deleteFile(Prompter& prompter)
{
    // After a deletion the selection falls back to entry 0, which keeps the deleted file's key in
    // memory.
    if (DeleteSelectedFile(prompter, m_data, kKeysFolder, m_files))
        selectFile(0, prompter);
}

bool KeyDesk::importHandOver(const fs::path& file, Prompter& prompter)
{
    std::error_code error;
    // The error_code overload keeps a missing or inaccessible path from throwing; it just means
    // there is no hand-over.
    if (!fs::is_regular_file(file, error))
        return false;
    auto bytes = ReadFileBytes(file, FileKind::Ini);
    if (!bytes)
        return false; // unreadable: the file stays for another try
    // A UTF-16 file is converted first, so the text check and the INI parser see the decoded
    // bytes.
    if (HasUtf16Bom(*bytes))
        *bytes = DecodeText(*bytes);
    IniDocument document(std::move(*bytes));
    const std::string notText = NotTextReason(document.bytes());
    // A file that is not text is refused with BadFormat before any key check; otherwise
    // CheckAnswerKey decides.
    auto refused = notText.empty() ? CheckAnswerKey(document, file)
                                   : std::optional<Failure>(MakeFailure(FailureCode::BadFormat, file.string() + ": " + notText));
    if (refused) { // not a key: it is neither taken nor deleted
        prompter.showMessage(LangKey{"main", "WENJIANSUNHUAI"}, "\n\n" + refused->detail);
        return false;
    }
    // Entry 0 is selected before reading, so no listed file appears to own the imported key.
    selectFile(0, prompter);
    const KeyReadOutcome outcome = ReadAnswerKey(document, m_key);
    m_path = file.filename().string();
    m_keyRead(outcome, KeySource::HandOver, prompter);
    // A failed removal is ignored through the error code; the key is marked modified either way.
    fs::remove(file, error);
    // The file is gone; closing must offer to save the key.
    m_modified = true;
    return true;
}

KeyGridRow KeyDesk::gridRow(int question) const
{
    KeyGridRow row;
    row.question = question;
    row.scoreValue = FormatNumber(m_key.scoreValue(question));
    for (int k = 1; k <= 7; ++k)
        row.options[static_cast<std::size_t>(k - 1)] = m_key.hasOption(question, k);
    return row;
}

int KeyDesk::insertQuestion(int afterRow, Prompter& prompter)
{
    if (!m_key.insertQuestion(afterRow)) {
        prompter.showMessage(LangKey{"main", "DUIBUQIKAOTIBUNENGCHAOGUO500"});
        return afterRow;
    }
    m_modified = true;
    // questionCount already counts the new question. Example: inserting after row 3 of what are
    // now 5 questions returns 4; a row past the end, say 9, is clamped to 4 and returns 5, the
    // last row.
    return std::clamp(afterRow, 0, static_cast<int>(m_key.questionCount) - 1) + 1;
}

int KeyDesk::deleteQuestions(int currentRow, int otherEnd, Prompter& prompter)
{
    if (currentRow <= 0) {
        prompter.showMessage(LangKey{"main", "QINGXIANXUANZEYAOSHANCHUDEJILU"});
        return 0;
    }
    // The header row 0 may be one end of the selection but is never deleted. Example: currentRow
    // 4, otherEnd 0 gives first 1 and last 4, deletes four questions and returns 0.
    const int first = std::max(std::min(currentRow, otherEnd), 1);
    const int last = std::max(currentRow, otherEnd);
    m_key.deleteQuestions(first, last - first + 1);
    m_modified = true;
    return first - 1;
}

int KeyDesk::moveQuestionUp(int row)
{
    // When the key refuses the move, the selection stays and the key is not marked modified.
    if (!m_key.moveUp(row))
        return row;
    m_modified = true;
    return row - 1;
}

int KeyDesk::moveQuestionDown(int row)
{
    if (!m_key.moveDown(row))
        return row;
    m_modified = true;
    return row + 1;
}

void KeyDesk::toggleOption(int question, int option)
{
    // Clicks on the header row or outside the option columns are ignored without marking the key
    // modified.
    if (question < 1 || question > m_key.questionCount || option < 1 || option > 7)
        return;
    m_key.toggleOption(question, option);
    m_modified = true;
}

void KeyDesk::setScoreText(int question, std::string text)
{
    if (question < 1 || question > m_key.questionCount)
        return;
    m_key.setSlot(question, kScoreTextSlot, std::move(text));
    m_modified = true;
}

void KeyDesk::setGradingStandard(int standard)
{
    // Positions outside the list are clamped, so 5 is stored as 2 and -1 as 0.
    m_key.standard = static_cast<std::int16_t>(std::clamp(standard, 0, 2));
    m_modified = true;
}

std::string KeyDesk::settingText(int row) const
{
    switch (row) {
    case kSettingDefaultScore: return FormatNumber(m_key.defaultScore);
    case kSettingExcellent:
    case kSettingGood:
    case kSettingMedium:
    // The four threshold rows map in order onto thresholds[0..3]: excellent 0, good 1, medium 2,
    // pass 3.
    case kSettingPass: return FormatNumber(m_key.thresholds[static_cast<std::size_t>(row - kSettingExcellent)]);
    case kSettingBandWidth: return FormatInteger(m_key.bandWidth);
    default: return {};
    }
}

std::string KeyDesk::setSetting(int row, std::string_view text)
{
    // An unknown row returns an empty text without storing anything or marking the key modified.
    double value = ParseNumber(text);
    switch (row) {
    case kSettingDefaultScore: m_key.defaultScore = value; break;
    case kSettingExcellent:
    case kSettingGood:
    case kSettingMedium:
    case kSettingPass: m_key.thresholds[static_cast<std::size_t>(row - kSettingExcellent)] = value; break;
    case kSettingBandWidth:
        // The band width is held at 1 or more both before and after the int16 conversion, so a
        // typed 0.4 or -3 stores 1.
        if (value < 1)
            value = 1;
        m_key.bandWidth = std::max<std::int16_t>(ToInt16(value), 1);
        break;
    default: return {};
    }
    m_modified = true;
    // The cell is rewritten from the stored value, so it shows the number as kept rather than as
    // typed.
    return settingText(row);
}

} // namespace tallyon

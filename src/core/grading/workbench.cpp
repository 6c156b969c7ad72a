#include "grading/workbench.h"

#include <functional>
#include <algorithm>
#include <system_error>
#include <thread>

#include "common/files.h"
#include "common/text.h"

namespace tallyon {

namespace fs = std::filesystem;

namespace {

// The kept count of temporary images above which the user is asked to clear them.
constexpr std::size_t kTemporaryImageLimit = 8000;

// Template names as the template list shows them: ".DTK" (any case) occurring
// after the first character cuts the name there; ".DTK" alone stays.
std::string TemplateDisplayName(const std::string& file)
{
    const std::size_t at = FindIgnoreCase(std::string_view(file).substr(file.empty() ? 0 : 1), ".DTK");
    return at == std::string_view::npos ? file : file.substr(0, at + 1);
}

std::string SubPath(std::string_view folder, std::string_view name)
{
    return std::string(folder) + "/" + std::string(name);
}

// A remembered list position: its numeric value rounded; -1 when it is not a
// position of a list of `count` entries.
int RememberedPosition(std::string_view saved, int count)
{
    const int position = ToInt16(ParseNumber(Trim(saved)));
    return position >= 0 && position < count ? position : -1;
}

} // namespace

Workbench::Workbench(DataFolder dataFolder, StatusTexts statusTexts, CardReader reader)
    : m_data(std::move(dataFolder)), m_status(std::move(statusTexts)), m_grading(std::move(reader))
{
    const unsigned cores = std::thread::hardware_concurrency();
    m_grading.setReadThreads(std::clamp(static_cast<int>(cores), 1, 4));
}

namespace {

// Grading tells read, failed and unread cards apart by their status texts, so a
// text missing from the language file falls back to its key: were they all
// empty, a failed card would look read and "continue" would skip it.
std::string LanguageStatusText(const LanguageTable& language, LangKey key)
{
    std::string text = language.text(key);
    return Trim(text).empty() ? std::string(key.key) : text;
}

} // namespace

StatusTexts LoadStatusTexts(const LanguageTable& language)
{
    return StatusTexts{LanguageStatusText(language, LangKey{"main", "ZHENGCHANG"}),
                       LanguageStatusText(language, LangKey{"main", "WUFASHIBEI"}),
                       LanguageStatusText(language, LangKey{"main", "KAOHAOCHONGFU"}),
                       LanguageStatusText(language, LangKey{"main", "KAOHAOBUHEFA"}),
                       LanguageStatusText(language, LangKey{"main", "YIXIUZHENG"}),
                       LanguageStatusText(language, LangKey{"main", "BUZAIMINGCE"})};
}

// ------------------------------------------------------------ lists, start

void Workbench::initialiseFileLists(std::string_view savedKeyPosition, std::string_view savedRosterPosition,
                                    Prompter& prompter)
{
    m_keyFiles.assign(m_data.list(kKeysFolder, "CHO"));
    m_rosterFiles.assign(m_data.list(kRostersFolder, "TXT"));
    m_templateNames.clear();
    for (const auto& file : m_data.list(kTemplatesFolder, "DTK"))
        m_templateNames.push_back(TemplateDisplayName(file));
    // A fresh start shows no additional items beyond those of the template the
    // remembered key loads next (resetting after that load would drop the
    // items of every card read until another template is chosen).
    m_itemCount = 0;

    const int keyEntry = RememberedPosition(savedKeyPosition, m_keyFiles.count());
    if (keyEntry >= 0)
        selectKeyFile(keyEntry, prompter);
    else
        m_keyFiles.select(-1);
    const int rosterEntry = RememberedPosition(savedRosterPosition, m_rosterFiles.count());
    if (rosterEntry >= 0)
        selectRosterFile(rosterEntry, prompter);
    else
        m_rosterFiles.select(-1);

    m_resultsFiles.assign(m_data.list(kResultsFolder, "CHO"));
    m_resultsFiles.select(0);
}

void Workbench::countTemporaryImages() { m_temporaryImages = m_data.countEntries(kImagesFolder); }

void Workbench::checkTemporaryFolder(Prompter& prompter)
{
    if (m_temporaryImages > kTemporaryImageLimit
        && prompter.askYesNo(LangKey{"main", "SHIFOUYAOQINGCHULINSHIWENJIAN"}, "  ")) {
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(m_data.resolve(kImagesFolder), error)) {
            std::error_code ignored;
            if (entry.is_regular_file(ignored))
                fs::remove(entry.path(), ignored);
        }
    }
    m_temporaryImages = 0;
}

bool Workbench::confirmExit(Prompter& prompter)
{
    if (!prompter.askYesNo(LangKey{"main", "SHIFOUEXIT"}, {}, true))
        return false;
    // A save the user asked for that did not happen (it failed, or its save-as
    // was cancelled) keeps the program open instead of ending without that
    // table; the next exit asks again.
    if (m_keyModified && prompter.askYesNo(LangKey{"main", "SHIFOUBAOCUNDAAN"}) && !saveKey(prompter))
        return false;
    if (m_rosterModified && prompter.askYesNo(LangKey{"main", "SHIFOUBAOCUNMINGCE"}) && !saveRoster(prompter))
        return false;
    if (m_resultsModified && prompter.askYesNo(LangKey{"main", "SHIFOUBAOCUNCHENGJI"}) && !saveResults(prompter))
        return false;
    return true;
}

// ----------------------------------------------------------------- template

bool Workbench::selectTemplate(int position, Prompter& prompter)
{
    if (position < 0 || position >= static_cast<int>(m_templateNames.size()))
        return false;
    auto loaded = LoadCardTemplate(m_data.root(), m_templateNames[static_cast<std::size_t>(position)]);
    if (!loaded) {
        // A damaged template keeps the current one; the user learns which file.
        prompter.showMessage(LangKey{"main", "DATIKAWENJIANWUXIAO"},
                             " " + m_templateNames[static_cast<std::size_t>(position)] + ": " + loaded.error().detail);
        return false;
    }
    applyTemplate(std::move(*loaded), position);
    return true;
}

void Workbench::applyTemplate(CardTemplate cardTemplate, int position)
{
    m_template = std::move(cardTemplate);
    m_hasTemplate = true;
    m_templatePosition = position;
    if (position >= 0)
        m_key.templatePosition = static_cast<std::int16_t>(position);
    m_key.templateName = m_template.name;
    const int items = static_cast<int>(m_template.items.size());
    if (static_cast<int>(m_itemNames.size()) < items)
        m_itemNames.resize(static_cast<std::size_t>(items));
    for (int i = 0; i < items; ++i)
        m_itemNames[static_cast<std::size_t>(i)] = m_template.items[static_cast<std::size_t>(i)].name;
    m_itemCount = std::max(m_itemCount, std::min(items, kMaxListItems));
}

std::string Workbench::additionalItemName(int item) const
{
    if (item < 1 || item > static_cast<int>(m_itemNames.size()))
        return {};
    return m_itemNames[static_cast<std::size_t>(item - 1)];
}

// --------------------------------------------------------------- answer key

void Workbench::recreateScores() { m_grading.recreateScores(); }

bool Workbench::loadKeyFrom(const fs::path& file, Prompter& prompter)
{
    const KeyReadOutcome outcome = LoadAnswerKey(file, m_key);
    if (outcome.refused) { // no answer key: the key in memory stays
        prompter.showMessage(LangKey{"main", "WENJIANSUNHUAI"}, "\n\n" + outcome.refused->detail);
        return false;
    }
    if (outcome.questionsRead)
        recreateScores();
    if (!outcome.templateName.empty()) {
        auto named = LoadCardTemplate(m_data.root(), outcome.templateName);
        if (named) {
            const auto found = std::find(m_templateNames.begin(), m_templateNames.end(), outcome.templateName);
            const int position = found == m_templateNames.end() ? -1 : static_cast<int>(found - m_templateNames.begin());
            const std::int16_t keyPosition = m_key.templatePosition;
            applyTemplate(std::move(*named), position);
            m_key.templatePosition = keyPosition;
        }
    }
    // A key written by this program names its template: when that template is
    // listed, it is the key's template wherever the list puts it today. The
    // position alone cannot name the first template (only a position above 0
    // is taken) and moves when a template is added; keys of older installations
    // store no name and keep the position rule.
    if (const int named = listedTemplate(outcome.storedTemplateName); named >= 0)
        m_key.templatePosition = static_cast<std::int16_t>(named);
    m_questionOrder.clear();
    // Showing the key selects its template in the template list, which loads it.
    selectTemplate(m_key.templatePosition, prompter);
    return true;
}

int Workbench::listedTemplate(std::string_view storedName) const
{
    if (storedName.empty())
        return -1;
    for (std::size_t i = 0; i < m_templateNames.size(); ++i)
        if (EqualsIgnoreCase(m_templateNames[i], storedName))
            return static_cast<int>(i);
    return -1;
}

void Workbench::selectKeyFile(int entry, Prompter& prompter)
{
    m_keyFiles.select(entry);
    if (entry <= 0 || entry >= m_keyFiles.count())
        return;
    const fs::path file = m_data.resolve(SubPath(kKeysFolder, Trim(m_keyFiles.entry(entry))));
    m_keyPath = file.string();
    loadKeyFrom(file, prompter);
}

namespace {

// Whether the user lets a list move on from a file with unsaved changes: asks
// to save it first, naming it, and saves on Yes.
bool MayLeave(bool modified, const FileList& list, int entry, LangKey question, Prompter& prompter,
              const std::function<bool()>& save)
{
    if (!modified || entry <= 0 || entry == list.selected())
        return true;
    const int current = list.selected();
    const std::string name = current > 0 ? list.entry(current) : std::string();
    switch (prompter.askYesNoCancel(question, name.empty() ? std::string() : "\n" + name)) {
    case PromptAnswer::Yes: return save();
    case PromptAnswer::No: return true;
    case PromptAnswer::Cancel: break;
    }
    return false;
}

} // namespace

bool Workbench::chooseKeyFile(int entry, Prompter& prompter)
{
    if (!MayLeave(m_keyModified, m_keyFiles, entry, LangKey{"main", "SHIFOUBAOCUNDAAN"}, prompter,
                  [&] { return saveKey(prompter); }))
        return false;
    const bool other = entry > 0 && entry != m_keyFiles.selected();
    selectKeyFile(entry, prompter);
    // The edits were saved or dropped on the user's word: the key now shown
    // is the file's.
    if (other)
        m_keyModified = false;
    return true;
}

bool Workbench::chooseRosterFile(int entry, Prompter& prompter)
{
    if (!MayLeave(m_rosterModified, m_rosterFiles, entry, LangKey{"main", "SHIFOUBAOCUNMINGCE"}, prompter,
                  [&] { return saveRoster(prompter); }))
        return false;
    const bool other = entry > 0 && entry != m_rosterFiles.selected();
    selectRosterFile(entry, prompter);
    if (other)
        m_rosterModified = false;
    return true;
}

bool Workbench::saveAs(Prompter& prompter, std::string_view folder, std::string_view extension, FileList& list,
                       bool refuseBlankWithMessage, const std::function<bool(const std::string&)>& write,
                       const std::function<void(int)>& selectNew)
{
    const std::optional<std::string> typed = prompter.askText(
        LangKey{"main", "QINGSHURUXINDEWENJIANMINGBUHANHOUZHUI"}, LangKey{"main", "LINGCUNWEI"}, {});
    const SaveAsName judged = JudgeSaveAsName(typed);
    if (judged == SaveAsName::Cancelled)
        return false;
    const std::string name = Trim(*typed);
    if (name.empty() && !refuseBlankWithMessage)
        return false;

    const std::string listed(extension.substr(1));
    const bool exists = !name.empty() && ListedNameExists(m_data.list(folder, listed), name, extension.size());
    if (exists && !prompter.askYesNo(LangKey{"main", "WENJIANYICUNZAISHIFOUYAOFUGAI"}))
        return false;
    if (judged == SaveAsName::Refused) {
        prompter.showMessage(LangKey{"main", "WENJIANMINGCHUCUO"});
        return false;
    }
    if (!write(name)) {
        prompter.showMessage(LangKey{"main", "WENJIANBAOCUNSHIBAI"});
        return false;
    }
    prompter.showMessage(LangKey{"main", "WENJIANYIBAOCUN"});
    if (!exists)
        selectNew(list.append(name + std::string(extension)));
    return true;
}

bool Workbench::saveKey(Prompter& prompter)
{
    const int entry = m_keyFiles.selected();
    if (entry <= 0)
        return saveKeyAs(prompter);
    const fs::path file = m_data.resolve(SubPath(kKeysFolder, Trim(m_keyFiles.entry(entry))));
    if (!SaveAnswerKey(m_key, file)) {
        prompter.showMessage(LangKey{"main", "WENJIANBAOCUNSHIBAI"});
        return false;
    }
    m_keyModified = false;
    prompter.showMessage(LangKey{"main", "WENJIANYIBAOCUN"});
    return true;
}

bool Workbench::saveKeyAs(Prompter& prompter)
{
    return saveAs(
        prompter, kKeysFolder, ".CHO", m_keyFiles, false,
        [&](const std::string& name) {
            if (!SaveAnswerKey(m_key, m_data.resolve(SubPath(kKeysFolder, name + ".CHO"))))
                return false;
            m_keyModified = false;
            return true;
        },
        [&](int entry) { selectKeyFile(entry, prompter); });
}

void Workbench::deleteKeyFile(Prompter& prompter)
{
    if (m_keyFiles.count() <= 1) {
        prompter.showMessage(LangKey{"main", "ZUIHOUYITIAOJILUBUNENGSHANCHU"});
        return;
    }
    const int entry = m_keyFiles.selected();
    // The question names the file it deletes.
    if (entry <= 0
        || !prompter.askYesNo(LangKey{"main", "NINSHIFOUQUEDINGYAOSHANCHUDANGQIANJILU"}, "\n\n" + m_keyFiles.entry(entry)))
        return;
    std::error_code ignored;
    fs::remove(m_data.resolve(SubPath(kKeysFolder, m_keyFiles.entry(entry))), ignored);
    m_keyFiles.remove(entry);
    selectKeyFile(0, prompter);
}

bool Workbench::importHandOverKey(const fs::path& file, Prompter& prompter)
{
    std::error_code error;
    if (!fs::is_regular_file(file, error))
        return false;
    auto bytes = ReadFileBytes(file, FileKind::Ini);
    if (!bytes)
        return false; // unreadable: the file stays for another try
    if (HasUtf16Bom(*bytes))
        *bytes = DecodeText(*bytes);
    IniDocument document(std::move(*bytes));
    const std::string notText = NotTextReason(document.bytes());
    auto refused = notText.empty() ? CheckAnswerKey(document, file)
                                   : std::optional<Failure>(MakeFailure(FailureCode::BadFormat, file.string() + ": " + notText));
    if (refused) { // not a key: it is neither taken nor deleted
        prompter.showMessage(LangKey{"main", "WENJIANSUNHUAI"}, "\n\n" + refused->detail);
        return false;
    }
    selectKeyFile(0, prompter);
    const KeyReadOutcome outcome = ReadAnswerKey(document, m_key);
    if (outcome.questionsRead)
        recreateScores();
    m_questionOrder.clear();
    m_keyPath = file.filename().string();
    selectTemplate(m_key.templatePosition, prompter);
    fs::remove(file, error);
    // The file is gone; closing must offer to save the key.
    m_keyModified = true;
    return true;
}

KeyGridRow Workbench::keyGridRow(int question) const
{
    KeyGridRow row;
    row.question = question;
    row.scoreValue = FormatNumber(m_key.scoreValue(question));
    for (int k = 1; k <= 7; ++k)
        row.options[static_cast<std::size_t>(k - 1)] = m_key.hasOption(question, k);
    return row;
}

int Workbench::insertQuestion(int afterRow, Prompter& prompter)
{
    if (!m_key.insertQuestion(afterRow)) {
        prompter.showMessage(LangKey{"main", "DUIBUQIKAOTIBUNENGCHAOGUO500"});
        return afterRow;
    }
    m_keyModified = true;
    return std::clamp(afterRow, 0, static_cast<int>(m_key.questionCount) - 1) + 1;
}

int Workbench::deleteQuestions(int currentRow, int otherEnd, Prompter& prompter)
{
    if (currentRow <= 0) {
        prompter.showMessage(LangKey{"main", "QINGXIANXUANZEYAOSHANCHUDEJILU"});
        return 0;
    }
    const int first = std::max(std::min(currentRow, otherEnd), 1);
    const int last = std::max(currentRow, otherEnd);
    m_key.deleteQuestions(first, last - first + 1);
    m_keyModified = true;
    return first - 1;
}

int Workbench::moveQuestionUp(int row)
{
    if (!m_key.moveUp(row))
        return row;
    m_keyModified = true;
    return row - 1;
}

int Workbench::moveQuestionDown(int row)
{
    if (!m_key.moveDown(row))
        return row;
    m_keyModified = true;
    return row + 1;
}

void Workbench::toggleKeyOption(int question, int option)
{
    if (question < 1 || question > m_key.questionCount || option < 1 || option > 7)
        return;
    m_key.toggleOption(question, option);
    m_keyModified = true;
}

void Workbench::setKeyScoreText(int question, std::string text)
{
    if (question < 1 || question > m_key.questionCount)
        return;
    m_key.setSlot(question, kScoreTextSlot, std::move(text));
    m_keyModified = true;
}

void Workbench::setGradingStandard(int standard)
{
    m_key.standard = static_cast<std::int16_t>(std::clamp(standard, 0, 2));
    m_keyModified = true;
}

std::string Workbench::settingText(int row) const
{
    switch (row) {
    case kSettingDefaultScore: return FormatNumber(m_key.defaultScore);
    case kSettingExcellent:
    case kSettingGood:
    case kSettingMedium:
    case kSettingPass: return FormatNumber(m_key.thresholds[static_cast<std::size_t>(row - kSettingExcellent)]);
    case kSettingBandWidth: return FormatInteger(m_key.bandWidth);
    default: return {};
    }
}

std::string Workbench::setSetting(int row, std::string_view text)
{
    double value = ParseNumber(text);
    switch (row) {
    case kSettingDefaultScore: m_key.defaultScore = value; break;
    case kSettingExcellent:
    case kSettingGood:
    case kSettingMedium:
    case kSettingPass: m_key.thresholds[static_cast<std::size_t>(row - kSettingExcellent)] = value; break;
    case kSettingBandWidth:
        if (value < 1)
            value = 1;
        m_key.bandWidth = std::max<std::int16_t>(ToInt16(value), 1);
        break;
    default: return {};
    }
    m_keyModified = true;
    return settingText(row);
}

// ------------------------------------------------------------------- roster

void Workbench::selectRosterFile(int entry, Prompter& prompter)
{
    m_rosterFiles.select(entry);
    if (entry <= 0 || entry >= m_rosterFiles.count())
        return;
    const fs::path file = m_data.resolve(SubPath(kRostersFolder, Trim(m_rosterFiles.entry(entry))));
    // The per-question scores of cards already graded stay: their card scores
    // stay in the grading list too. The merged table stays until the next
    // analysis pass rebuilds it, so a results save in between loses nothing.
    auto roster = LoadRosterChecked(file);
    if (!roster && roster.error().code != FailureCode::FileNotFound) {
        prompter.showMessage(LangKey{"main", "WENJIANSUNHUAI"}, "\n\n" + roster.error().detail);
        m_roster = Roster();
    } else {
        m_roster = roster ? std::move(*roster) : Roster();
    }
    m_rosterPath = file.string();
}

bool Workbench::saveRoster(Prompter& prompter)
{
    const int entry = m_rosterFiles.selected();
    if (entry <= 0)
        return saveRosterAs(prompter);
    const fs::path file = m_data.resolve(SubPath(kRostersFolder, Trim(m_rosterFiles.entry(entry))));
    if (!SaveRoster(m_roster, file)) {
        prompter.showMessage(LangKey{"main", "WENJIANBAOCUNSHIBAI"});
        return false;
    }
    m_rosterModified = false;
    prompter.showMessage(LangKey{"main", "WENJIANYIBAOCUN"});
    return true;
}

bool Workbench::saveRosterAs(Prompter& prompter)
{
    return saveAs(
        prompter, kRostersFolder, ".txt", m_rosterFiles, true,
        [&](const std::string& name) {
            if (!SaveRoster(m_roster, m_data.resolve(SubPath(kRostersFolder, name + ".txt"))))
                return false;
            m_rosterModified = false;
            return true;
        },
        [&](int entry) { selectRosterFile(entry, prompter); });
}

void Workbench::deleteRosterFile(Prompter& prompter)
{
    if (m_rosterFiles.count() <= 1) {
        prompter.showMessage(LangKey{"main", "ZUIHOUYITIAOJILUBUNENGSHANCHU"});
        return;
    }
    const int entry = m_rosterFiles.selected();
    // The question names the file it deletes.
    if (entry <= 0
        || !prompter.askYesNo(LangKey{"main", "NINSHIFOUQUEDINGYAOSHANCHUDANGQIANJILU"}, "\n\n" + m_rosterFiles.entry(entry)))
        return;
    std::error_code ignored;
    fs::remove(m_data.resolve(SubPath(kRostersFolder, m_rosterFiles.entry(entry))), ignored);
    m_rosterFiles.remove(entry);
    selectRosterFile(0, prompter);
}

int Workbench::insertRosterRow(int afterRow, bool autoExamNumber)
{
    const int row = m_roster.insertRow(afterRow, autoExamNumber);
    if (row == 0)
        return afterRow;
    m_rosterModified = true;
    return row;
}

int Workbench::deleteRosterRows(int currentRow, int otherEnd, Prompter& prompter)
{
    if (currentRow <= 0) {
        prompter.showMessage(LangKey{"main", "QINGXIANXUANZEYAOSHANCHUDEJILU"});
        return 0;
    }
    const int first = std::max(std::min(currentRow, otherEnd), 1);
    const int last = std::max(currentRow, otherEnd);
    m_roster.deleteRows(first, last - first + 1);
    m_rosterModified = true;
    return first - 1;
}

int Workbench::moveRosterRowUp(int row)
{
    if (!m_roster.moveUp(row))
        return row;
    m_rosterModified = true;
    return row - 1;
}

int Workbench::moveRosterRowDown(int row)
{
    if (!m_roster.moveDown(row))
        return row;
    m_rosterModified = true;
    return row + 1;
}

void Workbench::pasteRoster(std::string_view clipboardText, Prompter& prompter)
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
        while (cells.size() >= 3 && cells.compare(cells.size() - 3, 3, " | ") == 0)
            cells.resize(cells.size() - 3);
        if (prompter.askYesNo(LangKey{"main", "MINGCEBIAOTOUHANG"}, "\n\n" + cells))
            rows->erase(rows->begin());
    }
    m_roster.appendPasted(*rows);
    m_rosterModified = true;
    // Two examinees under one exam number cannot both be matched with their
    // cards: say which numbers now repeat.
    const std::vector<std::string> duplicates = m_roster.duplicateExamNumbers();
    if (!duplicates.empty()) {
        constexpr std::size_t kListed = 20;
        std::string list;
        for (std::size_t i = 0; i < duplicates.size() && i < kListed; ++i)
            list += (i == 0 ? "" : ", ") + duplicates[i];
        if (duplicates.size() > kListed)
            list += ", ... (" + std::to_string(duplicates.size()) + ")";
        prompter.showMessage(LangKey{"main", "MINGCEKAOHAOCHONGFU"}, "\n\n" + list);
    }
}

void Workbench::setRosterCell(int row, int column, std::string text)
{
    if (row < 1 || row > m_roster.rowCount() || column < kRosterExamNumber || column > kRosterAdditional)
        return;
    m_roster.setCell(row, column, std::move(text));
    m_rosterModified = true;
}

} // namespace tallyon

#include "grading/workbench.h"

#include <functional>
#include <algorithm>
#include <system_error>
#include <thread>

#include "common/files.h"
#include "common/text.h"
#include "imaging/page_pictures.h"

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

// A remembered list position: its numeric value rounded; -1 when it is not a
// position of a list of `count` entries.
int RememberedPosition(std::string_view saved, int count)
{
    const int position = ToInt16(ParseNumber(Trim(saved)));
    return position >= 0 && position < count ? position : -1;
}

} // namespace

Workbench::Workbench(DataFolder dataFolder, StatusTexts statusTexts, CardReader reader)
    : m_data(std::move(dataFolder)), m_status(std::move(statusTexts)),
      m_keys(m_data, [this](const KeyReadOutcome& outcome, KeySource source,
                            Prompter& prompter) { followKey(outcome, source, prompter); }),
      m_rosters(m_data), m_grading(std::move(reader)), m_resultsDesk(m_data)
{
    const unsigned cores = std::thread::hardware_concurrency();
    m_grading.setReadThreads(std::clamp(static_cast<int>(cores), 1, 4));
    // A page whose document is gone is read again from the copy the selected
    // set keeps, as its picture is shown from it.
    m_grading.setPictureSource([this](const fs::path& image) { return cardPictureFile(image); });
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
    m_templateNames.clear();
    for (const auto& file : m_data.list(kTemplatesFolder, "DTK"))
        m_templateNames.push_back(TemplateDisplayName(file));
    // A fresh start shows no additional items beyond those of the template the
    // remembered key loads next (resetting after that load would drop the
    // items of every card read until another template is chosen).
    m_itemCount = 0;

    const auto keyFiles = m_data.list(kKeysFolder, "CHO");
    m_keys.fillList(RememberedPosition(savedKeyPosition, static_cast<int>(keyFiles.size()) + 1), prompter);
    const auto rosterFiles = m_data.list(kRostersFolder, "TXT");
    m_rosters.fillList(RememberedPosition(savedRosterPosition, static_cast<int>(rosterFiles.size()) + 1), prompter);

    m_resultsDesk.fillList();
}

// The picture folder's entries that are no temporary files: the page copies
// of the results sets in "ChengJi", which show a saved set's cards once their
// documents are gone. A set deleted since leaves its copies temporary.
std::function<bool(const fs::path&)> Workbench::keptPicture() const
{
    std::vector<std::string> prefixes;
    for (const std::string& entry : m_data.list(kResultsFolder, "CHO"))
        if (const std::string base = ResultsBaseName(entry); !Trim(base).empty())
            prefixes.push_back(PageCopyPrefix(base));
    return [prefixes = std::move(prefixes)](const fs::path& file) {
        const std::string name = file.filename().string();
        return std::any_of(prefixes.begin(), prefixes.end(),
                           [&](const std::string& prefix) { return IsPageCopyName(name, prefix); });
    };
}

void Workbench::countTemporaryImages() { m_temporaryImages = m_data.countEntries(kImagesFolder, keptPicture()); }

void Workbench::checkTemporaryFolder(Prompter& prompter)
{
    if (m_temporaryImages > kTemporaryImageLimit
        && prompter.askYesNo(LangKey{"main", "SHIFOUYAOQINGCHULINSHIWENJIAN"}, "  ")) {
        const auto kept = keptPicture();
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(m_data.resolve(kImagesFolder), error)) {
            std::error_code ignored;
            if (entry.is_regular_file(ignored) && !kept(entry.path()))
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
    if (m_keys.modified() && prompter.askYesNo(LangKey{"main", "SHIFOUBAOCUNDAAN"}) && !m_keys.save(prompter))
        return false;
    if (m_rosters.modified() && prompter.askYesNo(LangKey{"main", "SHIFOUBAOCUNMINGCE"}) && !m_rosters.save(prompter))
        return false;
    if (m_resultsDesk.modified() && prompter.askYesNo(LangKey{"main", "SHIFOUBAOCUNCHENGJI"}) && !saveResults(prompter))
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
    AnswerKey& key = m_keys.key();
    if (position >= 0)
        key.templatePosition = static_cast<std::int16_t>(position);
    key.templateName = m_template.name;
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

void Workbench::followKey(const KeyReadOutcome& outcome, KeySource source, Prompter& prompter)
{
    if (outcome.questionsRead)
        m_grading.recreateScores();
    AnswerKey& key = m_keys.key();
    if (source == KeySource::ListedFile) {
        if (!outcome.templateName.empty()) {
            auto named = LoadCardTemplate(m_data.root(), outcome.templateName);
            if (named) {
                const auto found = std::find(m_templateNames.begin(), m_templateNames.end(), outcome.templateName);
                const int position =
                    found == m_templateNames.end() ? -1 : static_cast<int>(found - m_templateNames.begin());
                const std::int16_t keyPosition = key.templatePosition;
                applyTemplate(std::move(*named), position);
                key.templatePosition = keyPosition;
            }
        }
        // A key written by this program names its template: when that template
        // is listed, it is the key's template wherever the list puts it today.
        // The position alone cannot name the first template (only a position
        // above 0 is taken) and moves when a template is added; keys of older
        // installations store no name and keep the position rule.
        if (const int named = listedTemplate(outcome.storedTemplateName); named >= 0)
            key.templatePosition = static_cast<std::int16_t>(named);
    }
    // Showing the key selects its template in the template list, which loads it.
    selectTemplate(key.templatePosition, prompter);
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

} // namespace tallyon

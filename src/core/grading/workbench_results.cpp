// Results sets and the analysis pass of the workbench.

#include <algorithm>
#include <set>

#include "common/text.h"
#include "grading/desk_files.h"
#include "grading/regrade_preview.h"
#include "grading/results_set.h"
#include "grading/workbench.h"

namespace tallyon {

namespace fs = std::filesystem;

namespace {

bool BaseNameRefused(std::string_view base) { return base.find_first_of("\\/:.") != std::string_view::npos; }

} // namespace

ResultsTables Workbench::resultsTables()
{
    return ResultsTables{m_resultsDesk.tableForLoading(), m_keys.key(), m_grading.answersForLoading(), m_grading.scoresForLoading(),
                         m_grading.listForLoading(), m_status};
}

bool Workbench::selectResultsFile(int entry, Prompter& prompter)
{
    m_resultsDesk.filesForSaving().select(entry);
    if (entry <= 0 || entry >= m_resultsDesk.filesForSaving().count())
        return false;
    const std::string base = ResultsBaseName(m_resultsDesk.filesForSaving().entry(entry));
    const Result<KeyReadOutcome> loaded = LoadResultsSetChecked(ResultsPaths(m_data, base), resultsTables());
    if (!loaded) {
        // A damaged or mixed set is shown to no one: the tables stay as they were.
        prompter.showMessage(LangKey{"main", "WENJIANSUNHUAI"}, "\n\n" + loaded.error().detail);
        return false;
    }
    const KeyReadOutcome& key = *loaded;
    if (!key.templateName.empty()) {
        auto named = LoadCardTemplate(m_data.root(), key.templateName);
        if (named) {
            const std::int16_t keyPosition = m_keys.key().templatePosition;
            const auto found = std::find(m_templateNames.begin(), m_templateNames.end(), key.templateName);
            applyTemplate(std::move(*named),
                          found == m_templateNames.end() ? -1 : static_cast<int>(found - m_templateNames.begin()));
            m_keys.key().templatePosition = keyPosition;
        }
    }
    // The set was graded with the template its key names: take it when listed,
    // so the analysis counts exam-number digits and item names of that card.
    if (const int named = listedTemplate(key.storedTemplateName); named >= 0) {
        m_keys.key().templatePosition = static_cast<std::int16_t>(named);
        if (named != m_templatePosition)
            selectTemplate(named, prompter);
    }
    m_grading.forgetCurrentRow();
    // A status text of no known language is kept as it was, and said once.
    std::string unknown;
    for (int row = 1; row <= m_grading.list().rowCount(); ++row)
        if (m_grading.list().card(row).status == GradingStatus::Unrecognised)
            unknown += (unknown.empty() ? " " : ", ") + std::to_string(row);
    if (!unknown.empty())
        prompter.showMessage(LangKey{"main", "ZHUANGTAIBUKESHIBIE"}, unknown);

    // The examinees of the set become the roster, so that the analysis pass
    // rebuilds the table that was saved (names and additional scores included)
    // instead of joining the cards with whatever roster is in memory. Without
    // exam-number digits every card was appended after the roster rows, so the
    // roster is the rows before the cards.
    const MergedResults& table = m_resultsDesk.results();
    const int merged = table.rowCount();
    const int rosterRows = examDigits() == 0 ? std::max(merged - m_grading.list().rowCount(), 0) : merged;
    // A card that was not on the roster had a row of its own: it is no
    // examinee of the roster, and stays "not on roster" at the next check.
    std::set<std::string> notOnRoster;
    for (int row = 1; row <= m_grading.list().rowCount(); ++row)
        if (const GradedCard& card = m_grading.list().card(row); card.status == GradingStatus::NotOnRoster)
            notOnRoster.insert(Trim(card.examNumber));
    Roster examinees;
    for (int r = 1; r <= rosterRows; ++r)
        if (!notOnRoster.contains(Trim(table.cell(r, kMergedExamNumber))))
            examinees.appendRow(table.cell(r, kMergedExamNumber), table.cell(r, kMergedName),
                                table.cell(r, kMergedAdditional));
    // The roster in memory is no longer the file selected in the roster list.
    m_rosters.replaceWithSetExaminees(std::move(examinees));

    enterResultsArea();
    return true;
}

bool Workbench::saveResults(Prompter& prompter)
{
    const int entry = m_resultsDesk.filesForSaving().selected();
    if (entry <= 0)
        return saveResultsAs(prompter);
    const std::string base = ResultsBaseName(m_resultsDesk.filesForSaving().entry(entry));
    if (BaseNameRefused(base)) {
        prompter.showMessage(LangKey{"main", "wenjianmingchongfucaozuoquxiao"});
        return false;
    }
    if (!SaveResultsSet(ResultsPaths(m_data, base), resultsTables())) {
        prompter.showMessage(LangKey{"main", "WENJIANBAOCUNSHIBAI"});
        return false;
    }
    m_resultsDesk.markSaved();
    reportPageCopies(keepPageCopies(base), prompter);
    return true;
}

bool Workbench::saveResultsAs(Prompter& prompter)
{
    return SaveUnderNewName(
        prompter, m_data, kResultsFolder, ".CHO", m_resultsDesk.filesForSaving(), true,
        [&](const std::string& name) {
            if (!SaveResultsSet(ResultsPaths(m_data, name), resultsTables()))
                return false;
            m_resultsDesk.markSaved();
            reportPageCopies(keepPageCopies(name), prompter);
            return true;
        },
        [&](int entry) { selectResultsFile(entry, prompter); });
}

Result<void> Workbench::saveResultsNamed(std::string_view base)
{
    const std::string name = Trim(base);
    if (!IsPlainFileName(name) || BaseNameRefused(name))
        return MakeFailure(FailureCode::InvalidName, "not a plain file name without a dot: " + std::string(base));
    const bool exists = ListedNameExists(m_data.list(kResultsFolder, "CHO"), name, 4);
    auto saved = SaveResultsSet(ResultsPaths(m_data, name), resultsTables());
    if (!saved)
        return saved;
    m_resultsDesk.markSaved();
    if (!exists)
        m_resultsDesk.filesForSaving().append(name + ".CHO");
    return keepPageCopies(name);
}

void Workbench::runAnalysisPass()
{
    m_resultsDesk.analyse(m_rosters.roster(), m_grading.list(), m_grading.answers(), examDigits(), m_itemCount,
                          m_keys.key());
}

void Workbench::applyRegrade(const AnswerKey& key)
{
    m_keys.key() = key;
    RescoreCards(m_keys.key(), m_template.options, m_hasTemplate ? m_template.questions : kMaxQuestions, m_grading.answers(),
                 m_grading.scoresForLoading(), m_grading.listForLoading());
    m_keys.markModified();
    m_resultsDesk.markModified();
    runAnalysisPass();
}

void Workbench::enterResultsArea()
{
    runAnalysisPass();
    m_resultsDesk.markModified();
}

} // namespace tallyon

// Results sets and the analysis pass of the workbench.

#include <algorithm>
#include <numeric>
#include <set>
#include <system_error>

#include "common/text.h"
#include "grading/desk_files.h"
#include "grading/regrade_preview.h"
#include "grading/results_set.h"
#include "grading/workbench.h"

namespace tallyon {

namespace fs = std::filesystem;

namespace {

// The extensions of a set's files, in the order a delete removes them; the
// commit record goes last.
constexpr std::array<std::string_view, 7> kResultsExtensions = {".TXT", ".CHO", ".DAN", ".JAN", ".FEN", ".REV", ".SET"};

constexpr std::string_view kDeleteTitle = "Note!";
constexpr std::string_view kDeleteQuestion = "Will you really delete the achievenemt file: ";

bool BaseNameRefused(std::string_view base) { return base.find_first_of("\\/:.") != std::string_view::npos; }

} // namespace

ResultsTables Workbench::resultsTables()
{
    return ResultsTables{m_results, m_keys.key(), m_grading.answersForLoading(), m_grading.scoresForLoading(),
                         m_grading.listForLoading(), m_status};
}

bool Workbench::selectResultsFile(int entry, Prompter& prompter)
{
    m_resultsFiles.select(entry);
    if (entry <= 0 || entry >= m_resultsFiles.count())
        return false;
    const std::string base = ResultsBaseName(m_resultsFiles.entry(entry));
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
    m_questionOrder.clear();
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
    const int merged = m_results.rowCount();
    const int rosterRows = examDigits() == 0 ? std::max(merged - m_grading.list().rowCount(), 0) : merged;
    // A card that was not on the roster had a row of its own: it is no
    // examinee of the roster, and stays "not on roster" at the next check.
    std::set<std::string> notOnRoster;
    for (int row = 1; row <= m_grading.list().rowCount(); ++row)
        if (const GradedCard& card = m_grading.list().card(row); card.status == GradingStatus::NotOnRoster)
            notOnRoster.insert(Trim(card.examNumber));
    Roster examinees;
    for (int r = 1; r <= rosterRows; ++r)
        if (!notOnRoster.contains(Trim(m_results.cell(r, kMergedExamNumber))))
            examinees.appendRow(m_results.cell(r, kMergedExamNumber), m_results.cell(r, kMergedName),
                                m_results.cell(r, kMergedAdditional));
    // The roster in memory is no longer the file selected in the roster list.
    m_rosters.replaceWithSetExaminees(std::move(examinees));

    enterResultsArea();
    return true;
}

bool Workbench::saveResults(Prompter& prompter)
{
    const int entry = m_resultsFiles.selected();
    if (entry <= 0)
        return saveResultsAs(prompter);
    const std::string base = ResultsBaseName(m_resultsFiles.entry(entry));
    if (BaseNameRefused(base)) {
        prompter.showMessage(LangKey{"main", "wenjianmingchongfucaozuoquxiao"});
        return false;
    }
    if (!SaveResultsSet(ResultsPaths(m_data, base), resultsTables())) {
        prompter.showMessage(LangKey{"main", "WENJIANBAOCUNSHIBAI"});
        return false;
    }
    m_resultsModified = false;
    reportPageCopies(keepPageCopies(base), prompter);
    return true;
}

bool Workbench::saveResultsAs(Prompter& prompter)
{
    return SaveUnderNewName(
        prompter, m_data, kResultsFolder, ".CHO", m_resultsFiles, true,
        [&](const std::string& name) {
            if (!SaveResultsSet(ResultsPaths(m_data, name), resultsTables()))
                return false;
            m_resultsModified = false;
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
    m_resultsModified = false;
    if (!exists)
        m_resultsFiles.append(name + ".CHO");
    return keepPageCopies(name);
}

void Workbench::deleteResultsFile(Prompter& prompter)
{
    const int entry = m_resultsFiles.selected();
    if (entry <= 0) {
        prompter.showMessage(LangKey{"main", "BUYUNXUSHANCHUKONGDECHENGJIWENJIAN"});
        return;
    }
    const std::string base = ResultsBaseName(m_resultsFiles.entry(entry));
    if (!prompter.askYesNoLiteral(kDeleteTitle, std::string(kDeleteQuestion) + base))
        return;
    for (std::string_view extension : kResultsExtensions) {
        std::error_code ignored;
        const fs::path file = m_data.resolve(std::string(kResultsFolder) + "/" + base + std::string(extension));
        if (fs::is_regular_file(file, ignored))
            fs::remove(file, ignored);
    }
    m_resultsFiles.remove(entry);
}

void Workbench::runAnalysisPass()
{
    m_results.merge(m_rosters.roster(), m_grading.list(), examDigits(), m_itemCount);
    m_results.rank();
    AnalyseItems(m_results, m_grading.answers(), examDigits(), m_keys.key());
    m_questionOrder.resize(static_cast<std::size_t>(answerKey().questionCount));
    std::iota(m_questionOrder.begin(), m_questionOrder.end(), 1);
    m_statistics = ComputeStatistics(m_results, answerKey());
}

void Workbench::applyRegrade(const AnswerKey& key)
{
    m_keys.key() = key;
    RescoreCards(m_keys.key(), m_template.options, m_hasTemplate ? m_template.questions : kMaxQuestions, m_grading.answers(),
                 m_grading.scoresForLoading(), m_grading.listForLoading());
    m_keys.markModified();
    m_resultsModified = true;
    runAnalysisPass();
}

void Workbench::enterResultsArea()
{
    runAnalysisPass();
    m_resultsModified = true;
}

const std::string& Workbench::resultsGridCell(int gridRow, int gridColumn) const
{
    return m_results.cell(m_results.rowAtRank(gridRow), gridColumn);
}

void Workbench::sortResultsByHeader(int gridColumn)
{
    m_sortDescending = !m_sortDescending;
    m_results.sortDisplayBy(gridColumn, m_sortDescending);
}

std::vector<ItemAnalysisRow> Workbench::itemAnalysisRows() const
{
    std::vector<ItemAnalysisRow> rows;
    const int count = answerKey().questionCount;
    const bool ordered = static_cast<int>(m_questionOrder.size()) == count;
    for (int i = 1; i <= count; ++i)
        rows.push_back(MakeItemAnalysisRow(answerKey(), ordered ? m_questionOrder[static_cast<std::size_t>(i - 1)] : i));
    return rows;
}

void Workbench::sortItemAnalysisByHeader(int column)
{
    m_sortDescending = !m_sortDescending;
    m_questionOrder = SortQuestionOrder(answerKey(), column, m_sortDescending);
}

std::vector<StatisticsCell> Workbench::statisticsGrid() const { return StatisticsGrid(m_statistics, answerKey().bandWidth); }

} // namespace tallyon

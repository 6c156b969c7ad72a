// The results area: the analysis pass and the list of results sets.

#include "grading/results_desk.h"

#include <array>
#include <string_view>
#include <system_error>

#include "grading/item_analysis.h"
#include "grading/results_set.h"

namespace tallyon {

namespace fs = std::filesystem;

namespace {

// The extensions of a set's files, in the order a delete removes them; the
// commit record goes last.
constexpr std::array<std::string_view, 7> kResultsExtensions = {".TXT", ".CHO", ".DAN", ".JAN", ".FEN", ".REV", ".SET"};

constexpr std::string_view kDeleteTitle = "Note!";
constexpr std::string_view kDeleteQuestion = "Will you really delete the achievenemt file: ";

} // namespace

void ResultsDesk::fillList()
{
    m_files.assign(m_data.list(kResultsFolder, "CHO"));
    m_files.select(0);
}

void ResultsDesk::analyse(const Roster& roster, const GradingList& list, const AnswerMatrix& answers, int examDigits,
                          int itemCount, AnswerKey& key)
{
    // Order matters: the table is merged before it is ranked, and item analysis and statistics
    // read the ranked table.
    m_results.merge(roster, list, examDigits, itemCount);
    m_results.rank();
    AnalyseItems(m_results, answers, examDigits, key);
    // The statistics are counted with the key the item analysis has just written into.
    m_statistics = ComputeStatistics(m_results, key);
}

void ResultsDesk::deleteFile(Prompter& prompter)
{
    const int entry = m_files.selected();
    // Entry 0, or no selection (negative), names no set, so the desk shows a message and asks
    // nothing.
    if (entry <= 0) {
        prompter.showMessage(LangKey{"main", "BUYUNXUSHANCHUKONGDECHENGJIWENJIAN"});
        return;
    }
    const std::string base = ResultsBaseName(m_files.entry(entry));
    if (!prompter.askYesNoLiteral(kDeleteTitle, std::string(kDeleteQuestion) + base))
        return;
    // Each of the seven extensions is tried in turn, so the commit record goes last; absent or
    // non-regular files are skipped, and removal errors are ignored.
    for (std::string_view extension : kResultsExtensions) {
        std::error_code ignored;
        const fs::path file = m_data.resolve(std::string(kResultsFolder) + "/" + base + std::string(extension));
        if (fs::is_regular_file(file, ignored))
            fs::remove(file, ignored);
    }
    // The entry is removed even if a file could not be deleted.
    m_files.remove(entry);
}

} // namespace tallyon

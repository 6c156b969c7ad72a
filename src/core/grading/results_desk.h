#pragma once
// The results area's state: the merged results table (one row per examinee,
// with its card links and rank order), the class statistics, the list of the
// results sets ("ChengJi/*.CHO") and whether the results have changed since
// they were last saved or loaded. The analysis pass that rebuilds the table
// from the roster and the graded cards lives here too.
//
// Loading and saving a set touch every area (key, matrices, grading list,
// roster), so they stay with the workbench, which reaches the table and the
// list through tableForLoading() and filesForSaving().

#include <vector>

#include "grading/answer_key.h"
#include "grading/card_matrices.h"
#include "grading/file_list.h"
#include "grading/grading_list.h"
#include "grading/merged_results.h"
#include "grading/roster.h"
#include "shell/data_folder.h"
#include "shell/prompter.h"

namespace tallyon {

class ResultsDesk {
public:
    // `data` outlives the desk.
    explicit ResultsDesk(const DataFolder& data) : m_data(data) {}

    const MergedResults& results() const { return m_results; }
    const Statistics& statistics() const { return m_statistics; }
    const FileList& files() const { return m_files; }
    bool modified() const { return m_modified; }
    void markModified() { m_modified = true; }
    void markSaved() { m_modified = false; }

    // Fills the list from the data folder and selects entry 0.
    void fillList();
    // The analysis pass: merges the roster with the cards of `list`, ranks,
    // writes each question's item analysis into `key` and counts the
    // statistics. `examDigits` 0 appends every card after the roster rows.
    void analyse(const Roster& roster, const GradingList& list, const AnswerMatrix& answers, int examDigits,
                 int itemCount, AnswerKey& key);
    // Empties the merged table (every card was deleted).
    void clearTable() { m_results.clear(); }
    // The statistics grid's cells, top to bottom.
    std::vector<StatisticsCell> statisticsGrid(int bandWidth) const { return StatisticsGrid(m_statistics, bandWidth); }
    // Entry 0: "BUYUNXUSHANCHUKONGDECHENGJIWENJIAN". Else asks (title "Note!")
    // "Will you really delete the achievenemt file: " + base; Yes deletes the
    // set's files that exist, removes the entry and selects entry 0. The
    // tables stay.
    void deleteFile(Prompter& prompter);

    MergedResults& tableForLoading() { return m_results; }
    FileList& filesForSaving() { return m_files; }

private:
    const DataFolder& m_data;
    MergedResults m_results;
    Statistics m_statistics;
    FileList m_files;
    bool m_modified = false;
};

} // namespace tallyon

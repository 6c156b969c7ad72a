// Grading runs of the workbench: the grading session's runs with the
// messages of the grading area around them.

#include <algorithm>

#include "common/text.h"
#include "grading/hand_correction.h"
#include "grading/workbench.h"
#include "imaging/card_pages.h"

namespace tallyon {

namespace fs = std::filesystem;

// Every read and correction takes the key, template and item count at the moment of the call, so a
// template change made between runs applies to the next read. The template pointer is null when no
// template is loaded.
GradingBasis Workbench::basis() const
{
    return GradingBasis{answerKey(), m_hasTemplate ? &m_template : nullptr, m_itemCount};
}

// Exam numbers are checked before any message is shown, so the message appears over an up-to-date
// list.
void Workbench::finishRun(const RunSummary& summary, Prompter& prompter)
{
    checkExamNumbers();
    // A stopped run says so, with the number of cards it read: "finished"
    // would hide the cards left unread.
    if (summary.stopped)
        prompter.showMessage(LangKey{"main", "YUEJUANYIZHONGZHI"}, " " + std::to_string(summary.read));
    else
        prompter.showNotice(LangKey{"main", "YUEJUANCHULIWANBI"});
}

// No stop token is taken and finishRun is not used, so this run never reports itself as stopped.
// It reports a run in which fewer cards were recognised than read in its own way.
RunSummary Workbench::gradeImageFile(const fs::path& image, Prompter& prompter)
{
    // A PDF or TIFF file gives a card for each page, named as a folder run
    // names them; any other file is one card.
    RunSummary summary;
    // reserveRows records in summary.skipped the pages that found no free row; no rows at all
    // means the list is full.
    const std::vector<int> rows = m_grading.reserveRows(ExpandCardPages(image), summary);
    if (rows.empty()) {
        prompter.showMessage(LangKey{"main", "YUEJUANLIEBIAOYIMAN"});
        return summary;
    }
    // done numbers the rows 1..n against a total of rows.size(). For example, three pages give
    // done {1, 2, 3} and a total of 3.
    std::vector<int> done(rows.size());
    for (std::size_t i = 0; i < done.size(); ++i)
        done[i] = static_cast<int>(i) + 1;
    const RunSummary read = m_grading.readRows(rows, done, static_cast<int>(rows.size()), basis());
    // Only the read counts are copied, so summary.skipped from reserveRows survives.
    summary.read = read.read;
    summary.recognised = read.recognised;
    summary.failed = read.failed;
    if (read.recognised < read.read)
        prompter.showMessage(LangKey{"main", "QINGJIANCHADATIKAHETUXIANGSHEBEIBINGCHONGXINSHURU"});
    else
        prompter.showNotice(LangKey{"main", "YUEJUANCHULIWANBI"});
    if (summary.skipped > 0)
        prompter.showMessage(LangKey{"main", "YUEJUANLIEBIAOYIMAN"});
    checkExamNumbers();
    return summary;
}

// Only one trailing separator is stripped, and only from paths longer than one character:
// "C:\cards\" becomes "C:\cards", while "/" stays "/". m_lastFolder keeps the stripped form.
RunSummary Workbench::gradeFolder(const fs::path& folder, Prompter& prompter, std::stop_token stop,
                                  const RunProgress& progress)
{
    std::string text = folder.string();
    if (text.size() > 1 && (text.back() == '/' || text.back() == '\\'))
        text.pop_back();
    m_lastFolder = text;
    return gradeAppended(ListCardImages(m_lastFolder), prompter, stop, progress);
}

RunSummary Workbench::gradeDocument(const fs::path& document, Prompter& prompter, std::stop_token stop,
                                    const RunProgress& progress)
{
    return gradeAppended(ExpandCardPages(document), prompter, stop, progress);
}

RunSummary Workbench::gradeAppended(const std::vector<fs::path>& images, Prompter& prompter, std::stop_token stop,
                                    const RunProgress& progress)
{
    RunSummary summary;
    const std::vector<int> rows = m_grading.reserveRows(images, summary);
    std::vector<int> done(rows.size());
    for (std::size_t i = 0; i < done.size(); ++i)
        done[i] = static_cast<int>(i) + 1;
    // readRows returns a fresh summary, so the skipped count from reserveRows is saved here and
    // restored after it.
    const int skipped = summary.skipped;
    summary = m_grading.readRows(rows, done, static_cast<int>(rows.size()), basis(), stop, progress);
    summary.skipped = skipped;
    finishRun(summary, prompter);
    if (skipped > 0)
        prompter.showMessage(LangKey{"main", "YUEJUANLIEBIAOYIMAN"});
    return summary;
}

// This run shows no messages. Each card read is reported through applied with its row, and exam
// numbers are still checked at the end.
RunSummary Workbench::gradeFiles(const std::vector<fs::path>& images, std::stop_token stop,
                                 const RunProgress& progress,
                                 const std::function<void(int row, const CardReading& reading)>& applied)
{
    RunSummary summary;
    const std::vector<int> rows = m_grading.reserveRows(images, summary);
    std::vector<int> done(rows.size());
    for (std::size_t i = 0; i < done.size(); ++i)
        done[i] = static_cast<int>(i) + 1;
    const int skipped = summary.skipped;
    summary = m_grading.readRows(rows, done, static_cast<int>(rows.size()), basis(), stop, progress, applied);
    summary.skipped = skipped;
    checkExamNumbers();
    return summary;
}

RunSummary Workbench::continueGrading(Prompter& prompter, std::stop_token stop, const RunProgress& progress)
{
    // An empty list gets a message and an all-zero summary instead of an empty run.
    if (m_grading.list().rowCount() == 0) {
        prompter.showMessage(LangKey{"main", "QINGXIANDAORUTUXIANG"});
        return {};
    }
    const std::vector<int> rows = rowsToReadAgain(m_grading.rowsNotNormal(), prompter);
    // Here done is the row numbers themselves, against the list's whole row count, not 1..n.
    const RunSummary summary = m_grading.readRows(rows, rows, m_grading.list().rowCount(), basis(), stop, progress);
    finishRun(summary, prompter);
    return summary;
}

RunSummary Workbench::gradeAllAgain(Prompter& prompter, std::stop_token stop, const RunProgress& progress)
{
    if (m_grading.list().rowCount() == 0) {
        prompter.showMessage(LangKey{"main", "QINGXIANDAORUTUXIANG"});
        return {};
    }
    // All rows are offered, but rowsToReadAgain may still drop hand-corrected ones.
    const std::vector<int> rows = rowsToReadAgain(m_grading.allRows(), prompter);
    const RunSummary summary = m_grading.readRows(rows, rows, m_grading.list().rowCount(), basis(), stop, progress);
    finishRun(summary, prompter);
    return summary;
}

void Workbench::regradeSelected(int row, Prompter& prompter)
{
    if (!m_grading.list().contains(row))
        return;
    const fs::path image = m_grading.list().card(row).image;
    // cardPictureFile falls back to a kept page copy, so a card whose original page is gone can
    // still be regraded.
    if (!CardImageExists(cardPictureFile(image))) {
        prompter.showMessage(LangKey{"main", "GAIDATIKAWENJIANBUCUNZAIWUFAYUEJUAN"});
        return;
    }
    // An empty result means the user kept the row's corrections. Nothing is read then, and no
    // notice is shown.
    if (rowsToReadAgain({row}, prompter).empty())
        return;
    m_grading.readRows({row}, {1}, 1, basis());
    checkExamNumbers();
    prompter.showNotice(LangKey{"main", "YUEJUANCHULIWANBI"});
}

// Answering yes returns every row, corrected ones included. Answering no removes the corrected
// rows. The search needs the rows from rowsWithCorrections in ascending order.
std::vector<int> Workbench::rowsToReadAgain(std::vector<int> rows, Prompter& prompter) const
{
    const std::vector<int> corrected = m_grading.rowsWithCorrections(rows);
    if (corrected.empty())
        return rows;
    // The count is shown only for more than one row: three corrected rows add " (3)", and one adds
    // nothing.
    const std::string count = corrected.size() > 1 ? " (" + std::to_string(corrected.size()) + ")" : std::string();
    if (prompter.askYesNo(LangKey{"main", "SHIFOUFANGQIXIUZHENG"}, count))
        return rows;
    std::erase_if(rows, [&](int row) { return std::binary_search(corrected.begin(), corrected.end(), row); });
    return rows;
}

// The exam number check runs before the analysis pass, so the pass sees current statuses.
void Workbench::afterCorrection()
{
    checkExamNumbers();
    m_resultsDesk.markModified();
    runAnalysisPass();
}

bool Workbench::correctAnswer(int listRow, int question, std::string_view typed)
{
    if (!m_grading.correctAnswer(listRow, question, typed, basis(), correctionTime()))
        return false;
    afterCorrection();
    return true;
}

bool Workbench::correctExamNumber(int listRow, std::string examNumber)
{
    if (!m_grading.correctExamNumber(listRow, std::move(examNumber), correctionTime()))
        return false;
    afterCorrection();
    return true;
}

// Unlike the other corrections, this one reruns neither the exam number check nor the analysis
// pass; it only marks the results as modified.
bool Workbench::acceptReading(int listRow, int place)
{
    if (!m_grading.acceptReading(listRow, place, correctionTime()))
        return false;
    m_resultsDesk.markModified();
    return true;
}

std::vector<ReviewQueueEntry> Workbench::reviewQueue() const
{
    // The additional score comes from the first roster row whose exam number matches, after
    // trimming and upper-casing both sides. A card not on the roster scores 0.0.
    return BuildReviewQueue(m_grading.list(), m_grading.scores(), answerKey(), [this](const GradedCard& card) {
        const std::string number = ToUpperAscii(Trim(card.examNumber));
        for (int r = 1; r <= roster().rowCount(); ++r)
            if (ToUpperAscii(Trim(roster().cell(r, kRosterExamNumber))) == number)
                return ParseNumber(roster().cell(r, kRosterAdditional));
        return 0.0;
    });
}

int Workbench::appendGradedCard(const fs::path& imageFile, const ScoredReading& card)
{
    return m_grading.append(imageFile, card, basis());
}

int Workbench::findExamNumber(std::string_view examNumber, const std::vector<int>& rows, Prompter& prompter)
{
    // A result of 0 means the number was not found among rows. The notice is shown and the 0 is
    // passed on.
    const int row = m_grading.findExamNumber(examNumber, rows);
    if (row == 0)
        prompter.showNotice(LangKey{"main", "ZHAOBUDAOKAOHAO"});
    return row;
}

void Workbench::deleteSelectedCard(int row, Prompter& prompter)
{
    if (!m_grading.list().contains(row))
        return;
    // The path is copied before removeRow, because the card is no longer there afterwards.
    const std::string image = Trim(m_grading.list().card(row).image);
    // The row goes whatever the answer; the question decides only whether the image file is
    // deleted as well. A failed delete is ignored silently.
    m_grading.removeRow(row);
    // The question names the file on a line of its own.
    if (prompter.askYesNo(LangKey{"main", "SHIFOUYAOSHANCHUTUXIANGWENJIAN"}, "\n" + image)) {
        std::error_code ignored;
        fs::remove(image, ignored);
    }
    prompter.showNotice(LangKey{"main", "GAIDATIKAYISHANCHU"});
    checkExamNumbers();
}

void Workbench::deleteAllCards(Prompter& prompter)
{
    // The item count is capped at the columns the grid has from kFirstItemColumn to
    // kGradingColumns. It is 0 without a template.
    m_grading.clear();
    // Back to the items of the current template: the grid loses the columns of
    // earlier, larger templates, and cards read next keep their items.
    m_itemCount = m_hasTemplate ? std::min<int>(static_cast<int>(m_template.items.size()),
                                                kGradingColumns - kFirstItemColumn + 1)
                                : 0;
    m_resultsDesk.clearTable();
    prompter.showNotice(LangKey{"main", "QUANBUDATIKAWENJIANYISHANCHU"});
}

std::optional<fs::path> Workbench::editableImage(int row) const
{
    if (!m_grading.list().contains(row))
        return std::nullopt;
    const fs::path image = m_grading.list().card(row).image;
    std::error_code error;
    // A missing path, a folder or a failed check all give nullopt.
    if (!fs::is_regular_file(image, error))
        return std::nullopt;
    return image;
}

void Workbench::setGradingCell(int row, int column, std::string text)
{
    // Only columns from kExamNumberColumn through kGradingColumns are accepted; anything else is
    // ignored.
    if (!m_grading.list().contains(row) || column < kExamNumberColumn || column > kGradingColumns)
        return;
    // A new exam number for a card that was read is a hand correction like
    // any other: recorded, and the card marked corrected.
    if (column == kExamNumberColumn && m_grading.list().card(row).wasRead()) {
        // Refused: the same number, or one the records cannot keep.
        if (m_grading.correctExamNumber(row, text, correctionTime()))
            afterCorrection();
        return;
    }
    // Anything else typed is recorded as well (setCell).
    m_grading.setCell(row, column, std::move(text), correctionTime());
    // Only an exam-number edit needs the check; other cells only mark the results modified.
    if (column == kExamNumberColumn)
        checkExamNumbers(); // with the roster, which the session's own check lacks
    m_resultsDesk.markModified();
}

// m_clock, when set, replaces the real time for every correction record.
std::string Workbench::correctionTime() const { return m_clock ? m_clock() : CorrectionTimeNow(); }

std::vector<ExamineeAnswerRow> Workbench::examineeAnswers(int listRow) const
{
    std::vector<ExamineeAnswerRow> rows;
    for (int q = 1; q <= answerKey().questionCount; ++q) {
        const std::string answer = m_grading.answers().at(listRow, q);
        // An answer counts as wrong when its parsed number differs from the key's, so two texts
        // that parse alike match.
        rows.push_back(ExamineeAnswerRow{q, OptionLetters(answer), ParseNumber(answer) != ParseNumber(answerKey().answer(q))});
    }
    return rows;
}

} // namespace tallyon

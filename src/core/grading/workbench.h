#pragma once
// The workbench: everything the main window works on, in one object that the
// desktop program and the batch tool both drive. It holds one object per area:
//  - the answer-key desk (key, key files, edits) and the roster desk (roster,
//    roster files, edits), see key_desk.h and roster_desk.h;
//  - the grading session (grading list, answers and score matrices, runs);
//  - the results desk (merged table with card links and rank order,
//    statistics, results-set files), see results_desk.h;
// and what they share: the current card template and the additional-item count,
// which only grows (a template with more items raises it; filling the file
// lists and deleting all cards reset it to 0), and the template list.
// The order the grids show rows in, and their header sorts, belong to the
// window: here rows are list rows and merged rows.
// Where an operation tells or asks the user something it goes through the
// Prompter by language key (section "main"), so tests script the answers;
// nothing is left for a window to decide.
//
// Numbering: rows, questions and columns are 1-based everywhere in this
// interface, as the files number them: a card is its grading-list row, a
// column is the list's or the merged table's column. Out-of-range reads give
// "" or 0.
//
// Threads: the object is not shared between threads. Runs over many cards read
// the cards on worker threads internally and apply the results on the calling
// thread in list order; the progress callback is called on the calling thread
// after each card is applied, and is the only place where the tables may be
// read while a run is going. The result of a run never depends on the number of
// reading threads.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "grading/answer_key.h"
#include "grading/card_matrices.h"
#include "grading/file_list.h"
#include "grading/grading_list.h"
#include "grading/grading_session.h"
#include "grading/item_analysis.h"
#include "grading/key_desk.h"
#include "grading/merged_results.h"
#include "grading/ordered_reader.h"
#include "grading/results_desk.h"
#include "grading/results_set.h"
#include "grading/review_queue.h"
#include "grading/roster.h"
#include "grading/roster_desk.h"
#include "grading/scoring.h"
#include "imaging/image_loader.h"
#include "imaging/image_view.h"
#include "recognition/card_reading.h"
#include "shell/data_folder.h"
#include "shell/language.h"
#include "shell/prompter.h"
#include "template/card_template.h"

namespace tallyon {

// One row of the examinee-answers grid of a graded card.
struct ExamineeAnswerRow {
    int question = 0;
    std::string letters; // the card's answer as letters ("13" -> "AC")
    bool differs = false; // numeric value of the answer differs from the key's: red cell
};

class Workbench {
public:
    // `statusTexts` are the status texts of the current language (see
    // LoadStatusTexts): the results-set files are written in them. `reader`
    // reads card images (tests inject their own).
    Workbench(DataFolder dataFolder, StatusTexts statusTexts, CardReader reader = DefaultCardReader());
    // The areas refer to the data folder and to the workbench itself.
    Workbench(const Workbench&) = delete;
    Workbench& operator=(const Workbench&) = delete;

    const DataFolder& dataFolder() const { return m_data; }
    const StatusTexts& statusTexts() const { return m_status; }

    // ---------------------------------------------------------------- tables
    const AnswerKey& answerKey() const { return m_keys.key(); }
    const Roster& roster() const { return m_rosters.roster(); }
    const GradingSession& grading() const { return m_grading; }
    const GradingList& gradingList() const { return m_grading.list(); }
    const AnswerMatrix& answers() const { return m_grading.answers(); }
    const ScoreMatrix& scores() const { return m_grading.scores(); }
    const MergedResults& results() const { return m_resultsDesk.results(); }
    const Statistics& statistics() const { return m_resultsDesk.statistics(); }
    bool resultsModified() const { return m_resultsDesk.modified(); }

    // ------------------------------------------------------ file lists, start
    const FileList& resultsFiles() const { return m_resultsDesk.files(); }
    // Template names (the "*.DTK" files of "DaTiKa" without extension).
    const std::vector<std::string>& templateNames() const { return m_templateNames; }

    // Fills the four lists from the data folder, resets the additional-item
    // count to 0, then selects the remembered key and roster entries (the texts
    // of the settings "USER"/"SHIJUAN" and "USER"/"MINGCE": selected when their
    // numeric value is below the list's entry count, which loads the file;
    // otherwise the list keeps no selection) and results entry 0.
    void initialiseFileLists(std::string_view savedKeyPosition, std::string_view savedRosterPosition,
                             Prompter& prompter);
    // The positions to remember ("SHIJUAN", "MINGCE"): the selected entries.
    int keyListPosition() const { return m_keys.files().selected(); }
    int rosterListPosition() const { return m_rosters.files().selected(); }

    // Counts the entries of the temporary image folder ("Bmp"); done at start-up.
    // The page copies of the results sets (page_copies.h) are no temporary
    // files: they are neither counted nor deleted here.
    void countTemporaryImages();
    // When the main window becomes active: when the kept count exceeds 8000 ask
    // "SHIFOUYAOQINGCHULINSHIWENJIAN" and on Yes delete every other file in
    // "Bmp"; the kept count becomes 0 either way, so it asks at most once.
    void checkTemporaryFolder(Prompter& prompter);

    // Exit: asks "SHIFOUEXIT" (No is the default); No returns false. Yes asks,
    // for each modified flag in the order key, roster, results,
    // "SHIFOUBAOCUNDAAN", "SHIFOUBAOCUNMINGCE", "SHIFOUBAOCUNCHENGJI" and saves
    // on Yes; returns true (the program ends). A save answered Yes that does not
    // happen (it fails, or its save-as is cancelled) returns false at once.
    bool confirmExit(Prompter& prompter);

    // -------------------------------------------------------------- template
    const CardTemplate& cardTemplate() const { return m_template; }
    bool hasTemplate() const { return m_hasTemplate; }
    // Position of the current template in templateNames(); -1 none.
    int templatePosition() const { return m_templatePosition; }
    // Loads the template at `position`. A missing or damaged file keeps the
    // current template and shows the failure's message when it has one; returns
    // false. A template with more additional items raises the item count.
    bool selectTemplate(int position, Prompter& prompter);
    // Additional items shown by the grading and results grids (only grows).
    int additionalItemCount() const { return m_itemCount; }
    // Caption of additional item i (1..count) from the templates loaded so far.
    std::string additionalItemName(int item) const;

    // ------------------------------------------------- answer key and roster
    // The answer-key area: the key, its file list and edits. A key read from a
    // file loads the template it names and re-creates the score table.
    KeyDesk& keys() { return m_keys; }
    const KeyDesk& keys() const { return m_keys; }
    // The roster area: the roster, its file list and edits.
    RosterDesk& rosters() { return m_rosters; }
    const RosterDesk& rosters() const { return m_rosters; }

    // ---------------------------------------------------------------- grading
    // Reading threads of the runs over many cards (default: the number of
    // cores, at most 4; at least 1).
    void setReadThreads(int threads) { m_grading.setReadThreads(threads); }
    // The grading-list row last read (the card the window shows); 0 none.
    int currentRow() const { return m_grading.currentRow(); }
    // The folder of the previous folder run (the folder picker starts there).
    const std::filesystem::path& lastFolder() const { return m_lastFolder; }
    // The orientation carried to the next card read.
    Orientation carriedOrientation() const { return m_grading.carriedOrientation(); }

    // Grades one image file (the app asks for it): appends a row and reads it;
    // a PDF or TIFF file appends a row for each page (ExpandCardPages), as a
    // folder run does. A card that cannot be read (any page of such a file)
    // shows "QINGJIANCHADATIKAHETUXIANGSHEBEIBINGCHONGXINSHURU"; otherwise the
    // notice "YUEJUANCHULIWANBI". Pages beyond the list's room are left out
    // with "YUEJUANLIEBIAOYIMAN". Then checks the exam numbers.
    RunSummary gradeImageFile(const std::filesystem::path& image, Prompter& prompter);
    // Grades the pages of a PDF or TIFF file as a run over many cards, which
    // can be stopped and shows its progress (the app's choice for a file of
    // more than one page), ending as a folder run ends.
    RunSummary gradeDocument(const std::filesystem::path& document, Prompter& prompter, std::stop_token stop = {},
                             const RunProgress& progress = {});
    // Grades the "*.JPG" then the "*.BMP" files of a folder (each group in name
    // order, letter case of the extension ignored): reserves a row for each, then
    // reads them in list order until done or stopped. Rows left unread keep an
    // empty status (continue picks them up). Ends with the exam-number check
    // and the notice "YUEJUANCHULIWANBI" (a stopped run: the
    // message "YUEJUANYIZHONGZHI" followed by the number of cards read). The
    // window then shows the list sorted by status.
    RunSummary gradeFolder(const std::filesystem::path& folder, Prompter& prompter, std::stop_token stop = {},
                           const RunProgress& progress = {});
    // Grades the given image files as a folder run does, without messages (the
    // batch tool).
    // `applied` (optional) sees each card's list row and reading as it is applied.
    RunSummary gradeFiles(const std::vector<std::filesystem::path>& images, std::stop_token stop = {},
                          const RunProgress& progress = {},
                          const std::function<void(int row, const CardReading& reading)>& applied = {});
    // Re-reads every row whose status is neither normal nor corrected.
    // G = 0 shows "QINGXIANDAORUTUXIANG". Both this and gradeAllAgain ask
    // "SHIFOUFANGQIXIUZHENG" (with the count) when rows to read hold hand
    // corrections; No leaves those rows out of the run.
    RunSummary continueGrading(Prompter& prompter, std::stop_token stop = {}, const RunProgress& progress = {});
    // Re-reads every row. Every run that reads a card again reads a page whose
    // document is gone from the selected set's copy of it (cardPictureFile).
    RunSummary gradeAllAgain(Prompter& prompter, std::stop_token stop = {}, const RunProgress& progress = {});
    // Re-reads the card of list row `row` (0 does nothing). A missing image
    // shows "GAIDATIKAWENJIANBUCUNZAIWUFAYUEJUAN". A card with hand corrections
    // asks "SHIFOUFANGQIXIUZHENG" first; No keeps the card as it is. Then
    // checks the exam numbers and shows the notice "YUEJUANCHULIWANBI".
    void regradeSelected(int row, Prompter& prompter);

    // Reads and scores a picture for the next row without adding it (camera,
    // scanner). The carried orientation moves on as for any card read.
    ScoredReading readPicture(const ImageView& picture) { return m_grading.readPicture(picture, basis()); }
    // Appends a card read by readPicture with its saved image file as a normal
    // row at the end of the list and the grid. Returns its row; 0 when the list
    // is full.
    int appendGradedCard(const std::filesystem::path& imageFile, const ScoredReading& card);

    // Marks illegal ("0") and duplicate exam numbers, and, when the roster has
    // rows, exam numbers it does not list (linear in G). Runs after every run,
    // every hand correction and whenever the grading grid is filled.
    void checkExamNumbers() { m_grading.checkExamNumbers(&roster()); }

    // Hand corrections of list row `listRow` (see GradingSession): the answer
    // of a question typed as letters A..G, several or none; the exam number;
    // or the reading of a review place accepted as it is. Each is recorded
    // with the time (setCorrectionClock), then the exam numbers are checked
    // again and the analysis pass runs, so the score, the results and the
    // statistics follow at once; the results are marked modified. False when
    // refused (nothing changes).
    bool correctAnswer(int listRow, int question, std::string_view typed);
    bool correctExamNumber(int listRow, std::string examNumber);
    bool acceptReading(int listRow, int place);
    // The clock corrections are stamped with (tests set a fixed one).
    void setCorrectionClock(std::function<std::string()> clock) { m_clock = std::move(clock); }
    // The cards to review, in the order of the review queue; a card's
    // additional score is the roster's for its exam number.
    std::vector<ReviewQueueEntry> reviewQueue() const;
    // The first of `rows` (list rows in the order the grid shows them) whose
    // exam number is exactly `examNumber`; 0 and the notice "ZHAOBUDAOKAOHAO"
    // when none.
    int findExamNumber(std::string_view examNumber, const std::vector<int>& rows, Prompter& prompter);
    // Deletes the card of list row `row`: later rows move up with their
    // answers and scores; asks "SHIFOUYAOSHANCHUTUXIANGWENJIAN" + CR + path and
    // on Yes deletes the image file; notice "GAIDATIKAYISHANCHU". The window
    // then shows the list sorted by status.
    void deleteSelectedCard(int row, Prompter& prompter);
    // Empties the grading list, the matrices and the merged table; item count 0;
    // notice "QUANBUDATIKAWENJIANYISHANCHU". Image files stay on disk.
    void deleteAllCards(Prompter& prompter);
    // The image of list row `row` to open in an image editor, when it exists.
    std::optional<std::filesystem::path> editableImage(int row) const;
    // A grading grid edit: list column c (3 exam number, 4 card score (its
    // numeric value; blank is no score), 5.. items) of list row r. The image
    // and status columns are not edited. A new exam number of a card that was
    // read is a hand correction (correctExamNumber); any other change is
    // recorded as one too (GradingSession::setCell), and a card score typed
    // by hand stands when the cards are scored again against a new key. Any
    // exam-number edit runs the exam-number check. Sets the results modified
    // flag.
    void setGradingCell(int row, int column, std::string text);
    // True when the row's status is normal (a white row; otherwise the grid
    // paints its first four cells light red).
    bool isNormal(int listRow) const { return m_grading.list().card(listRow).isNormal(); }
    // The examinee-answers grid of list row `listRow`: questions 1..Q.
    std::vector<ExamineeAnswerRow> examineeAnswers(int listRow) const;

    // ---------------------------------------------------------------- results
    // The results area: the merged table, the statistics, the set list, the
    // modified flag (deleting a set is the desk's own).
    ResultsDesk& resultsDesk() { return m_resultsDesk; }
    const ResultsDesk& resultsDesk() const { return m_resultsDesk; }
    // Entry 0 does nothing; another entry loads the set: merged table, key,
    // matrices, grading list; the roster table becomes the set's examinees
    // (exam number, name, additional score of each merged row) so the analysis
    // rebuilds what was saved, and the roster list selects entry 0; then
    // enterResultsArea().
    // Returns whether a set was loaded (a damaged set is refused with
    // "WENJIANSUNHUAI" and the reason, and the tables stay as they were).
    bool selectResultsFile(int entry, Prompter& prompter);
    // Entry 0 (or none): save as. A base name holding "\", ":" or "." shows
    // "wenjianmingchongfucaozuoquxiao". Writes the five files; no message.
    bool saveResults(Prompter& prompter);
    // As KeyDesk::saveAs for "ChengJi"; a new set is appended and selected (loaded).
    bool saveResultsAs(Prompter& prompter);
    // Saves the current tables as set `base` in "ChengJi" without dialogue (the
    // batch tool). Refuses a name that is not a plain file name.
    Result<void> saveResultsNamed(std::string_view base);
    // Every save above also keeps, in "Bmp", the set's copy of each card that
    // is a page of a PDF or TIFF file (grading/page_copies.h). When some page
    // gets none, the set stays saved and the save says so: the two desktop
    // saves show kPageCopiesMissingKey with the pages, saveResultsNamed fails
    // with KeepPageCopies's failure.

    // The file a card's picture is read from: `image` itself, or, when that
    // names a page whose document is gone, the copy of the page that the
    // selected results set keeps, when there is one.
    std::filesystem::path cardPictureFile(const std::filesystem::path& image) const;
    // Decodes a card's picture: `image`, or, when it cannot be loaded (its
    // document is gone or unreadable), the selected results set's copy of the
    // page; the failure of `image` when there is no copy.
    Result<Image> loadCardPicture(const std::filesystem::path& image, const LoadOptions& options = {}) const;

    // Merge, rank, item analysis, statistics.
    void runAnalysisPass();
    // Makes `key` the current key, re-scores every card read from its stored
    // answers (no image is read again) and runs the analysis pass; the key and
    // the results are marked modified.
    void applyRegrade(const AnswerKey& key);
    // Switching to the results area: the analysis pass, then the results
    // modified flag is set.
    void enterResultsArea();

private:
    // What the cards are graded against now.
    GradingBasis basis() const;
    // The tables a results set loads into and saves from.
    ResultsTables resultsTables();

    // Follows a key read into the key desk: its template, the score table.
    void followKey(const KeyReadOutcome& outcome, KeySource source, Prompter& prompter);
    void applyTemplate(CardTemplate cardTemplate, int position);
    // Position in the template list of the template a key file names, or -1.
    int listedTemplate(std::string_view storedName) const;
    // The exam-number check and the run's last word: the
    // notice "YUEJUANCHULIWANBI", or for a stopped run "YUEJUANYIZHONGZHI"
    // followed by the number of cards read.
    void finishRun(const RunSummary& summary, Prompter& prompter);
    // A run over `images` appended to the list, ending with finishRun.
    RunSummary gradeAppended(const std::vector<std::filesystem::path>& images, Prompter& prompter,
                             std::stop_token stop, const RunProgress& progress);
    // The rows of a run again over `rows`, without those whose corrections
    // the user keeps.
    std::vector<int> rowsToReadAgain(std::vector<int> rows, Prompter& prompter) const;
    void afterCorrection();
    // Whether a file of the picture folder is one that housekeeping keeps.
    std::function<bool(const std::filesystem::path&)> keptPicture() const;
    // The time a correction is stamped with now.
    std::string correctionTime() const;
    // The page copies of set `base`, and the message of a save that misses some.
    Result<void> keepPageCopies(std::string_view base) const;
    static void reportPageCopies(const Result<void>& kept, Prompter& prompter);
    int examDigits() const { return m_hasTemplate ? m_template.digits : 0; }

    DataFolder m_data;
    StatusTexts m_status;

    KeyDesk m_keys;
    RosterDesk m_rosters;
    GradingSession m_grading;
    ResultsDesk m_resultsDesk;

    CardTemplate m_template;
    bool m_hasTemplate = false;
    int m_templatePosition = -1;
    int m_itemCount = 0;
    std::vector<std::string> m_itemNames;
    std::vector<std::string> m_templateNames;


    std::filesystem::path m_lastFolder;
    std::size_t m_temporaryImages = 0;
    std::function<std::string()> m_clock;
};

// The status texts of the current language; a text the language file
// lacks is its key ("WUFASHIBEI"), so they stay apart.
StatusTexts LoadStatusTexts(const LanguageTable& language);

} // namespace tallyon

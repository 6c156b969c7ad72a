#pragma once
// The grading session: the ordered list of graded cards of one key and
// template, their answers and question scores, and the runs that read cards
// into it. Every run reads through the shared ordered reader, scores each
// reading against the key afterwards, and applies the cards in list order on
// the calling thread; the result never depends on the number of threads.
//
// The session says nothing to the user: the workbench shows the messages of
// the grading area around these calls. Rows are list rows 1..G.

#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "grading/answer_key.h"
#include "grading/card_matrices.h"
#include "grading/grading_list.h"
#include "grading/ordered_reader.h"
#include "grading/roster.h"
#include "grading/scoring.h"
#include "imaging/image_view.h"
#include "recognition/card_reading.h"
#include "template/card_template.h"

namespace tallyon {

// Progress of a run: card `done` of `total` has been applied (the app's bar and
// its "done/total" label).
using RunProgress = std::function<void(int done, int total)>;

struct RunSummary {
    int read = 0;          // cards read
    int recognised = 0;    // of which recognised
    int failed = 0;        // of which not recognised
    int skipped = 0;       // images left out because the grading list was full
    bool stopped = false;  // the stop token ended the run early
};

// A card read from a picture (camera frame, scanner page) that is not yet in the
// grading list, with its scores: the caller saves the picture and then appends it.
struct ScoredReading {
    CardReading reading;
    CardScores scores;
    ReadOptions options; // what it was read with
    bool success() const { return reading.success; }
};

// What the cards are graded against: the key, the card template (null when
// none is loaded: every card is then unreadable) and the number of additional
// items the list shows.
struct GradingBasis {
    const AnswerKey& key;
    const CardTemplate* cardTemplate = nullptr;
    int itemCount = 0;
};

// Called after each card of a run is applied: its list row and reading.
using CardApplied = std::function<void(int row, const CardReading& reading)>;

class GradingSession {
public:
    explicit GradingSession(CardReader reader = DefaultCardReader());

    const GradingList& list() const { return m_list; }
    const AnswerMatrix& answers() const { return m_answers; }
    const ScoreMatrix& scores() const { return m_scores; }
    // The list row last read (the card the window shows); 0 none.
    int currentRow() const { return m_currentRow; }
    // The orientation carried to the next card read.
    Orientation carriedOrientation() const { return m_orientation; }
    // Reading threads of the runs over many cards (at least 1).
    int readThreads() const { return m_threads; }
    void setReadThreads(int threads);
    // Where the picture of a card's image is read from (default: the image
    // itself); the card keeps its own image name whatever file is read.
    void setPictureSource(std::function<std::filesystem::path(const std::filesystem::path&)> source)
    {
        m_pictureSource = std::move(source);
    }

    // Appends a row holding only the image path; 0 when the list is full.
    int appendRow(std::string image) { return m_list.appendRow(std::move(image)); }
    // Appends a row per image (at most up to the list's capacity; the others
    // are counted in summary.skipped) and returns the rows.
    std::vector<int> reserveRows(const std::vector<std::filesystem::path>& images, RunSummary& summary);
    // Reads list rows `rows` in order; progress reports (progressDone[i], total).
    RunSummary readRows(const std::vector<int>& rows, const std::vector<int>& progressDone, int total,
                        const GradingBasis& basis, std::stop_token stop = {}, const RunProgress& progress = {},
                        const CardApplied& applied = {});
    // Every row, or the rows whose status is neither normal nor corrected.
    std::vector<int> allRows() const;
    std::vector<int> rowsNotNormal() const;
    // How many cards need review (their doubt says so).
    int cardsToReview() const;

    // Reads and scores a picture for the next row without adding it. The
    // carried orientation moves on as for any card read.
    ScoredReading readPicture(const ImageView& picture, const GradingBasis& basis);
    // Appends a card read by readPicture with its saved image file. Returns its
    // row; 0 when the list is full.
    int append(const std::filesystem::path& imageFile, const ScoredReading& card, const GradingBasis& basis);

    // Marks illegal ("0") and duplicate exam numbers, and, with a roster of
    // at least one row, the exam numbers of read cards it does not list
    // (trimmed, letter case ignored, as the merge matches them); linear in G.
    // The other marks of earlier checks go; a card corrected by hand is
    // marked corrected when no check marks it.
    void checkExamNumbers(const Roster* roster = nullptr);

    // Hand corrections (each recorded on the card with the value it
    // replaces and `time`). A corrected answer is typed as letters A..G (or
    // digits), several or none; the card is scored again at once and marked
    // corrected. Refused (false, nothing changes): a row or question out of
    // range, a card not read, a typed answer that is no set of the card's
    // options. The caller runs the exam-number check afterwards.
    bool correctAnswer(int row, int question, std::string_view typed, const GradingBasis& basis, std::string time);
    // The exam number (trimmed) of a card that was read; the same number, and
    // one holding a double quote (the record files could not keep it), are
    // refused.
    bool correctExamNumber(int row, std::string examNumber, std::string time);
    // Accepts the reading of review place `place` (kExamNumberPlace, a
    // question, kWholeCardPlace) as it is; false when the card has no such
    // open place.
    bool acceptReading(int row, int place, std::string time);
    // The rows of `rows` that hold corrections or accepted readings (reading
    // them again drops those).
    std::vector<int> rowsWithCorrections(const std::vector<int>& rows) const;
    // The first of `rows` (list rows, in the order shown) whose exam number is
    // exactly `examNumber`; 0 none.
    int findExamNumber(std::string_view examNumber, const std::vector<int>& rows) const;
    // Removes list row `row` with its answers and scores; later rows move up.
    void removeRow(int row);
    // Empties the list and the matrices.
    void clear();
    // Sets a card's exam number (runs the exam-number check), card score (its
    // numeric value; blank is none) or item from list column 3, 4 or 5..20.
    // What is typed over a value is recorded as a hand correction stamped
    // `time`, so reading the card again asks first and the audit shows it; a
    // read card with a changed score or item becomes corrected.
    void setCell(int row, int column, std::string text, std::string time);

    // The tables a results set loads into and saves from.
    GradingList& listForLoading() { return m_list; }
    AnswerMatrix& answersForLoading() { return m_answers; }
    ScoreMatrix& scoresForLoading() { return m_scores; }
    // After a set was loaded: no card is current.
    void forgetCurrentRow() { m_currentRow = 0; }
    // A new key's questions: every question score is read again from scratch.
    void recreateScores() { m_scores.clear(); }

private:
    void applyCard(int row, const CardReading& reading, const CardScores& scores, const GradingBasis& basis);
    CardReading noTemplateReading() const;
    // Scores row `row` again from its stored answers.
    void rescore(int row, const GradingBasis& basis);

    CardReader m_reader;
    std::function<std::filesystem::path(const std::filesystem::path&)> m_pictureSource;
    int m_threads = 1;
    GradingList m_list;
    AnswerMatrix m_answers;
    ScoreMatrix m_scores;
    int m_currentRow = 0;
    Orientation m_orientation = Orientation::Unknown;
};

// What a reading is read with under a key: questions up to the key's count.
ReadOptions ReadOptionsFor(const AnswerKey& key);
// Scores a reading against a key (nothing for a card not read).
CardScores ScoreReading(const AnswerKey& key, const CardTemplate* cardTemplate, const CardReading& reading);

// The card images of a folder as a folder run takes them: the "*.JPG" files,
// then the "*.BMP" files (extension case ignored), each group in name order,
// then the pages of its PDF and TIFF files (ListCardDocumentPages).
// A missing or unreadable folder lists nothing.
std::vector<std::filesystem::path> ListCardImages(const std::filesystem::path& folder);

} // namespace tallyon

/*
 * Grades card images. It lists the images in a folder, reserves one list row per image, reads the
 * cards through the card reader, scores each reading against the answer key, and writes the result
 * into the grading list and into the answer and score matrices kept beside it. checkExamNumbers
 * then sets the duplicate, illegal and not-on-roster statuses. The hand edits (setCell,
 * correctAnswer, correctExamNumber, acceptReading) record HandCorrection entries and recompute the
 * status; correctAnswer also rescores the card. The list and both matrices share 1-based row
 * numbers and must move together, as removeRow does. m_orientation carries the orientation of one
 * reading into the next.
 */
#include "grading/grading_session.h"

#include <algorithm>
#include <numeric>
#include <unordered_map>

#include "common/text.h"
#include "grading/hand_correction.h"
#include "grading/regrade_preview.h"
#include "imaging/card_pages.h"

namespace tallyon {

namespace fs = std::filesystem;

// The result holds the .jpg files sorted by name, then the .bmp files sorted by name, then the
// document pages. Sorting is by byte value, so "card10" comes before "card2". If the folder cannot
// be opened, the error-code iterator yields nothing and only the document pages are returned.
std::vector<fs::path> ListCardImages(const fs::path& folder)
{
    std::vector<std::string> jpegs, bitmaps;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        std::error_code ignored;
        // An entry whose type cannot be queried is skipped rather than ending the listing.
        if (!entry.is_regular_file(ignored))
            continue;
        const std::string name = entry.path().filename().string();
        const std::string extension = entry.path().extension().string();
        if (EqualsIgnoreCase(extension, ".jpg"))
            jpegs.push_back(name);
        else if (EqualsIgnoreCase(extension, ".bmp"))
            bitmaps.push_back(name);
    }
    std::sort(jpegs.begin(), jpegs.end());
    std::sort(bitmaps.begin(), bitmaps.end());
    std::vector<fs::path> images;
    images.reserve(jpegs.size() + bitmaps.size());
    for (const auto& name : jpegs)
        images.push_back(folder / name);
    for (const auto& name : bitmaps)
        images.push_back(folder / name);
    for (auto& page : ListCardDocumentPages(folder))
        images.push_back(std::move(page));
    return images;
}

ReadOptions ReadOptionsFor(const AnswerKey& key)
{
    ReadOptions options;
    // Questions are read up to the key's question count (none without a key).
    options.questionLimit = key.questionCount;
    return options;
}

CardScores ScoreReading(const AnswerKey& key, const CardTemplate* cardTemplate, const CardReading& reading)
{
    // A failed reading or a missing template gives empty scores, so no cells are stored and the
    // card has no score.
    if (!reading.success || cardTemplate == nullptr)
        return {};
    return ScoreCard(key, reading.answers, cardTemplate->options);
}

GradingSession::GradingSession(CardReader reader) : m_reader(std::move(reader)) {}

// Any count below 1 is raised to 1.
void GradingSession::setReadThreads(int threads) { m_threads = std::max(threads, 1); }

CardReading GradingSession::noTemplateReading() const
{
    CardReading reading;
    reading.orientation = m_orientation;
    reading.failure = MakeFailure(FailureCode::Other, "no card template is loaded");
    return reading;
}

void GradingSession::applyCard(int row, const CardReading& reading, const CardScores& scores,
                               const GradingBasis& basis)
{
    // The non-const card() throws for a bad row; callers pass rows from reserveRows or appendRow.
    GradedCard& card = m_list.card(row);
    // Answers are stored for every question read, but scores only where the scorer gave a cell.
    // Matrix entries for later questions are left as they were.
    for (std::size_t i = 0; i < reading.answers.size(); ++i) {
        const int question = static_cast<int>(i) + 1;
        m_answers.set(row, question, reading.answers[i]);
        if (i < scores.cells.size() && scores.cells[i])
            m_scores.set(row, question, *scores.cells[i]);
    }
    card.unrecognisedStatus.clear();
    card.failure = reading.failure;
    if (reading.success) {
        card.status = GradingStatus::Normal;
        card.examNumber = reading.examNumber;
        card.score = scores.card;
        // Items 1..count take the reading's; columns beyond the count stay.
        const int items = std::min<int>(basis.itemCount, kMaxListItems);
        if (static_cast<int>(card.items.size()) < items)
            card.items.resize(static_cast<std::size_t>(items));
        for (int i = 0; i < items; ++i)
            card.items[static_cast<std::size_t>(i)] =
                i < static_cast<int>(reading.items.size()) ? reading.items[static_cast<std::size_t>(i)] : std::string();
    } else {
        card.status = GradingStatus::Unreadable;
        card.examNumber.clear();
        card.score.reset();
        // Item 16 (grid column 20) is never stored and stays as it was.
        const std::string last = card.item(kMaxListItems);
        card.items.clear();
        if (!last.empty()) {
            card.items.resize(kMaxListItems);
            card.items.back() = last;
        }
    }
    card.doubt.reset();
    if (reading.success) {
        card.doubt = reading.doubt;
        // The per-place margins are dropped, as they are not kept with the card.
        card.doubt->digitMargins = {};
        card.doubt->answerMargins = {};
        card.doubt->itemMargins = {};
    }
    // A new reading replaces what the hand corrected in the old one.
    card.corrections.clear();
    card.geometry.reset();
    if (reading.frame.found)
        card.geometry = GeometryOf(reading, ReadOptionsFor(basis.key));
    // The orientation is carried forward whether or not the reading succeeded.
    m_orientation = CarriedAfter(reading, m_orientation);
    m_currentRow = row;
}

// All rows are appended before any reading, so row numbers follow the image order. When the list
// fills, the rest are counted as skipped. For example, with 9998 rows and 5 images, 2 rows are
// reserved and skipped is 3.
std::vector<int> GradingSession::reserveRows(const std::vector<fs::path>& images, RunSummary& summary)
{
    std::vector<int> rows;
    rows.reserve(images.size());
    for (std::size_t i = 0; i < images.size(); ++i) {
        const int row = m_list.appendRow(images[i].string());
        if (row == 0) {
            summary.skipped = static_cast<int>(images.size() - i);
            break;
        }
        rows.push_back(row);
    }
    return rows;
}

RunSummary GradingSession::readRows(const std::vector<int>& rows, const std::vector<int>& progressDone, int total,
                                    const GradingBasis& basis, std::stop_token stop, const RunProgress& progress,
                                    const CardApplied& applied)
{
    RunSummary summary;
    std::vector<fs::path> images;
    images.reserve(rows.size());
    for (int row : rows) {
        const fs::path image = m_list.card(row).image;
        // m_pictureSource can change the file that is actually read; the list keeps the original
        // path.
        images.push_back(m_pictureSource ? m_pictureSource(image) : image);
    }

    // progressDone must run parallel to rows, because progressDone[i] is reported after rows[i] is
    // applied.
    const auto apply = [&](std::size_t i, CardReading& reading) {
        applyCard(rows[i], reading, ScoreReading(basis.key, basis.cardTemplate, reading), basis);
        ++summary.read;
        ++(reading.success ? summary.recognised : summary.failed);
        if (applied)
            applied(rows[i], reading);
        if (progress)
            progress(progressDone[i], total);
        return true;
    };
    if (basis.cardTemplate == nullptr) {
        // Nothing can be read: every card is unreadable, as a reader would say.
        for (std::size_t i = 0; i < rows.size(); ++i) {
            CardReading reading = noTemplateReading();
            apply(i, reading);
            if (stop.stop_requested()) {
                // Stop is checked after applying, so at least one card is marked. stopped is true
                // only when rows remained unread.
                summary.stopped = i + 1 < rows.size();
                break;
            }
        }
        return summary;
    }
    const OrderedReadSummary run = ReadCardsInOrder(images, *basis.cardTemplate, ReadOptionsFor(basis.key), m_threads,
                                                    stop, apply, {m_orientation, m_reader});
    summary.stopped = run.stopped;
    return summary;
}

std::vector<int> GradingSession::allRows() const
{
    std::vector<int> rows(static_cast<std::size_t>(m_list.rowCount()));
    std::iota(rows.begin(), rows.end(), 1);
    return rows;
}

std::vector<int> GradingSession::rowsNotNormal() const
{
    std::vector<int> rows;
    for (int row = 1; row <= m_list.rowCount(); ++row)
        if (!m_list.card(row).isSound())
            rows.push_back(row);
    return rows;
}

int GradingSession::cardsToReview() const
{
    int count = 0;
    for (int row = 1; row <= m_list.rowCount(); ++row)
        count += m_list.card(row).needsReview() ? 1 : 0;
    return count;
}

ScoredReading GradingSession::readPicture(const ImageView& picture, const GradingBasis& basis)
{
    ScoredReading card;
    card.options = ReadOptionsFor(basis.key);
    card.reading = basis.cardTemplate ? ReadCard(picture, *basis.cardTemplate, card.options, m_orientation)
                                      : noTemplateReading();
    card.scores = ScoreReading(basis.key, basis.cardTemplate, card.reading);
    m_orientation = CarriedAfter(card.reading, m_orientation);
    return card;
}

int GradingSession::append(const fs::path& imageFile, const ScoredReading& card, const GradingBasis& basis)
{
    const int row = m_list.appendRow(imageFile.string());
    if (row == 0)
        return 0;
    applyCard(row, card.reading, card.scores, basis);
    return row;
}

// The first pass turns every judged status (normal, duplicate, illegal, not on roster) back into
// Normal or Corrected. NotRead, Unreadable and Unrecognised are left as they are. The later passes
// then judge again from the current numbers.
void GradingSession::checkExamNumbers(const Roster* roster)
{
    const int count = m_list.rowCount();
    // Exam numbers with a positive value, by exact text: how many rows hold each.
    std::unordered_map<std::string, int> holders;
    for (int row = 1; row <= count; ++row) {
        GradedCard& card = m_list.card(row);
        if (card.status == GradingStatus::DuplicateExamNumber || card.status == GradingStatus::IllegalExamNumber
            || card.status == GradingStatus::NotOnRoster || card.status == GradingStatus::Normal)
            card.status = card.isCorrected() ? GradingStatus::Corrected : GradingStatus::Normal;
        // A card that does not look like one of its template has no exam
        // number to judge: its review says why.
        const bool wrongCard = card.doubt && card.doubt->reason == DoubtReason::WrongTemplate;
        // "0" has no positive value, so it is never counted as a duplicate below.
        if (card.examNumber == "0" && !wrongCard) {
            card.status = GradingStatus::IllegalExamNumber;
            card.unrecognisedStatus.clear();
        }
        // Numbers are counted by their exact text, so "012" and "12" are not duplicates of each
        // other.
        if (ParseNumber(card.examNumber) > 0)
            ++holders[card.examNumber];
    }
    // Every row whose number another row holds too is a duplicate.
    for (int row = 1; row <= count; ++row) {
        GradedCard& card = m_list.card(row);
        if (ParseNumber(card.examNumber) > 0 && holders[card.examNumber] > 1) {
            // Any card with a shared positive number becomes a duplicate, whatever its status, and
            // this overrides an illegal mark.
            card.status = GradingStatus::DuplicateExamNumber;
            card.unrecognisedStatus.clear();
        }
    }
    // With no roster, or an empty one, no card is marked not on roster, and the first pass has
    // already cleared any earlier such status.
    if (roster == nullptr || roster->rowCount() == 0)
        return;
    // The roster's exam numbers as the merge matches them: trimmed, letter
    // case ignored.
    std::unordered_map<std::string, bool> listed;
    for (int r = 1; r <= roster->rowCount(); ++r)
        listed[ToUpperAscii(Trim(roster->cell(r, kRosterExamNumber)))] = true;
    for (int row = 1; row <= count; ++row) {
        GradedCard& card = m_list.card(row);
        const std::string number = ToUpperAscii(Trim(card.examNumber));
        const bool wrongCard = card.doubt && card.doubt->reason == DoubtReason::WrongTemplate;
        // Only sound cards are checked, so duplicate and illegal cards keep their status. An empty
        // number is never flagged.
        if (card.isSound() && !number.empty() && !wrongCard && !listed.contains(number))
            card.status = GradingStatus::NotOnRoster;
    }
}

// Returns the first match in the order of `rows`, compared by exact text, or 0 when there is none.
int GradingSession::findExamNumber(std::string_view examNumber, const std::vector<int>& rows) const
{
    for (int row : rows)
        if (m_list.contains(row) && m_list.card(row).examNumber == examNumber)
            return row;
    return 0;
}

void GradingSession::removeRow(int row)
{
    if (!m_list.contains(row))
        return;
    const int last = m_list.rowCount();
    m_list.removeRow(row);
    // The matrices are given the old last row so they can shift the rows after `row` up by one.
    m_answers.removeRow(row, last);
    m_scores.removeRow(row, last);
    // The current row follows its card, or is cleared when that card is removed.
    if (m_currentRow == row)
        m_currentRow = 0;
    else if (m_currentRow > row)
        --m_currentRow;
}

void GradingSession::clear()
{
    m_list.clear();
    m_scores.clear();
    m_answers.clear();
    m_currentRow = 0;
}

void GradingSession::setCell(int row, int column, std::string text, std::string time)
{
    // Only columns 3..20 can be edited; the image path and the status cannot.
    if (!m_list.contains(row) || column < kExamNumberColumn || column > kGradingColumns)
        return;
    GradedCard& card = m_list.card(row);
    // What the place held and what it holds now, in the forms the audit keeps.
    const auto record = [&](int place, std::string before, std::string after) {
        if (before != after)
            card.corrections.push_back(HandCorrection{place, std::move(before), std::move(after), time});
    };
    const auto scoreText = [](const std::optional<double>& score) {
        return score ? Trim(CardScoreText(*score)) : std::string();
    };
    if (column == kExamNumberColumn) {
        // As for a correction of a read card: a quote would end a record's field.
        if (text.find('"') != std::string::npos)
            return;
        record(kExamNumberPlace, card.examNumber, text);
        card.examNumber = std::move(text);
        // All rows are judged again, because a changed number can create or end a duplicate on
        // other rows.
        checkExamNumbers();
        return;
    }
    if (column == kCardScoreColumn) {
        // Trimmed score texts are compared, so typing the same score again records nothing.
        const std::string before = scoreText(card.score);
        if (Trim(text).empty())
            card.score.reset();
        else
            card.score = ParseNumber(text);
        record(kCardScorePlace, before, scoreText(card.score));
    } else {
        const int item = column - kFirstItemColumn + 1;
        // Items are added up to the edited one. For example, editing column 9 (item 5) on a card
        // with two items leaves items 3..4 empty.
        if (static_cast<int>(card.items.size()) < item)
            card.items.resize(static_cast<std::size_t>(item));
        record(ItemPlace(item), card.items[static_cast<std::size_t>(item - 1)], text);
        card.items[static_cast<std::size_t>(item - 1)] = std::move(text);
    }
    // A duplicate, illegal or not-on-roster card keeps its status after the edit.
    if (card.isSound())
        card.status = card.isCorrected() ? GradingStatus::Corrected : GradingStatus::Normal;
}

namespace {

// What a place of a card holds now: the exam number, or the answer digits.
std::string PlaceValue(const GradedCard& card, const AnswerMatrix& answers, int row, int place)
{
    // The whole card, the card score and the items give "".
    return place == kExamNumberPlace ? card.examNumber : place >= 1 ? answers.at(row, place) : std::string();
}

} // namespace

bool GradingSession::correctAnswer(int row, int question, std::string_view typed, const GradingBasis& basis,
                                   std::string time)
{
    if (!m_list.contains(row) || question < 1 || question > basis.key.questionCount || question > kMatrixQuestions)
        return false;
    GradedCard& card = m_list.card(row);
    // A card whose score is none is refused, and that includes a read card whose score was typed
    // blank.
    if (!card.score)
        return false; // a card not read has no answers to correct
    // Without a template up to 7 options are allowed, and the count is clamped to 1..7.
    const int options = basis.cardTemplate ? basis.cardTemplate->options : 7;
    const std::optional<std::string> answer = AnswerFromTyped(typed, std::clamp(options, 1, 7));
    if (!answer)
        return false;
    // The correction is recorded even when the answer is unchanged. It then acts as an acceptance:
    // it settles the place without marking the card corrected.
    card.corrections.push_back(HandCorrection{question, m_answers.at(row, question), *answer, std::move(time)});
    m_answers.set(row, question, *answer);
    rescore(row, basis);
    if (card.isSound())
        card.status = card.isCorrected() ? GradingStatus::Corrected : GradingStatus::Normal;
    return true;
}

bool GradingSession::correctExamNumber(int row, std::string examNumber, std::string time)
{
    if (!m_list.contains(row))
        return false;
    GradedCard& card = m_list.card(row);
    if (!card.wasRead())
        return false;
    // The number is trimmed before the unchanged check, so " 12" over "12" is refused.
    examNumber = Trim(examNumber);
    // The record files quote their fields: a quote would end the field early.
    if (examNumber.find('"') != std::string::npos || examNumber == card.examNumber)
        return false;
    card.corrections.push_back(HandCorrection{kExamNumberPlace, card.examNumber, examNumber, std::move(time)});
    card.examNumber = std::move(examNumber);
    if (card.isSound())
        card.status = card.isCorrected() ? GradingStatus::Corrected : GradingStatus::Normal;
    return true;
}

bool GradingSession::acceptReading(int row, int place, std::string time)
{
    if (!m_list.contains(row))
        return false;
    GradedCard& card = m_list.card(row);
    const std::vector<int> places = ReviewPlaces(card);
    // Only review places can be accepted, and each one only once.
    if (std::find(places.begin(), places.end(), place) == places.end() || card.isSettled(place))
        return false;
    const std::string value = PlaceValue(card, m_answers, row, place);
    card.corrections.push_back(HandCorrection{place, value, value, std::move(time)});
    return true;
}

// Rows that hold only acceptances are included. Out-of-range rows read an empty card and are
// skipped.
std::vector<int> GradingSession::rowsWithCorrections(const std::vector<int>& rows) const
{
    std::vector<int> out;
    for (int row : rows)
        if (!m_list.card(row).corrections.empty())
            out.push_back(row);
    return out;
}

void GradingSession::rescore(int row, const GradingBasis& basis)
{
    // Without a template, kMaxQuestions questions and 7 options are assumed.
    const int templateQuestions = basis.cardTemplate ? basis.cardTemplate->questions : kMaxQuestions;
    const int options = basis.cardTemplate ? basis.cardTemplate->options : 7;
    // For example, a key of 60 questions on a 50-question template scores 50.
    const int limit = std::clamp(std::min<int>(basis.key.questionCount, templateQuestions), 0, kMatrixQuestions);
    std::vector<std::string> stored(static_cast<std::size_t>(limit));
    for (int q = 1; q <= limit; ++q)
        stored[static_cast<std::size_t>(q - 1)] = m_answers.at(row, q);
    const CardScores scores = RescoreAnswers(basis.key, stored, options, templateQuestions);
    for (std::size_t i = 0; i < scores.cells.size(); ++i)
        if (scores.cells[i])
            m_scores.set(row, static_cast<int>(i) + 1, *scores.cells[i]);
    // A card score typed by hand stands over the one the answers give.
    m_list.card(row).score = m_list.card(row).typedScore().value_or(scores.card);
}

} // namespace tallyon

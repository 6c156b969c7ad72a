// Grading runs of the workbench: reading cards into grading-list rows, the
// exam-number check and the housekeeping of the list.

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "common/text.h"
#include "grading/workbench.h"
#include "imaging/card_pages.h"

namespace tallyon {

namespace fs = std::filesystem;

namespace {

Orientation Normalised(Orientation orientation)
{
    return orientation == Orientation::Unknown ? Orientation::Upright : orientation;
}

// A card read with orientation `used` carried in, while the card before it in
// the list actually left `actual`: the reading stands when both are the same
// or when the card decided its orientation itself (a corner strictly darkest).
// Otherwise it is read again, so a run gives exactly what reading one card
// after another gives.
bool NeedsReRead(const CardReading& reading, Orientation used, Orientation actual)
{
    return Normalised(used) != Normalised(actual) && reading.orientationCarried;
}

// Cards read ahead of the one being applied, per reading thread: bounds the
// memory of a run whatever the folder size.
constexpr std::size_t kReadAheadPerThread = 2;

} // namespace

std::vector<fs::path> ListCardImages(const fs::path& folder)
{
    std::vector<std::string> jpegs, bitmaps;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        std::error_code ignored;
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

void Workbench::setReadThreads(int threads) { m_threads = std::max(threads, 1); }

ReadOptions Workbench::readOptions() const
{
    ReadOptions options;
    // Questions are read up to the key's question count (none without a key).
    options.questionLimit = m_key.questionCount;
    return options;
}

GradedCard Workbench::readImageFile(const fs::path& image, Orientation previous) const
{
    GradedCard card;
    if (!m_hasTemplate) {
        card.reading.failure = MakeFailure(FailureCode::Other, "no card template is loaded");
        return card;
    }
    CardScorer scorer(m_key, m_template.options);
    try {
        card.reading = m_reader(image, m_template, readOptions(), previous, &scorer);
    } catch (const std::exception& error) {
        // A reader never throws by contract; should one, the card is unreadable
        // and the run goes on.
        card.reading = CardReading{};
        card.reading.failure = MakeFailure(FailureCode::Other, error.what());
        return card;
    }
    card.cells = scorer.cells();
    card.cardScore = scorer.cardScore();
    return card;
}

void Workbench::applyCard(int row, const GradedCard& card)
{
    for (const auto& cell : card.cells) {
        m_answers.set(row, cell.question, cell.answer);
        if (cell.score)
            m_scores.set(row, cell.question, *cell.score);
    }
    if (card.success()) {
        m_list.setCell(row, kExamNumberColumn, card.reading.examNumber);
        m_list.setCell(row, kCardScoreColumn, CardScoreText(card.cardScore));
        const auto& items = card.reading.items;
        for (int i = 1; i <= m_itemCount; ++i)
            m_list.setCell(row, kCardScoreColumn + i,
                           i <= static_cast<int>(items.size()) ? items[static_cast<std::size_t>(i - 1)] : std::string());
        m_list.setCell(row, kStatusColumn, m_status.normal);
    } else {
        m_list.setCell(row, kStatusColumn, m_status.unreadable);
        m_list.clearFrom(row, kExamNumberColumn, kGradingStoredColumns);
    }
    if (card.reading.orientation != Orientation::Unknown)
        m_orientation = card.reading.orientation;
    m_currentRow = row;
}

RunSummary Workbench::readRows(const std::vector<int>& rows, const std::vector<int>& progressDone, int total,
                               std::stop_token stop, const RunProgress& progress, const CardApplied& applied)
{
    RunSummary summary;
    const std::size_t n = rows.size();
    std::vector<fs::path> images;
    images.reserve(n);
    for (int row : rows)
        images.emplace_back(m_list.cell(row, kImageColumn));

    // Applies card i in list order; true when the run goes on.
    const auto apply = [&](std::size_t i, const GradedCard& card) {
        applyCard(rows[i], card);
        ++summary.read;
        ++(card.success() ? summary.recognised : summary.failed);
        if (applied)
            applied(rows[i], card.reading);
        if (progress)
            progress(progressDone[i], total);
        if (stop.stop_requested()) {
            summary.stopped = i + 1 < n;
            return false;
        }
        return true;
    };

    const std::size_t threads = std::min<std::size_t>(static_cast<std::size_t>(m_threads), n);
    if (threads <= 1) {
        for (std::size_t i = 0; i < n; ++i)
            if (!apply(i, readImageFile(images[i], m_orientation)))
                break;
        return summary;
    }

    // Worker threads read ahead with the orientation carried into the run; the
    // calling thread applies the cards in list order and re-reads the rare card
    // whose result depends on the orientation carried in.
    struct Shared {
        std::mutex mutex;
        std::condition_variable changed;
        std::vector<std::unique_ptr<GradedCard>> done;
        std::size_t next = 0;
        std::size_t applied = 0;
        bool cancelled = false;
    } shared;
    shared.done.resize(n);
    const std::size_t window = threads * kReadAheadPerThread + 1;
    const Orientation guess = m_orientation;

    {
        std::vector<std::jthread> pool;
        for (std::size_t t = 0; t < threads; ++t)
            pool.emplace_back([&] {
                while (true) {
                    std::size_t i = 0;
                    {
                        std::unique_lock lock(shared.mutex);
                        shared.changed.wait(lock, [&] {
                            return shared.cancelled || shared.next >= n || shared.next < shared.applied + window;
                        });
                        if (shared.cancelled || shared.next >= n)
                            return;
                        i = shared.next++;
                    }
                    auto card = std::make_unique<GradedCard>(readImageFile(images[i], guess));
                    {
                        std::lock_guard lock(shared.mutex);
                        shared.done[i] = std::move(card);
                    }
                    shared.changed.notify_all();
                }
            });

        // However the loop ends (a callback may throw), the workers are told to
        // stop before the pool joins them.
        struct CancelOnExit {
            Shared& shared;
            ~CancelOnExit()
            {
                {
                    std::lock_guard lock(shared.mutex);
                    shared.cancelled = true;
                }
                shared.changed.notify_all();
            }
        } cancelOnExit{shared};

        for (std::size_t i = 0; i < n; ++i) {
            std::unique_ptr<GradedCard> card;
            {
                std::unique_lock lock(shared.mutex);
                shared.changed.wait(lock, [&] { return shared.done[i] != nullptr; });
                card = std::move(shared.done[i]);
            }
            if (NeedsReRead(card->reading, guess, m_orientation))
                *card = readImageFile(images[i], m_orientation);
            const bool goOn = apply(i, *card);
            {
                std::lock_guard lock(shared.mutex);
                shared.applied = i + 1;
                shared.cancelled = !goOn;
            }
            shared.changed.notify_all();
            if (!goOn)
                break;
        }
    } // the workers are cancelled, then the pool joins
    return summary;
}

std::vector<int> Workbench::reserveRows(const std::vector<fs::path>& images, RunSummary& summary)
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

void Workbench::finishRun(Prompter& prompter)
{
    sortGrading(kStatusColumn, false);
    checkExamNumbers();
    prompter.showNotice(LangKey{"main", "YUEJUANCHULIWANBI"});
}

RunSummary Workbench::gradeImageFile(const fs::path& image, Prompter& prompter)
{
    RunSummary summary;
    const int row = m_list.appendRow(image.string());
    if (row == 0) {
        summary.skipped = 1;
        prompter.showMessage(LangKey{"main", "YUEJUANLIEBIAOYIMAN"});
        return summary;
    }
    const GradedCard card = readImageFile(image, m_orientation);
    if (!card.success())
        prompter.showMessage(LangKey{"main", "QINGJIANCHADATIKAHETUXIANGSHEBEIBINGCHONGXINSHURU"});
    applyCard(row, card);
    summary.read = 1;
    ++(card.success() ? summary.recognised : summary.failed);
    if (card.success())
        prompter.showNotice(LangKey{"main", "YUEJUANCHULIWANBI"});
    sortGrading(kStatusColumn, false);
    checkExamNumbers();
    return summary;
}

RunSummary Workbench::gradeFolder(const fs::path& folder, Prompter& prompter, std::stop_token stop,
                                  const RunProgress& progress)
{
    std::string text = folder.string();
    if (text.size() > 1 && (text.back() == '/' || text.back() == '\\'))
        text.pop_back();
    m_lastFolder = text;

    RunSummary summary;
    const std::vector<int> rows = reserveRows(ListCardImages(m_lastFolder), summary);
    std::vector<int> done(rows.size());
    for (std::size_t i = 0; i < done.size(); ++i)
        done[i] = static_cast<int>(i) + 1;
    const int skipped = summary.skipped;
    summary = readRows(rows, done, static_cast<int>(rows.size()), stop, progress, {});
    summary.skipped = skipped;
    finishRun(prompter);
    if (skipped > 0)
        prompter.showMessage(LangKey{"main", "YUEJUANLIEBIAOYIMAN"});
    return summary;
}

RunSummary Workbench::gradeFiles(const std::vector<fs::path>& images, std::stop_token stop,
                                 const RunProgress& progress,
                                 const std::function<void(int row, const CardReading& reading)>& applied)
{
    RunSummary summary;
    const std::vector<int> rows = reserveRows(images, summary);
    std::vector<int> done(rows.size());
    for (std::size_t i = 0; i < done.size(); ++i)
        done[i] = static_cast<int>(i) + 1;
    const int skipped = summary.skipped;
    summary = readRows(rows, done, static_cast<int>(rows.size()), stop, progress, applied);
    summary.skipped = skipped;
    sortGrading(kStatusColumn, false);
    checkExamNumbers();
    return summary;
}

RunSummary Workbench::continueGrading(Prompter& prompter, std::stop_token stop, const RunProgress& progress)
{
    if (m_list.rowCount() == 0) {
        prompter.showMessage(LangKey{"main", "QINGXIANDAORUTUXIANG"});
        return {};
    }
    std::vector<int> rows;
    for (int row = 1; row <= m_list.rowCount(); ++row)
        if (Trim(m_list.cell(row, kStatusColumn)) != m_status.normal)
            rows.push_back(row);
    const RunSummary summary = readRows(rows, rows, m_list.rowCount(), stop, progress, {});
    finishRun(prompter);
    return summary;
}

RunSummary Workbench::gradeAllAgain(Prompter& prompter, std::stop_token stop, const RunProgress& progress)
{
    if (m_list.rowCount() == 0) {
        prompter.showMessage(LangKey{"main", "QINGXIANDAORUTUXIANG"});
        return {};
    }
    std::vector<int> rows(static_cast<std::size_t>(m_list.rowCount()));
    for (std::size_t i = 0; i < rows.size(); ++i)
        rows[i] = static_cast<int>(i) + 1;
    const RunSummary summary = readRows(rows, rows, m_list.rowCount(), stop, progress, {});
    finishRun(prompter);
    return summary;
}

void Workbench::regradeSelected(int gridRow, Prompter& prompter)
{
    const int row = m_list.rowAtGrid(gridRow);
    if (row == 0)
        return;
    const fs::path image = m_list.cell(row, kImageColumn);
    std::error_code error;
    if (!fs::exists(image, error)) {
        prompter.showMessage(LangKey{"main", "GAIDATIKAWENJIANBUCUNZAIWUFAYUEJUAN"});
        return;
    }
    applyCard(row, readImageFile(image, m_orientation));
    checkExamNumbers();
    prompter.showNotice(LangKey{"main", "YUEJUANCHULIWANBI"});
}

int Workbench::appendGradedCard(const fs::path& imageFile, const GradedCard& card)
{
    const int row = m_list.appendRow(imageFile.string());
    if (row == 0)
        return 0;
    applyCard(row, card);
    return row;
}

void Workbench::checkExamNumbers()
{
    const int count = m_list.rowCount();
    // Exam numbers with a positive value, by exact text: how many rows hold each.
    std::unordered_map<std::string, int> holders;
    for (int row = 1; row <= count; ++row) {
        const std::string& status = m_list.cell(row, kStatusColumn);
        if (status == m_status.duplicate || status == m_status.illegal)
            m_list.setCell(row, kStatusColumn, m_status.normal);
        const std::string& examNumber = m_list.cell(row, kExamNumberColumn);
        if (examNumber == "0")
            m_list.setCell(row, kStatusColumn, m_status.illegal);
        if (ParseNumber(examNumber) > 0)
            ++holders[examNumber];
    }
    // Every row whose number another row holds too is a duplicate.
    for (int row = 1; row <= count; ++row) {
        const std::string& examNumber = m_list.cell(row, kExamNumberColumn);
        if (ParseNumber(examNumber) > 0 && holders[examNumber] > 1)
            m_list.setCell(row, kStatusColumn, m_status.duplicate);
    }
}

int Workbench::findExamNumber(std::string_view examNumber, Prompter& prompter)
{
    for (int gridRow = 1; gridRow <= m_list.rowCount(); ++gridRow)
        if (m_list.cell(m_list.rowAtGrid(gridRow), kExamNumberColumn) == examNumber)
            return gridRow;
    prompter.showNotice(LangKey{"main", "ZHAOBUDAOKAOHAO"});
    return 0;
}

void Workbench::deleteSelectedCard(int gridRow, Prompter& prompter)
{
    const int row = m_list.rowAtGrid(gridRow);
    if (row == 0)
        return;
    const int last = m_list.rowCount();
    const std::string image = Trim(m_list.cell(row, kImageColumn));
    m_list.removeRow(row);
    m_answers.removeRow(row, last);
    m_scores.removeRow(row, last);
    if (m_currentRow == row)
        m_currentRow = 0;
    else if (m_currentRow > row)
        --m_currentRow;
    // The question names the file on a line of its own.
    if (prompter.askYesNo(LangKey{"main", "SHIFOUYAOSHANCHUTUXIANGWENJIAN"}, "\n" + image)) {
        std::error_code ignored;
        fs::remove(image, ignored);
    }
    prompter.showNotice(LangKey{"main", "GAIDATIKAYISHANCHU"});
    sortGrading(kStatusColumn, false);
    checkExamNumbers();
}

void Workbench::deleteAllCards(Prompter& prompter)
{
    m_list.clear();
    // Back to the items of the current template: the grid loses the columns of
    // earlier, larger templates, and cards read next keep their items.
    m_itemCount = m_hasTemplate ? std::min<int>(static_cast<int>(m_template.items.size()),
                                                kGradingColumns - kFirstItemColumn + 1)
                                : 0;
    m_scores.clear();
    m_answers.clear();
    m_results.clear();
    m_currentRow = 0;
    prompter.showNotice(LangKey{"main", "QUANBUDATIKAWENJIANYISHANCHU"});
}

std::optional<fs::path> Workbench::editableImage(int gridRow) const
{
    const int row = m_list.rowAtGrid(gridRow);
    if (row == 0)
        return std::nullopt;
    const fs::path image = m_list.cell(row, kImageColumn);
    std::error_code error;
    if (!fs::is_regular_file(image, error))
        return std::nullopt;
    return image;
}

void Workbench::setGradingCell(int gridRow, int gridColumn, std::string text)
{
    const int row = m_list.rowAtGrid(gridRow);
    if (row == 0 || gridColumn < 1 || gridColumn > kGradingColumns)
        return;
    m_list.setCell(row, gridColumn, std::move(text));
    m_resultsModified = true;
    if (gridColumn == kExamNumberColumn)
        checkExamNumbers();
}

bool Workbench::isNormal(int listRow) const { return m_list.cell(listRow, kStatusColumn) == m_status.normal; }

std::vector<ExamineeAnswerRow> Workbench::examineeAnswers(int listRow) const
{
    std::vector<ExamineeAnswerRow> rows;
    for (int q = 1; q <= m_key.questionCount; ++q) {
        const std::string answer = m_answers.at(listRow, q);
        rows.push_back(ExamineeAnswerRow{q, OptionLetters(answer), ParseNumber(answer) != ParseNumber(m_key.answer(q))});
    }
    return rows;
}

void Workbench::sortGradingByHeader(int gridColumn)
{
    m_sortDescending = !m_sortDescending;
    m_list.sortBy(gridColumn, m_sortDescending);
}

void Workbench::sortGrading(int listColumn, bool descending) { m_list.sortBy(listColumn, descending); }

} // namespace tallyon

// Grading runs of the workbench: reading cards into grading-list rows, the
// exam-number check and the housekeeping of the list.

#include <algorithm>
#include <unordered_map>

#include "common/text.h"
#include "grading/workbench.h"

namespace tallyon {

namespace fs = std::filesystem;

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

CardReading Workbench::noTemplateReading() const
{
    CardReading reading;
    reading.orientation = m_orientation;
    reading.failure = MakeFailure(FailureCode::Other, "no card template is loaded");
    return reading;
}

CardScores Workbench::scoreReading(const CardReading& reading) const
{
    if (!reading.success)
        return {};
    return ScoreCard(m_key, reading.answers, m_template.options);
}

void Workbench::applyCard(int row, const CardReading& reading, const CardScores& scores)
{
    GradedCard& card = m_list.card(row);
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
        const int items = std::min<int>(m_itemCount, kMaxListItems);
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
    card.geometry.reset();
    if (reading.frame.found)
        card.geometry = GeometryOf(reading, readOptions());
    m_orientation = CarriedAfter(reading, m_orientation);
    m_currentRow = row;
}

RunSummary Workbench::readRows(const std::vector<int>& rows, const std::vector<int>& progressDone, int total,
                               std::stop_token stop, const RunProgress& progress, const CardApplied& applied)
{
    RunSummary summary;
    std::vector<fs::path> images;
    images.reserve(rows.size());
    for (int row : rows)
        images.emplace_back(m_list.card(row).image);

    const auto apply = [&](std::size_t i, CardReading& reading) {
        applyCard(rows[i], reading, scoreReading(reading));
        ++summary.read;
        ++(reading.success ? summary.recognised : summary.failed);
        if (applied)
            applied(rows[i], reading);
        if (progress)
            progress(progressDone[i], total);
        return true;
    };
    if (!m_hasTemplate) {
        // Nothing can be read: every card is unreadable, as a reader would say.
        for (std::size_t i = 0; i < rows.size(); ++i) {
            CardReading reading = noTemplateReading();
            apply(i, reading);
            if (stop.stop_requested()) {
                summary.stopped = i + 1 < rows.size();
                break;
            }
        }
        return summary;
    }
    const OrderedReadSummary run =
        ReadCardsInOrder(images, m_template, readOptions(), m_threads, stop, apply, {m_orientation, m_reader});
    summary.stopped = run.stopped;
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
    const RunSummary read = readRows({row}, {1}, 1, {}, {}, {});
    summary.read = read.read;
    summary.recognised = read.recognised;
    summary.failed = read.failed;
    if (read.recognised == 0)
        prompter.showMessage(LangKey{"main", "QINGJIANCHADATIKAHETUXIANGSHEBEIBINGCHONGXINSHURU"});
    else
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
        if (!m_list.card(row).isNormal())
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
    const fs::path image = m_list.card(row).image;
    std::error_code error;
    if (!fs::exists(image, error)) {
        prompter.showMessage(LangKey{"main", "GAIDATIKAWENJIANBUCUNZAIWUFAYUEJUAN"});
        return;
    }
    readRows({row}, {1}, 1, {}, {}, {});
    checkExamNumbers();
    prompter.showNotice(LangKey{"main", "YUEJUANCHULIWANBI"});
}

int Workbench::appendGradedCard(const fs::path& imageFile, const ScoredReading& card)
{
    const int row = m_list.appendRow(imageFile.string());
    if (row == 0)
        return 0;
    applyCard(row, card.reading, card.scores);
    return row;
}

void Workbench::checkExamNumbers()
{
    const int count = m_list.rowCount();
    // Exam numbers with a positive value, by exact text: how many rows hold each.
    std::unordered_map<std::string, int> holders;
    for (int row = 1; row <= count; ++row) {
        GradedCard& card = m_list.card(row);
        if (card.status == GradingStatus::DuplicateExamNumber || card.status == GradingStatus::IllegalExamNumber)
            card.status = GradingStatus::Normal;
        if (card.examNumber == "0") {
            card.status = GradingStatus::IllegalExamNumber;
            card.unrecognisedStatus.clear();
        }
        if (ParseNumber(card.examNumber) > 0)
            ++holders[card.examNumber];
    }
    // Every row whose number another row holds too is a duplicate.
    for (int row = 1; row <= count; ++row) {
        GradedCard& card = m_list.card(row);
        if (ParseNumber(card.examNumber) > 0 && holders[card.examNumber] > 1) {
            card.status = GradingStatus::DuplicateExamNumber;
            card.unrecognisedStatus.clear();
        }
    }
}

int Workbench::findExamNumber(std::string_view examNumber, Prompter& prompter)
{
    for (int gridRow = 1; gridRow <= m_list.rowCount(); ++gridRow)
        if (m_list.card(m_list.rowAtGrid(gridRow)).examNumber == examNumber)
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
    const std::string image = Trim(m_list.card(row).image);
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
    const fs::path image = m_list.card(row).image;
    std::error_code error;
    if (!fs::is_regular_file(image, error))
        return std::nullopt;
    return image;
}

void Workbench::setGradingCell(int gridRow, int gridColumn, std::string text)
{
    const int row = m_list.rowAtGrid(gridRow);
    if (row == 0 || gridColumn < kExamNumberColumn || gridColumn > kGradingColumns)
        return;
    GradedCard& card = m_list.card(row);
    if (gridColumn == kExamNumberColumn) {
        card.examNumber = std::move(text);
    } else if (gridColumn == kCardScoreColumn) {
        if (Trim(text).empty())
            card.score.reset();
        else
            card.score = ParseNumber(text);
    } else {
        const int item = gridColumn - kFirstItemColumn + 1;
        if (static_cast<int>(card.items.size()) < item)
            card.items.resize(static_cast<std::size_t>(item));
        card.items[static_cast<std::size_t>(item - 1)] = std::move(text);
    }
    m_resultsModified = true;
    if (gridColumn == kExamNumberColumn)
        checkExamNumbers();
}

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

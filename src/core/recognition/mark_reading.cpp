/*
 * Reads what the card says from the cell grey matrix. Digits are judged only against their own ten
 * cells. Question and item option runs are judged against their printed label cell and the grid
 * statistics. The text readers are built on the marked-bit sets, and every cell read goes through
 * Cell, so an out-of-range position reads 0. Answers list the 1-based numbers of marked options;
 * item fields fold the labels of their marked options with CombineLabel, and ReadItems joins each
 * item's fields.
 */
#include "recognition/mark_reading.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "common/text.h"

namespace tallyon {

namespace {

// A digit is read only when its ten cells span more than this many grey levels.
constexpr int kMinDigitSpread = 10;
// One cell per decimal digit, read in order from the digit's first position.
constexpr int kDigitCells = 10;

// The caller (ReadCard) refuses templates whose cells leave the matrix; a cell
// outside reads as 0 rather than outside memory.
int Cell(const CellGreyMatrix& cells, int row, int col)
{
    assert(CellGreyMatrix::InRange(row, col));
    return CellGreyMatrix::InRange(row, col) ? cells.at(row, col) : 0;
}

// Value of cell p of a run of cells that starts at `first` (p = -1 is the cell
// before it).
int RunCell(const CellGreyMatrix& cells, GridPos first, int p, bool down)
{
    // A run down the matrix advances the row and any other run advances the column; p = -1 is how
    // MeasureRun reaches the label cell before the first option.
    return down ? Cell(cells, first.row + p, first.col) : Cell(cells, first.row, first.col + p);
}

// k is the 0-based marked cell. With Zero cell k reads k, with One cell 9 wraps to "0", and with
// Nine cell 0 reads "9". Other adds no text to the number.
std::string DigitText(DigitStart start, int k)
{
    switch (start) {
    case DigitStart::Zero: return std::to_string(k);
    case DigitStart::One: return std::to_string((k + 1) % 10);
    case DigitStart::Nine: return std::to_string(9 - k);
    case DigitStart::Other: return {};
    }
    return {};
}

// Spread of a label cell followed by `options` option cells.
struct OptionRun {
    // Start beyond any grey so the first cell read replaces each extreme.
    int hiAll = -32768, loAll = 32767; // over the label and the options
    int hiOpt = -32768, lo = 32767;    // over the options
    long long sum = 0;                 // over the label and the options
    std::vector<int> values;           // the options
};

// Visits p = -1 (the label) through options - 1, so the label joins only the all-cell extremes and
// the sum; values holds the options alone, index p for option p.
OptionRun MeasureRun(const CellGreyMatrix& cells, GridPos first, int options, bool down)
{
    OptionRun run;
    for (int p = -1; p < options; ++p) {
        const int v = RunCell(cells, first, p, down);
        run.hiAll = std::max(run.hiAll, v);
        run.loAll = std::min(run.loAll, v);
        run.sum += v;
        if (p < 0)
            continue;
        run.hiOpt = std::max(run.hiOpt, v);
        run.lo = std::min(run.lo, v);
        run.values.push_back(v);
    }
    return run;
}

} // namespace

PlaceMarks MarkedDigitCells(const CellGreyMatrix& cells, GridPos first, bool vertical)
{
    int values[kDigitCells];
    int hi = -32768, lo = 32767;
    for (int k = 0; k < kDigitCells; ++k) {
        values[k] = RunCell(cells, first, k, vertical);
        hi = std::max(hi, values[k]);
        lo = std::min(lo, values[k]);
    }
    PlaceMarks marked;
    for (int k = 0; k < kDigitCells; ++k)
        if (values[k] <= lo + (hi - lo) / 6.0 && hi - lo > kMinDigitSpread)
            marked.set(static_cast<std::size_t>(k));
    return marked;
}

std::string ReadExamNumber(const CellGreyMatrix& cells, const CardTemplate& cardTemplate)
{
    std::string number;
    for (int d = 0; d < cardTemplate.digits; ++d) {
        // A digit beyond the listed positions reads from a default-constructed GridPos.
        const GridPos first = d < static_cast<int>(cardTemplate.examPositions.size()) ? cardTemplate.examPositions[d]
                                                                                       : GridPos{};
        const PlaceMarks marked = MarkedDigitCells(cells, first, cardTemplate.examVertical);
        // A blank or doubly marked digit makes the whole number "0", dropping the digits already
        // read.
        if (marked.count() != 1)
            return "0";
        int markedCell = 0;
        // This loop ends because exactly one bit is set here.
        while (!marked.test(static_cast<std::size_t>(markedCell)))
            ++markedCell;
        number += DigitText(cardTemplate.digitStart, markedCell);
    }
    return number;
}

PlaceMarks MarkedAnswerCells(const CellGreyMatrix& cells, const GridStatistics& stats, GridPos first, int options,
                             bool vertical)
{
    PlaceMarks marked;
    if (options <= 0)
        return marked;
    const OptionRun run = MeasureRun(cells, first, options, vertical);
    const double gAvg = stats.mean, gMin = stats.min;
    const int gRange = stats.max - stats.min;
    const int spread = run.hiAll - run.loAll;
    const double mean = static_cast<double>(run.sum) / (options + 1);
    const double lo = run.lo;
    // Answered only when every test holds. The darkest option lies within gRange / 15 above the
    // grid mean, in the lower half of the run's spread, and near the grid minimum. That last
    // allowance shrinks as the range grows: gRange 200 allows 200 * 510 / 700, about 146 above
    // gMin. The run must also span more than a twelfth of the range, and its options must differ
    // by over an eighth of it or the whole run must be dark.
    const bool answered = lo < gAvg + gRange / 15.0 && lo < run.loAll + spread * 5 / 10.0
        && lo < gMin + gRange * (710 - gRange) / 700.0 && spread > gRange / 12.0
        && (run.hiOpt - lo > gRange / 8.0 || mean < gAvg - gRange / 5.0);
    if (!answered)
        return marked;
    // An option is marked when it lies in the lower 55 % of the run's spread above lo or within a
    // tenth of the grid range of gMin. The kSpan bound keeps p inside both the bitset and values.
    for (int p = 0; p < options && p < CellGreyMatrix::kSpan; ++p) {
        const double v = run.values[static_cast<std::size_t>(p)];
        if (v < lo + spread * 5.5 / 10 || v < gMin + gRange / 10.0)
            marked.set(static_cast<std::size_t>(p));
    }
    return marked;
}

std::string ReadAnswer(const CellGreyMatrix& cells, const GridStatistics& stats, GridPos first, int options,
                       bool vertical)
{
    const PlaceMarks marked = MarkedAnswerCells(cells, stats, first, options, vertical);
    std::string text;
    // Option p prints as p + 1, so marks on bits 1 and 3 give "24".
    for (int p = 0; p < options && p < CellGreyMatrix::kSpan; ++p)
        if (marked.test(static_cast<std::size_t>(p)))
            text += std::to_string(p + 1);
    return text;
}

std::vector<std::string> ReadAnswers(const CellGreyMatrix& cells, const GridStatistics& stats,
                                     const CardTemplate& cardTemplate, int count)
{
    std::vector<std::string> answers;
    answers.reserve(static_cast<std::size_t>(std::max(count, 0)));
    for (int q = 1; q <= count; ++q) {
        // Questions beyond the listed positions read from a default-constructed GridPos.
        const GridPos first = q <= static_cast<int>(cardTemplate.answerPositions.size())
            ? cardTemplate.answerPositions[q - 1]
            : GridPos{};
        answers.push_back(Trim(ReadAnswer(cells, stats, first, cardTemplate.options, cardTemplate.answersVertical)));
    }
    return answers;
}

std::string CombineLabel(const std::string& value, std::string_view label, int rule)
{
    // The first marked label is taken as it stands, untrimmed; only the later rules trim.
    if (value.empty())
        return std::string(label);
    if (rule == 1)
        return value + Trim(label);
    if (rule < 2 || rule > 7)
        return Trim(label);
    const double x = ParseNumber(value);
    const double y = ParseNumber(label);
    double result = x;
    switch (rule) {
    case 2: result = x + y; break;
    case 3: result = x - y; break;
    case 4: result = x * y; break;
    case 5:
        if (y == 0)
            return value;
        result = x / y;
        break;
    // On equal numbers both rules keep the current value text.
    case 6: return y < x ? FormatGeneral(y) : value;
    case 7: return y > x ? FormatGeneral(y) : value;
    }
    // Numeric rules replace the text by the formatted result: value "6" and label "3" under rule 5
    // give 2, formatted by FormatGeneral.
    return std::isfinite(result) ? FormatGeneral(result) : value;
}

PlaceMarks MarkedItemCells(const CellGreyMatrix& cells, const GridStatistics& stats, const AdditionalItem& item,
                           GridPos first)
{
    PlaceMarks marked;
    const int options = item.optionCount;
    if (options <= 0)
        return marked;
    const OptionRun run = MeasureRun(cells, first, options, item.runsDown);
    const double gAvg = stats.mean, gMin = stats.min;
    const int gRange = stats.max - stats.min;
    const int spread = run.hiAll - run.loAll;
    const double lo = run.lo;
    // Items use a looser test than questions: no allowance tied to gMin and no whole-run darkness
    // case, only the position of lo and an option spread above a twelfth of the range.
    const bool answered =
        lo < gAvg + gRange / 15.0 && lo < run.loAll + spread * 5 / 10.0 && run.hiOpt - lo > gRange / 12.0;
    if (!answered)
        return marked;
    for (int p = 0; p < options && p < CellGreyMatrix::kSpan; ++p) {
        const double v = run.values[static_cast<std::size_t>(p)];
        // Items mark the lower 40 % of the spread, a narrower band than the 55 % of a question.
        if (v < gMin + gRange / 10.0 || v < lo + spread * 4 / 10.0)
            marked.set(static_cast<std::size_t>(p));
    }
    return marked;
}

std::string ReadItemField(const CellGreyMatrix& cells, const GridStatistics& stats, const AdditionalItem& item,
                          GridPos first)
{
    const PlaceMarks marked = MarkedItemCells(cells, stats, item, first);
    std::string value;
    for (int p = 0; p < item.optionCount && p < CellGreyMatrix::kSpan; ++p) {
        if (marked.test(static_cast<std::size_t>(p))) {
            const std::string_view label =
                p < static_cast<int>(item.labels.size()) ? std::string_view(item.labels[p]) : std::string_view();
            // Labels fold in option order, so rule 3 subtracts each later label from the running
            // value.
            value = CombineLabel(value, label, item.combineRule);
        }
    }
    return value;
}

std::vector<std::string> ReadItems(const CellGreyMatrix& cells, const GridStatistics& stats,
                                   const CardTemplate& cardTemplate)
{
    std::vector<std::string> values;
    values.reserve(cardTemplate.items.size());
    for (const AdditionalItem& item : cardTemplate.items) {
        std::string value;
        for (const ItemField& field : item.fields)
            value = Trim(value) + Trim(ReadItemField(cells, stats, item, field.first));
        values.push_back(std::move(value));
    }
    return values;
}

} // namespace tallyon

// The margins mirror the comparisons of mark_reading.cpp one by one: a
// decision "a and b" holds by the smaller of the two slacks, "a or b" by the
// larger, so the margin of a combined decision is the distance to its flip.

#include "recognition/decision_margin.h"

#include <algorithm>
#include <cmath>

namespace tallyon {
namespace {

// Each exam-number digit is read from 10 cells; a digit whose highest and lowest cells differ by
// no more than 10 grey levels has no cell judged.
constexpr int kDigitCells = 10;
constexpr int kMinDigitSpread = 10;

// Grey value p places from first, down the rows when down is set and across the columns otherwise.
// A position outside the matrix reads as 0, and Measure passes p = -1 for the cell before the
// first option.
int Cell(const CellGreyMatrix& cells, GridPos first, int p, bool down)
{
    const int row = down ? first.row + p : first.row;
    const int col = down ? first.col : first.col + p;
    return CellGreyMatrix::InRange(row, col) ? cells.at(row, col) : 0;
}

// hiAll, loAll and sum also take in the cell before the first option; hiOpt and lo take in the
// options only.
struct Run {
    int hiAll = -32768, loAll = 32767;
    int hiOpt = -32768, lo = 32767;
    long long sum = 0;
};

Run Measure(const CellGreyMatrix& cells, GridPos first, int options, bool down)
{
    Run run;
    for (int p = -1; p < options; ++p) {
        const int v = Cell(cells, first, p, down);
        run.hiAll = std::max(run.hiAll, v);
        run.loAll = std::min(run.loAll, v);
        run.sum += v;
        if (p >= 0) {
            run.hiOpt = std::max(run.hiOpt, v);
            run.lo = std::min(run.lo, v);
        }
    }
    return run;
}

// Keeps the smallest absolute slack: a slack of -4 counts as 4, since the decision flips after 4
// grey levels either way.
class Margins {
public:
    void add(double slack) { m_smallest = std::min(m_smallest, std::abs(slack)); }
    double smallest() const { return m_smallest; }

private:
    double m_smallest = kNoDecisionMargin;
};

void DigitMargins(const CellGreyMatrix& cells, GridPos first, bool down, Margins& margins)
{
    int values[kDigitCells];
    int hi = -32768, lo = 32767;
    for (int k = 0; k < kDigitCells; ++k) {
        values[k] = Cell(cells, first, k, down);
        hi = std::max(hi, values[k]);
        lo = std::min(lo, values[k]);
    }
    // A slack of 0 or less means the cells are not judged, so only this margin counts for the
    // digit.
    const double spreadSlack = hi - lo - kMinDigitSpread;
    margins.add(spreadSlack);
    if (spreadSlack <= 0)
        return;
    // Each cell is judged against the point one sixth of the way up from lo. With lo 40 and hi 220
    // the threshold is 70, so a cell of 65 has margin 5.
    for (int k = 0; k < kDigitCells; ++k)
        margins.add(lo + (hi - lo) / 6.0 - values[k]);
}

void QuestionMargins(const CellGreyMatrix& cells, const GridStatistics& stats, GridPos first, int options,
                     bool down, Margins& margins)
{
    if (options <= 0)
        return;
    const Run run = Measure(cells, first, options, down);
    const double gAvg = stats.mean, gMin = stats.min;
    const int gRange = stats.max - stats.min;
    const int spread = run.hiAll - run.loAll;
    const double mean = static_cast<double>(run.sum) / (options + 1);
    const double lo = run.lo;
    // Answered only when all five conditions hold, hence the minimum; the last is itself an
    // either-or, hence the inner maximum. With gMin 30 and gRange 210 the third threshold is 30 +
    // 210 * 500 / 700 = 180.
    const double answered = std::min({gAvg + gRange / 15.0 - lo, run.loAll + spread * 5 / 10.0 - lo,
                                      gMin + gRange * (710 - gRange) / 700.0 - lo, spread - gRange / 12.0,
                                      std::max(run.hiOpt - lo - gRange / 8.0, gAvg - gRange / 5.0 - mean)});
    margins.add(answered);
    if (answered <= 0)
        return;
    // Each option passes on either of two thresholds, so its margin is the larger slack.
    for (int p = 0; p < options; ++p) {
        const double v = Cell(cells, first, p, down);
        margins.add(std::max(lo + spread * 5.5 / 10 - v, gMin + gRange / 10.0 - v));
    }
}

void FieldMargins(const CellGreyMatrix& cells, const GridStatistics& stats, const AdditionalItem& item,
                  GridPos first, Margins& margins)
{
    const int options = item.optionCount;
    if (options <= 0)
        return;
    const Run run = Measure(cells, first, options, item.runsDown);
    const double gAvg = stats.mean, gMin = stats.min;
    const int gRange = stats.max - stats.min;
    const int spread = run.hiAll - run.loAll;
    const double lo = run.lo;
    const double answered = std::min({gAvg + gRange / 15.0 - lo, run.loAll + spread * 5 / 10.0 - lo,
                                      run.hiOpt - lo - gRange / 12.0});
    margins.add(answered);
    if (answered <= 0)
        return;
    // Options are judged as in QuestionMargins, but against four tenths of the spread above lo.
    for (int p = 0; p < options; ++p) {
        const double v = Cell(cells, first, p, item.runsDown);
        margins.add(std::max(gMin + gRange / 10.0 - v, lo + spread * 4 / 10.0 - v));
    }
}

} // namespace

double SmallestDecisionMargin(const CardReading& reading, const CardTemplate& t, int questionCount)
{
    Margins margins;
    // Counts are clamped to the positions the template holds, so neither position list is indexed
    // past its end.
    const int digits = std::min<int>(t.digits, static_cast<int>(t.examPositions.size()));
    for (int d = 0; d < digits; ++d)
        DigitMargins(reading.cells, t.examPositions[d], t.examVertical, margins);
    const int questions = std::min<int>(questionCount, static_cast<int>(t.answerPositions.size()));
    for (int q = 0; q < questions; ++q)
        QuestionMargins(reading.cells, reading.stats, t.answerPositions[q], t.options, t.answersVertical, margins);
    for (const AdditionalItem& item : t.items)
        for (const ItemField& field : item.fields)
            FieldMargins(reading.cells, reading.stats, item, field.first, margins);
    return margins.smallest();
}

} // namespace tallyon

/*
 * Builds the view of one place of a card. It indexes the measured cell centres by grid position,
 * picks a blank-to-mark grey scale, and walks the template cells of the place, adding a PlaceCell
 * for each cell that has a centre. Cells without a found centre are left out, so a look can hold
 * fewer cells than the place has.
 */
#include "grading/review_place.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "grading/graded_card.h"

namespace tallyon {

namespace {

// The least distance between the blank and the mark level that makes a scale.
constexpr double kLeastScale = 24.0;

// Moves k cells from `first`: down the rows when `down`, else across the columns.
GridPos Along(GridPos first, int k, bool down)
{
    if (down)
        first.row = static_cast<std::int16_t>(first.row + k);
    else
        first.col = static_cast<std::int16_t>(first.col + k);
    return first;
}

// The digit the k-th cell (0..9) of an exam-number digit stands for; -1 none.
int DigitOfCell(int k, DigitStart start)
{
    switch (start) {
    case DigitStart::Zero: return k;
    // One-based numbering: cells 0..8 stand for 1..9 and the tenth cell for 0. Nine counts down
    // from 9 to 0.
    case DigitStart::One: return k == 9 ? 0 : k + 1;
    case DigitStart::Nine: return 9 - k;
    case DigitStart::Other: return -1;
    }
    return -1;
}

struct Scale {
    double blank = 255;
    double mark = 0;
};

Scale ScaleOf(const CellSamples& samples, const CardTemplate& t, const CardDoubt* doubt)
{
    // The doubt's levels are used only when they span at least kLeastScale.
    if (doubt && doubt->blankLevel - doubt->markLevel >= kLeastScale)
        return {doubt->blankLevel, doubt->markLevel};
    std::vector<int> greys;
    for (const GridPos& first : t.answerPositions)
        for (int option = 0; option < t.options; ++option) {
            const GridPos cell = Along(first, option, t.answersVertical);
            if (CellGreyMatrix::InRange(cell.row, cell.col))
                greys.push_back(samples.cells.at(cell.row, cell.col));
        }
    // When no option cell is in range, the default scale is blank 255 and mark 0.
    if (greys.empty())
        return {};
    std::sort(greys.begin(), greys.end());
    // The index is share × (count − 1), truncated. With 101 greys, the paper level is index 60 and
    // the pencil level index 5 of the sorted list.
    const auto at = [&](double share) { return greys[static_cast<std::size_t>(share * (greys.size() - 1))]; };
    Scale scale{static_cast<double>(at(0.6)), static_cast<double>(at(0.05))};
    // A narrow scale is widened by lowering the mark, so darkness never divides by less than 24.
    // For example, blank 200 and mark 190 become mark 176.
    if (scale.blank - scale.mark < kLeastScale)
        scale.mark = scale.blank - kLeastScale;
    return scale;
}

} // namespace

PlaceLook LookAtPlace(const CellSamples& samples, const CardTemplate& t, const CardDoubt* doubt, int place,
                      std::string_view value)
{
    PlaceLook look;
    // Without centres, the look has no cells and a cellRadius of 0.
    if (samples.centres.empty())
        return look;
    // If two centres name the same cell, the later one is kept.
    std::map<std::pair<int, int>, const CellCentre*> centres;
    for (const CellCentre& c : samples.centres)
        centres[{c.cell.row, c.cell.col}] = &c;
    const Scale scale = ScaleOf(samples, t, doubt);
    const auto add = [&](GridPos cell, int digit, int cellValue, bool marked) {
        const auto found = centres.find({cell.row, cell.col});
        if (found == centres.end())
            return;
        PlaceCell out;
        out.digit = digit;
        out.value = cellValue;
        out.x = found->second->centre.x;
        out.y = found->second->centre.y;
        const double grey = samples.cells.at(cell.row, cell.col);
        // Linear position between paper and pencil. For example, blank 200, mark 80 and grey 140
        // give 0.5, while greys above the blank or below the mark clamp to 0 or 1.
        out.darkness = std::clamp((scale.blank - grey) / (scale.blank - scale.mark), 0.0, 1.0);
        out.marked = marked;
        look.cells.push_back(out);
    };

    // Question places run from 1 to the number of answer positions. An option is marked when its
    // digit appears in the value, so "13" marks options 1 and 3.
    if (place >= 1 && place <= static_cast<int>(t.answerPositions.size())) {
        const GridPos first = t.answerPositions[static_cast<std::size_t>(place - 1)];
        for (int option = 1; option <= t.options; ++option)
            add(Along(first, option - 1, t.answersVertical), 0, option,
                value.find(static_cast<char>('0' + option)) != std::string_view::npos);
    } else if (place == kExamNumberPlace) {
        // Without a doubt, or with no doubtful digits listed, every digit of the exam number is
        // shown. Listed digits outside the template are skipped.
        std::vector<int> digits = doubt ? doubt->examDigits : std::vector<int>{};
        if (digits.empty())
            for (int d = 1; d <= static_cast<int>(t.examPositions.size()); ++d)
                digits.push_back(d);
        for (int d : digits) {
            if (d < 1 || d > static_cast<int>(t.examPositions.size()))
                continue;
            // A value shorter than the digit's position reads as blank, so that digit marks no
            // cell.
            const char read = d <= static_cast<int>(value.size()) ? value[static_cast<std::size_t>(d - 1)] : ' ';
            for (int k = 0; k < 10; ++k) {
                const int digit = DigitOfCell(k, t.digitStart);
                add(Along(t.examPositions[static_cast<std::size_t>(d - 1)], k, t.examVertical), d, digit,
                    value != "0" && digit >= 0 && read == static_cast<char>('0' + digit));
            }
        }
    }
    // Half the distance between the first two cells of a run.
    if (look.cells.size() >= 2)
        look.cellRadius = std::hypot(look.cells[1].x - look.cells[0].x, look.cells[1].y - look.cells[0].y) / 2;
    return look;
}

} // namespace tallyon

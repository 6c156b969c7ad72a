#include "recognition/card_doubt.h"

#include <algorithm>
#include <cmath>

#include "recognition/card_reading.h"
#include "recognition/image_sampling.h"
#include "recognition/cell_sampling.h"
#include "recognition/mark_reading.h"
#include "template/card_template.h"

namespace tallyon {

namespace {

// The doubt band on the card's own scale (0 the blank level, 1 the mark
// level): a marked cell whose pencil is lighter than kMarkedFrom, or a blank
// cell whose paper is darker than kBlankUpTo, makes its place doubtful. A
// faint mark has 25..45 % of a full mark's darkness and an erased mark leaves
// 15..35 %; the blank bubbles of clean, scanned and photographed cards stay
// below 0.05 and their marks above 0.8.
constexpr double kBlankUpTo = 0.09;
constexpr double kMarkedFrom = 0.65;
// A digit is read when exactly one of its ten cells is within a sixth of the
// spread from the darkest; it is doubtful when another cell lies within this
// part of the card's scale of that boundary (two marks of close darkness).
constexpr double kDigitRuleMargin = 0.06;
// The refined centres of neighbouring cells of a place lie about one pitch
// apart; two that came closer than this part of the place's typical gap were
// pulled onto the same print (a grid fitted off the bubbles).
constexpr double kMinSpacing = 0.6;
// A letter seen blank fewer times than this is compared with all blanks.
constexpr std::size_t kMinLetterSamples = 3;
// Below this many grey levels between the blank and the mark level the card
// has no usable scale.
constexpr double kMinScale = 24.0;
// A card of lower quality needs review.
constexpr double kLowQuality = 0.6;
// Quality falls by this much for each share of option cells that lie in the
// band or on the wrong side of it.
constexpr double kQualityPenalty = 4.0;
// A printed label cell is darker than a blank bubble and far lighter than a
// mark: its mean lies in this part of the card's scale of means. The grid
// lines up with the card when at least kMinLabelShare of the label cells do
// (judged on kMinLabels or more), and when no more than kMaxDoubtfulShare of
// the places are doubtful. A card whose label cells are nearly all as light
// as its blank bubbles prints no labels, and is judged by its places alone (a
// grid that lands on the wrong cells of a printed card puts most of its label
// cells on blank bubbles, but also some on labels and marks). A card with
// printed bubbles always prints its labels.
constexpr double kLabelFrom = 0.1;
constexpr double kLabelUpTo = 0.7;
constexpr double kMinLabelShare = 0.5;
constexpr int kMinLabels = 4;
constexpr double kMaxDoubtfulShare = 1.0 / 3.0;
constexpr double kUnprintedLabelShare = 0.95;
// A blank bubble's print darkens its mean by this part of the card's scale
// or more (the cards of this system: about 0.08).
constexpr double kPrintedBubble = 0.04;

constexpr int kDigitCells = 10;

enum class Kind : std::uint8_t { Digit, Question, ItemField };

// One place: its cells (the label cell at p = -1, options 0..count-1) and which
// options the reading marked.
struct Place {
    Kind kind = Kind::Question;
    int index = 0; // digit, question or item, 0-based
    int field = 0; // item fields: 0-based
    GridPos first;
    int count = 0;
    bool down = false;
    PlaceMarks marks;
    // Index of the letter group of option 0: options of the same number
    // (digit cells of the same value, options of one item) share a letter.
    int letters = 0;

    int at(const CellGreyMatrix& cells, int p) const
    {
        const int row = down ? first.row + p : first.row;
        const int col = down ? first.col : first.col + p;
        return CellGreyMatrix::InRange(row, col) ? cells.at(row, col) : 0;
    }
    // The levelling moved the cell's mean; its parts move with it.
    double shift(const CellGreyMatrix& cells, const CellParts& parts, int p) const
    {
        return at(cells, p) - static_cast<double>(RoundToLong(at(parts.sum, p) / 25.0));
    }
    double dark(const CellGreyMatrix& cells, const CellParts& parts, int p) const
    {
        return CellSample::Dark(at(parts.sum, p), at(parts.aboveSum, p), at(parts.aboveCount, p))
            + shift(cells, parts, p);
    }
    double bright(const CellGreyMatrix& cells, const CellParts& parts, int p) const
    {
        return CellSample::Bright(at(parts.sum, p), at(parts.aboveSum, p), at(parts.aboveCount, p))
            + shift(cells, parts, p);
    }
};

std::vector<Place> PlacesOf(const CellGreyMatrix& cells, const GridStatistics& stats, const CardTemplate& t,
                            int questionCount, int& letterCount)
{
    std::vector<Place> places;
    const int digits = std::clamp<int>(t.digits, 0, static_cast<int>(t.examPositions.size()));
    const int questions = std::clamp<int>(questionCount, 0, static_cast<int>(t.answerPositions.size()));
    const int options = std::clamp<int>(t.options, 0, CellGreyMatrix::kSpan);
    places.reserve(static_cast<std::size_t>(digits + questions) + t.items.size() * 4);
    for (int d = 0; d < digits; ++d) {
        const GridPos first = t.examPositions[static_cast<std::size_t>(d)];
        places.push_back(Place{Kind::Digit, d, 0, first, kDigitCells, t.examVertical,
                               MarkedDigitCells(cells, first, t.examVertical), 0});
    }
    for (int q = 0; q < questions; ++q) {
        const GridPos first = t.answerPositions[static_cast<std::size_t>(q)];
        places.push_back(Place{Kind::Question, q, 0, first, options, t.answersVertical,
                               MarkedAnswerCells(cells, stats, first, t.options, t.answersVertical), kDigitCells});
    }
    letterCount = kDigitCells + options;
    for (std::size_t i = 0; i < t.items.size(); ++i) {
        const AdditionalItem& item = t.items[i];
        const int count = std::clamp<int>(item.optionCount, 0, CellGreyMatrix::kSpan);
        for (std::size_t f = 0; f < item.fields.size(); ++f) {
            const GridPos first = item.fields[f].first;
            places.push_back(Place{Kind::ItemField, static_cast<int>(i), static_cast<int>(f), first, count,
                                   item.runsDown, MarkedItemCells(cells, stats, item, first), letterCount});
        }
        letterCount += count;
    }
    return places;
}

template <class T>
double Median(std::vector<T>& values, double otherwise)
{
    if (values.empty())
        return otherwise;
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

// The smallest gap between the refined centres of neighbouring options,
// relative to the place's typical (median) gap; 1 when the place has fewer
// than three options.
double SmallestRelativeGap(const Place& place, const CellParts& parts)
{
    double gaps[CellGreyMatrix::kSpan];
    int n = 0;
    for (int p = 1; p < place.count; ++p)
        gaps[n++] = std::hypot(place.at(parts.x, p) - place.at(parts.x, p - 1),
                               place.at(parts.y, p) - place.at(parts.y, p - 1));
    if (n < 2)
        return 1.0;
    double sorted[CellGreyMatrix::kSpan];
    std::copy(gaps, gaps + n, sorted);
    std::nth_element(sorted, sorted + n / 2, sorted + n);
    const double typical = sorted[n / 2];
    if (typical <= 0)
        return 0.0;
    return *std::min_element(gaps, gaps + n) / typical;
}

} // namespace

CardDoubt MeasureDoubt(const CellGreyMatrix& cells, const CellParts& parts, const GridStatistics& stats,
                       const CardTemplate& t, int questionCount)
{
    CardDoubt doubt;
    int letterCount = 0;
    const std::vector<Place> places = PlacesOf(cells, stats, t, questionCount, letterCount);

    // The card's scale: the median of the marked cells' dark parts (the
    // pencil) and of the blank cells' bright parts (the paper in the bubble).
    // Blank bubbles differ a little by their printed letter, so a blank cell
    // is compared with the blank cells that carry the same letter: the same
    // option of the other questions, the same cell of the other digits, the
    // same option of the item's other fields. The means get a scale of their
    // own for the rules that work on them.
    std::vector<double> marked, blank, blankPrint;
    std::vector<std::int16_t> markedMeans, blankMeans;
    std::vector<std::vector<double>> blankByLetter(static_cast<std::size_t>(letterCount));
    marked.reserve(256);
    markedMeans.reserve(256);
    blank.reserve(1024);
    blankMeans.reserve(1024);
    blankPrint.reserve(1024);
    // The part that counts of every option cell, in place order: the pencil
    // of a marked cell, the paper of a blank one.
    std::vector<double> partOf;
    partOf.reserve(1280);
    for (const Place& place : places) {
        for (int p = 0; p < place.count; ++p) {
            const auto mean = static_cast<std::int16_t>(place.at(cells, p));
            if (place.marks.test(static_cast<std::size_t>(p))) {
                partOf.push_back(place.dark(cells, parts, p));
                marked.push_back(partOf.back());
                markedMeans.push_back(mean);
            } else {
                const double paper = place.bright(cells, parts, p);
                partOf.push_back(paper);
                blank.push_back(paper);
                blankMeans.push_back(mean);
                blankPrint.push_back(paper - mean);
                blankByLetter[static_cast<std::size_t>(place.letters + p)].push_back(paper);
            }
        }
    }
    doubt.blankLevel = Median(blank, stats.max);
    doubt.markLevel = Median(marked, stats.min);
    const double scale = std::max(doubt.blankLevel - doubt.markLevel, 1.0);
    const double blankMean = Median(blankMeans, stats.max);
    const double meanScale = std::max(blankMean - Median(markedMeans, stats.min), 1.0);
    // The label cells are judged on the whole grid's range: the card's own
    // scale collapses when the grid lands off its marks.
    const double gridRange = std::max(stats.max - stats.min, 1);
    std::vector<double> letterLevel(blankByLetter.size(), doubt.blankLevel);
    for (std::size_t g = 0; g < blankByLetter.size(); ++g)
        if (blankByLetter[g].size() >= kMinLetterSamples)
            letterLevel[g] = Median(blankByLetter[g], doubt.blankLevel);

    doubt.digitMargins.assign(static_cast<std::size_t>(std::clamp<int>(t.digits, 0, static_cast<int>(t.examPositions.size()))),
                              0.0F);
    doubt.answerMargins.assign(
        static_cast<std::size_t>(std::clamp<int>(questionCount, 0, static_cast<int>(t.answerPositions.size()))), 0.0F);
    doubt.itemMargins.assign(t.items.size(), 0.0F);
    int optionCells = 0, doubtfulCells = 0, labels = 0, labelsLinedUp = 0, labelsBlank = 0;
    std::size_t cellIndex = 0;
    for (const Place& place : places) {
        double margin = 1.0;
        for (int p = 0; p < place.count; ++p) {
            // Darkness on the card's scale: of the pencil for a marked cell, of
            // the paper for a blank one.
            const bool isMarked = place.marks.test(static_cast<std::size_t>(p));
            const double part = partOf[cellIndex++];
            const double z = isMarked ? (doubt.blankLevel - part) / scale
                                      : (letterLevel[static_cast<std::size_t>(place.letters + p)] - part) / scale;
            const double cellMargin = isMarked ? z - kMarkedFrom : kBlankUpTo - z;
            margin = std::min(margin, cellMargin);
            ++optionCells;
            if (cellMargin < 0)
                ++doubtfulCells;
        }
        margin = std::min(margin, SmallestRelativeGap(place, parts) - kMinSpacing);
        if (place.kind == Kind::Digit) {
            // A second cell close to the boundary of a digit that holds a mark.
            int hi = place.at(cells, 0), lo = hi;
            for (int p = 1; p < place.count; ++p) {
                hi = std::max(hi, place.at(cells, p));
                lo = std::min(lo, place.at(cells, p));
            }
            const bool holdsMark = (blankMean - lo) / meanScale >= kMarkedFrom;
            const double boundary = lo + (hi - lo) / 6.0;
            bool darkestSeen = false;
            for (int p = 0; holdsMark && p < place.count; ++p) {
                const int v = place.at(cells, p);
                if (v == lo && !darkestSeen) {
                    darkestSeen = true;
                    continue;
                }
                margin = std::min(margin, std::abs(v - boundary) / meanScale - kDigitRuleMargin);
            }
        } else {
            const double label = (blankMean - place.at(cells, -1)) / gridRange;
            ++labels;
            if (label > kLabelFrom && label < kLabelUpTo)
                ++labelsLinedUp;
            if (std::abs(label) <= kLabelFrom)
                ++labelsBlank;
        }
        const auto m = static_cast<float>(margin);
        if (place.kind == Kind::Digit) {
            doubt.digitMargins[static_cast<std::size_t>(place.index)] = m;
        } else if (place.kind == Kind::Question) {
            doubt.answerMargins[static_cast<std::size_t>(place.index)] = m;
        } else {
            float& item = doubt.itemMargins[static_cast<std::size_t>(place.index)];
            item = place.field == 0 ? m : std::min(item, m);
        }
    }
    auto collect = [](const std::vector<float>& margins, std::vector<int>& doubtful) {
        for (std::size_t i = 0; i < margins.size(); ++i)
            if (margins[i] < 0)
                doubtful.push_back(static_cast<int>(i + 1));
    };
    collect(doubt.digitMargins, doubt.examDigits);
    collect(doubt.answerMargins, doubt.questions);
    collect(doubt.itemMargins, doubt.items);

    const double doubtfulShare = optionCells ? static_cast<double>(doubtfulCells) / optionCells : 0.0;
    doubt.quality = std::clamp(1.0 - doubtfulShare * kQualityPenalty, 0.0, 1.0);
    if (doubt.blankLevel - doubt.markLevel < kMinScale)
        doubt.quality = 0.0;

    const std::size_t doubtful = doubt.examDigits.size() + doubt.questions.size() + doubt.items.size();
    const std::size_t placeCount = doubt.digitMargins.size() + doubt.answerMargins.size() + doubt.itemMargins.size();
    // Printed bubbles (an outline, a letter) darken a blank cell's mean below
    // its paper.
    const bool printsBubbles = Median(blankPrint, 0) >= kPrintedBubble * gridRange;
    const bool printsLabels = printsBubbles || labelsBlank < kUnprintedLabelShare * labels;
    const bool labelsOff = printsLabels && labels >= kMinLabels && labelsLinedUp < kMinLabelShare * labels;
    const bool mostlyDoubtful = placeCount > 0 && static_cast<double>(doubtful) > kMaxDoubtfulShare * placeCount;
    if (labelsOff || mostlyDoubtful) {
        doubt.reason = DoubtReason::WrongTemplate;
        doubt.detail = "does not look like a card of template " + t.name;
    } else if (doubt.quality < kLowQuality) {
        doubt.reason = DoubtReason::LowQuality;
    } else if (doubtful > 0) {
        doubt.reason = DoubtReason::DoubtfulPlaces;
    }
    doubt.review = doubt.reason != DoubtReason::None;
    return doubt;
}

} // namespace tallyon

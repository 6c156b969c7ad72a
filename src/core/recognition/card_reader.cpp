// The recognition run: calibrate, find the frame, place and measure every
// cell, level the lighting, then read the exam number, the answers and the
// additional items. Everything the run computes lives in this function's
// frame or in the returned reading, so cards can be read on several threads
// at once.

#include <algorithm>
#include <memory>
#include <string>

#include "recognition/card_doubt.h"
#include "recognition/card_reading.h"
#include "recognition/cell_sampling.h"
#include "recognition/frame_detection.h"
#include "recognition/grid_lines.h"
#include "recognition/image_sampling.h"
#include "recognition/mark_reading.h"
#include "recognition/projective_grid.h"
#include "recognition/timing_tables.h"

namespace tallyon {

namespace {

// Adapts the timing tables and the frame to the CellCentreModel that SampleCells asks for centres.
// It holds references only, so both must outlive it; SampleGrid makes it a temporary that lives
// just for the one SampleCells call.
class ExactGrid final : public CellCentreModel {
public:
    ExactGrid(const TimingTables& tables, const FrameGeometry& frame) : m_tables(tables), m_frame(frame) {}
    Point16 centre(int i, int j) const override { return ExactCellCentre(m_tables, m_frame, i, j); }

private:
    const TimingTables& m_tables;
    const FrameGeometry& m_frame;
};

Failure OutsideGrid(const std::string& what)
{
    return MakeFailure(FailureCode::OutsideGrid, what + " lies outside the grid positions -20..100");
}

std::string CellText(int row, int col) { return "(row " + std::to_string(row) + ", column " + std::to_string(col) + ")"; }

// Every cell of a run of `count` cells after the cell before `first`.
Result<void> CheckRun(const char* what, int index, GridPos first, int count, bool down)
{
    // Starts at -1 so the cell before the run is checked too; that is the label cell that
    // MeasureDoubt reads at p = -1. For example, a run across from row 5, column 3 with 4 cells
    // checks columns 2..6 of row 5. A count of 0 still checks that one cell before.
    for (int p = -1; p < count; ++p) {
        const int row = down ? first.row + p : first.row;
        const int col = down ? first.col : first.col + p;
        if (!CellGreyMatrix::InRange(row, col))
            return OutsideGrid(std::string(what) + " " + std::to_string(index) + " at cell " + CellText(row, col));
    }
    return {};
}

// The run needs the grid, its header and every cell it reads to fit the grey
// matrix and the timing tables (-20..100) in every orientation.
Result<void> CheckTemplate(const CardTemplate& t, int questionCount)
{
    // Fewer than 2 rows or columns would leave a zero divisor when pitches are derived from the
    // grid, as the failure code says.
    if (t.rows < 2 || t.columns < 2)
        return MakeFailure(FailureCode::ZeroDivisor, "the template's grid needs at least 2 rows and 2 columns, it has "
                                                         + std::to_string(t.rows) + " rows and "
                                                         + std::to_string(t.columns) + " columns");
    // Header rows lie above row 0 at negative coordinates, so the grid spans
    // -headerRows..rows+headerRows. Both ends must stay within kMinGridCoord..kMaxGridCoord, and
    // headerRows may not be negative.
    if (t.headerRows < 0 || -t.headerRows < kMinGridCoord || t.rows + t.headerRows > kMaxGridCoord
        || t.columns > kMaxGridCoord)
        return OutsideGrid("a grid of " + std::to_string(t.rows) + " rows, " + std::to_string(t.columns)
                           + " columns and " + std::to_string(t.headerRows) + " header rows");
    // Only digits that have a position are checked. A negative t.digits gives 0 and checks none.
    const int digits = std::min<int>(t.digits, static_cast<int>(t.examPositions.size()));
    for (int d = 0; d < digits; ++d) {
        // The ten cells of a digit; the cell before them is not read.
        const GridPos first = t.examPositions[d];
        // A digit's check starts one cell after its first cell, so the cell CheckRun adds before
        // the run is the digit's own first cell. For a digit across from column 4, second is
        // column 5 and the check covers columns 4..13: the ten cells, with no label cell.
        const GridPos second = t.examVertical ? GridPos{first.col, static_cast<std::int16_t>(first.row + 1)}
                                              : GridPos{static_cast<std::int16_t>(first.col + 1), first.row};
        if (auto ok = CheckRun("exam-number digit", d + 1, second, 9, t.examVertical); !ok)
            return ok;
    }
    // Capped by the listed answer positions; CellCentresOf and CellSamplesOf pass 0, which checks
    // no question.
    const int questions = std::min<int>(questionCount, static_cast<int>(t.answerPositions.size()));
    for (int q = 0; q < questions; ++q)
        if (auto ok = CheckRun("question", q + 1, t.answerPositions[q], t.options, t.answersVertical); !ok)
            return ok;
    // Every field of every item is checked, each with its label cell before it.
    for (std::size_t i = 0; i < t.items.size(); ++i)
        for (const ItemField& field : t.items[i].fields)
            if (auto ok = CheckRun("additional item", static_cast<int>(i + 1), field.first, t.items[i].optionCount,
                                   t.items[i].runsDown);
                !ok)
                return ok;
    return {};
}

// Places and measures every cell between the frame corners in orientation `o`,
// as the reading does after the frame and the orientation are known.
Result<void> SampleGrid(const RunSurface& surface, const CardTemplate& cardTemplate, const FrameGeometry& frame,
                        Orientation o, GridModel model, CellGreyMatrix& cells, std::vector<CellCentre>* centres,
                        CellParts* parts = nullptr)
{
    const GridShape shape = ShapeOf(cardTemplate);
    const GridLines lines = GridLinesFor(shape, o);
    const CellPitch pitch = CellPitches(frame, shape, o);
    // Both models share the shape, lines and pitch computed above; only the way a cell centre is
    // placed differs.
    if (model == GridModel::Exact) {
        TimingTables tables;
        // A failure to build the tables is passed up before any cell is sampled. The tables must
        // stay alive through SampleCells because ExactGrid refers to them.
        if (auto ok = BuildTimingTables(frame, lines, tables); !ok)
            return ok;
        SampleCells(surface, shape, o, lines, ExactGrid(tables, frame), pitch, cells, centres, parts);
    } else {
        // The projective grid is fitted from the frame and its lines; a failed fit returns its own
        // error.
        auto grid = ProjectiveGrid::Make(frame, lines);
        if (!grid)
            return grid.error();
        SampleCells(surface, shape, o, lines, *grid, pitch, cells, centres, parts);
    }
    return {};
}

} // namespace

CardReading ReadCard(const ImageView& image, const CardTemplate& cardTemplate, const ReadOptions& options,
                     Orientation previous)
{
    CardReading reading;
    // Set before any check, so a reading that fails still hands the caller's orientation back.
    reading.orientation = previous;
    auto fail = [&reading](Failure failure) -> CardReading& {
        reading.success = false;
        reading.failure = std::move(failure);
        return reading;
    };

    // A negative limit reads every question, and a negative question count in the template counts
    // as 0. With 50 questions, a limit of 20 gives 20 and a limit of -1 gives 50.
    const int questionCount = options.questionLimit < 0
        ? std::max<int>(cardTemplate.questions, 0)
        : std::min<int>(std::max<int>(cardTemplate.questions, 0), options.questionLimit);
    // The template is checked before the image, so a template that does not fit the grid fails on
    // any picture.
    if (auto ok = CheckTemplate(cardTemplate, questionCount); !ok)
        return fail(ok.error());
    if (image.isNull())
        return fail(MakeFailure(FailureCode::NoFrame, "the image is empty (" + std::to_string(image.width()) + " x "
                                                          + std::to_string(image.height()) + " pixels)"));
    if (image.width() > kMaxRunImageSide || image.height() > kMaxRunImageSide)
        return fail(MakeFailure(FailureCode::TooLarge, "the image is larger than "
                                                           + std::to_string(kMaxRunImageSide) + " pixels a side"));

    const RunSurface surface = MakeRunSurface(image);
    reading.step = surface.step;
    // A middle row with one grey level gives no calibration range to measure against.
    if (surface.calibration.brightest == surface.calibration.darkest)
        return fail(MakeFailure(FailureCode::UniformImage, "the middle row of the image has a single grey level"));

    const bool projective = options.grid == GridModel::Projective;
    // The projective model searches with ShorterReaches and then refits the sides between the
    // corners it found. The refit's result is ignored: the frame from FindCorners stays usable.
    if (auto ok = FindFrame(surface, reading.frame, projective ? FrameSearch::ShorterReaches : FrameSearch::Printed);
        !ok)
        return fail(ok.error());
    if (auto ok = FindCorners(surface, reading.frame); !ok)
        return fail(ok.error());
    if (projective)
        (void)RefitSidesBetweenCorners(surface, reading.frame);
    // Set once the frame and its corners are found, before the orientation is decided.
    reading.orientationReached = true;
    Orientation o = FindOrientation(surface, reading.frame, Orientation::Unknown);
    reading.orientationCarried = (o == Orientation::Unknown);
    // With no darkest corner, the caller's orientation is reused, or Upright when there is none.
    // orientationCarried records this, and ReadCardImageBytes then reads the card again at full
    // size.
    if (reading.orientationCarried)
        o = (previous == Orientation::Unknown) ? Orientation::Upright : previous;
    reading.orientation = o;

    std::vector<CellCentre>* centres = options.keepCellCentres ? &reading.centres : nullptr;
    // The cells' samples beyond their means and where they were taken, for
    // the doubt measure only.
    auto parts = std::make_unique<CellParts>();
    // Samples the cells into reading.cells, with centres only when they are kept and the parts
    // always.
    if (auto ok = SampleGrid(surface, cardTemplate, reading.frame, o, options.grid, reading.cells, centres, parts.get());
        !ok)
        return fail(ok.error());

    const GridShape shape = ShapeOf(cardTemplate);
    // Levelling must come before the statistics and every reader, since all of them work on
    // levelled means. MeasureDoubt moves the parts by the same shift.
    LevelLighting(shape, reading.cells);
    reading.stats = ComputeGridStatistics(shape, reading.cells);

    reading.examNumber = ReadExamNumber(reading.cells, cardTemplate);
    reading.answers = ReadAnswers(reading.cells, reading.stats, cardTemplate, questionCount);
    // Exactly the template's own items are read.
    reading.items = ReadItems(reading.cells, reading.stats, cardTemplate);
    // Uses the same questionCount as ReadAnswers, so the doubt covers exactly the questions that
    // were read.
    reading.doubt = MeasureDoubt(reading.cells, *parts, reading.stats, cardTemplate, questionCount);
    reading.success = true;
    // Clears any failure detail so a successful reading carries none.
    reading.failure = Failure{FailureCode::None, {}, {}};
    return reading;
}

// Places the cells again from a stored geometry. Any input that does not fit gives an empty list
// instead of a failure.
std::vector<CellCentre> CellCentresOf(const ImageView& image, const CardTemplate& cardTemplate,
                                      const CardGeometry& geometry)
{
    std::vector<CellCentre> centres;
    if (!geometry.frame.found || image.isNull() || image.width() > kMaxRunImageSide
        || image.height() > kMaxRunImageSide || !CheckTemplate(cardTemplate, 0))
        return centres;
    // A corner outside this image means the geometry came from a different picture, so no centres
    // are placed.
    for (const Point16& corner : geometry.frame.corners)
        if (corner.x < 0 || corner.y < 0 || corner.x >= image.width() || corner.y >= image.height())
            return centres; // another picture than the one read
    const RunSurface surface = MakeRunSurface(image);
    CellGreyMatrix cells;
    // An unknown orientation falls back to Upright here; nothing earlier is carried.
    const Orientation o = geometry.orientation == Orientation::Unknown ? Orientation::Upright : geometry.orientation;
    // A failed sampling may leave some centres filled in, so they are dropped.
    if (!SampleGrid(surface, cardTemplate, geometry.frame, o, geometry.grid, cells, &centres))
        centres.clear();
    return centres;
}

// The same guards as CellCentresOf, but it returns the levelled cell means as well as the centres.
// No statistics or readings are computed.
CellSamples CellSamplesOf(const ImageView& image, const CardTemplate& cardTemplate, const CardGeometry& geometry)
{
    CellSamples samples;
    if (!geometry.frame.found || image.isNull() || image.width() > kMaxRunImageSide
        || image.height() > kMaxRunImageSide || !CheckTemplate(cardTemplate, 0))
        return samples;
    for (const Point16& corner : geometry.frame.corners)
        if (corner.x < 0 || corner.y < 0 || corner.x >= image.width() || corner.y >= image.height())
            return samples;
    const RunSurface surface = MakeRunSurface(image);
    const Orientation o = geometry.orientation == Orientation::Unknown ? Orientation::Upright : geometry.orientation;
    if (!SampleGrid(surface, cardTemplate, geometry.frame, o, geometry.grid, samples.cells, &samples.centres)) {
        samples.centres.clear();
        return samples;
    }
    // Levelled as in ReadCard, so these cells match what the readers saw.
    LevelLighting(ShapeOf(cardTemplate), samples.cells);
    return samples;
}

} // namespace tallyon

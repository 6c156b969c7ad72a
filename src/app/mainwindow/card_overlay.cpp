/*
 * Turns a graded card's reading into point lists for drawing over the card image. Sampled cell
 * centres are indexed by grid position, and each template position is walked cell by cell along a
 * row or column to look up its centre; cells without a sampled centre are left out. The frame,
 * side hits, all cells and the cell radius are filled for every card, while the doubtful, marked,
 * wrong, expected and unanswered cells are filled only when the card was read. Exam digits map to
 * cells through the template's digit start, and answer digits are 1-based option numbers.
 */
#include "mainwindow/card_overlay.h"

#include <cmath>
#include <unordered_map>

namespace tallyon::app {

namespace {

int CellKey(int row, int column)
{
    // Packs a cell into one key. For example, row and column offsets 3 and 7 from kMinGridCoord
    // give 3007. Keys stay distinct while column offsets stay below 1000.
    return (row - kMinGridCoord) * 1000 + (column - kMinGridCoord);
}

// Cell k (0-based) of a run of cells that starts at `first` and runs along a
// row or, when `down`, along a column.
GridPos Along(GridPos first, int k, bool down)
{
    GridPos cell = first;
    if (down)
        cell.row = static_cast<std::int16_t>(cell.row + k);
    else
        cell.col = static_cast<std::int16_t>(cell.col + k);
    return cell;
}

// The cell index 0..9 of digit character `digit` under the template's start value.
int DigitCell(char digit, DigitStart start)
{
    const int value = digit - '0';
    if (value < 0 || value > 9)
        return -1;
    // With One the ten cells read 1..9 then 0, so digit 0 is cell 9 and digit 4 is cell 3. With
    // Nine they run downwards, so digit 9 is cell 0. Other and non-digit characters give -1.
    switch (start) {
    case DigitStart::Zero: return value;
    case DigitStart::One: return value == 0 ? 9 : value - 1;
    case DigitStart::Nine: return 9 - value;
    case DigitStart::Other: return -1;
    }
    return -1;
}

} // namespace

CardOverlay MakeCardOverlay(const OverlayCard& reading, const CardTemplate& cardTemplate)
{
    CardOverlay overlay;
    const FrameGeometry& frame = reading.frame;
    overlay.frameFound = frame.found;
    if (frame.found)
        for (const Point16& corner : frame.corners)
            overlay.frame << QPointF(corner.x, corner.y);
    for (const Point16& hit : frame.sideHits)
        if (hit.x != 0 || hit.y != 0)
            overlay.sideHits.emplace_back(hit.x, hit.y);

    // Lookup by packed key lets template positions find their sampled centres, while every centre
    // also goes to overlay.cells.
    std::unordered_map<int, QPointF> centres;
    centres.reserve(reading.centres.size());
    for (const CellCentre& cell : reading.centres) {
        const QPointF point(cell.centre.x, cell.centre.y);
        centres.emplace(CellKey(cell.cell.row, cell.cell.col), point);
        overlay.cells.push_back(point);
    }
    auto centreOf = [&centres](GridPos cell, std::vector<QPointF>& into) {
        const auto found = centres.find(CellKey(cell.row, cell.col));
        if (found != centres.end())
            into.push_back(found->second);
    };

    if (frame.found && cardTemplate.rows > 0 && cardTemplate.columns > 0) {
        // The top edge, from corner TL to TR, divided by the template's columns gives the cell
        // pitch. For example, 700 pixels over 35 columns gives 20 and a radius of 7; the radius is
        // never below 2.
        const double width = std::hypot(frame.corners[1].x - frame.corners[0].x, frame.corners[1].y - frame.corners[0].y);
        overlay.cellRadius = std::max(2.0, width / cardTemplate.columns * 0.35);
    }
    // An unread card gets only its geometry: frame, side hits, cells and radius.
    if (!reading.read)
        return overlay;

    // Doubtful places: all ten cells of a digit, every option of a question.
    for (int d : reading.doubtfulDigits)
        if (d >= 1 && d <= static_cast<int>(cardTemplate.examPositions.size()))
            for (int k = 0; k < 10; ++k)
                centreOf(Along(cardTemplate.examPositions[static_cast<std::size_t>(d - 1)], k, cardTemplate.examVertical),
                         overlay.doubtful);
    for (int q : reading.doubtfulQuestions)
        if (q >= 1 && q <= static_cast<int>(cardTemplate.answerPositions.size()))
            for (int option = 0; option < cardTemplate.options; ++option)
                centreOf(Along(cardTemplate.answerPositions[static_cast<std::size_t>(q - 1)], option,
                               cardTemplate.answersVertical),
                         overlay.doubtful);

    // Exam number: the cell of each digit read.
    const std::string& exam = reading.examNumber;
    // An exam number of "0" marks no digit cells.
    if (exam != "0") {
        for (std::size_t d = 0; d < exam.size() && d < cardTemplate.examPositions.size(); ++d) {
            const int k = DigitCell(exam[d], cardTemplate.digitStart);
            if (k >= 0)
                centreOf(Along(cardTemplate.examPositions[d], k, cardTemplate.examVertical), overlay.marked);
        }
    }
    // Wrong answers: what was marked, and the key's options beside it.
    const auto optionCells = [&](std::size_t q, const std::string& digits, std::vector<QPointF>& into) {
        const GridPos first = cardTemplate.answerPositions[q];
        for (char digit : digits) {
            // Answer strings hold option numbers as digits, so "24" takes the second and fourth
            // cells of the question's run.
            const int option = digit - '0';
            if (option >= 1 && option <= cardTemplate.options)
                centreOf(Along(first, option - 1, cardTemplate.answersVertical), into);
        }
    };
    for (int q : reading.wrongQuestions) {
        const std::size_t at = static_cast<std::size_t>(q - 1);
        // Question numbers outside 1 to the number of answer positions are skipped.
        if (q < 1 || at >= cardTemplate.answerPositions.size())
            continue;
        if (at < reading.answers.size())
            optionCells(at, reading.answers[at], overlay.wrong);
        if (at < reading.keyAnswers.size())
            optionCells(at, reading.keyAnswers[at], overlay.expected);
    }
    // Answers: the marked options; every option of an unanswered question.
    for (std::size_t q = 0; q < reading.answers.size() && q < cardTemplate.answerPositions.size(); ++q) {
        const GridPos first = cardTemplate.answerPositions[q];
        const std::string& answer = reading.answers[q];
        if (answer.empty()) {
            for (int option = 0; option < cardTemplate.options; ++option)
                centreOf(Along(first, option, cardTemplate.answersVertical), overlay.unanswered);
            continue;
        }
        for (char digit : answer) {
            const int option = digit - '0';
            if (option >= 1 && option <= cardTemplate.options)
                centreOf(Along(first, option - 1, cardTemplate.answersVertical), overlay.marked);
        }
    }
    return overlay;
}

} // namespace tallyon::app

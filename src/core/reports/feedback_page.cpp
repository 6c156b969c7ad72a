// Drawing one feedback sheet through the card painter. The card itself is
// drawn by the card renderer's PaintCard through a painter that shrinks it
// into its box, so the sheet shows exactly the card the examinee filled in.

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "common/text.h"
#include "reports/feedback_sheets.h"
#include "template/card_layout.h"
#include "template/card_painter.h"
#include "template/card_renderer.h"

namespace tallyon {

namespace {

// Lays out one A4 feedback sheet in millimetres from the page's top-left corner: heading and
// figures at the top, the examinee's card in a fixed band, a small legend, the wrong answers in
// columns and a box of hand corrections at the foot. The card is either the scanned picture, drawn
// by the caller's PictureDrawer and marked from the row centres in `page.places`, or the template
// card drawn by PaintCard with the marks read. Both are drawn through ScaledPainter, so Tick,
// Cross and the row outlines can be computed in picture pixels or card millimetres and still land
// in the band. The picture is tried first; the template card is drawn only when there are no
// places, no drawer, or the drawer returns false.
constexpr double kMargin = 15.0;
constexpr Ink kBlack = Ink::Grey(0);
constexpr Ink kGreyText = Ink::Grey(90);
constexpr Ink kRightInk{0, 140, 60};
constexpr Ink kWrongInk{210, 30, 30};

// Forwards to another painter with every length scaled by `scale` and moved
// by `origin` (both in the target's millimetres).
class ScaledPainter : public CardPainter {
public:
    // Keeps a reference to `target`, so the target must outlive this painter; in PaintFeedbackPage
    // both are locals of the same call.
    ScaledPainter(CardPainter& target, MmPoint origin, double scale) : m_target(target), m_origin(origin), m_scale(scale) {}

    // Line widths and cap heights are scaled along with positions, so strokes keep their
    // proportion to the card; with scale 0.5 a 0.4 mm line is drawn 0.2 mm wide.
    void line(MmPoint a, MmPoint b, double width, Ink ink) override { m_target.line(map(a), map(b), width * m_scale, ink); }
    void fillRect(const MmRect& rect, Ink ink) override { m_target.fillRect(map(rect), ink); }
    void strokeRect(const MmRect& rect, double width, Ink ink) override
    {
        m_target.strokeRect(map(rect), width * m_scale, ink);
    }
    void fillEllipse(const MmRect& rect, Ink ink) override { m_target.fillEllipse(map(rect), ink); }
    void strokeEllipse(const MmRect& rect, double width, Ink ink) override
    {
        m_target.strokeEllipse(map(rect), width * m_scale, ink);
    }
    void text(const MmRect& box, std::string_view text, double capHeight, Ink ink, TextAlign align) override
    {
        m_target.text(map(box), text, capHeight * m_scale, ink, align);
    }

    // Example: origin (20, 47) and scale 0.8 map the point (10, 5) to (28, 51).
    MmPoint map(MmPoint p) const { return {m_origin.x + p.x * m_scale, m_origin.y + p.y * m_scale}; }
    // Only the top-left corner is mapped and the size multiplied, which holds because one factor
    // applies to both axes and there is no rotation, so a rectangle stays upright.
    MmRect map(const MmRect& r) const
    {
        const MmPoint topLeft = map(MmPoint{r.left, r.top});
        return {topLeft.x, topLeft.y, r.width * m_scale, r.height * m_scale};
    }

private:
    CardPainter& m_target;
    MmPoint m_origin;
    double m_scale;
};

// The smallest rectangle covering both; {0, 0, 2, 2} and {5, 1, 2, 3} give left 0, top 0, width 7,
// height 4.
MmRect Union(const MmRect& a, const MmRect& b)
{
    const double left = std::min(a.left, b.left), top = std::min(a.top, b.top);
    return {left, top, std::max(a.right(), b.right()) - left, std::max(a.bottom(), b.bottom()) - top};
}

// The box is inset by 15% of its width on every side, so a 10 mm box gives a 7 mm square. The
// short stroke runs from 55% down the left edge to 40% along the bottom, and the long stroke runs
// from there to the top-right corner.
void Tick(CardPainter& painter, const MmRect& box, double width, Ink ink)
{
    const MmRect r = box.grown(-box.width * 0.15);
    painter.line({r.left, r.top + r.height * 0.55}, {r.left + r.width * 0.4, r.bottom()}, width, ink);
    painter.line({r.left + r.width * 0.4, r.bottom()}, {r.right(), r.top}, width, ink);
}

// Two diagonals inside the box inset by 20% of its width on every side.
void Cross(CardPainter& painter, const MmRect& box, double width, Ink ink)
{
    const MmRect r = box.grown(-box.width * 0.2);
    painter.line({r.left, r.top}, {r.right(), r.bottom()}, width, ink);
    painter.line({r.left, r.bottom()}, {r.right(), r.top}, width, ink);
}

// The marks beside each question's row, in the card's own millimetres: the
// row (label and options) outlined, and a tick or a cross in the cell before
// its label.
void MarkQuestions(CardPainter& painter, const FeedbackPage& page, const CardTemplate& cardTemplate,
                   const CardLayout& layout)
{
    // The stroke is 12% of the smaller grid pitch; pitches of 5 and 4 mm give 0.48 mm. The outline
    // is inset by one stroke so it stays inside the cells, and the tick or cross is drawn 1.5
    // strokes wide.
    const double stroke = std::min(layout.pitchX, layout.pitchY) * 0.12;
    for (const FeedbackQuestion& question : page.questions) {
        // Question numbers are 1-based, while AnswerOptionCell is called with a 0-based index;
        // option -1 is used for the label cell, and 0 and options-1 for the first and last
        // options.
        const int q = question.number - 1;
        // At least one option, so `options - 1` is never negative.
        const int options = std::max<int>(1, cardTemplate.options);
        const GridPos label = AnswerOptionCell(cardTemplate, q, -1);
        const GridPos first = AnswerOptionCell(cardTemplate, q, 0);
        const GridPos last = AnswerOptionCell(cardTemplate, q, options - 1);
        const Ink ink = question.right ? kRightInk : kWrongInk;
        painter.strokeRect(Union(layout.cellRect(label), layout.cellRect(last)).grown(-stroke), stroke, ink);
        // Steps back from the label by the same offset that leads from the label to the first
        // option, so this works whether options run across or down. A label at column 3 and a
        // first option at column 4, both in row 7, put the mark at column 2, row 7.
        const GridPos before{.col = static_cast<std::int16_t>(label.col - (first.col - label.col)),
                             .row = static_cast<std::int16_t>(label.row - (first.row - label.row))};
        const MmRect beside = layout.cellRect(before);
        if (question.right)
            Tick(painter, beside, stroke * 1.5, ink);
        else
            Cross(painter, beside, stroke * 1.5, ink);
    }
}

// The same marks on the card's own picture, in its pixels: the row from the
// first to the last option centre outlined, the tick or cross two cells
// before the first option (beside the question's label).
void MarkPictureRows(CardPainter& painter, const FeedbackPage& page, const CardPicturePlaces& places, int options)
{
    // Maps question number to verdict. Only rows whose question appears on the page get a mark;
    // the located rows may also skip questions whose cells were not found.
    std::map<int, bool> right;
    for (const FeedbackQuestion& question : page.questions)
        right[question.number] = question.right;
    for (const CardPicturePlaces::Row& row : places.rows) {
        const auto verdict = right.find(row.question);
        if (verdict == right.end())
            continue;
        // Spacing between neighbouring option centres along the row. With 4 options, first x 100
        // and last x 160, dx is 20, dy is 0 and the pitch is 20 px.
        const double steps = std::max(1, options - 1);
        double dx = (row.lastX - row.firstX) / steps, dy = (row.lastY - row.firstY) / steps;
        double pitch = std::hypot(dx, dy);
        // With a single option, or with centres that nearly coincide, the spacing cannot be
        // measured. It is taken as a sixtieth of the picture width and treated as horizontal, so a
        // 1200 px wide picture gives a pitch of 20 px.
        if (options < 2 || pitch < 1) {
            // One option: the cell size from the picture's scale instead.
            pitch = places.width / 60.0;
            dx = pitch;
            dy = 0;
        }
        const Ink ink = verdict->second ? kRightInk : kWrongInk;
        // Half the outline's margin is 0.55 of a pitch, so the outline sits just outside the end
        // cells around their centres.
        const double half = pitch * 0.55;
        // min and fabs keep the rectangle valid even when the last option lies left of or above
        // the first.
        const MmRect outline{std::min(row.firstX, row.lastX) - half, std::min(row.firstY, row.lastY) - half,
                             std::fabs(row.lastX - row.firstX) + 2 * half, std::fabs(row.lastY - row.firstY) + 2 * half};
        painter.strokeRect(outline, pitch * 0.1, ink);
        // A square of 1.1 pitches centred two steps before the first option along the row. A first
        // centre at (100, 300) with dx 20 gives a centre of (60, 300) and a box from x 49, 22 px
        // wide.
        const MmRect beside{row.firstX - 2 * dx - half, row.firstY - 2 * dy - half, 2 * half, 2 * half};
        if (verdict->second)
            Tick(painter, beside, pitch * 0.16, ink);
        else
            Cross(painter, beside, pitch * 0.16, ink);
    }
}

// Turns option digits into letters; an empty result, as for an unanswered question, shows the
// blank caption instead.
std::string Letters(const std::string& digits, const FeedbackCaptions& captions)
{
    const std::string letters = OptionLetters(digits);
    return letters.empty() ? captions.blankAnswer : letters;
}

// The figures under the heading: two rows of caption and value.
void PaintFigures(CardPainter& painter, const FeedbackPage& page, const FeedbackCaptions& captions, double top)
{
    // Three columns across the content width: (210 - 30) / 3 = 60 mm each.
    const double width = (kFeedbackPageWidth - 2 * kMargin) / 3;
    const struct {
        const std::string* caption;
        const std::string* value;
    } figures[] = {
        {&captions.name, &page.name},   {&captions.examNumber, &page.examNumber}, {&captions.total, &page.total},
        {&captions.rank, &page.rank},   {&captions.grade, &page.grade},
    };
    // The five figures fill rows of three, 9 mm apart; i = 4 lands at x 75 in the second row. An
    // empty value is shown as "-".
    for (std::size_t i = 0; i < std::size(figures); ++i) {
        const double x = kMargin + width * static_cast<double>(i % 3);
        const double y = top + 9.0 * static_cast<double>(i / 3);
        painter.text({x, y, width, 4}, *figures[i].caption, 2.2, kGreyText, TextAlign::Left);
        painter.text({x, y + 4, width, 5}, figures[i].value->empty() ? "-" : *figures[i].value, 3.2, kBlack,
                     TextAlign::Left);
    }
}

// Lists wrong answers as "number. given, then correct" in four columns, filled down each column
// before moving to the next.
void PaintWrongAnswers(CardPainter& painter, const FeedbackPage& page, const FeedbackCaptions& captions, double top,
                       double bottom)
{
    painter.text({kMargin, top, kFeedbackPageWidth - 2 * kMargin, 5}, captions.wrongHeading, 2.8, kBlack,
                 TextAlign::Left);
    top += 7;
    if (page.wrongAnswers.empty()) {
        painter.text({kMargin, top, kFeedbackPageWidth - 2 * kMargin, 4}, captions.noWrong, 2.4, kRightInk,
                     TextAlign::Left);
        return;
    }
    constexpr int kColumns = 4;
    constexpr double kRow = 4.6;
    const double width = (kFeedbackPageWidth - 2 * kMargin) / kColumns;
    // Rows that fit at 4.6 mm each, with at least one. From the page's call, top becomes 224 after
    // the heading and bottom is 259, so 35 / 4.6 gives 7 rows and room for 28 entries.
    const int rows = std::max(1, static_cast<int>((bottom - top) / kRow));
    const std::size_t room = static_cast<std::size_t>(rows) * kColumns;
    for (std::size_t i = 0; i < page.wrongAnswers.size() && i < room; ++i) {
        const FeedbackQuestion& q = page.wrongAnswers[i];
        // Column-major placement: the column is i / rows and the row is i % rows.
        const double x = kMargin + width * static_cast<double>(i / static_cast<std::size_t>(rows));
        const double y = top + kRow * static_cast<double>(i % static_cast<std::size_t>(rows));
        std::string line = std::to_string(q.number) + ". " + Letters(q.answer, captions) + " \xE2\x86\x92 "
            + Letters(q.key, captions);
        // When not all entries fit, the last slot shows how many are left out, counting the one it
        // replaces. With 30 wrong answers and room for 28, slot 28 reads "... +3".
        if (i + 1 == room && page.wrongAnswers.size() > room)
            line = "... +" + std::to_string(page.wrongAnswers.size() - room + 1);
        painter.text({x, y, width, 4}, line, 2.3, kWrongInk, TextAlign::Left);
    }
}

void PaintCorrections(CardPainter& painter, const FeedbackPage& page, const FeedbackCaptions& captions, double top)
{
    // From `top` down to the bottom margin; at the page's top of 262 the box is 297 - 15 - 262 =
    // 20 mm high.
    const MmRect box{kMargin, top, kFeedbackPageWidth - 2 * kMargin, kFeedbackPageHeight - kMargin - top};
    painter.strokeRect(box, 0.3, kGreyText);
    painter.text({box.left + 3, box.top + 2, box.width - 6, 5}, captions.correctionsHeading, 2.6, kBlack,
                 TextAlign::Left);
    if (page.corrections.empty()) {
        painter.text({box.left + 3, box.top + 8, box.width - 6, 4}, captions.noCorrections, 2.3, kGreyText,
                     TextAlign::Left);
        return;
    }
    double y = box.top + 8;
    for (const FeedbackCorrection& c : page.corrections) {
        // Lines that would cross the box bottom are dropped silently. In the 20 mm box, lines
        // start at 270 and 274.6, and the next one at 279.2 would end past 282, so two corrections
        // fit.
        if (y + 4 > box.bottom())
            break;
        // The time is appended in parentheses only when the correction has one.
        painter.text({box.left + 3, y, box.width - 6, 4}, c.what + ": " + c.read + " \xE2\x86\x92 " + c.corrected
                                                               + (c.by.empty() ? "" : " (" + c.by + ")"),
                     2.3, kBlack, TextAlign::Left);
        y += 4.6;
    }
}

} // namespace

void PaintFeedbackPage(CardPainter& painter, const FeedbackPage& page, const CardTemplate& cardTemplate,
                       const CardLayout& layout, const FeedbackCaptions& captions, const std::string& paperName,
                       const PictureDrawer& drawPicture)
{
    const double contentWidth = kFeedbackPageWidth - 2 * kMargin;
    // The paper name, when given, comes before the title, joined by a separator.
    const std::string heading = paperName.empty() ? captions.title : paperName + " \xE2\x80\x94 " + captions.title;
    painter.text({kMargin, kMargin, contentWidth, 7}, heading, 4.2, kBlack, TextAlign::Left);
    painter.line({kMargin, kMargin + 9}, {kFeedbackPageWidth - kMargin, kMargin + 9}, 0.3, kGreyText);
    PaintFigures(painter, page, captions, kMargin + 12);

    // Fixed vertical bands: the card from 47 to 212 mm, the legend just below it, the wrong
    // answers from 217 to 259 mm, and corrections from 262 mm to the bottom margin.
    constexpr double kCardTop = kMargin + 32;
    constexpr double kCardBottom = 212;
    constexpr double kCorrectionsTop = 262;
    // Pages built without a card carry no corrections, so this box shows the no-corrections
    // caption.
    if (!page.hasCard) {
        painter.text({kMargin, kCardTop + 20, contentWidth, 8}, captions.noCard, 3.6, kWrongInk, TextAlign::Centre);
        PaintCorrections(painter, page, captions, kCorrectionsTop);
        return;
    }

    // The card's own picture when there is one that reads, else the card
    // drawn from its template; either as large as its box allows, centred.
    bool pictured = false;
    // The picture path needs places, a drawer and a non-zero picture size; the size check keeps
    // the scale below from dividing by zero.
    if (page.places && drawPicture && page.places->width > 0 && page.places->height > 0) {
        const CardPicturePlaces& places = *page.places;
        // Millimetres per pixel, fitted to both the width and the band height. A 2480 × 3508 px
        // picture gives min(0.0726, 0.0470) = 0.0470, a box about 116.6 mm wide, centred at left
        // 46.7 mm.
        const double scale = std::min(contentWidth / places.width, (kCardBottom - kCardTop) / places.height);
        const MmRect box{(kFeedbackPageWidth - places.width * scale) / 2, kCardTop, places.width * scale,
                         places.height * scale};
        // Marks are placed and `pictured` is set only when the drawer succeeds; otherwise the
        // template card is drawn, so marks never float over an empty box.
        if (drawPicture(page, box)) {
            ScaledPainter picture(painter, {box.left, box.top}, scale);
            // Marks are drawn after the picture so they lie on top, with pixel coordinates mapped
            // into the box.
            MarkPictureRows(picture, page, places, cardTemplate.options);
            painter.strokeRect(box, 0.3, Ink::Grey(170));
            pictured = true;
        }
    }
    if (!pictured) {
        // The same fit as the picture, in the layout's own millimetres.
        const double scale = std::min(contentWidth / layout.pageWidth, (kCardBottom - kCardTop) / layout.pageHeight);
        const MmPoint origin{(kFeedbackPageWidth - layout.pageWidth * scale) / 2, kCardTop};
        ScaledPainter card(painter, origin, scale);
        PaintCard(card, cardTemplate, layout, page.marks, PaintOptions{1.0, true});
        // Marks come after PaintCard so they lie over the drawn card; the frame is given in card
        // millimetres, so its width is scaled too.
        MarkQuestions(card, page, cardTemplate, layout);
        card.strokeRect({0, 0, layout.pageWidth, layout.pageHeight}, 0.5, Ink::Grey(170));
    }

    // The legend of the marks.
    const double legendX = kFeedbackPageWidth - kMargin - 50;
    // A 50 mm legend at the right edge, just under the card band.
    Tick(painter, {legendX, kCardBottom + 0.5, 3.5, 3.5}, 0.5, kRightInk);
    painter.text({legendX + 5, kCardBottom + 0.5, 20, 3.5}, captions.right, 2.2, kGreyText, TextAlign::Left);
    Cross(painter, {legendX + 25, kCardBottom + 0.5, 3.5, 3.5}, 0.5, kWrongInk);
    painter.text({legendX + 30, kCardBottom + 0.5, 20, 3.5}, captions.wrong, 2.2, kGreyText, TextAlign::Left);
    // Ends 3 mm above the corrections box.
    PaintWrongAnswers(painter, page, captions, kCardBottom + 5, kCorrectionsTop - 3);
    PaintCorrections(painter, page, captions, kCorrectionsTop);
}

} // namespace tallyon

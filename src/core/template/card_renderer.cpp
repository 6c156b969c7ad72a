/*
 * Paints a card layout through any CardPainter and can render a whole page into an image.
 * PaintCard draws the frame, then the orientation block, then each layout cell by its role, then
 * the outside texts and boxes, and pencil marks last so they cover the bubbles they fill. Each
 * mark is placed with the same cell arithmetic the layout uses. RenderCard checks the resolution,
 * lays out the template, makes a white page-sized image and paints into it with a RasterPainter.
 */
#include "template/card_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "imaging/raster_painter.h"

namespace tallyon {

namespace {

// Resolution bounds enforced by RenderCard, in dots per inch.
constexpr double kMinDpi = 10.0;
constexpr double kMaxDpi = 1200.0;

// Inks. Grey levels are chosen for the reader: a blank bubble stays near paper
// white in a cell's sampled mean, a label cell is clearly darker than a blank
// bubble and far lighter than a pencil mark. The red of a colour card has the
// same grey level as the grey ink it replaces.
constexpr Ink kBlack = Ink::Grey(0);
constexpr Ink kTextInk = Ink::Grey(40);
constexpr Ink kLabelInk = Ink::Grey(120);
constexpr Ink kLabelGround = Ink::Grey(212);
constexpr Ink kBubbleGrey = Ink::Grey(175);
constexpr Ink kBubbleRed{240, 145, 155};
// Pencil graphite at full darkness.
constexpr int kPencilGrey = 45;

// Strokes, in mm.
constexpr double kBubbleStroke = 0.15;
constexpr double kWriteInStroke = 0.15;
// How far a filled mark reaches beyond the bubble's outline, in mm.
constexpr double kMarkOverfill = 0.1;

Ink PencilInk(double darkness)
{
    // Darkness is clamped to 0..1 and maps linearly from paper white 255 down to kPencilGrey; for
    // example, 0.5 gives 255 - 210 * 0.5 = 150.
    const double level = 255.0 - (255.0 - kPencilGrey) * std::clamp(darkness, 0.0, 1.0);
    return Ink::Grey(static_cast<std::uint8_t>(std::lround(level)));
}

void FillMark(CardPainter& painter, const CardLayout& layout, GridPos pos, Ink ink)
{
    // The bubble is grown by kMarkOverfill on every side, so a 3.5 x 2.8 mm bubble gets a 3.7 x
    // 3.0 mm filled ellipse over its outline.
    painter.fillEllipse(layout.bubbleRect(pos).grown(kMarkOverfill), ink);
}

} // namespace

void PaintCard(CardPainter& painter, const CardTemplate& t, const CardLayout& layout, const CardMarks& marks,
               const PaintOptions& options)
{
    // The one ink is used for bubble outlines, their letters and the write-in boxes.
    const Ink bubbleInk = options.colour ? kBubbleRed : kBubbleGrey;

    painter.strokeRect(layout.grid, layout.frameStroke, kBlack);
    painter.fillRect(layout.orientationBlock, kBlack);

    for (const LayoutCell& cell : layout.cells) {
        switch (cell.role) {
        case CellRole::ExamDigit:
        case CellRole::AnswerOption:
        case CellRole::ItemOption:
            painter.strokeEllipse(cell.box, kBubbleStroke, bubbleInk);
            painter.text(cell.box, cell.text, cell.capHeight, bubbleInk,
                         TextAlign::Centre);
            break;
        case CellRole::QuestionLabel:
        case CellRole::ItemLabel:
            painter.fillRect(cell.box, kLabelGround);
            painter.text(cell.box, cell.text, cell.capHeight, kLabelInk,
                         TextAlign::Centre);
            break;
        case CellRole::WriteIn:
            painter.strokeRect(cell.box, kWriteInStroke, bubbleInk);
            break;
        }
    }
    for (const LayoutText& text : layout.texts)
        painter.text(text.box, text.text, text.capHeight, text.bold ? kBlack : kTextInk, text.align);
    for (const LayoutBox& box : layout.boxes)
        painter.strokeRect(box.rect, box.stroke, kTextInk);

    // Zero or negative darkness leaves a blank card.
    if (options.markDarkness <= 0.0)
        return;
    const Ink pencil = PencilInk(options.markDarkness);
    // Each loop is bounded by both the template's count and the marks' size, so surplus marks are
    // ignored and missing ones stay blank.
    for (std::size_t d = 0; d < t.examPositions.size() && d < marks.examNumber.size(); ++d) {
        const char c = marks.examNumber[d];
        if (c < '0' || c > '9')
            continue;
        // No cell for this digit value under the template's digit start, so the mark is dropped.
        if (const auto cell = ExamDigitCell(t, static_cast<int>(d), c - '0'))
            FillMark(painter, layout, *cell, pencil);
    }
    for (std::size_t q = 0; q < t.answerPositions.size() && q < marks.answers.size(); ++q) {
        for (const char c : marks.answers[q]) {
            // Digit characters '1'..'9' become 0-based options; '0' gives -1 and is rejected, as
            // is any option beyond the template's option count.
            const int option = c - '1';
            if (option >= 0 && option < t.options && option < 9)
                FillMark(painter, layout, AnswerOptionCell(t, static_cast<int>(q), option), pencil);
        }
    }
    for (std::size_t i = 0; i < t.items.size() && i < marks.itemOptions.size(); ++i) {
        const AdditionalItem& item = t.items[i];
        for (std::size_t f = 0; f < item.fields.size() && f < marks.itemOptions[i].size(); ++f) {
            for (const int option : marks.itemOptions[i][f]) {
                // Item options are 1-based in CardMarks and passed on 0-based.
                if (option >= 1 && option <= item.optionCount)
                    FillMark(painter, layout, ItemOptionCell(item, static_cast<int>(f), option - 1), pencil);
            }
        }
    }
}

Image RenderCard(const CardTemplate& t, const CardMarks& marks, const RenderOptions& options)
{
    // Written as a negated range test so that a NaN dpi is rejected too.
    if (!(options.dpi >= kMinDpi && options.dpi <= kMaxDpi))
        throw std::invalid_argument("RenderCard: the resolution must lie between 10 and 1200 dpi");
    const CardLayout layout = LayoutCard(t, options.layout);
    // There are 25.4 mm to an inch; at 300 dpi an A4 page becomes 2480 x 3508 pixels (210 * 300 /
    // 25.4 = 2480.3 rounded).
    const double pixelsPerMm = options.dpi / 25.4;
    const int width = static_cast<int>(std::lround(layout.pageWidth * pixelsPerMm));
    const int height = static_cast<int>(std::lround(layout.pageHeight * pixelsPerMm));
    Image image(width, height, options.colour ? PixelFormat::Rgb24 : PixelFormat::Grey8);
    // Every byte is set to 255, which makes the page white in both Grey8 and Rgb24, since the
    // painter only lays down ink.
    std::memset(image.data(), 255, image.byteCount());
    RasterPainter painter(image, options.dpi);
    PaintCard(painter, t, layout, marks, {options.markDarkness, options.colour});
    return image;
}

} // namespace tallyon

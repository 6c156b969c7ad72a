/*
 * Paints the product artwork and icon from shapes alone, with no image files. DrawCard draws a
 * small answer card scaled to whatever rectangle it is given, and DrawTick a check stroke;
 * ProductArtwork sets both on a gradient with faint bubble rows and the product name, while
 * ProductIcon puts them on a transparent square. Both helpers save and restore the painter, so
 * callers keep their pen, brush and transform.
 */
#include "shell/artwork.h"

#include <array>

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include "shell/language.h"
#include "shell/qt_text.h"

namespace tallyon::app {

namespace {

const QColor kNight(22, 44, 84);
const QColor kSea(32, 110, 150);
const QColor kPaper(250, 250, 244);
const QColor kInk(40, 40, 48);
const QColor kTick(46, 196, 120);

// A small answer card: frame, orientation block, five rows of four bubbles with
// some of them filled, in a `card` rectangle of any size.
void DrawCard(QPainter& painter, const QRectF& card)
{
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 60));
    // The shadow is shifted by 3% of the card's width on both axes and drawn first, so it shows
    // only beyond the card's bottom-right edges.
    painter.drawRoundedRect(card.translated(card.width() * 0.03, card.width() * 0.03), 4, 4);
    painter.setBrush(kPaper);
    painter.drawRoundedRect(card, 4, 4);

    // The frame is inset by 8% of the width at the sides and 7% of the height at top and bottom.
    const QRectF frame = card.adjusted(card.width() * 0.08, card.height() * 0.07,
                                       -card.width() * 0.08, -card.height() * 0.07);
    QPen framePen(kInk, qMax(1.0, card.width() * 0.018));
    framePen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(framePen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(frame);
    // The orientation block is a square 9% of the frame's width, filled in its top-right corner.
    const double block = frame.width() * 0.09;
    painter.setBrush(kInk);
    painter.drawRect(QRectF(frame.right() - block, frame.top(), block, block));

    // Which option of each row is marked (0 = none).
    constexpr std::array<int, 5> kMarked{2, 4, 1, 3, 2};
    constexpr int kOptions = 4;
    // Example: a frame 100 wide gives a pitch of 18.2; centres at 1.4 to 4.4 pitches fall between
    // 25.5 and 80, and the last bubble's right edge at about 85.5 stays inside the frame. Rows sit
    // at 1 to 5 sixths of the frame's height.
    const double pitchX = frame.width() / (kOptions + 1.5);
    const double pitchY = frame.height() / (kMarked.size() + 1.0);
    const double rx = pitchX * 0.30;
    const double ry = pitchY * 0.22;
    for (std::size_t row = 0; row < kMarked.size(); ++row) {
        const double cy = frame.top() + pitchY * (static_cast<double>(row) + 1.0);
        painter.setPen(QPen(kInk, qMax(1.0, card.width() * 0.012)));
        // A short vertical mark at the left of each row, as tall as the bubbles.
        painter.drawLine(QPointF(frame.left() + pitchX * 0.35, cy - ry),
                         QPointF(frame.left() + pitchX * 0.35, cy + ry));
        for (int option = 1; option <= kOptions; ++option) {
            const QPointF centre(frame.left() + pitchX * (option + 0.4), cy);
            // Options count from 1, so a row marked 0 has no filled bubble.
            const bool marked = option == kMarked[row];
            // Every pen is at least 1 pixel wide, so a tiny card still shows its outlines.
            painter.setPen(QPen(QColor(170, 60, 60), qMax(1.0, card.width() * 0.008)));
            painter.setBrush(marked ? QBrush(kInk) : QBrush(Qt::NoBrush));
            painter.drawEllipse(centre, rx, ry);
        }
    }
    painter.restore();
}

void DrawTick(QPainter& painter, const QRectF& box)
{
    QPainterPath tick;
    // The stroke starts 55% down the box's left edge, dips to the bottom at 38% of its width and
    // rises to the top-right corner.
    tick.moveTo(box.left(), box.top() + box.height() * 0.55);
    tick.lineTo(box.left() + box.width() * 0.38, box.bottom());
    tick.lineTo(box.right(), box.top());
    painter.save();
    // The stroke width scales with the box: 16% of its width.
    painter.setPen(QPen(kTick, box.width() * 0.16, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(tick);
    painter.restore();
}

} // namespace

QPixmap ProductArtwork(QSize size, bool chinese)
{
    QPixmap pixmap(size);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area(QPointF(0, 0), QSizeF(size));

    QLinearGradient sky(area.topLeft(), area.bottomRight());
    sky.setColorAt(0.0, kNight);
    sky.setColorAt(1.0, kSea);
    painter.fillRect(area, sky);

    // Faint bubble rows across the background.
    painter.setPen(QPen(QColor(255, 255, 255, 28), 1.5));
    // Example: at a height of 274 the step is about 30.4, rows start 21 px in, and bubbles are
    // about 36.5 px apart along each row.
    const double step = area.height() / 9.0;
    for (double y = step * 0.7; y < area.height(); y += step)
        for (double x = step * 0.7; x < area.width(); x += step * 1.2)
            painter.drawEllipse(QPointF(x, y), step * 0.28, step * 0.18);

    const double cardHeight = area.height() * 0.72;
    // Example: at 480 by 274 the card is 197 tall and 146 wide, starts 34 px from the left and is
    // centred vertically.
    const QRectF card(area.width() * 0.07, (area.height() - cardHeight) / 2, cardHeight * 0.74, cardHeight);
    painter.save();
    painter.translate(card.center());
    // The card is turned 6 degrees about its own centre; the transform is restored before the
    // tick, so the tick stays upright across the card's lower right.
    painter.rotate(-6);
    painter.translate(-card.center());
    DrawCard(painter, card);
    painter.restore();
    // The tick starts at three quarters of the card's width and reaches 0.3 of a card width past
    // its right edge.
    DrawTick(painter, QRectF(card.right() - card.width() * 0.25, card.bottom() - card.height() * 0.42,
                             card.width() * 0.55, card.height() * 0.42));

    // The text area starts 8% of the width right of the card and ends 2% short of the right edge;
    // at 480 wide that is 218 to 470.
    const QRectF textArea(card.right() + area.width() * 0.08, area.top(), area.right() - card.right() - area.width() * 0.1,
                          area.height());
    QFont nameFont(QStringLiteral("Sans Serif"));
    nameFont.setBold(true);
    // The Chinese name is drawn a little larger: 20% of the height against 17%.
    nameFont.setPixelSize(static_cast<int>(area.height() * (chinese ? 0.20 : 0.17)));
    painter.setFont(nameFont);
    painter.setPen(Qt::white);
    const QString name = ToQString(chinese ? kChineseTitle : kEnglishTitle);
    const QRectF nameBox(textArea.left(), textArea.top() + area.height() * 0.26, textArea.width(), area.height() * 0.3);
    painter.drawText(nameBox, Qt::AlignLeft | Qt::AlignVCenter, name);

    // Underline in the tick's colour, as long as the name.
    const double nameWidth = QFontMetricsF(nameFont).horizontalAdvance(name);
    // The underline lies directly under the name box, 1.8% of the height thick, as wide as the
    // measured name even if that passes the text area.
    painter.fillRect(QRectF(textArea.left(), nameBox.bottom(), nameWidth, area.height() * 0.018), kTick);
    return pixmap;
}

QPixmap ProductIcon(int side)
{
    QPixmap pixmap(side, side);
    // A new pixmap's content is undefined, so it is cleared to transparent before the card and
    // tick are drawn.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // The card takes 62% of the side in width and 84% in height, leaving room on the right for the
    // tick.
    const QRectF card(side * 0.14, side * 0.04, side * 0.62, side * 0.84);
    DrawCard(painter, card);
    DrawTick(painter, QRectF(side * 0.50, side * 0.50, side * 0.44, side * 0.40));
    return pixmap;
}

} // namespace tallyon::app

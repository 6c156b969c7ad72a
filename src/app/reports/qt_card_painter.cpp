/*
 * Carries out the card painter's drawing calls on a QPainter: every millimetre position and line
 * width is multiplied by the pixels-per-millimetre scale given at construction, with the painter's
 * origin at the page's top-left corner. The constructor measures the font's cap height once at a
 * fixed pixel size, and text() turns a requested cap height back into a font pixel size through
 * that ratio. Each call sets the pen or brush it draws with, so no call depends on what an earlier
 * one left behind.
 */
#include "reports/qt_card_painter.h"

#include <QColor>
#include <QFontMetricsF>
#include <QPainter>
#include <QPen>

namespace tallyon::app {
namespace {

// The font is measured at this pixel size; text sizes scale from it.
constexpr int kMeasureSize = 200;

// Only red, green and blue are taken, so every colour comes out opaque.
QColor ColourOf(Ink ink)
{
    return QColor(ink.r, ink.g, ink.b);
}

} // namespace

QtCardPainter::QtCardPainter(QPainter& painter, double pixelsPerMm) : m_painter(painter), m_scale(pixelsPerMm)
{
    m_font = QFont(QStringLiteral("Sans Serif"));
    m_font.setStyleHint(QFont::SansSerif);
    m_font.setPixelSize(kMeasureSize);
    const double cap = QFontMetricsF(m_font).capHeight();
    // Example: a cap height of 144 at 200 px gives 0.72. The same ratio is the fallback when the
    // metrics report no cap height, so the division in text() never divides by zero.
    m_capPerPixelSize = cap > 0 ? cap / kMeasureSize : 0.72;
    m_painter.setRenderHint(QPainter::Antialiasing, true);
    m_painter.setRenderHint(QPainter::TextAntialiasing, true);
}

void QtCardPainter::line(MmPoint a, MmPoint b, double width, Ink ink)
{
    // Round caps reach half the pen width past each end point.
    QPen pen(ColourOf(ink), width * m_scale, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    m_painter.setPen(pen);
    m_painter.setBrush(Qt::NoBrush);
    m_painter.drawLine(QPointF(a.x * m_scale, a.y * m_scale), QPointF(b.x * m_scale, b.y * m_scale));
}

void QtCardPainter::fillRect(const MmRect& rect, Ink ink)
{
    m_painter.fillRect(QRectF(rect.left * m_scale, rect.top * m_scale, rect.width * m_scale, rect.height * m_scale),
                       ColourOf(ink));
}

void QtCardPainter::strokeRect(const MmRect& rect, double width, Ink ink)
{
    // Square caps and mitre joins keep the rectangle's corners sharp instead of rounded.
    QPen pen(ColourOf(ink), width * m_scale, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
    m_painter.setPen(pen);
    m_painter.setBrush(Qt::NoBrush);
    m_painter.drawRect(QRectF(rect.left * m_scale, rect.top * m_scale, rect.width * m_scale, rect.height * m_scale));
}

void QtCardPainter::fillEllipse(const MmRect& rect, Ink ink)
{
    m_painter.setPen(Qt::NoPen);
    m_painter.setBrush(ColourOf(ink));
    m_painter.drawEllipse(QRectF(rect.left * m_scale, rect.top * m_scale, rect.width * m_scale, rect.height * m_scale));
}

void QtCardPainter::strokeEllipse(const MmRect& rect, double width, Ink ink)
{
    m_painter.setPen(QPen(ColourOf(ink), width * m_scale));
    m_painter.setBrush(Qt::NoBrush);
    m_painter.drawEllipse(QRectF(rect.left * m_scale, rect.top * m_scale, rect.width * m_scale, rect.height * m_scale));
}

void QtCardPainter::text(const MmRect& box, std::string_view text, double capHeight, Ink ink, TextAlign align)
{
    // Empty text, or a zero or negative cap height, draws nothing.
    if (text.empty() || capHeight <= 0)
        return;
    QFont font = m_font;
    // Example: a cap height of 2.5 mm at 300 dpi (11.81 px/mm) is 29.5 px, divided by 0.72 gives
    // 41.0, and rounding to the nearest whole pixel gives 41. The result is never below 1.
    font.setPixelSize(std::max(1, static_cast<int>(capHeight * m_scale / m_capPerPixelSize + 0.5)));
    m_painter.setFont(font);
    m_painter.setPen(ColourOf(ink));
    const QFontMetricsF metrics(font);
    const QString qtext = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    const QRectF area(box.left * m_scale, box.top * m_scale, box.width * m_scale, box.height * m_scale);
    // The width is measured with the same font that draws the text, so Centre and Right line it up
    // exactly; Left simply starts at the box's left edge.
    const double width = metrics.horizontalAdvance(qtext);
    double x = area.left();
    if (align == TextAlign::Centre)
        x = area.center().x() - width / 2;
    else if (align == TextAlign::Right)
        x = area.right() - width;
    // Capital letters centred on the box's middle line.
    const double baseline = area.center().y() + metrics.capHeight() / 2;
    // The point is the baseline's start and nothing clips the text to the box, so text wider than
    // the box runs past its edges.
    m_painter.drawText(QPointF(x, baseline), qtext);
}

} // namespace tallyon::app

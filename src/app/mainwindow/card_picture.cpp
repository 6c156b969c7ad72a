#include "mainwindow/card_picture.h"

#include <algorithm>
#include <cmath>

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

namespace tallyon::app {

namespace {
const QColor kFrameColour(30, 110, 230);
const QColor kCellColour(30, 110, 230, 110);
const QColor kMarkedColour(20, 170, 80, 150);
const QColor kMarkedOutlineColour(20, 170, 80, 230);
const QColor kUnansweredColour(240, 140, 0, 200);
const QColor kDoubtfulColour(200, 0, 200, 220);
const QColor kWrongColour(225, 20, 20, 235);
const QColor kExpectedColour(20, 150, 40, 235);
// A press that moves less than this is a click, not a drag.
constexpr int kDragStart = 4;
// One wheel notch.
constexpr double kNotch = 120.0;
// Widget pixels scrolled by one notch.
constexpr double kScrollStep = 60.0;
} // namespace

CardPicture::CardPicture(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("PictureYueJuan"));
    setAutoFillBackground(false);
    setMinimumSize(80, 80);
    setCursor(Qt::PointingHandCursor);
    // The picture handles the wheel itself (zoom and scroll); the window's
    // wheel forwarding leaves it alone.
    setProperty("ownsWheel", true);
}

void CardPicture::setImage(const QImage& image)
{
    m_image = image;
    m_overlay.reset();
    clampOrigin();
    update();
}

void CardPicture::setOverlay(std::optional<CardOverlay> overlay)
{
    m_overlay = std::move(overlay);
    update();
}

void CardPicture::setOverlayVisible(bool visible)
{
    m_overlayVisible = visible;
    update();
}

void CardPicture::setWrongAnswersVisible(bool visible)
{
    m_wrongVisible = visible;
    update();
}

void CardPicture::setOverlayStyle(OverlayStyle style)
{
    m_overlayStyle = style;
    update();
}

void CardPicture::setOverlayOpacity(double opacity)
{
    m_overlayOpacity = std::clamp(opacity, 0.0, 1.0);
    update();
}

double CardPicture::scale() const
{
    if (m_image.isNull() || width() <= 0 || height() <= 0)
        return 1.0;
    return std::max(static_cast<double>(m_image.height()) / height(), static_cast<double>(m_image.width()) / width());
}

QSizeF CardPicture::shownSize() const
{
    const double shown = m_zoom / scale(); // widget pixels per source pixel
    return QSizeF(m_image.width() * shown, m_image.height() * shown);
}

QRectF CardPicture::imageRect() const
{
    if (m_image.isNull())
        return {};
    return QRectF(m_origin, shownSize());
}

void CardPicture::setZoom(double zoom, std::optional<QPointF> anchor)
{
    zoom = std::clamp(zoom, 1.0, kMaxZoom);
    if (m_image.isNull()) {
        m_zoom = zoom;
        return;
    }
    // The source point under `at` stays under it.
    const QPointF at = anchor.value_or(QRectF(rect()).center());
    m_origin = at - (at - m_origin) * (zoom / m_zoom);
    m_zoom = zoom;
    clampOrigin();
    update();
}

void CardPicture::panBy(const QPointF& delta)
{
    m_origin += delta;
    clampOrigin();
    update();
}

void CardPicture::clampOrigin()
{
    if (m_image.isNull())
        return;
    // Along each axis: a picture no larger than the area starts at its top or
    // left edge, as the whole card always has; a larger one covers the area
    // from edge to edge, never leaving an empty strip.
    const QSizeF size = shownSize();
    const auto clampAxis = [](double origin, double picture, double area) {
        return picture <= area ? 0.0 : std::clamp(origin, area - picture, 0.0);
    };
    m_origin = QPointF(clampAxis(m_origin.x(), size.width(), width()), clampAxis(m_origin.y(), size.height(), height()));
}

void CardPicture::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    clampOrigin();
}

void CardPicture::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Base));
    if (!m_image.isNull()) {
        const QRectF placed = imageRect();
        painter.save();
        painter.setClipRect(rect());
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(placed, m_image);
        if (m_overlay && m_overlayVisible)
            paintOverlay(painter, placed);
        painter.restore();
    }
    painter.setPen(palette().color(QPalette::Mid));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void CardPicture::paintOverlay(QPainter& painter, const QRectF& placed) const
{
    const CardOverlay& overlay = *m_overlay;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(m_overlayOpacity);
    // Source pixels per widget pixel.
    const double scale = m_image.width() / placed.width();
    painter.translate(placed.topLeft());
    painter.scale(1.0 / scale, 1.0 / scale);
    const double pen = std::max(1.0, scale * 1.5);
    const double r = overlay.cellRadius;

    if (overlay.frameFound) {
        painter.setPen(QPen(kFrameColour, pen * 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawPolygon(overlay.frame);
    }
    painter.setPen(QPen(kFrameColour, pen));
    for (const QPointF& hit : overlay.sideHits) {
        painter.drawLine(hit - QPointF(r, r), hit + QPointF(r, r));
        painter.drawLine(hit - QPointF(r, -r), hit + QPointF(r, -r));
    }
    painter.setPen(QPen(kCellColour, std::max(1.0, scale)));
    for (const QPointF& cell : overlay.cells)
        painter.drawEllipse(cell, r * 0.35, r * 0.35);
    if (m_overlayStyle == OverlayStyle::Filled) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(kMarkedColour);
    } else {
        // A ring just outside the cell: what the engine took as marked, and
        // the pencil inside it.
        painter.setPen(QPen(kMarkedOutlineColour, pen * 1.2));
        painter.setBrush(Qt::NoBrush);
    }
    const double ring = m_overlayStyle == OverlayStyle::Filled ? r : r * 1.15;
    for (const QPointF& cell : overlay.marked)
        painter.drawEllipse(cell, ring, ring);
    painter.setPen(QPen(kUnansweredColour, pen * 1.2));
    painter.setBrush(Qt::NoBrush);
    for (const QPointF& cell : overlay.unanswered)
        painter.drawEllipse(cell, r, r);
    if (m_wrongVisible) {
        // A wrong answer: a red ring over the mark; the key's answer: a dashed
        // green ring, so both can be told apart in any style.
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(kWrongColour, pen * 1.6));
        for (const QPointF& cell : overlay.wrong)
            painter.drawEllipse(cell, r * 1.3, r * 1.3);
        QPen dashed(kExpectedColour, pen * 1.6);
        dashed.setStyle(Qt::DashLine);
        painter.setPen(dashed);
        for (const QPointF& cell : overlay.expected)
            painter.drawEllipse(cell, r * 1.3, r * 1.3);
    }
    // The places the reader was not sure of: a wider ring of their own colour.
    painter.setPen(QPen(kDoubtfulColour, pen * 2.0));
    for (const QPointF& cell : overlay.doubtful)
        painter.drawEllipse(cell, r * 1.45, r * 1.45);
    painter.restore();
}

void CardPicture::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        m_pressAt = event->position();
        m_lastDrag = event->position();
        m_dragged = false;
    } else if (event->button() == Qt::RightButton) {
        Q_EMIT contextMenuRequested(event->globalPosition().toPoint());
    }
}

void CardPicture::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_pressAt || !(event->buttons() & Qt::LeftButton))
        return;
    if (!m_dragged && (event->position() - *m_pressAt).manhattanLength() < kDragStart)
        return;
    if (!m_dragged) {
        m_dragged = true;
        setCursor(Qt::ClosedHandCursor);
    }
    panBy(event->position() - m_lastDrag);
    m_lastDrag = event->position();
}

void CardPicture::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_pressAt)
        return;
    const bool dragged = m_dragged;
    m_pressAt.reset();
    m_dragged = false;
    setCursor(Qt::PointingHandCursor);
    if (!dragged)
        Q_EMIT clicked();
}

void CardPicture::wheelEvent(QWheelEvent* event)
{
    if (m_image.isNull()) {
        event->ignore();
        return;
    }
    const QPoint delta = event->angleDelta();
    if (event->modifiers() & Qt::ControlModifier) {
        const double notches = delta.y() / kNotch;
        setZoom(m_zoom * std::pow(kZoomStep, notches), event->position());
        event->accept();
        return;
    }
    // Scroll the zoomed picture; Shift, or a sideways wheel, scrolls across.
    QPointF move(delta.x() / kNotch * kScrollStep, delta.y() / kNotch * kScrollStep);
    if (event->modifiers() & Qt::ShiftModifier)
        move = QPointF(move.y(), move.x());
    const QPointF before = m_origin;
    panBy(move);
    // At an edge (or with the whole card shown) the wheel goes on to the area.
    event->setAccepted(m_origin != before);
}

} // namespace tallyon::app

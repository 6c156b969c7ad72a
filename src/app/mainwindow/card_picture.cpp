#include "mainwindow/card_picture.h"

#include <algorithm>

#include <QMouseEvent>
#include <QPainter>

namespace tallyon::app {

namespace {
const QColor kFrameColour(30, 110, 230);
const QColor kCellColour(30, 110, 230, 110);
const QColor kMarkedColour(20, 170, 80, 150);
const QColor kUnansweredColour(240, 140, 0, 200);
} // namespace

CardPicture::CardPicture(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("PictureYueJuan"));
    setAutoFillBackground(false);
    setMinimumSize(80, 80);
    setCursor(Qt::PointingHandCursor);
}

void CardPicture::setImage(const QImage& image)
{
    m_image = image;
    m_overlay.reset();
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

double CardPicture::scale() const
{
    if (m_image.isNull() || width() <= 0 || height() <= 0)
        return 1.0;
    return std::max(static_cast<double>(m_image.height()) / height(), static_cast<double>(m_image.width()) / width());
}

void CardPicture::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Base));
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    if (m_image.isNull())
        return;
    const double s = scale();
    // The source region of the picture's size times the scale, from the
    // top-left corner, fills the whole picture: the card keeps its proportions.
    const QRectF source(0, 0, width() * s, height() * s);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(rect()), m_image, source);
    if (m_overlay && m_overlayVisible)
        paintOverlay(painter, s);
}

void CardPicture::paintOverlay(QPainter& painter, double scale) const
{
    const CardOverlay& overlay = *m_overlay;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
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
    painter.setPen(Qt::NoPen);
    painter.setBrush(kMarkedColour);
    for (const QPointF& cell : overlay.marked)
        painter.drawEllipse(cell, r, r);
    painter.setPen(QPen(kUnansweredColour, pen * 1.2));
    painter.setBrush(Qt::NoBrush);
    for (const QPointF& cell : overlay.unanswered)
        painter.drawEllipse(cell, r, r);
    painter.restore();
}

void CardPicture::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        Q_EMIT clicked();
    else if (event->button() == Qt::RightButton)
        Q_EMIT contextMenuRequested(event->globalPosition().toPoint());
}

} // namespace tallyon::app

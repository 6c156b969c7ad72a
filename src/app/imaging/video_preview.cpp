/*
 * Keeps a copy of the video input's latest frame, replaced on each frameArrived signal, and paints
 * it under a caption strip filled with the palette's highlight colour. setScaled and setCaption
 * only store their value and schedule a repaint, and paintEvent does all the drawing. A scaled
 * frame is fitted and centred into the area below the caption; an unscaled one is drawn at its own
 * size from that area's top-left corner, clipped to it.
 */
#include "imaging/video_preview.h"

#include <QPainter>

#include "imaging/video_input.h"

namespace tallyon::app {

VideoPreview::VideoPreview(VideoInput& input, QWidget* parent) : QWidget(parent), m_input(input)
{
    setObjectName(QStringLiteral("capturePreview"));
    setMinimumSize(160, 120);
    // Opaque painting is allowed because paintEvent fills the whole rectangle before drawing
    // anything else.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Frames are converted once as they arrive, not at every repaint; with
    // the preview off no frame arrives and the last one stays.
    m_frame = input.latestImage();
    connect(&input, &VideoInput::frameArrived, this, [this] {
        m_frame = m_input.latestImage();
        update();
    });
}

void VideoPreview::setScaled(bool scaled)
{
    m_scaled = scaled;
    update();
}

void VideoPreview::setCaption(const QString& caption)
{
    m_caption = caption;
    update();
}

int VideoPreview::captionHeight() const { return fontMetrics().height() + 6; }

void VideoPreview::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(48, 48, 48));

    const QRect captionRect(0, 0, width(), captionHeight());
    painter.fillRect(captionRect, palette().color(QPalette::Highlight));
    painter.setPen(palette().color(QPalette::HighlightedText));
    painter.drawText(captionRect.adjusted(6, 0, -6, 0), Qt::AlignVCenter | Qt::AlignLeft,
                     fontMetrics().elidedText(m_caption, Qt::ElideRight, captionRect.width() - 12));

    const QImage& frame = m_frame;
    if (frame.isNull())
        return;
    const QRect area = rect().adjusted(0, captionRect.height(), 0, 0);
    if (m_scaled) {
        QSize size = frame.size();
        // Example: a 640x480 frame in a 400x200 area scales to 266x200, because the height limits
        // it, and is drawn 67 pixels in from the left.
        size.scale(area.size(), Qt::KeepAspectRatio);
        const QRect target(area.x() + (area.width() - size.width()) / 2, area.y() + (area.height() - size.height()) / 2,
                           size.width(), size.height());
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, frame);
    } else {
        painter.setClipRect(area);
        painter.drawImage(area.topLeft(), frame);
    }
}

} // namespace tallyon::app

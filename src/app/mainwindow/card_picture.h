#pragma once
// The card picture of the grading area: the current card image, scaled to fit
// its area with its proportions kept and drawn from the top-left corner,
// optionally with what the
// engine found drawn over it (see CardOverlay).
//
// Looking closer: Ctrl + wheel zooms about the mouse (from the fitted size up
// to kMaxZoom times it), the wheel scrolls the zoomed picture (Shift + wheel
// across), and dragging with the left button pans it. The zoom and the place
// looked at stay when the next card is shown, so the same part of each card
// can be compared. A left click without a drag asks for the area's zoom, a
// right click for the context menu.
//
// The overlay is drawn in outlines by default, so the pencil marks under it
// stay visible; its opacity can be lowered further.

#include <optional>

#include <QImage>
#include <QPointF>
#include <QWidget>

#include "mainwindow/card_overlay.h"

namespace tallyon::app {

class CardPicture : public QWidget {
    Q_OBJECT
public:
    // How far the picture can be enlarged beyond its fitted size.
    static constexpr double kMaxZoom = 8.0;
    // One wheel notch with Ctrl multiplies the zoom by this.
    static constexpr double kZoomStep = 1.25;

    enum class OverlayStyle {
        Outline, // rings and lines only: the marks on the card stay visible
        Filled,  // the marked cells filled
    };

    explicit CardPicture(QWidget* parent = nullptr);

    // The source picture (a null image clears the picture). The zoom and the
    // place looked at are kept.
    void setImage(const QImage& image);
    const QImage& image() const { return m_image; }
    bool hasImage() const { return !m_image.isNull(); }

    void setOverlay(std::optional<CardOverlay> overlay);
    bool hasOverlay() const { return m_overlay.has_value(); }
    const std::optional<CardOverlay>& overlay() const { return m_overlay; }
    void setOverlayVisible(bool visible);
    bool overlayVisible() const { return m_overlayVisible; }
    void setOverlayStyle(OverlayStyle style);
    OverlayStyle overlayStyle() const { return m_overlayStyle; }
    // Rings the wrong answers in red and the key's answers of those
    // questions in green (dashed), beside what was read.
    void setWrongAnswersVisible(bool visible);
    bool wrongAnswersVisible() const { return m_wrongVisible; }
    // 0..1 (clamped); 1 draws the overlay's colours as they are.
    void setOverlayOpacity(double opacity);
    double overlayOpacity() const { return m_overlayOpacity; }

    // Zoom relative to the fitted picture: 1 fits the whole card in the area.
    double zoom() const { return m_zoom; }
    // Sets the zoom (clamped to 1..kMaxZoom), keeping the source point under
    // `anchor` (widget coordinates; the centre when none) where it is.
    void setZoom(double zoom, std::optional<QPointF> anchor = std::nullopt);
    // Back to the whole card.
    void resetZoom() { setZoom(1.0); }
    // Moves the picture by `delta` widget pixels (as a drag does), kept so
    // that no empty strip opens beside a picture larger than the area.
    void panBy(const QPointF& delta);

    // Source pixels per picture pixel at zoom 1: the larger of the two ratios.
    double scale() const;
    // Where the source picture lies in widget coordinates.
    QRectF imageRect() const;

Q_SIGNALS:
    void clicked();
    void contextMenuRequested(const QPoint& globalPosition);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void paintOverlay(QPainter& painter, const QRectF& placed) const;
    void clampOrigin();
    QSizeF shownSize() const;

    QImage m_image;
    std::optional<CardOverlay> m_overlay;
    bool m_overlayVisible = true;
    OverlayStyle m_overlayStyle = OverlayStyle::Outline;
    double m_overlayOpacity = 1.0;
    bool m_wrongVisible = true;

    double m_zoom = 1.0;
    QPointF m_origin; // where the picture's top-left corner lies in the widget
    std::optional<QPointF> m_pressAt; // left button down here
    QPointF m_lastDrag;
    bool m_dragged = false;
};

} // namespace tallyon::app

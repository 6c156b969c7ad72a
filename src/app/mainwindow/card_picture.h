#pragma once
// The card picture of the grading area: the current card image, scaled to fit
// with its proportions kept and drawn from the top-left corner, optionally with
// what the engine found drawn over it (see CardOverlay). A left click asks for
// zoom, a right click for the context menu.

#include <optional>

#include <QImage>
#include <QWidget>

#include "mainwindow/card_overlay.h"

namespace tallyon::app {

class CardPicture : public QWidget {
    Q_OBJECT
public:
    explicit CardPicture(QWidget* parent = nullptr);

    // The source picture (a null image clears the picture).
    void setImage(const QImage& image);
    const QImage& image() const { return m_image; }
    bool hasImage() const { return !m_image.isNull(); }

    void setOverlay(std::optional<CardOverlay> overlay);
    bool hasOverlay() const { return m_overlay.has_value(); }
    void setOverlayVisible(bool visible);
    bool overlayVisible() const { return m_overlayVisible; }

    // Source pixels per picture pixel: the larger of the two ratios.
    double scale() const;

Q_SIGNALS:
    void clicked();
    void contextMenuRequested(const QPoint& globalPosition);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void paintOverlay(QPainter& painter, double scale) const;

    QImage m_image;
    std::optional<CardOverlay> m_overlay;
    bool m_overlayVisible = true;
};

} // namespace tallyon::app

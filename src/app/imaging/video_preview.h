#pragma once
// The live picture of the camera window, drawn from the video input's latest
// frame: scaled into the widget keeping its proportions, or at its own size
// from the top-left corner. A caption strip on top names the device, as the
// capture window's title bar did.

#include <QImage>
#include <QString>
#include <QWidget>

namespace tallyon::app {

class VideoInput;

class VideoPreview : public QWidget {
    Q_OBJECT
public:
    VideoPreview(VideoInput& input, QWidget* parent = nullptr);

    void setScaled(bool scaled);
    bool isScaled() const { return m_scaled; }
    void setCaption(const QString& caption);
    // Height of the caption strip, in pixels.
    int captionHeight() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    VideoInput& m_input;
    QImage m_frame; // the frame shown: the latest one while the preview is on
    QString m_caption;
    bool m_scaled = true;
};

} // namespace tallyon::app

#pragma once
// The video-format dialog (form frmFormat): the formats of the connected
// camera (resolution, frame rate, pixel format); OK switches to the chosen one.

#include <QDialog>

class QListWidget;

namespace tallyon::app {

class VideoInput;

class VideoFormatDialog : public QDialog {
    Q_OBJECT
public:
    VideoFormatDialog(VideoInput& input, QWidget* parent = nullptr);

private:
    void choose();

    VideoInput& m_input;
    QListWidget* m_formats = nullptr;
};

} // namespace tallyon::app

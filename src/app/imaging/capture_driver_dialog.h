#pragma once
// The capture-driver dialog ("Video Source", form frmSelect): a drop-down list
// of the video devices (cmboSource) and the buttons Select (cmdSelect) and
// Cancel (cmdCancel). Select connects the chosen device; the dialog closes in
// every case.

#include <QDialog>

class QComboBox;
class QPushButton;

namespace tallyon::app {

class VideoInput;

class CaptureDriverDialog : public QDialog {
    Q_OBJECT
public:
    CaptureDriverDialog(VideoInput& input, QWidget* parent = nullptr);

    // Whether Select connected a device (the camera window then updates its
    // menus and fits itself to the video).
    bool switched() const { return m_switched; }

private:
    void selectDevice();

    VideoInput& m_input;
    QComboBox* m_sources = nullptr;
    bool m_switched = false;
};

} // namespace tallyon::app

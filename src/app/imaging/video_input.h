#pragma once
// What the camera window looks at: a video input that delivers frames (the
// FrameSource the window grabs from) and lets the user pick the device and its
// video format. A camera through Qt Multimedia, or a list of image files
// standing in for one.

#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <QStringList>

#include "imaging/frame_source.h"

namespace tallyon::app {

class VideoInput : public QObject, public FrameSource {
    Q_OBJECT
public:
    using QObject::QObject;

    // The devices one could connect, by name; the current one's index (-1 none).
    virtual QStringList deviceNames() const = 0;
    virtual int currentDevice() const = 0;
    // The device to connect when the window opens (the system's default camera).
    virtual int defaultDevice() const { return 0; }
    // Connects device `index`; false when it cannot be used (the earlier device
    // is then disconnected too).
    virtual bool connectDevice(int index) = 0;
    virtual bool isConnected() const = 0;

    // The video formats of the connected device ("1280 x 720, 30 fps"); empty
    // when it has no choice of formats. The current one's index (-1 unknown).
    virtual QStringList formatNames() const = 0;
    virtual int currentFormat() const = 0;
    virtual bool selectFormat(int index) = 0;
    // Selects the format with the most pixels (the highest frame rate among
    // equals); false when there is no choice.
    virtual bool selectLargestFormat() = 0;

    // The size of the frames now delivered; empty while unknown.
    virtual QSize frameSize() const = 0;

    // The latest frame for the preview (a null image while there is none).
    virtual QImage latestImage() const = 0;
    // Whether new frames are shown (the preview); grabs always take the latest.
    virtual void setPreviewing(bool on) = 0;

signals:
    // A new frame arrived (the preview repaints).
    void frameArrived();
};

} // namespace tallyon::app

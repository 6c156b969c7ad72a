#pragma once
// The webcam through Qt Multimedia: a QCamera feeding a QVideoSink through a
// QMediaCaptureSession. The latest frame is kept as it arrives; a grab converts
// it into a picture of its own.
//
// Qt Multimedia must use its GStreamer backend (its other backend is not
// shipped with our dependencies): call SelectMediaBackend() before any
// multimedia object is created.

#include <QCamera>
#include <QCameraDevice>
#include <QList>
#include <QMediaCaptureSession>
#include <QVideoFrame>
#include <QVideoSink>

#include <memory>

#include "imaging/video_input.h"

namespace tallyon::app {

// Pins Qt Multimedia to its GStreamer backend (QT_MEDIA_BACKEND). Has an effect
// only before the first multimedia object of the process.
void SelectMediaBackend();

class CameraVideoInput final : public VideoInput {
    Q_OBJECT
public:
    explicit CameraVideoInput(QObject* parent = nullptr);
    ~CameraVideoInput() override;

    Image grab() override;

    QStringList deviceNames() const override;
    int currentDevice() const override { return m_deviceIndex; }
    bool connectDevice(int index) override;
    bool isConnected() const override;

    QStringList formatNames() const override;
    int currentFormat() const override;
    bool selectFormat(int index) override;
    bool selectLargestFormat() override;

    QSize frameSize() const override;
    QImage latestImage() const override;
    void setPreviewing(bool on) override { m_previewing = on; }

    // The index of the system's default camera in deviceNames(); 0 when none is marked.
    int defaultDevice() const override;

private:
    void takeFrame(const QVideoFrame& frame);
    void disconnectDevice();

    QList<QCameraDevice> m_devices;
    int m_deviceIndex = -1;
    std::unique_ptr<QCamera> m_camera;
    QMediaCaptureSession m_session;
    QVideoSink m_sink;
    QVideoFrame m_latest;
    bool m_failed = false;
    bool m_previewing = true;
};

} // namespace tallyon::app

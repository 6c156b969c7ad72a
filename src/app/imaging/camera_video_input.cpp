/*
 * Adapts a Qt Multimedia camera to the VideoInput interface. The device list is read once at
 * construction, and every index used here points into that list. connectDevice builds one QCamera
 * at a time and attaches it to a capture session whose sink was wired to takeFrame in the
 * constructor. takeFrame keeps the newest valid frame, which frameSize, latestImage and grab read.
 * A camera error sets m_failed, which makes isConnected false and hides the kept frame until the
 * next connectDevice.
 */
#include "imaging/camera_video_input.h"

#include <QMediaDevices>

#include <algorithm>

#include "imaging/qt_image.h"

namespace tallyon::app {

void SelectMediaBackend()
{
    // This only sets the process environment, so it works only if it runs before Qt Multimedia
    // picks a backend.
    qputenv("QT_MEDIA_BACKEND", "gstreamer");
}

namespace {

QString FormatName(const QCameraFormat& format)
{
    const QSize size = format.resolution();
    // A rate of zero or less shows as "?". Three significant digits turn 29.97 into "30", so one
    // entry reads like "640 x 480, 30 fps, " followed by the pixel format's name.
    const QString rate = format.maxFrameRate() > 0 ? QString::number(static_cast<double>(format.maxFrameRate()), 'g', 3)
                                                   : QStringLiteral("?");
    return QStringLiteral("%1 x %2, %3 fps, %4")
        .arg(size.width())
        .arg(size.height())
        .arg(rate)
        .arg(QVideoFrameFormat::pixelFormatToString(format.pixelFormat()));
}

} // namespace

CameraVideoInput::CameraVideoInput(QObject* parent) : VideoInput(parent)
{
    // The list is a snapshot: a camera plugged in later is not offered until a new object is
    // built.
    m_devices = QMediaDevices::videoInputs();
    m_session.setVideoSink(&m_sink);
    // The sink stays connected for the object's whole life, and each new camera feeds the same
    // session and sink.
    connect(&m_sink, &QVideoSink::videoFrameChanged, this, &CameraVideoInput::takeFrame);
}

CameraVideoInput::~CameraVideoInput() { disconnectDevice(); }

int CameraVideoInput::defaultDevice() const
{
    // With an empty list this falls through to 0, which connectDevice then rejects as out of
    // range.
    for (int i = 0; i < m_devices.size(); ++i)
        if (m_devices[i].isDefault())
            return i;
    return 0;
}

QStringList CameraVideoInput::deviceNames() const
{
    QStringList names;
    for (const QCameraDevice& device : m_devices)
        names << device.description();
    return names;
}

void CameraVideoInput::disconnectDevice()
{
    if (m_camera) {
        // The camera is stopped and detached from the session before it is destroyed, so the
        // session never holds a pointer to a deleted camera.
        m_camera->stop();
        m_session.setCamera(nullptr);
        m_camera.reset();
    }
    // Dropping the kept frame makes frameSize and latestImage report nothing until a new camera
    // delivers frames.
    m_latest = QVideoFrame();
    m_deviceIndex = -1;
}

bool CameraVideoInput::connectDevice(int index)
{
    // Disconnecting comes first, so any rejected index, such as the -1 the camera window passes
    // when it closes, leaves no device connected.
    disconnectDevice();
    if (index < 0 || index >= m_devices.size())
        return false;
    // The failure flag is cleared only here, so a camera that failed stays "not connected" until
    // the next connectDevice call.
    m_failed = false;
    m_camera = std::make_unique<QCamera>(m_devices[index]);
    // The handler's context is this, and the connection's sender is the camera, so destroying the
    // camera in disconnectDevice also ends the connection.
    connect(m_camera.get(), &QCamera::errorOccurred, this, [this](QCamera::Error, const QString&) {
        // The driver's texts are not shown; the window sees a camera that is
        // no longer connected.
        m_failed = true;
    });
    m_session.setCamera(m_camera.get());
    m_camera->start();
    // An error already reported by start() counts as a failed connection, and everything is torn
    // down again.
    if (m_camera->error() != QCamera::NoError) {
        disconnectDevice();
        return false;
    }
    m_deviceIndex = index;
    return true;
}

bool CameraVideoInput::isConnected() const { return m_camera && !m_failed; }

QStringList CameraVideoInput::formatNames() const
{
    QStringList names;
    // With no connected device the list is empty.
    if (m_deviceIndex >= 0)
        for (const QCameraFormat& format : m_devices[m_deviceIndex].videoFormats())
            names << FormatName(format);
    return names;
}

int CameraVideoInput::currentFormat() const
{
    if (!m_camera || m_deviceIndex < 0)
        return -1;
    // This is -1 when the camera's format is not one of the device's listed formats.
    return static_cast<int>(m_devices[m_deviceIndex].videoFormats().indexOf(m_camera->cameraFormat()));
}

bool CameraVideoInput::selectFormat(int index)
{
    if (!m_camera || m_deviceIndex < 0)
        return false;
    const QList<QCameraFormat> formats = m_devices[m_deviceIndex].videoFormats();
    if (index < 0 || index >= formats.size())
        return false;
    m_camera->setCameraFormat(formats[index]);
    m_latest = QVideoFrame(); // frames of the old size are gone
    return true;
}

bool CameraVideoInput::selectLargestFormat()
{
    if (m_deviceIndex < 0)
        return false;
    const QList<QCameraFormat> formats = m_devices[m_deviceIndex].videoFormats();
    if (formats.isEmpty())
        return false;
    // Formats are ordered by pixel area first, then by maximum frame rate. For example, 1280 x 720
    // (921600 pixels) beats 1024 x 768 (786432 pixels), and of two 640 x 480 entries the faster
    // one wins.
    const auto larger = [](const QCameraFormat& a, const QCameraFormat& b) {
        const qint64 areaA = qint64(a.resolution().width()) * a.resolution().height();
        const qint64 areaB = qint64(b.resolution().width()) * b.resolution().height();
        return areaA != areaB ? areaA < areaB : a.maxFrameRate() < b.maxFrameRate();
    };
    // When several formats tie for largest, max_element keeps the first of them.
    const auto largest = std::max_element(formats.begin(), formats.end(), larger);
    return selectFormat(static_cast<int>(largest - formats.begin()));
}

QSize CameraVideoInput::frameSize() const
{
    // The size of a real frame comes first, then the size of the format the camera was set to, and
    // otherwise an empty size.
    if (m_latest.isValid())
        return m_latest.size();
    if (m_camera && !m_camera->cameraFormat().isNull())
        return m_camera->cameraFormat().resolution();
    return {};
}

void CameraVideoInput::takeFrame(const QVideoFrame& frame)
{
    // Invalid frames are dropped, so the last good frame stays available.
    if (!frame.isValid())
        return;
    m_latest = frame;
    // While previewing is off, frames are still kept, so a grab still works and only the signal is
    // held back.
    if (m_previewing)
        emit frameArrived();
}

QImage CameraVideoInput::latestImage() const
{
    // After the device failed (unplugged) its last frame is not handed out
    // again: a grab would read the same card once more.
    return m_latest.isValid() && !m_failed ? m_latest.toImage() : QImage();
}

Image CameraVideoInput::grab()
{
    QImage picture = latestImage();
    if (picture.isNull())
        return {};
    const ImageView view = ViewOf(picture);
    // A grey frame stays Grey8, and every other format becomes Rgb24.
    return Image::CopyOf(view, view.format() == PixelFormat::Grey8 ? PixelFormat::Grey8 : PixelFormat::Rgb24);
}

} // namespace tallyon::app

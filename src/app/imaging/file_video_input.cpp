/*
 * Plays a folder of picture files as a camera: connectDevice shows the first file and starts the
 * step timer, and each timeout moves one file on until the last file is shown.
 */
#include "imaging/file_video_input.h"

#include "imaging/qt_image.h"

namespace tallyon::app {

FileVideoInput::FileVideoInput(std::filesystem::path folder, int stepMilliseconds, QObject* parent)
    : VideoInput(parent),
      m_folder(std::move(folder)),
      m_source(FileFrameSource::PictureFiles(m_folder), FileFrameSource::Advance::OnStep, false)
{
    // A step of 0 or less leaves the timer interval at 0, so connectDevice never starts the timer.
    if (stepMilliseconds > 0) {
        m_timer.setInterval(stepMilliseconds);
        connect(&m_timer, &QTimer::timeout, this, &FileVideoInput::step);
    }
}

QStringList FileVideoInput::deviceNames() const
{
    const QString folder = QString::fromStdString(m_folder.string());
    return {m_caption.contains(QLatin1String("%1")) ? m_caption.arg(folder) : folder};
}

bool FileVideoInput::connectDevice(int index)
{
    m_connected = index == 0 && m_source.size() > 0;
    if (m_connected) {
        refresh();
        // A folder with a single file starts no timer.
        if (m_timer.interval() > 0 && !atEnd())
            m_timer.start();
    } else {
        m_timer.stop();
    }
    return m_connected;
}

Image FileVideoInput::grab()
{
    return m_connected ? m_source.grab() : Image();
}

QSize FileVideoInput::frameSize() const { return m_latest.size(); }

void FileVideoInput::step()
{
    m_source.step();
    if (atEnd())
        m_timer.stop();
    refresh();
}

void FileVideoInput::refresh()
{
    // With the preview off, m_latest and frameSize keep the earlier picture, while grab still
    // reads the source directly.
    if (!m_previewing)
        return;
    const Image frame = m_source.grab();
    m_latest = ToQImage(frame.view());
    emit frameArrived();
}

} // namespace tallyon::app

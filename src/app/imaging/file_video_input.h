#pragma once
// A video input that shows a folder of image files one after the other, for
// trying the camera window without a camera: each file stays for a while (the
// "card under the camera"), then the next comes; the last one stays and the
// playing stops, so every file is shown (and read) once.

#include <QTimer>

#include <filesystem>

#include "imaging/file_frame_source.h"
#include "imaging/video_input.h"

namespace tallyon::app {

class FileVideoInput final : public VideoInput {
    Q_OBJECT
public:
    // `stepMilliseconds` <= 0: the picture changes only through step().
    FileVideoInput(std::filesystem::path folder, int stepMilliseconds, QObject* parent = nullptr);

    Image grab() override;

    QStringList deviceNames() const override;
    int currentDevice() const override { return m_connected ? 0 : -1; }
    bool connectDevice(int index) override;
    bool isConnected() const override { return m_connected; }

    QStringList formatNames() const override { return {}; }
    int currentFormat() const override { return -1; }
    bool selectFormat(int) override { return false; }
    bool selectLargestFormat() override { return false; }

    QSize frameSize() const override;
    QImage latestImage() const override { return m_latest; }
    void setPreviewing(bool on) override { m_previewing = on; }

    // Shows the next file; at the last one the playing stops.
    void step();
    const std::filesystem::path& folder() const { return m_folder; }
    // Whether the timer still moves on to further files.
    bool playing() const { return m_timer.isActive(); }
    // The last file is shown.
    bool atEnd() const { return m_source.size() == 0 || m_source.position() + 1 >= m_source.size(); }
    // The device name: `caption` with "%1" replaced by the folder (the
    // language file's wording; the folder alone when not set).
    void setCaption(const QString& caption) { m_caption = caption; }

private:
    void refresh();

    std::filesystem::path m_folder;
    FileFrameSource m_source;
    QTimer m_timer;
    QImage m_latest;
    QString m_caption;
    bool m_connected = false;
    bool m_previewing = true;
};

} // namespace tallyon::app

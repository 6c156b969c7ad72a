#pragma once
// "Watch a folder" of the grading area: every card file that arrives in the
// folder is handed over once, when it has stopped changing and reads
// completely (CardArrivals). The folder is watched through
// QFileSystemWatcher (inotify on Linux); files that stopped growing send no
// event, so the pending ones are looked at on a short timer. The files
// already in the folder when the watch starts are the first batch.

#include <QObject>
#include <QStringList>

#include <filesystem>
#include <memory>

class QFileSystemWatcher;
class QTimer;

namespace tallyon {
class CardArrivals;
}

namespace tallyon::app {

class FolderWatcher : public QObject {
    Q_OBJECT
public:
    explicit FolderWatcher(QObject* parent = nullptr);
    ~FolderWatcher() override;

    // Starts watching `folder` (stopping any earlier watch); false when the
    // folder cannot be watched.
    bool start(const std::filesystem::path& folder, int settleMilliseconds = 1000);
    void stop();
    bool isWatching() const { return m_arrivals != nullptr; }

Q_SIGNALS:
    // Card pictures that became ready together, in folder-run order, PDF and
    // TIFF files expanded into their pages ("scan.pdf#2").
    void batchReady(const QStringList& pages);

private:
    void look();

    QFileSystemWatcher* m_watcher;
    QTimer* m_timer;
    std::filesystem::path m_folder;
    std::unique_ptr<CardArrivals> m_arrivals;
};

} // namespace tallyon::app

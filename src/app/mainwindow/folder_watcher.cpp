/*
 * Couples a QFileSystemWatcher and a 250 ms timer to a CardArrivals that decides when files are
 * ready. Directory change events and each timer tick make CardArrivals note the folder, but only a
 * tick takes the ready files and emits them as one batchReady. Nothing happens before start: until
 * then m_arrivals is null, and both paths return early.
 */
#include "mainwindow/folder_watcher.h"

#include <QFileSystemWatcher>
#include <QTimer>

#include "grading/card_arrivals.h"

namespace tallyon::app {

namespace {

// Pending files are checked this often: a file that stopped growing sends
// no event of its own.
constexpr int kLookMilliseconds = 250;

} // namespace

FolderWatcher::FolderWatcher(QObject* parent)
    : QObject(parent), m_watcher(new QFileSystemWatcher(this)), m_timer(new QTimer(this))
{
    m_timer->setInterval(kLookMilliseconds);
    connect(m_timer, &QTimer::timeout, this, &FolderWatcher::look);
    // The event only notes the folder; handing files over waits for the next tick.
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, [this] {
        if (m_arrivals)
            m_arrivals->noteFolder(m_folder, ArrivalClock::now());
    });
}

FolderWatcher::~FolderWatcher() = default;

bool FolderWatcher::start(const std::filesystem::path& folder, int settleMilliseconds)
{
    // The earlier watch and its pending files go first; when addPath fails, the watcher stays
    // stopped.
    stop();
    if (!m_watcher->addPath(QString::fromStdString(folder.string())))
        return false;
    m_folder = folder;
    ArrivalOptions options;
    options.settle = std::chrono::milliseconds(settleMilliseconds);
    m_arrivals = std::make_unique<CardArrivals>(options);
    // Noting the folder at once makes the files already in it the first batch.
    m_arrivals->noteFolder(m_folder, ArrivalClock::now());
    m_timer->start();
    return true;
}

void FolderWatcher::stop()
{
    m_timer->stop();
    if (!m_watcher->directories().isEmpty())
        m_watcher->removePaths(m_watcher->directories());
    // Resetting m_arrivals makes isWatching false and drops files still pending.
    m_arrivals.reset();
}

void FolderWatcher::look()
{
    if (!m_arrivals)
        return;
    // Also catches what a lost or merged event would hide.
    m_arrivals->noteFolder(m_folder, ArrivalClock::now());
    // takeReady is handed the same clock as noteFolder, so the settle time set in start is
    // measured on one timeline.
    const auto ready = m_arrivals->takeReady(ArrivalClock::now());
    if (ready.empty())
        return;
    QStringList pages;
    for (const auto& page : ready)
        pages << QString::fromStdString(page.string());
    Q_EMIT batchReady(pages);
}

} // namespace tallyon::app

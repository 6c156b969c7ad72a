#include "mainwindow/grading_run.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include "shell/qt_text.h"

namespace tallyon::app {

GradingRun::GradingRun(Workbench& bench, Prompter& prompter, QObject* parent)
    : QObject(parent), m_bench(bench), m_prompter(prompter, this)
{
}

GradingRun::~GradingRun()
{
    if (!m_thread)
        return;
    // The window goes away during a run: stop it, answer its questions without
    // asking, and wait for the cards in progress. A question already on its way
    // to this thread is delivered while waiting, so the run never hangs on it.
    m_prompter.detach();
    m_stop.request_stop();
    while (!m_thread->wait(QDeadlineTimer(20)))
        QCoreApplication::sendPostedEvents(this);
    delete m_thread;
}

bool GradingRun::start(Job job)
{
    if (m_thread)
        return false;
    m_stop = std::stop_source();
    m_summary = RunSummary{};
    const std::stop_token token = m_stop.get_token();
    m_thread = QThread::create([this, job = std::move(job), token] {
        const RunProgress progress = [this](int done, int total) {
            // The one moment the tables may be read during a run.
            const int row = m_bench.currentRow();
            const QString image = ToQString(m_bench.gradingList().card(row).image);
            Q_EMIT this->progress(done, total, image, m_bench.gradingList().rowCount());
        };
        RunSummary summary = job(m_prompter, token, progress);
        // Everything the run wrote is handed to the UI thread through this
        // lock (Qt's own hand-over of the finished signal is not visible to
        // race checkers).
        const std::lock_guard lock(m_handOver);
        m_summary = summary;
    });
    m_thread->setObjectName(QStringLiteral("GradingRun"));
    connect(m_thread, &QThread::finished, this, &GradingRun::onThreadFinished, Qt::QueuedConnection);
    m_thread->start();
    return true;
}

void GradingRun::stop()
{
    m_stop.request_stop();
}

void GradingRun::onThreadFinished()
{
    if (!m_thread)
        return;
    m_thread->wait();
    const std::lock_guard lock(m_handOver);
    m_thread->deleteLater();
    m_thread = nullptr;
    Q_EMIT finished();
}

} // namespace tallyon::app

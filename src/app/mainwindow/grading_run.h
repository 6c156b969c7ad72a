#pragma once
// A run over many cards (a folder, continue, grade all again) on a thread of
// its own, so the window stays responsive. While it runs the workbench belongs
// to the run: the window reads nothing from it except what the progress signal
// carries, and asks the run to stop through its stop token. Questions and
// messages of the run reach the user through a prompter that carries them over
// to the user-interface thread.

#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>

#include <QObject>
#include <QPointer>
#include <QThread>

#include "shell/core_api.h"
#include "shell/ui_thread_prompter.h"

namespace tallyon::app {

class GradingRun : public QObject {
    Q_OBJECT
public:
    using Job = std::function<RunSummary(Prompter& prompter, std::stop_token stop, const RunProgress& progress)>;

    GradingRun(Workbench& bench, Prompter& prompter, QObject* parent = nullptr);
    ~GradingRun() override;

    // Starts `job` on the run's thread. False when a run is going already.
    bool start(Job job);
    // Asks the run to stop after the cards in progress.
    void stop();
    bool isRunning() const { return m_thread != nullptr; }
    // What the last finished run did.
    const RunSummary& summary() const { return m_summary; }

Q_SIGNALS:
    // Card `done` of `total` has been applied; `imagePath` is its image and
    // `listRows` the grading list's row count now.
    void progress(int done, int total, const QString& imagePath, int listRows);
    void finished();

private:
    void onThreadFinished();

    Workbench& m_bench;
    UiThreadPrompter m_prompter;
    QThread* m_thread = nullptr;
    std::stop_source m_stop;
    RunSummary m_summary;
    std::mutex m_handOver; // taken by the run at its end and by the UI thread when it learns of it
};

} // namespace tallyon::app

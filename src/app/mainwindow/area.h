#pragma once
// One area of the main window (answer key, roster, grading, results): a frame
// of controls over the workbench. The main window shows one area at a time.

#include <QFrame>

namespace tallyon {
class Prompter;
class Workbench;
} // namespace tallyon

namespace tallyon::app {

class AppContext;

class Area : public QFrame {
    Q_OBJECT
public:
    Area(const QString& name, const AppContext& context, Workbench& bench, Prompter& prompter, QWidget* parent)
        : QFrame(parent), m_context(context), m_bench(bench), m_prompter(prompter)
    {
        setObjectName(name);
        setFrameShape(QFrame::NoFrame);
    }

    // Captions (section "main") and tool tips (section "TOOLTIP") of the controls.
    virtual void applyCaptions() = 0;
    virtual void applyToolTips() = 0;
    // The area is being shown (its edit boxes are hidden, its tables shown).
    virtual void enter() = 0;
    // Redraws everything from the workbench (lists, grids, labels).
    virtual void refresh() = 0;

Q_SIGNALS:
    // An operation changed tables that other areas show.
    void tablesChanged();

protected:
    const AppContext& m_context;
    Workbench& m_bench;
    Prompter& m_prompter;
};

} // namespace tallyon::app

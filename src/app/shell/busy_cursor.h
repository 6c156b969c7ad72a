#pragma once
// The busy cursor over the whole program while slow work runs on the UI
// thread (looking for scanners, acquiring a page), and its pause while the
// user is asked something in the middle of that work.

#include <QApplication>
#include <QCursor>

namespace tallyon::app {

// Shows the wait cursor for the lifetime of the object.
class BusyCursor {
public:
    BusyCursor() { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

// Lifts a busy cursor while a question or a dialog waits for the user, and
// puts it back afterwards; does nothing when no busy cursor is shown.
class CursorPause {
public:
    CursorPause()
    {
        while (QApplication::overrideCursor()) {
            m_saved.push_back(*QApplication::overrideCursor());
            QApplication::restoreOverrideCursor();
        }
    }
    ~CursorPause()
    {
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it)
            QApplication::setOverrideCursor(*it);
    }
    CursorPause(const CursorPause&) = delete;
    CursorPause& operator=(const CursorPause&) = delete;

private:
    QList<QCursor> m_saved;
};

} // namespace tallyon::app

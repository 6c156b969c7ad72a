#pragma once
// Mouse-wheel forwarding: while installed, one wheel notch (exactly 120 eighths
// of a degree, no mouse button and no modifier key held) over the watched
// window becomes a Page Up (forward) or Page Down (backward) key press for the
// focused control, so the wheel pages a grid while its edit box has the focus.
// Other wheel events pass unchanged.
//
// A focused control that scrolls by the wheel itself (a grid, a list) gets no
// page key: it would be scrolled twice. A control that pages by its keys instead
// (a grid's edit box, which moves its grid by four rows on Page Up/Down) marks
// itself with the property kPagesByWheel; for it the wheel event is consumed,
// so the grid under the mouse does not also scroll.

#include <QObject>
#include <QPointer>

class QWidget;

namespace tallyon::app {

inline constexpr char kPagesByWheel[] = "pagesByWheel";

class WheelForwarder : public QObject {
    Q_OBJECT
public:
    // Watches wheel events over `window` and its children; removes itself when
    // destroyed or when `remove()` is called.
    explicit WheelForwarder(QWidget* window);
    ~WheelForwarder() override;

    void remove();
    bool installed() const { return m_installed; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> m_window;
    bool m_installed = false;
};

} // namespace tallyon::app

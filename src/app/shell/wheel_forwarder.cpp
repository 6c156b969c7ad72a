#include "shell/wheel_forwarder.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QKeyEvent>
#include <QWheelEvent>
#include <QWidget>

namespace tallyon::app {

namespace {

// One notch of a standard wheel.
constexpr int kNotch = 120;

bool IsInside(const QWidget* widget, const QWidget* window)
{
    return widget && window && (widget == window || window->isAncestorOf(widget));
}

// The focused control scrolls by the wheel on its own.
bool ScrollsByWheel(const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->parentWidget())
        if (qobject_cast<const QAbstractScrollArea*>(w))
            return !widget->property(kPagesByWheel).toBool();
    return false;
}

} // namespace

WheelForwarder::WheelForwarder(QWidget* window)
    : QObject(window), m_window(window)
{
    qApp->installEventFilter(this);
    m_installed = true;
}

WheelForwarder::~WheelForwarder()
{
    remove();
}

void WheelForwarder::remove()
{
    if (m_installed && qApp)
        qApp->removeEventFilter(this);
    m_installed = false;
}

bool WheelForwarder::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Wheel || !watched->isWidgetType())
        return false;
    auto* target = static_cast<QWidget*>(watched);
    if (!IsInside(target, m_window))
        return false;
    // A control that zooms or scrolls by the wheel itself (the card picture).
    if (target->property("ownsWheel").toBool())
        return false;
    const auto* wheel = static_cast<const QWheelEvent*>(event);
    // A spontaneous wheel event is offered to the widget under the mouse and
    // then to its parents; act on it once, at the first of them.
    if (wheel->spontaneous() && QApplication::widgetAt(wheel->globalPosition().toPoint()) != target)
        return false;
    const QPoint delta = wheel->angleDelta();
    if (delta.x() != 0 || (delta.y() != kNotch && delta.y() != -kNotch))
        return false;
    if (wheel->buttons() != Qt::NoButton || wheel->modifiers() != Qt::NoModifier)
        return false;

    QWidget* focus = QApplication::focusWidget();
    if (!IsInside(focus, m_window) || ScrollsByWheel(focus))
        return false;
    const int key = delta.y() > 0 ? Qt::Key_PageUp : Qt::Key_PageDown;
    QApplication::postEvent(focus, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier));
    QApplication::postEvent(focus, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier));
    return focus->property(kPagesByWheel).toBool();
}

} // namespace tallyon::app

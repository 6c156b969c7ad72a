/*
 * Builds the self-closing notice window and places it over its parent. The single-shot timer
 * starts in the constructor, so the countdown runs from creation rather than from show. A timeout,
 * a click or a key press all call close, and WA_DeleteOnClose then deletes the window.
 */
#include "shell/notice_window.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>

namespace tallyon::app {

NoticeWindow::NoticeWindow(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint),
      m_label(new QLabel(QStringLiteral("提示信息"), this)),
      m_timer(new QTimer(this))
{
    setObjectName(QStringLiteral("FormTiShi"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("提示信息"));
    setMinimumSize(300, 110);

    m_label->setObjectName(QStringLiteral("LabelTiShi"));
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setWordWrap(true);
    QFont font = m_label->font();
    // Scales the inherited point size, so 10 pt becomes 14 pt.
    font.setPointSizeF(font.pointSizeF() * 1.4);
    m_label->setFont(font);
    // The label would otherwise take mouse presses on the text for itself. The filter makes such a
    // click close the window too.
    m_label->installEventFilter(this);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(24, 18, 24, 18);
    layout->addWidget(m_label);

    m_timer->setObjectName(QStringLiteral("Timer1"));
    m_timer->setSingleShot(true);
    m_timer->setInterval(kShowMilliseconds);
    connect(m_timer, &QTimer::timeout, this, &QWidget::close);
    m_timer->start();
}

void NoticeWindow::setText(const QString& text)
{
    m_label->setText(text);
}

QString NoticeWindow::text() const
{
    return m_label->text();
}

NoticeWindow* NoticeWindow::Show(QWidget* parent, const QString& text)
{
    auto* notice = new NoticeWindow(parent);
    notice->show();
    notice->setText(text);
    if (parent) {
        const QRect owner = parent->window()->frameGeometry();
        // Centres on the frame of the parent's top-level window. Subtracting the local centre
        // gives the top-left corner: with an owner centre of (500,400) and a 300x110 notice, the
        // rect centre is (149,54), so the notice moves to (351,346).
        notice->move(owner.center() - notice->rect().center());
    }
    return notice;
}

void NoticeWindow::mousePressEvent(QMouseEvent*)
{
    close();
}

void NoticeWindow::keyPressEvent(QKeyEvent*)
{
    close();
}

bool NoticeWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_label && event->type() == QEvent::MouseButtonPress) {
        close();
        // Returning true consumes the press, so the label never handles it.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace tallyon::app

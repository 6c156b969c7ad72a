/*
 * Shows the product artwork with a version label in a frameless modal dialog. The dialog accepts
 * itself when its timer runs out, or on any mouse press, mouse movement or key press. The timer
 * starts in showEvent, so the countdown begins when the window appears.
 */
#include "shell/splash_window.h"

#include <QKeyEvent>
#include <QLabel>
#include <QTimer>

#include "shell/app_context.h"
#include "shell/artwork.h"

namespace tallyon::app {

namespace {
constexpr QSize kArtworkSize(560, 320);
}

SplashWindow::SplashWindow(bool chineseMode, QWidget* parent)
    : QDialog(parent, Qt::SplashScreen | Qt::FramelessWindowHint),
      m_timer(new QTimer(this))
{
    setObjectName(QStringLiteral("frmSplash"));
    setModal(true);
    // Without mouse tracking, move events arrive only while a button is held. With it, any
    // movement over the window closes it.
    setMouseTracking(true);
    setFixedSize(kArtworkSize);

    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("imgLogo"));
    picture->setPixmap(ProductArtwork(kArtworkSize, chineseMode));
    picture->setGeometry(QRect(QPoint(0, 0), kArtworkSize));
    // Clicks and movement over the picture belong to the window, which closes.
    picture->setAttribute(Qt::WA_TransparentForMouseEvents);

    auto* version = new QLabel(VersionLabel(), this);
    version->setObjectName(QStringLiteral("lblVersion"));
    version->setStyleSheet(QStringLiteral("color: white; font-size: 15px;"));
    // Like the picture, the label passes mouse events through, so it swallows no clicks or moves.
    version->setAttribute(Qt::WA_TransparentForMouseEvents);
    version->adjustSize();
    // Places the label in the bottom-right corner with 18 px to the right and 12 px below.
    // adjustSize runs first so the size fits the text: a 100x20 label lands at (442,288).
    version->move(kArtworkSize.width() - version->width() - 18, kArtworkSize.height() - version->height() - 12);

    m_timer->setObjectName(QStringLiteral("Timer1"));
    m_timer->setSingleShot(true);
    m_timer->setInterval(kShowMilliseconds);
    connect(m_timer, &QTimer::timeout, this, &QDialog::accept);
}

void SplashWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    m_timer->start();
}

void SplashWindow::mousePressEvent(QMouseEvent*)
{
    accept();
}

void SplashWindow::mouseMoveEvent(QMouseEvent*)
{
    accept();
}

void SplashWindow::keyPressEvent(QKeyEvent*)
{
    accept();
}

} // namespace tallyon::app

/*
 * Builds the fixed-size modal about dialog: a label covering the whole 480 by 274 window shows the
 * artwork, and a white version label sits over its bottom-right corner. Both labels let mouse
 * events through, so a click anywhere reaches the dialog, which accepts and closes on it as on any
 * key press.
 */
#include "shell/about_box.h"

#include <QKeyEvent>
#include <QLabel>

#include "shell/app_context.h"
#include "shell/artwork.h"

namespace tallyon::app {

namespace {
constexpr QSize kArtworkSize(480, 274);
}

AboutBox::AboutBox(bool chineseMode, const QString& caption, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(caption);
    setModal(true);
    setFixedSize(kArtworkSize);

    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("imgLogo"));
    picture->setPixmap(ProductArtwork(kArtworkSize, chineseMode));
    picture->setGeometry(QRect(QPoint(0, 0), kArtworkSize));
    picture->setAttribute(Qt::WA_TransparentForMouseEvents);

    auto* version = new QLabel(VersionLabel(), this);
    version->setObjectName(QStringLiteral("lblVersion"));
    version->setStyleSheet(QStringLiteral("color: white; font-size: 14px;"));
    version->setAttribute(Qt::WA_TransparentForMouseEvents);
    version->adjustSize();
    // 16 px from the right edge and 10 px from the bottom, placed after adjustSize so the label's
    // size is known.
    version->move(kArtworkSize.width() - version->width() - 16, kArtworkSize.height() - version->height() - 10);
}

void AboutBox::mousePressEvent(QMouseEvent*)
{
    accept();
}

void AboutBox::keyPressEvent(QKeyEvent*)
{
    accept();
}

} // namespace tallyon::app

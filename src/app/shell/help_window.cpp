/*
 * Builds the help window: a text browser that loads a local HTML page, with three tool buttons
 * wired to its history. The browser follows links itself, both inside the guide and, through the
 * desktop, to other sites. The buttons only call its backward, forward and home slots, and the
 * browser's availability signals switch them on and off.
 */
#include "shell/help_window.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QStyle>
#include <QTextBrowser>
#include <QToolButton>
#include <QVBoxLayout>

#include "shell/qt_text.h"

namespace tallyon::app {

HelpWindow::HelpWindow(const std::filesystem::path& startPage, const QString& caption, QWidget* parent)
    : QWidget(parent, Qt::Window), m_browser(new QTextBrowser(this))
{
    setObjectName(QStringLiteral("frmHelp"));
    setWindowTitle(caption);
    resize(900, 700);

    m_browser->setObjectName(QStringLiteral("Browser"));
    m_browser->setOpenLinks(true);
    m_browser->setOpenExternalLinks(true);
    const QString page = PathToQString(startPage);
    // Search paths let relative links and images in the guide resolve against the start page's
    // folder.
    m_browser->setSearchPaths({QFileInfo(page).absolutePath()});
    // The first page set here is the one the home button returns to.
    m_browser->setSource(QUrl::fromLocalFile(page));

    auto makeButton = [this](QStyle::StandardPixmap icon, const char* name) {
        auto* button = new QToolButton(this);
        button->setObjectName(QString::fromLatin1(name));
        button->setIcon(style()->standardIcon(icon));
        button->setAutoRaise(true);
        return button;
    };
    QToolButton* back = makeButton(QStyle::SP_ArrowBack, "CmdBack");
    QToolButton* forward = makeButton(QStyle::SP_ArrowForward, "CmdForward");
    QToolButton* home = makeButton(QStyle::SP_DirHomeIcon, "CmdHome");
    // Both start disabled because the history is empty. From then on, the backwardAvailable and
    // forwardAvailable connections below keep them in step with the browser's history.
    back->setEnabled(false);
    forward->setEnabled(false);
    connect(back, &QToolButton::clicked, m_browser, &QTextBrowser::backward);
    connect(forward, &QToolButton::clicked, m_browser, &QTextBrowser::forward);
    connect(home, &QToolButton::clicked, m_browser, &QTextBrowser::home);
    connect(m_browser, &QTextBrowser::backwardAvailable, back, &QToolButton::setEnabled);
    connect(m_browser, &QTextBrowser::forwardAvailable, forward, &QToolButton::setEnabled);

    auto* bar = new QHBoxLayout;
    bar->addWidget(back);
    bar->addWidget(forward);
    bar->addWidget(home);
    bar->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(bar);
    layout->addWidget(m_browser);
}

} // namespace tallyon::app

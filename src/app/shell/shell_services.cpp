/*
 * Implements the desktop services on top of Qt: folder picking, opening files through the desktop,
 * launching a paint program with fallbacks, and the single help window. Help state lives in one
 * function-local static that holds the guide's path, the caption and a guarded pointer to the open
 * window. SetHelpFile must run before the first ShowHelp, because the window loads whatever path
 * is stored when it is created. EditImageOrSayWhy builds on EditImage, which in turn falls back to
 * ShellOpen.
 */
#include "shell/shell_services.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QShortcut>
#include <QStandardPaths>
#include <QTextBrowser>
#include <QUrl>

#include "shell/help_window.h"
#include "shell/prompter.h"
#include "shell/qt_text.h"

namespace tallyon::app {

namespace {

struct HelpState {
    std::filesystem::path file;
    QString caption;
    // The QPointer becomes null when the window deletes itself on close, which tells ShowHelp to
    // build a new one.
    QPointer<HelpWindow> window;
};

HelpState& Help()
{
    // A function-local static, created on first use and shared by all callers.
    static HelpState state;
    return state;
}

} // namespace

QString BrowseForFolder(QWidget* owner, const QString& title, const QString& startFolder)
{
    return QFileDialog::getExistingDirectory(owner, title, startFolder, QFileDialog::ShowDirsOnly);
}

bool ShellOpen(const QString& file)
{
    if (file.isEmpty())
        return false;
    // The path is made absolute before it becomes a file URL, so a relative name resolves against
    // the current directory.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath()));
}

QStringList ImageEditorCandidates()
{
    return {QStringLiteral("kolourpaint"), QStringLiteral("pinta"),   QStringLiteral("gimp"),
            QStringLiteral("mtpaint"),     QStringLiteral("krita"),   QStringLiteral("drawing"),
            QStringLiteral("gpaint")};
}

bool EditImage(const QString& file)
{
    for (const QString& name : ImageEditorCandidates()) {
        // findExecutable searches PATH and returns empty when the program is not installed. The
        // next name is then tried, as it is when a found program fails to start.
        const QString program = QStandardPaths::findExecutable(name);
        // The file travels as one argument; no shell ever sees it.
        if (!program.isEmpty() && QProcess::startDetached(program, {file}))
            return true;
    }
    return ShellOpen(file);
}

void EditImageOrSayWhy(const QString& file, Prompter& prompter)
{
    if (EditImage(file))
        return;
    const std::string looked = ImageEditorCandidates().join(QStringLiteral(", ")).toStdString();
    if (prompter.askYesNo(LangKey{"main", "MEIYOUHUITUCHENGXU"}, "\n\n" + looked))
        ShellOpen(QFileInfo(file).absolutePath());
}

void SetHelpFile(const std::filesystem::path& file, const QString& caption)
{
    Help().file = file;
    Help().caption = caption;
}

std::filesystem::path HelpFile()
{
    return Help().file;
}

void ShowHelp(QWidget* owner, const QString& anchor)
{
    HelpState& help = Help();
    if (!help.window) {
        // A top-level window of its own, so it outlives the dialog that asked.
        help.window = new HelpWindow(help.file, help.caption);
        help.window->setAttribute(Qt::WA_DeleteOnClose);
        // The help window takes the asking window's icon. Without an owner it keeps the default
        // icon.
        if (owner)
            help.window->setWindowIcon(owner->window()->windowIcon());
    }
    // An existing window keeps the page it shows, and the anchor is looked for in that page.
    if (!anchor.isEmpty())
        help.window->browser()->scrollToAnchor(anchor);
    help.window->show();
    help.window->raise();
    help.window->activateWindow();
}

void InstallHelpKey(QWidget* window)
{
    auto* shortcut = new QShortcut(QKeySequence(Qt::Key_F1), window);
    // With WindowShortcut, F1 fires only while this window is active, and the window passes itself
    // as owner.
    shortcut->setContext(Qt::WindowShortcut);
    QObject::connect(shortcut, &QShortcut::activated, window, [window] { ShowHelp(window); });
}

} // namespace tallyon::app

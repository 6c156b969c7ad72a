#pragma once
// Services of the desktop the windows call: the folder picker, opening a file
// with its default application, starting a paint program on an image, the help.

#include <filesystem>

#include <QString>
#include <QStringList>

class QWidget;

namespace tallyon {
class Prompter;
}

namespace tallyon::app {

// Lets the user choose a folder, starting at `startFolder`; the window shows the
// full path of the selection. The empty text when the user cancels.
QString BrowseForFolder(QWidget* owner, const QString& title, const QString& startFolder);

// Opens `file` with the desktop's default application for it. False when no
// application could be started.
bool ShellOpen(const QString& file);

// Paint programs tried for "edit image", in this order.
QStringList ImageEditorCandidates();

// Starts the first installed paint program that starts, with the image as its
// only argument (no shell in between); when none starts, opens the image with
// the desktop's default application. False when nothing could be started.
bool EditImage(const QString& file);
// EditImage, and when nothing could be started, a question that names the
// paint programs looked for ("main"/"MEIYOUHUITUCHENGXU") and on Yes opens the
// image's folder, so the user can open it some other way.
void EditImageOrSayWhy(const QString& file, Prompter& prompter);

// The user guide: set once at start-up (its start page and the help window's
// caption); `ShowHelp` opens it in the help window.
void SetHelpFile(const std::filesystem::path& file, const QString& caption = {});
std::filesystem::path HelpFile();
// `anchor` names a section of the guide ("print" for printing cards).
void ShowHelp(QWidget* owner = nullptr, const QString& anchor = {});

// F1 in `window` opens the help.
void InstallHelpKey(QWidget* window);

} // namespace tallyon::app

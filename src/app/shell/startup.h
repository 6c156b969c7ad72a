#pragma once
// The program's start, in this order:
//  1. the data folder (--data DIR, else DataFolder::Locate); a second start on
//     the same data folder ends at once, silently;
//  2. the help (the user guide in the data folder);
//  3. the language file, Chinese mode and the application title, and Qt's own
//     translations for that language (standard buttons, file dialogs);
//  4. the splash window, modal, until it closes itself;
//  5. the main window: its load step, then the captions and fonts, then the
//     tool tips;
//  6. the login window when an administrator password is set (Cancel ends);
//  7. the main window is shown and owns the program's life.

class QApplication;
class QCoreApplication;

namespace tallyon::app {

// Runs the program; the result is the process's exit code.
int RunProgram(QApplication& application);

// Font names the program asks for that are rarely installed under those names,
// mapped to fonts that are ("宋体", "MS Sans Serif").
void InstallFontSubstitutions();

// Loads Qt's own translations (the "qt" catalogue and the modules it names,
// from QLibraryInfo::TranslationsPath) for the interface language: Simplified
// Chinese in Chinese mode; English needs none. The translators become children
// of the application. Returns whether a catalogue was installed.
bool InstallQtTranslations(QCoreApplication& application, bool chineseMode);

} // namespace tallyon::app

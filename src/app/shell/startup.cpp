/*
 * Starts the desktop program. It sets the application's name, version, icon and font
 * substitutions, reads --data, locates the data folder and stops quietly when another instance
 * holds that folder's lock. It then loads the language and builds the context that the windows
 * share. The splash runs in its own scope so it is gone before the main window is built. The main
 * window is loaded, captioned and given its tool tips before the optional login, and it is shown
 * only after that.
 */
#include "shell/startup.h"

#include <cstdio>
#include <memory>
#include <optional>

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFont>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "shell/core_api.h"
#include "imaging/device_services.h"
#include "mainwindow/main_window.h"
#include "shell/app_context.h"
#include "shell/artwork.h"
#include "shell/login_window.h"
#include "shell/message_box_prompter.h"
#include "shell/qt_text.h"
#include "shell/shell_services.h"
#include "shell/single_instance.h"
#include "shell/splash_window.h"

namespace tallyon::app {

namespace {

// The answer key another program hands over: imported once at start-up.
constexpr char kHandOverKeyFile[] = "tg_key.txt";

} // namespace

void InstallFontSubstitutions()
{
    // Qt tries these families in the order listed when a widget asks for the Chinese serif name
    // and no font of that name is installed.
    QFont::insertSubstitutions(QStringLiteral("宋体"),
                               {QStringLiteral("SimSun"), QStringLiteral("Noto Serif CJK SC"),
                                QStringLiteral("AR PL UMing CN"), QStringLiteral("WenQuanYi Micro Hei"),
                                QStringLiteral("Noto Sans CJK SC")});
    // Fallbacks for the legacy sans name, so old dialog fonts resolve to a font that exists.
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                               {QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans"),
                                QStringLiteral("Noto Sans"), QStringLiteral("WenQuanYi Micro Hei")});
}

bool InstallQtTranslations(QCoreApplication& application, bool chineseMode)
{
    // Returning false here is not a failure, because the English interface needs no catalogue.
    if (!chineseMode)
        return false; // Qt's built-in texts are English
    // Parented to the application, so it lives as long as the application and needs no explicit
    // delete once installed.
    auto* translator = new QTranslator(&application);
    // "qt_zh_CN" loads the catalogues of the Qt modules in use (qtbase,
    // qtmultimedia) that sit beside it.
    if (!translator->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qt"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        // A translator whose catalogue failed to load is discarded rather than left as a useless
        // child of the application.
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    return true;
}

int RunProgram(QApplication& application)
{
    // Name and version must be set before parser.process(), because --version prints the
    // application version.
    QApplication::setApplicationName(QStringLiteral("tallyon"));
    // A major of 3 and a minor of 7 would give "3.7".
    QApplication::setApplicationVersion(QStringLiteral("%1.%2").arg(kVersionMajor).arg(kVersionMinor));
    QApplication::setWindowIcon(QIcon(ProductIcon(64)));
    InstallFontSubstitutions();

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Tallyon: exam-marking station"));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption dataOption(QStringLiteral("data"), QStringLiteral("Use DIR as the data folder."),
                                        QStringLiteral("DIR"));
    parser.addOption(dataOption);
    // Handles --help, --version and unknown options by printing and ending the process, so nothing
    // below runs in those cases.
    parser.process(application);

    std::optional<std::filesystem::path> override;
    if (parser.isSet(dataOption)) {
        // A relative DIR is resolved against the current working folder.
        override = QStringToPath(QDir(parser.value(dataOption)).absolutePath());
        // A mistyped folder would start a program without captions or lock.
        std::error_code error;
        // The error_code form does not throw, so a missing or unreadable path simply reads as "not
        // a directory" and ends with exit code 2.
        if (!std::filesystem::is_directory(*override, error)) {
            std::fprintf(stderr, "tallyon: the data folder does not exist: %s\n", override->string().c_str());
            return 2;
        }
    }
    const std::filesystem::path program = ProgramFile();
    // With no --data, the override is empty and Locate chooses the folder itself.
    DataFolder data = DataFolder::Locate(program, override, InstalledSkeleton(program));

    // The lock is a local, so it is held until RunProgram returns, which covers the whole event
    // loop.
    const InstanceLock lock = InstanceLock::Acquire(data.root());
    if (lock.anotherInstanceRuns())
        return 0;

    LanguageTable language = LoadLanguage(data, InstalledSkeleton(program));
    // data and language are moved into the context, so only context.data() and context.language()
    // are valid after this line.
    const AppContext context(std::move(data), std::move(language));
    SetHelpFile(context.helpFile(), context.text(LangKey{"main", "bangzhu"}));
    QApplication::setApplicationDisplayName(context.title());
    InstallQtTranslations(application, context.chineseMode());

    {
        // Blocks until the splash closes itself, which happens on its timer or on a user action.
        SplashWindow splash(context.chineseMode());
        splash.exec();
    }

    Workbench bench(context.data(), LoadStatusTexts(context.language()));
    MessageBoxPrompter prompter(context, nullptr);
    MainWindow window(context, bench, prompter);
    prompter.setParent(&window);
    DeviceServices devices(context.data(), context.language());
    window.setDeviceServices(&devices);
    // Imports the hand-over key file from the user's home folder before the captions and tool tips
    // are applied.
    window.load(QStringToPath(QDir::homePath()) / kHandOverKeyFile);
    window.applyCaptions();
    window.applyToolTips();

    if (LoginWindow::PasswordIsSet(context)) {
        LoginWindow login(context, prompter);
        // A rejected or cancelled login ends the program with exit code 0, and the main window is
        // never shown.
        if (login.exec() != QDialog::Accepted)
            return 0; // the window goes, and its wheel forwarding with it
    }

    // The queued connection lets the slot that emitted exitConfirmed finish before the event loop
    // stops.
    QObject::connect(&window, &MainWindow::exitConfirmed, &application, &QApplication::quit, Qt::QueuedConnection);
    // Closing the last window therefore does not end the program, and only exitConfirmed does.
    application.setQuitOnLastWindowClosed(false);
    window.show();
    return application.exec();
}

} // namespace tallyon::app

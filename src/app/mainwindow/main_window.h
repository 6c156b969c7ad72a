#pragma once
// The main window: a column of buttons on the left switches between the four
// areas (answer key, roster, grading, results); the active area's button is
// underlined. Menus: File (image input device, print blank card, printer set-up,
// administrator password, exit), Functions (the four areas), Help (contents,
// about). F1 opens the help anywhere in the window.
//
// The window is a thin view over the workbench: every button makes one
// workbench call and shows what came back.

#include <filesystem>

#include <QLocale>
#include <QMainWindow>
#include <QPointer>

#include "shell/language.h"
#include "shell/wheel_forwarder.h"
#include "mainwindow/grid_orders.h"

class QAction;
class QLabel;
class QPushButton;
class QStackedWidget;

namespace tallyon {
class Prompter;
class Workbench;
} // namespace tallyon

namespace tallyon::app {

struct ReportServices;
class AnswerKeyArea;
class AppContext;
class Area;
class DeviceServices;
class GradingArea;
class ResultsArea;
class RosterArea;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    enum class AreaId { AnswerKey, Roster, Grading, Results };

    MainWindow(const AppContext& context, Workbench& bench, Prompter& prompter, QWidget* parent = nullptr);
    ~MainWindow() override;

    // The load step: wheel forwarding, window size, the temporary images
    // counted, the file lists filled (the remembered key and roster loaded), the
    // answer-key area shown, and the hand-over answer key imported when the file
    // `handOverKey` exists (it is deleted).
    void load(const std::filesystem::path& handOverKey);

    // First language pass: the window caption, menus, captions of buttons,
    // labels and frames, grid headers, and the buttons' font, chosen by the
    // system locale (see ButtonFontFamily).
    void applyCaptions(const QLocale& systemLocale = QLocale::system());
    // Second language pass: the tool tips.
    void applyToolTips();

    // The font family of every button: "宋体" on a Simplified Chinese (PRC)
    // system, "MS Sans Serif" otherwise; the font system substitutes what is
    // installed for either name.
    static QString ButtonFontFamily(const QLocale& systemLocale);

    void showArea(AreaId area);
    AreaId currentArea() const { return m_current; }
    QPushButton* areaButton(AreaId area) const;
    AnswerKeyArea* answerKeyArea() const { return m_answerKeyArea; }
    RosterArea* rosterArea() const { return m_rosterArea; }
    GradingArea* gradingArea() const { return m_gradingArea; }
    ResultsArea* resultsArea() const { return m_resultsArea; }
    WheelForwarder* wheelForwarder() const { return m_wheel; }

    // Redraws every area from the workbench.
    void refreshAll();

    // The camera, the scanner and the sound the grading area's buttons use
    // (none in tests: those buttons then do nothing).
    void setDeviceServices(DeviceServices* devices) { m_devices = devices; }

Q_SIGNALS:
    // The user confirmed the exit and the window has saved its list positions.
    void exitConfirmed();
    // "Select image input device" was chosen (served by the device services).
    void chooseInputDeviceRequested();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;

private:
    // The window's place when it opens: where it was left (section "WINDOW"
    // of the settings file: "WEIZHI" x,y,width,height, "ZUIDAHUA" maximised,
    // "FENGE" + a splitter's name its sizes), when that is on a screen;
    // otherwise most of the screen, centred.
    void restorePlacement();
    // The status line says what slow work runs (drawn at once).
    void showBusyStatus(LangKey key);
    void savePlacement() const;

    void buildMenus();
    void buildLeftColumn(QWidget* column);
    void showAbout();
    void showPasswordWindow();
    void setRunning(bool running);
    void openCamera();
    void gradeFromScanner();
    void chooseScannerSource();
    ReportServices reportServices();
    void exportToSpreadsheet();
    void exportToDocuments();
    void printBlankCards();
    void saveBlankCardAsPdf();
    Area* area(AreaId id) const;

    const AppContext& m_context;
    Workbench& m_bench;
    Prompter& m_prompter;
    // The header sorts of the grading, results and item-analysis grids share
    // one direction.
    SharedSortDirection m_sortDirection;

    QStackedWidget* m_stack;
    AnswerKeyArea* m_answerKeyArea;
    RosterArea* m_rosterArea;
    GradingArea* m_gradingArea;
    ResultsArea* m_resultsArea;
    AreaId m_current = AreaId::AnswerKey;

    QWidget* m_leftColumn;
    QPushButton* m_keyButton;
    QPushButton* m_rosterButton;
    QPushButton* m_gradingButton;
    QPushButton* m_resultsButton;
    QPushButton* m_printButton;
    QPushButton* m_inputDeviceButton;
    QPushButton* m_helpButton;
    QLabel* m_status;

    QMenu* m_fileMenu = nullptr;
    QMenu* m_functionsMenu = nullptr;
    QMenu* m_helpMenu = nullptr;
    QAction* m_inputDeviceAction = nullptr;
    QAction* m_printAction = nullptr;
    QAction* m_printerSetupAction = nullptr;
    QAction* m_pdfAction = nullptr;
    QAction* m_passwordAction = nullptr;
    QAction* m_exitAction = nullptr;
    QAction* m_keyAction = nullptr;
    QAction* m_rosterAction = nullptr;
    QAction* m_gradingAction = nullptr;
    QAction* m_resultsAction = nullptr;
    QAction* m_contentsAction = nullptr;
    QAction* m_aboutAction = nullptr;

    DeviceServices* m_devices = nullptr;
    QPointer<WheelForwarder> m_wheel;
    bool m_exiting = false;
};

} // namespace tallyon::app

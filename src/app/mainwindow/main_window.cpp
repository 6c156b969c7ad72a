/*
 * Main window that switches a QStackedWidget among four areas sharing the workbench, through a
 * left column of checkable buttons and matching menu items. The constructor wires the areas'
 * signals: a change to one area's tables refreshes every other area not on screen, and the grading
 * area's run state, device requests and export requests come back here. load restores the window's
 * placement, opens the key and roster lists and can import a hand-over key. While a grading run is
 * on, navigation is disabled and showArea does nothing. closeEvent refuses during a run or without
 * the workbench's confirmation; otherwise it saves the list positions and the placement, and emits
 * exitConfirmed. Placement is stored as comma-separated numbers in one settings section.
 */
#include "mainwindow/main_window.h"

#include <algorithm>

#include <QAction>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

#include "shell/core_api.h"
#include "imaging/device_services.h"
#include "imaging/qt_image.h"
#include "mainwindow/answer_key_area.h"
#include "mainwindow/area_widgets.h"
#include "mainwindow/grading_area.h"
#include "mainwindow/results_area.h"
#include "mainwindow/roster_area.h"
#include "mainwindow/twips.h"
#include "reports/report_actions.h"
#include "reports/result_files.h"
#include "shell/about_box.h"
#include "shell/app_context.h"
#include "shell/artwork.h"
#include "shell/busy_cursor.h"
#include "shell/ini.h"
#include "shell/password_window.h"
#include "shell/qt_text.h"
#include "shell/settings.h"
#include "shell/shell_services.h"
#include "shell/wheel_forwarder.h"

namespace tallyon::app {

namespace {

// The window's size when it opens, and the smallest size of an area.
constexpr int kWindowWidthTwips = 11900;
constexpr int kWindowHeightTwips = 8500;
constexpr int kAreaMinWidthTwips = 9900;
constexpr int kAreaMinHeightTwips = 7700;
// Width of the left column of buttons.
constexpr int kLeftColumnTwips = 1500;
// Where the window was left, in the settings file.
constexpr char kPlacementSection[] = "WINDOW";
constexpr char kGeometryKey[] = "WEIZHI";
constexpr char kMaximisedKey[] = "ZUIDAHUA";
// Splitter sizes are stored under this prefix followed by the splitter's object name.
constexpr char kSplitterKeyPrefix[] = "FENGE";
// The share of the screen the window takes when it opens the first time.
constexpr double kScreenShare = 0.9;

// "1,2,3" as numbers; empty when any part is not a whole number.
QList<int> ParseNumbers(const std::string& text)
{
    // Splits on commas, dropping empty parts, and trims each part: "10, 20,,30" gives 10, 20, 30.
    // One part that is not a whole number, as in "10,x", empties the whole list; empty text gives
    // an empty list.
    QList<int> numbers;
    for (const QString& part : QString::fromStdString(text).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        numbers.append(part.trimmed().toInt(&ok));
        if (!ok)
            return {};
    }
    return numbers;
}

QString JoinNumbers(const QList<int>& numbers)
{
    // The reverse of ParseNumbers, with no spaces: {1, 2} gives "1,2".
    QStringList parts;
    for (int number : numbers)
        parts.append(QString::number(number));
    return parts.join(QLatin1Char(','));
}

// The current area's button is marked twice: underlined and checked.
void SetUnderlined(QPushButton* button, bool underlined)
{
    QFont font = button->font();
    font.setUnderline(underlined);
    button->setFont(font);
    button->setChecked(underlined);
}

} // namespace

// The area initialisers use m_stack as parent, so m_stack must be declared before them in the
// class. The grading and results areas are both handed m_sortDirection.
MainWindow::MainWindow(const AppContext& context, Workbench& bench, Prompter& prompter, QWidget* parent)
    : QMainWindow(parent),
      m_context(context),
      m_bench(bench),
      m_prompter(prompter),
      m_stack(new QStackedWidget(this)),
      m_answerKeyArea(new AnswerKeyArea(context, bench, prompter, m_stack)),
      m_rosterArea(new RosterArea(context, bench, prompter, m_stack)),
      m_gradingArea(new GradingArea(context, bench, prompter, m_sortDirection, m_stack)),
      m_resultsArea(new ResultsArea(context, bench, prompter, m_sortDirection, m_stack)),
      m_status(new QLabel(this))
{
    setObjectName(QStringLiteral("frmMainWindow"));
    setWindowIcon(QIcon(ProductIcon(64)));
    // Pages are added in AreaId order; area() and showArea pick pages by pointer, not by index.
    m_stack->addWidget(m_answerKeyArea);
    m_stack->addWidget(m_rosterArea);
    m_stack->addWidget(m_gradingArea);
    m_stack->addWidget(m_resultsArea);
    m_stack->setMinimumSize(Twips(kAreaMinWidthTwips), Twips(kAreaMinHeightTwips));

    auto* central = new QWidget(this);
    auto* column = new QWidget(central);
    m_leftColumn = column;
    column->setObjectName(QStringLiteral("FrameZuo"));
    column->setMinimumWidth(Twips(kLeftColumnTwips));
    buildLeftColumn(column);
    auto* layout = new QHBoxLayout(central);
    layout->setContentsMargins(4, 4, 4, 0);
    layout->setSpacing(4);
    layout->addWidget(column);
    layout->addWidget(m_stack, 1);
    setCentralWidget(central);

    m_status->setObjectName(QStringLiteral("LabZhuangTai"));
    statusBar()->addWidget(m_status, 1);
    statusBar()->setSizeGripEnabled(true);
    buildMenus();

    // For each area, a change to its tables refreshes the other areas, skipping the sender and
    // whichever area is on screen.
    for (Area* each : std::initializer_list<Area*>{m_answerKeyArea, m_rosterArea, m_gradingArea, m_resultsArea})
        connect(each, &Area::tablesChanged, this, [this, each] {
            for (Area* other : std::initializer_list<Area*>{m_answerKeyArea, m_rosterArea, m_gradingArea, m_resultsArea})
                if (other != each && other != m_stack->currentWidget())
                    other->refresh();
        });
    // The page is switched by hand rather than through showArea, so the area's enter() is not
    // called and no run check is made; m_current and the button marks are set here to match.
    connect(m_resultsArea, &ResultsArea::resultsLoaded, this, [this] {
        // Loading a set ran the analysis pass already.
        m_stack->setCurrentWidget(m_resultsArea);
        m_current = AreaId::Results;
        for (AreaId id : {AreaId::AnswerKey, AreaId::Roster, AreaId::Grading, AreaId::Results})
            SetUnderlined(areaButton(id), id == AreaId::Results);
        m_answerKeyArea->showKey();
    });
    connect(m_gradingArea, &GradingArea::runningChanged, this, &MainWindow::setRunning);
    connect(m_gradingArea, &GradingArea::cameraRequested, this, &MainWindow::openCamera);
    connect(m_gradingArea, &GradingArea::scannerRequested, this, &MainWindow::gradeFromScanner);
    connect(this, &MainWindow::chooseInputDeviceRequested, this, &MainWindow::chooseScannerSource);
    connect(m_resultsArea, &ResultsArea::exportToSpreadsheetRequested, this, &MainWindow::exportToSpreadsheet);
    connect(m_resultsArea, &ResultsArea::exportToDocumentRequested, this, &MainWindow::exportToDocuments);
    connect(m_resultsArea, &ResultsArea::exportToCsvRequested, this, [this] {
        CsvForm form = CsvForm::Results;
        const std::filesystem::path file = AskCsvFile(this, m_bench, m_context.language(), form);
        // An empty path means the choice was cancelled, and nothing is written; the feedback
        // handler below works the same way.
        if (!file.empty())
            WriteCsvFile(m_bench, reportServices(), file, form);
    });
    connect(m_resultsArea, &ResultsArea::feedbackSheetsRequested, this, [this] {
        const std::filesystem::path file = AskFeedbackFile(this, m_bench, m_context.language());
        if (!file.empty())
            WriteFeedbackFile(m_bench, reportServices(), file);
    });
}

ReportServices MainWindow::reportServices()
{
    // A fresh set is built on each call, with help opening the "print" topic.
    ReportServices services = DesktopReportServices(m_context.language(), m_prompter);
    services.showHelp = [this] { ShowHelp(this, QStringLiteral("print")); };
    return services;
}

void MainWindow::exportToSpreadsheet()
{
    ExportToSpreadsheet(m_bench, reportServices());
}

void MainWindow::exportToDocuments()
{
    ExportToDocuments(this, m_bench, reportServices());
}

void MainWindow::printBlankCards()
{
    // The template name is passed only when the workbench has a template; otherwise an empty view.
    PrintBlankCards(this, m_context.data(), reportServices(),
                    m_bench.hasTemplate() ? std::string_view(m_bench.cardTemplate().name) : std::string_view());
}

void MainWindow::saveBlankCardAsPdf()
{
    SaveBlankCardAsPdf(this, m_bench, reportServices());
}

MainWindow::~MainWindow() = default;

void MainWindow::buildLeftColumn(QWidget* column)
{
    m_keyButton = MakeButton("CmdXuanZeShiJuan", column);
    m_rosterButton = MakeButton("CmdXuanZeMingCe", column);
    m_gradingButton = MakeButton("CmdYueJuan", column);
    m_resultsButton = MakeButton("CmdChengJiGuanLi", column);
    m_printButton = MakeButton("CmdDaYinDaTiKa", column);
    m_inputDeviceButton = MakeButton("CmdXuanZeShuRuSheBei", column);
    m_helpButton = MakeButton("CmdBangZhu", column);

    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 6, 0, 6);
    // Only the four area buttons are checkable and get a 600-twip minimum height; the stretch
    // pushes help to the bottom.
    for (QPushButton* button : {m_keyButton, m_rosterButton, m_gradingButton, m_resultsButton}) {
        button->setCheckable(true);
        button->setMinimumHeight(Twips(600));
        layout->addWidget(button);
    }
    layout->addSpacing(16);
    layout->addWidget(m_printButton);
    layout->addWidget(m_inputDeviceButton);
    layout->addStretch(1);
    layout->addWidget(m_helpButton);

    connect(m_keyButton, &QPushButton::clicked, this, [this] { showArea(AreaId::AnswerKey); });
    connect(m_rosterButton, &QPushButton::clicked, this, [this] { showArea(AreaId::Roster); });
    connect(m_gradingButton, &QPushButton::clicked, this, [this] { showArea(AreaId::Grading); });
    connect(m_resultsButton, &QPushButton::clicked, this, [this] { showArea(AreaId::Results); });
    connect(m_printButton, &QPushButton::clicked, this, &MainWindow::printBlankCards);
    // The button only emits chooseInputDeviceRequested, which the constructor connects to
    // chooseScannerSource; the menu action does the same.
    connect(m_inputDeviceButton, &QPushButton::clicked, this, &MainWindow::chooseInputDeviceRequested);
    connect(m_helpButton, &QPushButton::clicked, this, [this] { ShowHelp(this); });
}

void MainWindow::buildMenus()
{
    // Menus and actions start with empty text; applyCaptions fills them, so it has to run after
    // buildMenus.
    m_fileMenu = menuBar()->addMenu(QString());
    m_fileMenu->setObjectName(QStringLiteral("MnuWenJian"));
    m_inputDeviceAction = m_fileMenu->addAction(QString(), this, &MainWindow::chooseInputDeviceRequested);
    m_printAction = m_fileMenu->addAction(QString(), this, &MainWindow::printBlankCards);
    m_pdfAction = m_fileMenu->addAction(QString(), this, &MainWindow::saveBlankCardAsPdf);
    m_printerSetupAction = m_fileMenu->addAction(QString(), this, [this] { ShowPrinterSetup(this); });
    m_fileMenu->addSeparator();
    m_passwordAction = m_fileMenu->addAction(QString(), this, &MainWindow::showPasswordWindow);
    m_fileMenu->addSeparator();
    m_exitAction = m_fileMenu->addAction(QString(), this, &QWidget::close);

    m_functionsMenu = menuBar()->addMenu(QString());
    m_functionsMenu->setObjectName(QStringLiteral("MnuXiTongGongNeng"));
    m_keyAction = m_functionsMenu->addAction(QString(), this, [this] { showArea(AreaId::AnswerKey); });
    m_rosterAction = m_functionsMenu->addAction(QString(), this, [this] { showArea(AreaId::Roster); });
    m_gradingAction = m_functionsMenu->addAction(QString(), this, [this] { showArea(AreaId::Grading); });
    m_resultsAction = m_functionsMenu->addAction(QString(), this, [this] { showArea(AreaId::Results); });

    m_helpMenu = menuBar()->addMenu(QString());
    m_helpMenu->setObjectName(QStringLiteral("MnuBangZhu"));
    m_contentsAction = m_helpMenu->addAction(QString(), this, [this] { ShowHelp(this); });
    // F1 opens the contents anywhere in this window.
    m_contentsAction->setShortcut(QKeySequence(Qt::Key_F1));
    m_contentsAction->setShortcutContext(Qt::WindowShortcut);
    m_aboutAction = m_helpMenu->addAction(QString(), this, &MainWindow::showAbout);

    m_inputDeviceAction->setObjectName(QStringLiteral("MnuXuanZeShuRuSheBei"));
    m_printAction->setObjectName(QStringLiteral("MnuDaYinDaTiKa"));
    m_printerSetupAction->setObjectName(QStringLiteral("MnuDaYinJiSheZhi"));
    m_pdfAction->setObjectName(QStringLiteral("MnuBaoCunPdf"));
    m_passwordAction->setObjectName(QStringLiteral("MnuSheZhiMiMa"));
    m_exitAction->setObjectName(QStringLiteral("MnuTuiChu"));
    m_keyAction->setObjectName(QStringLiteral("MnuXuanZeShiJuan"));
    m_rosterAction->setObjectName(QStringLiteral("MnuXuanZeMingCe"));
    m_gradingAction->setObjectName(QStringLiteral("MnuYueJuan"));
    m_resultsAction->setObjectName(QStringLiteral("MnuChengJiGuanLi"));
    m_contentsAction->setObjectName(QStringLiteral("MnuNeiRong"));
    m_aboutAction->setObjectName(QStringLiteral("MnuGuanYu"));
}

void MainWindow::load(const std::filesystem::path& handOverKey)
{
    // Order matters: placement is restored before the lists open, the areas are refreshed before
    // the key area is entered, and a hand-over key is imported last, then shown and refreshed
    // again.
    m_wheel = new WheelForwarder(this);
    restorePlacement();
    m_bench.countTemporaryImages();

    const std::filesystem::path settings = m_context.settingsFile();
    m_bench.initialiseFileLists(ReadKey(kAnswerKeyListPositionKey.section, kAnswerKeyListPositionKey.key, settings),
                                ReadKey(kRosterListPositionKey.section, kRosterListPositionKey.key, settings),
                                m_prompter);
    refreshAll();
    showArea(AreaId::AnswerKey);

    std::error_code error;
    // The error_code form never throws; an empty path or a failed check counts as no hand-over
    // key.
    if (std::filesystem::exists(handOverKey, error)) {
        m_bench.keys().importHandOver(handOverKey, m_prompter);
        m_answerKeyArea->showKey();
        refreshAll();
    }
}

void MainWindow::restorePlacement()
{
    const std::filesystem::path settings = m_context.settingsFile();
    const QScreen* primary = QGuiApplication::primaryScreen();
    // With no primary screen, the fallback area is just the default window size.
    const QRect available = primary ? primary->availableGeometry() : QRect(0, 0, Twips(kWindowWidthTwips), Twips(kWindowHeightTwips));
    // The first time: most of the screen (never less than the window of the
    // first releases), centred.
    QSize size(std::max(Twips(kWindowWidthTwips), static_cast<int>(available.width() * kScreenShare)),
               std::max(Twips(kWindowHeightTwips), static_cast<int>(available.height() * kScreenShare)));
    size = size.boundedTo(available.size()).expandedTo(minimumSizeHint());
    QRect frame(QPoint(), size);
    frame.moveCenter(available.center());

    // Where it was left, when enough of it lies on one of the screens now
    // attached (a screen may have gone since).
    const QList<int> saved = ParseNumbers(ReadKey(kPlacementSection, kGeometryKey, settings));
    if (saved.size() == 4 && saved[2] > 0 && saved[3] > 0) {
        const QRect rect(saved[0], saved[1], saved[2], saved[3]);
        for (const QScreen* screen : QGuiApplication::screens()) {
            const QRect there = screen->availableGeometry();
            const QRect common = there.intersected(rect);
            if (common.width() >= 100 && common.height() >= 50) {
                frame = rect;
                break;
            }
        }
    }
    resize(frame.size());
    move(frame.topLeft());
    // value(0) is 0 for an empty list, so a missing or bad flag means not maximised.
    if (ParseNumbers(ReadKey(kPlacementSection, kMaximisedKey, settings)).value(0) > 0)
        setWindowState(windowState() | Qt::WindowMaximized);

    // Only splitters with an object name are restored, and only when the saved count equals the
    // splitter's pane count.
    for (QSplitter* splitter : findChildren<QSplitter*>()) {
        if (splitter->objectName().isEmpty())
            continue;
        const QList<int> sizes =
            ParseNumbers(ReadKey(kPlacementSection, kSplitterKeyPrefix + ToStdString(splitter->objectName()), settings));
        if (sizes.size() == splitter->count())
            splitter->setSizes(sizes);
    }
}

void MainWindow::savePlacement() const
{
    const std::filesystem::path settings = m_context.settingsFile();
    const bool maximised = isMaximized();
    // When maximised, the normal geometry is saved, so a restore gets the unmaximised frame and
    // the flag maximises it again.
    const QRect frame = maximised ? normalGeometry() : geometry();
    WriteKey(kPlacementSection, kGeometryKey,
             ToStdString(JoinNumbers({frame.x(), frame.y(), frame.width(), frame.height()})), settings);
    WriteKey(kPlacementSection, kMaximisedKey, maximised ? "1" : "0", settings);
    for (const QSplitter* splitter : findChildren<QSplitter*>())
        if (!splitter->objectName().isEmpty())
            WriteKey(kPlacementSection, kSplitterKeyPrefix + ToStdString(splitter->objectName()),
                     ToStdString(JoinNumbers(splitter->sizes())), settings);
}

QString MainWindow::ButtonFontFamily(const QLocale& systemLocale)
{
    // One font family for Chinese in China and another for every other locale.
    const bool prc = systemLocale.language() == QLocale::Chinese && systemLocale.territory() == QLocale::China;
    return prc ? QStringLiteral("宋体") : QStringLiteral("MS Sans Serif");
}

void MainWindow::applyCaptions(const QLocale& systemLocale)
{
    // The title is the context's title followed by major.minor.
    setWindowTitle(QStringLiteral("%1 %2.%3").arg(m_context.title()).arg(kVersionMajor).arg(kVersionMinor));

    m_fileMenu->setTitle(m_context.text(LangKey{"main", "WENJIAN"}));
    m_inputDeviceAction->setText(m_context.text(LangKey{"main", "XUANZETUXIANGSHURUSHEBEI"}));
    m_printAction->setText(m_context.text(LangKey{"main", "DAYINDATIKA"}));
    m_printerSetupAction->setText(m_context.text(LangKey{"main", "DAYINJISHEZHI"}));
    m_pdfAction->setText(m_context.text(LangKey{"main", "BAOCUNKONGBAIDATIKAPDF"}));
    m_passwordAction->setText(m_context.text(LangKey{"main", "SHEZHIGUANLIYUANMIMA"}));
    m_exitAction->setText(m_context.text(LangKey{"main", "tuichu"}));
    m_functionsMenu->setTitle(m_context.text(LangKey{"main", "XITONGGONGNENG"}));
    m_keyAction->setText(m_context.text(LangKey{"main", "XUANZESHIJUAN"}));
    m_rosterAction->setText(m_context.text(LangKey{"main", "XUANZEMINGCE"}));
    m_gradingAction->setText(m_context.text(LangKey{"main", "YUEJUAN"}));
    m_resultsAction->setText(m_context.text(LangKey{"main", "CHENGJIGUANLI"}));
    m_helpMenu->setTitle(m_context.text(LangKey{"main", "bangzhu"}));
    m_contentsAction->setText(m_context.text(LangKey{"main", "NEIRONG"}));
    m_aboutAction->setText(m_context.text(LangKey{"main", "GUANYU"}));

    m_printButton->setText(m_context.text(LangKey{"main", "DAYINDATIKA"}));
    m_inputDeviceButton->setText(m_context.text(LangKey{"main", "XUANZETUXIANGSHURUSHEBEI"}));
    m_keyButton->setText(m_context.text(LangKey{"main", "XUANZESHIJUAN"}));
    m_rosterButton->setText(m_context.text(LangKey{"main", "XUANZEMINGCE"}));
    m_gradingButton->setText(m_context.text(LangKey{"main", "YUEJUAN"}));
    m_resultsButton->setText(m_context.text(LangKey{"main", "CHENGJIGUANLI"}));
    m_helpButton->setText(m_context.text(LangKey{"main", "bangzhu"}));

    m_answerKeyArea->applyCaptions();
    m_rosterArea->applyCaptions();
    m_gradingArea->applyCaptions();
    m_resultsArea->applyCaptions();

    // Only command buttons get the font of the system's language.
    const QString family = ButtonFontFamily(systemLocale);
    // This reaches every push button under the window, the areas' buttons included.
    for (QPushButton* button : findChildren<QPushButton*>()) {
        QFont font = button->font();
        font.setFamily(family);
        button->setFont(font);
    }
    // The left column and the areas are at least as large as their captions
    // need, so none is cut; the window grows to hold them.
    m_leftColumn->setMinimumWidth(std::max(Twips(kLeftColumnTwips), m_leftColumn->sizeHint().width()));
    const QSize areas = m_stack->minimumSizeHint();
    m_stack->setMinimumSize(std::max(Twips(kAreaMinWidthTwips), areas.width()),
                            std::max(Twips(kAreaMinHeightTwips), areas.height()));
}

void MainWindow::applyToolTips()
{
    m_printButton->setToolTip(m_context.text(LangKey{"TOOLTIP", "DAYINDATIKA"}));
    m_inputDeviceButton->setToolTip(m_context.text(LangKey{"TOOLTIP", "XUANZETUXIANGSHURUSHEBEI"}));
    m_keyButton->setToolTip(m_context.text(LangKey{"TOOLTIP", "XUANZESHIJUAN"}));
    m_rosterButton->setToolTip(m_context.text(LangKey{"TOOLTIP", "XUANZEMINGCE"}));
    m_gradingButton->setToolTip(m_context.text(LangKey{"TOOLTIP", "YUEJUAN"}));
    m_resultsButton->setToolTip(m_context.text(LangKey{"TOOLTIP", "CHENGJIGUANLI"}));
    m_helpButton->setToolTip(m_context.text(LangKey{"TOOLTIP", "BANGZHU"}));
    m_answerKeyArea->applyToolTips();
    m_rosterArea->applyToolTips();
    m_gradingArea->applyToolTips();
    m_resultsArea->applyToolTips();
}

QPushButton* MainWindow::areaButton(AreaId area) const
{
    // Each AreaId has a case; nullptr comes only from a value outside the enum, and area() below
    // works the same way.
    switch (area) {
    case AreaId::AnswerKey: return m_keyButton;
    case AreaId::Roster: return m_rosterButton;
    case AreaId::Grading: return m_gradingButton;
    case AreaId::Results: return m_resultsButton;
    }
    return nullptr;
}

Area* MainWindow::area(AreaId id) const
{
    switch (id) {
    case AreaId::AnswerKey: return m_answerKeyArea;
    case AreaId::Roster: return m_rosterArea;
    case AreaId::Grading: return m_gradingArea;
    case AreaId::Results: return m_resultsArea;
    }
    return nullptr;
}

void MainWindow::showArea(AreaId id)
{
    // Ignored during a run. Otherwise the page, the marks and m_current change, and then the
    // area's enter() runs.
    if (m_gradingArea->isRunning())
        return;
    m_current = id;
    m_stack->setCurrentWidget(area(id));
    for (AreaId each : {AreaId::AnswerKey, AreaId::Roster, AreaId::Grading, AreaId::Results})
        SetUnderlined(areaButton(each), each == id);
    area(id)->enter();
}

void MainWindow::refreshAll()
{
    m_answerKeyArea->refresh();
    m_rosterArea->refresh();
    m_gradingArea->refresh();
    m_resultsArea->refresh();
}

void MainWindow::setRunning(bool running)
{
    // During a run only the stop button acts; the tables belong to the run.
    menuBar()->setEnabled(!running);
    // The help button stays enabled and is the only one of the left column not listed.
    for (QPushButton* button : {m_keyButton, m_rosterButton, m_gradingButton, m_resultsButton, m_printButton,
                                m_inputDeviceButton})
        button->setEnabled(!running);
    if (running) {
        m_status->clear();
        return;
    }
    const RunSummary& summary = m_gradingArea->lastRunSummary();
    // The caption's placeholders take, in order, the counts read, recognised and failed.
    m_status->setText(m_context.text(LangKey{"main", "YUEJUANTONGJI"})
                          .arg(summary.read)
                          .arg(summary.recognised)
                          .arg(summary.failed));
}

void MainWindow::openCamera()
{
    // Does nothing without device services or during a run.
    if (!m_devices || m_gradingArea->isRunning())
        return;
    // Each card the camera adds reaches the grading area by its row as it arrives.
    m_devices->openCamera(this, m_bench, m_prompter, [this](int row) { m_gradingArea->cardsAdded(row); });
    // The camera session ends as every run does: the list sorted by status.
    m_gradingArea->refresh();
    m_gradingArea->sortByStatus();
    m_resultsArea->refresh();
}

void MainWindow::gradeFromScanner()
{
    if (!m_devices || m_gradingArea->isRunning())
        return;
    ScanCallbacks callbacks;
    callbacks.pageAcquired = [this](const Image& page) { m_gradingArea->showPicture(ToQImage(page.view())); };
    callbacks.cardAdded = [this](int row) { m_gradingArea->cardsAdded(row); };
    {
        // Looking for scanners can take seconds: say so while it runs.
        showBusyStatus(LangKey{"main", "ZHENGZAIXUNZHAOSAOMIAOYI"});
        // The busy cursor lives only in this block, so it is gone before the status is cleared and
        // the areas are refreshed.
        const BusyCursor busy;
        m_devices->gradeFromScanner(this, m_bench, m_prompter, callbacks);
    }
    m_status->clear();
    m_gradingArea->refresh();
    m_resultsArea->refresh();
}

void MainWindow::showBusyStatus(LangKey key)
{
    m_status->setText(m_context.text(key));
    // Drawn now: the work that follows holds the UI thread.
    m_status->repaint();
}

void MainWindow::chooseScannerSource()
{
    if (!m_devices || m_gradingArea->isRunning())
        return;
    {
        showBusyStatus(LangKey{"main", "ZHENGZAIXUNZHAOSAOMIAOYI"});
        const BusyCursor busy;
        m_devices->chooseScannerSource(this, m_prompter);
    }
    m_status->clear();
}

void MainWindow::showAbout()
{
    AboutBox box(m_context.chineseMode(), m_context.text(LangKey{"main", "GUANYU"}), this);
    box.exec();
}

void MainWindow::showPasswordWindow()
{
    PasswordWindow window(m_context, m_prompter, this);
    window.exec();
}

bool MainWindow::event(QEvent* event)
{
    // The temporary-folder check is queued with a zero delay, and the run state is checked again
    // when it fires, since a run may have started by then.
    if (event->type() == QEvent::WindowActivate && !m_gradingArea->isRunning()) {
        // Asked after the activation is through, so the question's own window
        // does not arrive in the middle of it.
        QTimer::singleShot(0, this, [this] {
            if (!m_gradingArea->isRunning())
                m_bench.checkTemporaryFolder(m_prompter);
        });
    }
    return QMainWindow::event(event);
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // m_exiting is set only after a confirmed close, so any later close is accepted without asking
    // again.
    if (m_exiting) {
        event->accept();
        return;
    }
    if (m_gradingArea->isRunning()) {
        // The tables belong to the run: stop it first; the user closes again.
        m_gradingArea->stopRun();
        event->ignore();
        return;
    }
    // A refusal leaves the window open with nothing saved.
    if (!m_bench.confirmExit(m_prompter)) {
        event->ignore();
        return;
    }
    const std::filesystem::path settings = m_context.settingsFile();
    // Both list positions are stored as 16-bit integers.
    WriteSetting(settings, kAnswerKeyListPositionKey, static_cast<std::int16_t>(m_bench.keyListPosition()));
    WriteSetting(settings, kRosterListPositionKey, static_cast<std::int16_t>(m_bench.rosterListPosition()));
    savePlacement();
    // The wheel forwarder exists only once load has run.
    if (m_wheel)
        m_wheel->remove();
    m_exiting = true;
    event->accept();
    // The signal follows acceptance, once settings and placement are written.
    Q_EMIT exitConfirmed();
}

} // namespace tallyon::app

// The main window over a workbench: area switching, the exit sequence, the
// grids' edit boxes, header sorts, grading through the window and the colours
// of the grading grid.

#include <atomic>
#include <chrono>
#include <fstream>
#include <map>
#include <mutex>
#include <regex>
#include <thread>

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTableView>
#include <QWheelEvent>
#include <QtTest>

#include "app_fixture.h"
#include "common/display_number.h"
#include "common/files.h"
#include "common/text.h"
#include "mainwindow/answer_key_area.h"
#include "mainwindow/card_picture.h"
#include "mainwindow/editable_grid.h"
#include "mainwindow/grading_area.h"
#include "mainwindow/main_window.h"
#include "mainwindow/results_area.h"
#include "mainwindow/roster_area.h"
#include "shell/app_context.h"
#include "shell/core_api.h"
#include "shell/ini.h"
#include "shell/settings.h"
#include "support/page_documents.h"
#include "template/card_renderer.h"

using namespace tallyon;
using namespace tallyon::app;
namespace fs = std::filesystem;

namespace {

using test::FakeCardReader;

// The data folder's language file, first replaced by `text` unless that is empty.
fs::path LanguageFile(const test::DataFolderCopy& data, const std::string& text)
{
    if (!text.empty())
        test::WriteFile(data.root() / "Language.txt", text);
    return data.root() / "Language.txt";
}

struct Fixture {
    explicit Fixture(CardReader reader = DefaultCardReader(), bool english = true, const std::string& language = {})
        : data(english),
          context(DataFolder(data.root()), LanguageTable(LanguageFile(data, language))),
          bench(context.data(), LoadStatusTexts(context.language()), std::move(reader)),
          window(context, bench, prompter)
    {
        window.load(data.root() / "no-hand-over-key.txt");
        window.applyCaptions(QLocale(QLocale::English, QLocale::UnitedStates));
        window.applyToolTips();
        window.show();
    }

    // Selects an answer-key file by name in the answer-key list.
    void selectKey(const std::string& name)
    {
        const auto& entries = bench.keys().files().entries();
        const auto found = std::find(entries.begin(), entries.end(), name);
        QVERIFY2(found != entries.end(), name.c_str());
        bench.keys().selectFile(static_cast<int>(found - entries.begin()), prompter);
        window.refreshAll();
    }

    QString text(LangKey key) const { return context.text(key); }

    test::DataFolderCopy data;
    AppContext context;
    test::ScriptedPrompter prompter;
    Workbench bench;
    MainWindow window;
};

// The text of grid cell (row 1-based, column 0-based).
QString Cell(const QTableView* grid, int row, int column)
{
    return grid->model()->index(row - 1, column).data().toString();
}

// Drags `paths` onto `target` and drops them there, as a file manager does.
// False when the target refuses the drag.
bool DropFiles(QWidget* target, const std::vector<fs::path>& paths)
{
    QMimeData mime;
    QList<QUrl> urls;
    for (const fs::path& path : paths)
        urls << QUrl::fromLocalFile(QString::fromStdString(path.string()));
    mime.setUrls(urls);
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

QColor Background(const QTableView* grid, int row, int column)
{
    return grid->model()->index(row - 1, column).data(Qt::BackgroundRole).value<QColor>();
}

} // namespace

class MainWindowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void areaButtonsSwitchAndUnderline()
    {
        Fixture f;
        auto* stack = f.window.findChild<QStackedWidget*>();
        QCOMPARE(f.window.currentArea(), MainWindow::AreaId::AnswerKey);
        const struct {
            MainWindow::AreaId area;
            const char* frame;
        } areas[] = {
            {MainWindow::AreaId::Roster, "FrameMingCe"},
            {MainWindow::AreaId::Grading, "FrameYueJuan"},
            {MainWindow::AreaId::AnswerKey, "FrameShiJuan"},
        };
        for (const auto& each : areas) {
            QTest::mouseClick(f.window.areaButton(each.area), Qt::LeftButton);
            QCOMPARE(f.window.currentArea(), each.area);
            QCOMPARE(stack->currentWidget()->objectName(), QString::fromLatin1(each.frame));
            QVERIFY(stack->currentWidget()->isVisible());
            for (auto other : {MainWindow::AreaId::AnswerKey, MainWindow::AreaId::Roster, MainWindow::AreaId::Grading,
                               MainWindow::AreaId::Results})
                QCOMPARE(f.window.areaButton(other)->font().underline(), other == each.area);
        }
        QCOMPARE(f.window.findChild<QWidget*>(QStringLiteral("FrameMingCe"))->isVisible(), false);

        // The results area runs the analysis pass, which sets the results flag.
        QVERIFY(!f.bench.resultsModified());
        QTest::mouseClick(f.window.areaButton(MainWindow::AreaId::Results), Qt::LeftButton);
        QVERIFY(f.window.areaButton(MainWindow::AreaId::Results)->font().underline());
        QVERIFY(f.bench.resultsModified());
        // Empty tables: the statistics panel still lists its labels, each
        // beside its (blank) value, and band 0 with its count at the right.
        const QTableView* statistics = f.window.resultsArea()->statisticsGrid();
        QCOMPARE(statistics->model()->columnCount(), 4);
        QCOMPARE(statistics->model()->rowCount(), 13);
        QCOMPARE(Cell(statistics, 1, 0), f.text(LangKey{"main", "PINGJUNFEN"}));
        QCOMPARE(Cell(statistics, 1, 1), QString());
        QCOMPARE(Cell(statistics, 12, 0), f.text(LangKey{"main", "JIGEZONGRENSHU"}));
        QCOMPARE(Cell(statistics, 12, 1), QStringLiteral("0"));
        QCOMPARE(Cell(statistics, 13, 0), f.text(LangKey{"main", "QIZHONGWUDATIKA"}));
        QCOMPARE(Cell(statistics, 13, 1), QStringLiteral("0"));
        QCOMPARE(Cell(statistics, 1, 3), QStringLiteral("0"));
        QCOMPARE(Cell(statistics, 2, 2), QString());
    }

    void aHandedOverKeyIsImportedOnceAtStart()
    {
        test::DataFolderCopy data(true);
        const fs::path handOver = data.root() / "tg_key.txt";
        fs::copy_file(data.root() / "ShiJuan" / "Quiz20.CHO", handOver);
        const AppContext context(DataFolder(data.root()), LanguageTable(data.root() / "Language.txt"));
        test::ScriptedPrompter prompter;
        Workbench bench(context.data(), LoadStatusTexts(context.language()));
        MainWindow window(context, bench, prompter);
        window.load(handOver);
        QVERIFY(!fs::exists(handOver));
        QCOMPARE(bench.keys().currentPath(), std::string("tg_key.txt"));
        QCOMPARE(bench.keys().files().selected(), 0);
        QVERIFY(bench.keys().modified()); // the file is gone: closing offers to save it
        const QTableView* grid = window.answerKeyArea()->keyGrid();
        QCOMPARE(grid->model()->rowCount(), int(bench.answerKey().questionCount));
        QVERIFY(grid->model()->rowCount() > 0);
    }

    void captionsAndToolTipsComeFromTheLanguageFile()
    {
        Fixture f;
        QCOMPARE(f.window.windowTitle(), QStringLiteral("Tallyon 8.0"));
        QCOMPARE(f.window.areaButton(MainWindow::AreaId::Grading)->text(), f.text(LangKey{"main", "YUEJUAN"}));
        QCOMPARE(f.window.areaButton(MainWindow::AreaId::Grading)->toolTip(), f.text(LangKey{"TOOLTIP", "YUEJUAN"}));
        QCOMPARE(f.window.findChild<QPushButton*>(QStringLiteral("CmdBangZhu"))->toolTip(),
                 f.text(LangKey{"TOOLTIP", "BANGZHU"}));
        // Every command button carries the font of the system's language.
        for (QPushButton* button : f.window.findChildren<QPushButton*>())
            QCOMPARE(button->font().family(), QStringLiteral("MS Sans Serif"));
        const auto* grid = f.window.gradingArea()->gradingGrid();
        QCOMPARE(grid->model()->headerData(0, Qt::Horizontal).toString(), f.text(LangKey{"main", "TUXIANGWENJIAN"}));
        QCOMPARE(grid->columnWidth(0), 200); // 3000 twips
    }

    void exitAsksInOrderAndSavesWhatWasAnsweredYes()
    {
        Fixture f;
        f.selectKey("Quiz20.CHO");
        const fs::path keyFile = f.data.root() / "ShiJuan" / "Quiz20.CHO";
        const std::string keyBefore = test::ReadFile(keyFile);
        // All three tables modified.
        f.bench.keys().toggleOption(1, 4);
        f.bench.rosters().insertRow(0, true);
        QTest::mouseClick(f.window.areaButton(MainWindow::AreaId::Results), Qt::LeftButton);
        QVERIFY(f.bench.keys().modified() && f.bench.rosters().modified() && f.bench.resultsModified());
        const auto rostersBefore = f.bench.rosters().files().entries();

        // No to the first question keeps the window.
        f.prompter.answers = {false};
        QVERIFY(!f.window.close());
        QCOMPARE(f.prompter.log, std::vector<std::string>{"main/SHIFOUEXIT"});

        f.prompter.log.clear();
        f.prompter.answers = {true, true, false, true};
        f.prompter.texts = {std::string("Term1")}; // results entry 0: save as
        QSignalSpy exited(&f.window, &MainWindow::exitConfirmed);
        QVERIFY(f.window.close());
        QCOMPARE(exited.count(), 1);
        const std::vector<std::string> expected{"main/SHIFOUEXIT",
                                                "main/SHIFOUBAOCUNDAAN",
                                                "main/WENJIANYIBAOCUN",
                                                "main/SHIFOUBAOCUNMINGCE",
                                                "main/SHIFOUBAOCUNCHENGJI",
                                                "main/QINGSHURUXINDEWENJIANMINGBUHANHOUZHUI",
                                                "main/WENJIANYIBAOCUN"};
        QCOMPARE(f.prompter.log, expected);
        QVERIFY(test::ReadFile(keyFile) != keyBefore);                   // key saved
        QVERIFY(fs::exists(f.data.root() / "ChengJi" / "Term1.CHO"));     // results saved
        QCOMPARE(f.bench.rosters().files().entries(), rostersBefore);         // roster not saved
        QVERIFY(f.bench.rosters().modified());
        // The list positions are remembered.
        QCOMPARE(ReadSetting(f.context.settingsFile(), kAnswerKeyListPositionKey), f.bench.keyListPosition());
        QVERIFY(!f.window.wheelForwarder()->installed());
    }

    void editBoxKeysMoveOverTheGrid()
    {
        Fixture f;
        f.selectKey("Exam50.CHO");
        EditableGrid* grid = f.window.answerKeyArea()->keyGrid();
        QLineEdit* box = grid->editor();
        QCOMPARE(box->objectName(), QStringLiteral("TextShiJuan"));
        auto editingRow = [grid] { return grid->editingIndex().row() + 1; };

        // A click on a score cell lays the box over it with the cell's text.
        const QModelIndex first = grid->model()->index(0, 1);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, grid->visualRect(first).center());
        QVERIFY(box->isVisible());
        QCOMPARE(editingRow(), 1);
        QCOMPARE(box->text(), Cell(grid, 1, 1));
        QCOMPARE(box->geometry(), grid->visualRect(first));

        // Typing and Down commit the text and move one row.
        box->clear();
        QTest::keyClicks(box, QStringLiteral("3"));
        QTest::keyClick(box, Qt::Key_Down);
        QCOMPARE(f.bench.answerKey().slot(1, kScoreTextSlot), std::string("3"));
        QCOMPARE(Cell(grid, 1, 1), QStringLiteral("3"));
        QCOMPARE(editingRow(), 2);
        QCOMPARE(box->text(), Cell(grid, 2, 1));

        const struct {
            Qt::Key key;
            Qt::KeyboardModifiers modifiers;
            int row;
        } steps[] = {
            {Qt::Key_PageDown, Qt::NoModifier, 6}, {Qt::Key_PageUp, Qt::NoModifier, 2},
            {Qt::Key_PageUp, Qt::NoModifier, 1},   // never above row 1
            {Qt::Key_Up, Qt::NoModifier, 1},       // first row: nothing
            {Qt::Key_Return, Qt::NoModifier, 2},   {Qt::Key_Enter, Qt::KeypadModifier, 3},
            {Qt::Key_Comma, Qt::KeypadModifier, 4}, // the keypad separator
            {Qt::Key_Left, Qt::NoModifier, 4},     // only the score column is edited here
            {Qt::Key_Right, Qt::NoModifier, 4},
        };
        for (const auto& step : steps) {
            QTest::keyClick(box, step.key, step.modifiers);
            QCOMPARE(editingRow(), step.row);
        }
        // A comma of the main keyboard is typed, not a move.
        box->clear();
        QTest::keyClick(box, Qt::Key_Comma);
        QCOMPARE(editingRow(), 4);
        QCOMPARE(box->text(), QStringLiteral(","));
        QTest::keyClick(box, Qt::Key_Escape);
        QVERIFY(!box->isVisible());
        QCOMPARE(f.bench.answerKey().slot(4, kScoreTextSlot), std::string()); // dropped

        // The last row: Down and Page Down stay.
        const int last = grid->model()->rowCount();
        grid->editCell(grid->model()->index(last - 2, 1));
        QTest::keyClick(box, Qt::Key_PageDown);
        QCOMPARE(editingRow(), last);
        QTest::keyClick(box, Qt::Key_Down);
        QCOMPARE(editingRow(), last);
    }

    void leftAndRightMoveAcrossEditableColumns()
    {
        Fixture f;
        f.bench.rosters().insertRow(0, true);
        f.bench.rosters().insertRow(1, true);
        f.window.showArea(MainWindow::AreaId::Roster);
        EditableGrid* grid = f.window.rosterArea()->grid();
        grid->editCell(grid->model()->index(0, 0));
        QCOMPARE(grid->editor()->text(), QStringLiteral("0001"));
        QTest::keyClick(grid->editor(), Qt::Key_Left);
        QCOMPARE(grid->editingIndex().column(), 0);
        QTest::keyClick(grid->editor(), Qt::Key_Right);
        QTest::keyClicks(grid->editor(), QStringLiteral("Li Lei"));
        QTest::keyClick(grid->editor(), Qt::Key_Right);
        QCOMPARE(grid->editingIndex().column(), 2);
        QTest::keyClick(grid->editor(), Qt::Key_Right);
        QCOMPARE(grid->editingIndex().column(), 2);
        QCOMPARE(f.bench.roster().cell(1, kRosterName), std::string("Li Lei"));
        QVERIFY(f.bench.rosters().modified());
    }

    void wheelOverAnEditingGridPagesOnce()
    {
        // The same start twice: once Page Down, once a wheel notch. Both move
        // the box four rows and leave the grid scrolled alike.
        int scrolled[2] = {};
        int rows[2] = {};
        for (int viaWheel = 0; viaWheel < 2; ++viaWheel) {
            Fixture f;
            f.selectKey("Exam100.CHO");
            f.window.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&f.window));
            EditableGrid* grid = f.window.answerKeyArea()->keyGrid();
            grid->editCell(grid->model()->index(20, 1));
            QVERIFY(grid->editor()->hasFocus());
            if (viaWheel) {
                const QPointF at = grid->viewport()->rect().center();
                QWheelEvent wheel(at, grid->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                                  Qt::NoModifier, Qt::NoScrollPhase, false);
                QApplication::sendEvent(grid->viewport(), &wheel);
                QCoreApplication::processEvents();
            } else {
                QTest::keyClick(grid->editor(), Qt::Key_PageDown);
            }
            rows[viaWheel] = grid->editingIndex().row() + 1;
            scrolled[viaWheel] = grid->verticalScrollBar()->value();
        }
        QCOMPARE(rows[0], 25);
        QCOMPARE(rows[1], rows[0]);
        QCOMPARE(scrolled[1], scrolled[0]);
    }

    void headerClicksToggleTheSharedDirection()
    {
        FakeCardReader fake;
        fake.add("a.jpg", "1003", "1");
        fake.add("b.jpg", "1001", "2");
        fake.add("c.jpg", "1002", "12");
        Fixture f(fake.reader());
        f.selectKey("Quiz20.CHO");
        for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
            test::WriteFile(f.data.root() / name, "x");
        f.bench.gradeFiles({f.data.root() / "a.jpg", f.data.root() / "b.jpg", f.data.root() / "c.jpg"});
        f.window.showArea(MainWindow::AreaId::Grading);
        QTableView* grid = f.window.gradingArea()->gradingGrid();
        QCOMPARE(grid->model()->rowCount(), 3);
        auto examColumn = [grid] {
            return QStringList{Cell(grid, 1, 2), Cell(grid, 2, 2), Cell(grid, 3, 2)};
        };
        QHeaderView* header = grid->horizontalHeader();
        auto clickHeader = [](QHeaderView* h, int section) {
            QTest::mouseClick(h->viewport(), Qt::LeftButton, Qt::NoModifier,
                              QPoint(h->sectionViewportPosition(section) + h->sectionSize(section) / 2,
                                     h->height() / 2));
        };
        clickHeader(header, 2); // first click after start: ascending
        QCOMPARE(examColumn(), (QStringList{"1001", "1002", "1003"}));
        QVERIFY(header->isSortIndicatorShown());
        QCOMPARE(header->sortIndicatorSection(), 2);
        QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);
        clickHeader(header, 2); // then descending
        QCOMPARE(examColumn(), (QStringList{"1003", "1002", "1001"}));
        QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);

        // The results grid shares the flag: its click sorts ascending, so the
        // next grading header click sorts descending.
        f.window.showArea(MainWindow::AreaId::Results);
        QTableView* results = f.window.resultsArea()->resultsGrid();
        QCOMPARE(results->model()->rowCount(), 3);
        clickHeader(results->horizontalHeader(), 0);
        QCOMPARE(Cell(results, 1, 0), QStringLiteral("1001"));
        QCOMPARE(Cell(results, 3, 0), QStringLiteral("1003"));
        f.window.showArea(MainWindow::AreaId::Grading);
        clickHeader(header, 2);
        QCOMPARE(examColumn(), (QStringList{"1003", "1002", "1001"}));

        // And the item-analysis grid: ascending, then descending, so the
        // grading grid's next click sorts ascending.
        f.window.showArea(MainWindow::AreaId::Results);
        QTableView* items = f.window.resultsArea()->itemGrid();
        clickHeader(items->horizontalHeader(), 0);
        QCOMPARE(Cell(items, 1, 0), QStringLiteral("1"));
        clickHeader(items->horizontalHeader(), 0);
        QCOMPARE(Cell(items, 1, 0), QString::number(items->model()->rowCount()));
        f.window.showArea(MainWindow::AreaId::Grading);
        clickHeader(header, 2);
        QCOMPARE(examColumn(), (QStringList{"1001", "1002", "1003"}));
    }

    // Pasting a roster copied with its header row: the window asks whether to
    // skip it, then lists the repeated exam numbers; blank scores stay blank.
    void rosterPasteChecksHeaderAndDuplicates()
    {
        Fixture f;
        f.window.showArea(MainWindow::AreaId::Roster);
        RosterArea* area = f.window.rosterArea();
        const int before = f.bench.roster().rowCount();
        QApplication::clipboard()->setText(
            QStringLiteral("Exam number\tName\tAdditional\r\n7001\tWang\t\r\n7002\tZhao\t2\r\n7001\tLi\t1\r\n"));
        f.prompter.answers = {true};
        area->findChild<QPushButton*>("CmdMingCeExcel")->click();

        QCOMPARE(f.prompter.log, (std::vector<std::string>{"main/MINGCEBIAOTOUHANG", "main/MINGCEKAOHAOCHONGFU"}));
        QVERIFY(f.prompter.suffixes[0].find("Exam number | Name | Additional") != std::string::npos);
        QCOMPARE(f.prompter.suffixes[1], std::string("\n\n7001"));
        QCOMPARE(f.bench.roster().rowCount(), before + 3);
        QCOMPARE(Cell(area->grid(), before + 1, 0), QStringLiteral("7001"));
        QCOMPARE(Cell(area->grid(), before + 1, 2), QString());
        QCOMPARE(Cell(area->grid(), before + 2, 2), QStringLiteral("2"));
        QVERIFY(f.bench.rosters().modified());
    }

    // The card picture: fitted with its proportions, Ctrl + wheel zooms about
    // the mouse, the wheel scrolls, a drag pans without asking for the area's
    // zoom, never an empty strip, and the zoom stays for the next card.
    void theCardPictureZoomsScrollsAndPans()
    {
        CardPicture picture;
        picture.resize(400, 300);
        QImage card(800, 1200, QImage::Format_RGB32);
        card.fill(Qt::white);
        picture.setImage(card);
        picture.show();
        QCOMPARE(picture.imageRect(), QRectF(0, 0, 200, 300));

        const auto wheel = [&](QPointF at, int notches, Qt::KeyboardModifiers modifiers) {
            QWheelEvent event(at, picture.mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton, modifiers,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(&picture, &event);
        };
        // The source point under the mouse stays under it (across, a picture
        // narrower than the area stays at the left edge).
        const QPointF at(100, 150);
        const auto sourceAt = [&](QPointF p) {
            const QRectF r = picture.imageRect();
            return QPointF((p.x() - r.x()) / r.width() * card.width(), (p.y() - r.y()) / r.height() * card.height());
        };
        const QPointF before = sourceAt(at);
        wheel(at, 2, Qt::ControlModifier);
        QCOMPARE(picture.zoom(), CardPicture::kZoomStep * CardPicture::kZoomStep);
        QVERIFY(std::abs(sourceAt(at).y() - before.y()) < 0.01);
        QCOMPARE(picture.imageRect().x(), 0.0);
        wheel(at, 40, Qt::ControlModifier);
        QCOMPARE(picture.zoom(), CardPicture::kMaxZoom);

        // The wheel scrolls down; the picture keeps covering the area.
        const QRectF zoomed = picture.imageRect();
        wheel(at, -1, Qt::NoModifier);
        QVERIFY(picture.imageRect().y() < zoomed.y());
        for (int i = 0; i < 200; ++i)
            wheel(at, -1, Qt::NoModifier);
        QCOMPARE(picture.imageRect().bottom(), 300.0);

        // A drag pans and is no click; a click still is.
        QSignalSpy clicks(&picture, &CardPicture::clicked);
        const QRectF beforeDrag = picture.imageRect();
        QTest::mousePress(&picture, Qt::LeftButton, {}, QPoint(200, 150));
        QMouseEvent move(QEvent::MouseMove, QPointF(150, 150), picture.mapToGlobal(QPointF(150, 150)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&picture, &move);
        QTest::mouseRelease(&picture, Qt::LeftButton, {}, QPoint(150, 150));
        QCOMPARE(picture.imageRect().x(), beforeDrag.x() - 50);
        QCOMPARE(clicks.count(), 0);
        QTest::mouseClick(&picture, Qt::LeftButton, {}, QPoint(10, 10));
        QCOMPARE(clicks.count(), 1);
        for (int i = 0; i < 50; ++i)
            picture.panBy(QPointF(100, 100));
        QCOMPARE(picture.imageRect().topLeft(), QPointF(0, 0)); // no strip at the top left

        // The next card keeps the zoom; zooming out shows the whole card again.
        const QRectF last = picture.imageRect();
        picture.setImage(card.copy());
        QCOMPARE(picture.zoom(), CardPicture::kMaxZoom);
        QCOMPARE(picture.imageRect(), last);
        picture.resetZoom();
        QCOMPARE(picture.imageRect(), QRectF(0, 0, 200, 300));

        // The overlay is drawn in outlines unless asked otherwise.
        QCOMPARE(picture.overlayStyle(), CardPicture::OverlayStyle::Outline);
        picture.setOverlayOpacity(2.0);
        QCOMPARE(picture.overlayOpacity(), 1.0);
    }

    // The window opens fitting the screen and comes back where it was left.
    void theWindowFitsTheScreenAndIsRemembered()
    {
        Fixture f;
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        const QRect first = f.window.geometry();
        QVERIFY(first.width() <= std::max(available.width(), f.window.minimumSizeHint().width()));
        QVERIFY(first.height() <= std::max(available.height(), f.window.minimumSizeHint().height()));

        const QRect left(first.x() + 7, first.y() + 5, first.width() + 3, first.height() - 2);
        f.window.setGeometry(left);
        const QRect placed = f.window.geometry();
        f.prompter.answers = {true}; // exit: yes
        QVERIFY(f.window.close());
        const fs::path settings = f.context.settingsFile();
        QVERIFY(!ReadKey("WINDOW", "WEIZHI", settings).empty());
        QCOMPARE(ReadKey("WINDOW", "ZUIDAHUA", settings), std::string("0"));

        MainWindow again(f.context, f.bench, f.prompter);
        again.load(f.data.root() / "no-hand-over-key.txt");
        QCOMPARE(again.geometry().topLeft(), placed.topLeft());
        QCOMPARE(again.geometry().size(), placed.size());

        // A place on a screen that is gone: back to the screen.
        WriteKey("WINDOW", "WEIZHI", "-5000,-5000,800,600", settings);
        MainWindow lost(f.context, f.bench, f.prompter);
        lost.load(f.data.root() / "no-hand-over-key.txt");
        QVERIFY(available.intersects(lost.geometry()));
    }

    // The answer key shows its total score and keeps it current with edits.
    void theAnswerKeyShowsItsTotal()
    {
        Fixture f;
        f.selectKey("Quiz20.CHO");
        f.window.showArea(MainWindow::AreaId::AnswerKey);
        AnswerKeyArea* area = f.window.answerKeyArea();
        const double total = f.bench.answerKey().totalScore();
        QVERIFY(total > 0);
        QCOMPARE(area->totalText(), f.text(LangKey{"main", "SHIJUANZONGFEN"}).arg(QString::fromStdString(FormatNumber(total))));
        const double first = f.bench.answerKey().scoreValue(1);
        QVERIFY(area->keyGrid()->model()->setData(area->keyGrid()->model()->index(0, 1), QStringLiteral("10")));
        QCOMPARE(area->totalText(), f.text(LangKey{"main", "SHIJUANZONGFEN"})
                                        .arg(QString::fromStdString(FormatNumber(total - first + 10))));
        QVERIFY(area->totalText().startsWith(QStringLiteral("Total score: ")));
    }

    // Deleting a file asks a question that names it; No keeps the file.
    void deleteQuestionsNameTheFile()
    {
        Fixture f;
        f.selectKey("Quiz20.CHO");
        f.window.showArea(MainWindow::AreaId::AnswerKey);
        f.prompter.answers = {false};
        f.window.answerKeyArea()->findChild<QPushButton*>("CmdShiJuanShanChu")->click();
        QCOMPARE(f.prompter.log, std::vector<std::string>{"main/NINSHIFOUQUEDINGYAOSHANCHUDANGQIANJILU"});
        QCOMPARE(f.prompter.suffixes[0], std::string("\n\nQuiz20.CHO"));
        QVERIFY(fs::exists(f.data.root() / "ShiJuan" / "Quiz20.CHO"));
    }

    void gradingOneFileThroughTheWindow()
    {
        Fixture f;
        f.selectKey("Quiz20.CHO");
        QVERIFY(f.bench.hasTemplate());
        const AnswerKey& key = f.bench.answerKey();
        CardMarks marks;
        marks.examNumber = std::string(static_cast<std::size_t>(f.bench.cardTemplate().digits), '7');
        for (int q = 1; q <= key.questionCount; ++q)
            marks.answers.push_back(q == 2 ? std::string() : key.answer(q)); // question 2 left blank
        RenderOptions options;
        options.dpi = 150;
        const Image card = RenderCard(f.bench.cardTemplate(), marks, options);
        const fs::path file = f.data.root() / "card.bmp";
        QVERIFY(SaveBmp24(card.view(), file).has_value());

        f.window.showArea(MainWindow::AreaId::Grading);
        GradingArea* area = f.window.gradingArea();
        area->gradeImageFile(QString::fromStdString(file.string()));

        QTableView* grid = area->gradingGrid();
        QCOMPARE(grid->model()->rowCount(), 1);
        // The file name in full, its folder in the tool tip.
        QCOMPARE(Cell(grid, 1, 0), QStringLiteral("card.bmp"));
        QCOMPARE(grid->model()->index(0, 0).data(Qt::ToolTipRole).toString(),
                 QString::fromStdString(f.data.root().string()));
        // The columns take the list's width, also after the window grows.
        f.window.resize(1500, 950);
        QCoreApplication::processEvents();
        QVERIFY(grid->viewport()->width() > 500);
        int columnsWidth = 0;
        for (int column = 0; column < grid->model()->columnCount(); ++column)
            columnsWidth += grid->columnWidth(column);
        QCOMPARE(columnsWidth, grid->viewport()->width());
        QCOMPARE(Cell(grid, 1, 1), f.text(LangKey{"main", "ZHENGCHANG"}));
        QCOMPARE(Cell(grid, 1, 2), QString::fromStdString(marks.examNumber));
        QCOMPARE(Background(grid, 1, 0), QColor(Qt::white));
        QVERIFY(f.prompter.asked("notice:main/YUEJUANCHULIWANBI"));
        QCOMPARE(f.window.findChild<QLabel*>(QStringLiteral("LabZongShu"))->text(),
                 f.text(LangKey{"main", "datikawenjianzongshu"}) + QStringLiteral(":1"));

        // The selected card: its picture and its answers, the blank one in red.
        QVERIFY(area->picture()->hasImage());
        const QTableView* answers = area->answersGrid();
        QCOMPARE(answers->model()->rowCount(), int(key.questionCount));
        QCOMPARE(Cell(answers, 1, 1), QString::fromStdString(OptionLetters(key.answer(1))));
        QCOMPARE(Background(answers, 1, 1), QColor(Qt::white));
        QCOMPARE(Cell(answers, 2, 1), QString());
        QCOMPARE(Background(answers, 2, 1), QColor(255, 128, 128));
        // What the engine found is drawn over the picture (read on a thread),
        // with the blank question's key answer ringed as the one expected.
        QTRY_VERIFY(area->picture()->hasOverlay());
        const CardOverlay& overlay = *area->picture()->overlay();
        QVERIFY(overlay.wrong.empty());
        QCOMPARE(overlay.expected.size(), key.answer(2).size());

        // The overlay's style controls: filled cells, lighter, wrong answers off.
        area->findChild<QComboBox*>(QStringLiteral("CombTuCeng"))->setCurrentIndex(1);
        QCOMPARE(area->picture()->overlayStyle(), CardPicture::OverlayStyle::Filled);
        area->findChild<QSlider*>(QStringLiteral("SldTouMingDu"))->setValue(40);
        QCOMPARE(area->picture()->overlayOpacity(), 0.4);
        area->findChild<QCheckBox*>(QStringLiteral("ChkCuoTi"))->setChecked(false);
        QVERIFY(!area->picture()->wrongAnswersVisible());
    }

    void zoomAndAMissingImage()
    {
        FakeCardReader fake;
        fake.add("gone.jpg", "4001", "1");
        Fixture f(fake.reader());
        f.selectKey("Quiz20.CHO");
        const fs::path card = f.data.root() / "gone.jpg";
        fs::copy_file(test::SourceDir() / "install" / "sys" / "0.wav", card); // any file: the reader is fake
        f.window.showArea(MainWindow::AreaId::Grading);
        GradingArea* area = f.window.gradingArea();
        area->gradeImageFile(QString::fromStdString(card.string()));
        fs::remove(card);

        // A row whose image was deleted: no picture, the answers still shown.
        area->selectGridRow(1);
        QVERIFY(!area->picture()->hasImage());
        QCOMPARE(area->answersGrid()->model()->rowCount(), int(f.bench.answerKey().questionCount));
        QCOMPARE(Cell(area->answersGrid(), 1, 1), QStringLiteral("A"));

        // A click on the picture enlarges it over the area, another reduces it.
        // Enlarged, it covers the buttons and the list with no strip of them
        // left showing, and leaves the card's answers in view beside it.
        CardPicture* picture = area->picture();
        const QRect reduced = picture->geometry();
        QCOMPARE(picture->toolTip(), f.text(LangKey{"TOOLTIP", "YUEJUANTU"}));
        QTest::mouseClick(picture, Qt::LeftButton);
        QVERIFY(area->isZoomed());
        QCOMPARE(picture->toolTip(), f.text(LangKey{"TOOLTIP", "YUEJUANTU2"}));
        const QRect zoomed = picture->geometry();
        QVERIFY(zoomed.contains(reduced));
        for (const char* name : {"GridYueJuan", "CmdDanGe", "CmdQingKong", "LabZongShu", "FrameXuanDing"}) {
            const auto* covered = area->findChild<QWidget*>(QString::fromLatin1(name));
            QVERIFY2(zoomed.contains(covered->geometry()), name);
        }
        QCOMPARE(zoomed.left(), area->rect().left() + 6);
        QCOMPARE(zoomed.top(), area->rect().top() + 6);
        QCOMPARE(zoomed.bottom(), area->rect().bottom() - 6);
        QVERIFY(!zoomed.intersects(area->answersGrid()->geometry()));
        QVERIFY(area->answersGrid()->isVisible());
        QTest::mouseClick(picture, Qt::LeftButton);
        QVERIFY(!area->isZoomed());
        QCOMPARE(picture->geometry(), reduced);
    }

    // A PDF chosen in the one-file dialog gives a card per page; once its set
    // is saved, the grading area shows the pages from the set's copies when
    // the PDF is gone.
    void pdfPagesShowFromTheSavedSetWhenThePdfIsGone()
    {
        FakeCardReader fake;
        fake.add("scan.pdf#1", "5001", "1");
        fake.add("scan.pdf#2", "5002", "2");
        Fixture f(fake.reader());
        f.selectKey("Quiz20.CHO");
        Image page(320, 240, PixelFormat::Grey8);
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x)
                page.row(y)[x] = static_cast<std::uint8_t>((x * 5 + y * 3) & 0xFF);
        const auto jpeg = EncodeJpegPlatform(page.view(), 90);
        QVERIFY(jpeg.has_value());
        const std::string bytes(jpeg->begin(), jpeg->end());
        const fs::path pdf = f.data.root() / "scan.pdf";
        test::WriteFile(pdf, test::MakeScanPdf({{bytes, 320, 240, true}, {bytes, 320, 240, true}}));

        f.window.showArea(MainWindow::AreaId::Grading);
        GradingArea* area = f.window.gradingArea();
        // A file of more than one page is read as a run, like a folder.
        area->gradeImageFile(QString::fromStdString(pdf.string()));
        QVERIFY(area->isRunning());
        QTRY_VERIFY(!area->isRunning());
        QTableView* grid = area->gradingGrid();
        QCOMPARE(grid->model()->rowCount(), 2);
        // The grid shows each page by its file name; the card keeps the full page name.
        QCOMPARE(Cell(grid, 1, 0), QStringLiteral("scan.pdf#1"));
        QCOMPARE(Cell(grid, 2, 0), QStringLiteral("scan.pdf#2"));
        QCOMPARE(f.bench.gradingList().card(area->gridOrder().listRow(2)).image, pdf.string() + "#2");
        area->selectGridRow(2);
        QVERIFY(area->picture()->hasImage());
        QCOMPARE(area->picture()->image().size(), QSize(320, 240));
        QVERIFY(f.bench.saveResultsNamed("pages").has_value());

        fs::remove(pdf);
        const auto& sets = f.bench.resultsFiles().entries();
        const auto found = std::find(sets.begin(), sets.end(), "pages.CHO");
        QVERIFY(found != sets.end());
        QVERIFY(f.bench.selectResultsFile(static_cast<int>(found - sets.begin()), f.prompter));
        f.window.refreshAll();
        f.window.showArea(MainWindow::AreaId::Grading);
        for (int row = 1; row <= 2; ++row) {
            area->selectGridRow(row);
            QVERIFY(area->picture()->hasImage());
            QCOMPARE(area->picture()->image().size(), QSize(320, 240));
        }
    }

    // A language file that lost its keys: the captions are empty, the program
    // works on and grading still tells the cards apart.
    void aLanguageFileWithoutItsKeys()
    {
        FakeCardReader fake;
        fake.add("a.jpg", "4001", "1");
        Fixture f(fake.reader(), true, "[info]\r\nLanguage=English\r\n");
        f.selectKey("Quiz20.CHO");
        for (auto area : {MainWindow::AreaId::Roster, MainWindow::AreaId::Results, MainWindow::AreaId::Grading})
            QTest::mouseClick(f.window.areaButton(area), Qt::LeftButton);
        QVERIFY(f.window.areaButton(MainWindow::AreaId::Grading)->text().isEmpty());

        GradingArea* area = f.window.gradingArea();
        for (const char* name : {"a.jpg", "b.jpg"}) {
            const fs::path card = f.data.root() / name;
            test::WriteFile(card, "any bytes: the reader is fake");
            area->gradeImageFile(QString::fromStdString(card.string()));
        }
        QTableView* grid = area->gradingGrid();
        QCOMPARE(grid->model()->rowCount(), 2);
        QVERIFY(!Cell(grid, 1, 1).isEmpty());
        QVERIFY(Cell(grid, 1, 1) != Cell(grid, 2, 1));
        const int read = Cell(grid, 1, 0).endsWith(QStringLiteral("a.jpg")) ? 1 : 2; // failed rows come first
        QCOMPARE(Cell(grid, read, 2), QStringLiteral("4001"));
        QTest::mouseClick(f.window.areaButton(MainWindow::AreaId::Results), Qt::LeftButton);
        QCOMPARE(f.bench.results().rowCount(), 1);
    }

    void rowsNotReadNormallyAreLightRed()
    {
        FakeCardReader fake;
        fake.add("good.jpg", "2001", "1");
        Fixture f(fake.reader());
        f.selectKey("Quiz20.CHO");
        test::WriteFile(f.data.root() / "good.jpg", "x");
        test::WriteFile(f.data.root() / "bad.jpg", "not a picture");
        f.window.showArea(MainWindow::AreaId::Grading);
        GradingArea* area = f.window.gradingArea();
        area->gradeImageFile(QString::fromStdString((f.data.root() / "good.jpg").string()));
        area->gradeImageFile(QString::fromStdString((f.data.root() / "bad.jpg").string()));
        QVERIFY(f.prompter.asked("main/QINGJIANCHADATIKAHETUXIANGSHEBEIBINGCHONGXINSHURU"));

        QTableView* grid = area->gradingGrid();
        QCOMPARE(grid->model()->rowCount(), 2);
        for (int row = 1; row <= 2; ++row) {
            const bool normal = Cell(grid, row, 1) == f.text(LangKey{"main", "ZHENGCHANG"});
            for (int column = 0; column < 4; ++column)
                QCOMPARE(Background(grid, row, column), normal ? QColor(Qt::white) : QColor(255, 128, 128));
        }
        QVERIFY(Cell(grid, 1, 1) != Cell(grid, 2, 1));
        // Each run ends sorted by status, the unreadable card before the
        // normal one whatever order they came in, with the card just read
        // selected.
        QCOMPARE(Cell(grid, 1, 0), QStringLiteral("bad.jpg"));
        QCOMPARE(grid->horizontalHeader()->sortIndicatorSection(), 1);
        QCOMPARE(grid->currentIndex().row(), 0);
    }

    // A set saved with the Chinese language file opens with the English one
    // showing the same statuses: the normal card white, not red.
    void aSetSavedInAnotherLanguageShowsItsStatuses()
    {
        FakeCardReader fake;
        fake.add("good.jpg", "2001", "1");
        Fixture f(fake.reader());
        test::WriteFile(f.data.root() / "good.jpg", "x");
        test::WriteFile(f.data.root() / "bad.jpg", "not a picture");
        {
            Workbench chinese(f.context.data(), StatusTexts{"正常", "无法识别", "考号重复", "考号不合法"}, fake.reader());
            chinese.initialiseFileLists("-1", "-1", f.prompter);
            const auto& keys = chinese.keys().files().entries();
            chinese.keys().selectFile(static_cast<int>(std::find(keys.begin(), keys.end(), "Quiz20.CHO") - keys.begin()),
                                  f.prompter);
            chinese.gradeFiles({f.data.root() / "good.jpg", f.data.root() / "bad.jpg"});
            chinese.runAnalysisPass();
            QVERIFY(chinese.saveResultsNamed("zh"));
        }
        QVERIFY(test::ReadFile(f.data.root() / "ChengJi/zh.JAN").find("\"正常\"") != std::string::npos);
        f.bench.initialiseFileLists("-1", "-1", f.prompter);
        const auto& sets = f.bench.resultsFiles().entries();
        const auto found = std::find(sets.begin(), sets.end(), "zh.CHO");
        QVERIFY(found != sets.end());
        f.bench.selectResultsFile(static_cast<int>(found - sets.begin()), f.prompter);
        f.window.refreshAll();
        f.window.showArea(MainWindow::AreaId::Grading);
        QTableView* grid = f.window.gradingArea()->gradingGrid();
        QCOMPARE(grid->model()->rowCount(), 2);
        QStringList statuses{Cell(grid, 1, 1), Cell(grid, 2, 1)};
        statuses.sort();
        QCOMPARE(statuses, (QStringList{QStringLiteral("Normal"), QStringLiteral("Not recognised")}));
        for (int row = 1; row <= 2; ++row)
            QCOMPARE(Background(grid, row, 0),
                     Cell(grid, row, 1) == QStringLiteral("Normal") ? QColor(Qt::white) : QColor(255, 128, 128));
        QVERIFY(!f.prompter.asked("main/ZHUANGTAIBUKESHIBIE"));
    }

    // A card the reader was not sure of is coloured apart and says why, a
    // card of another type says "wrong card?" instead of an illegal exam
    // number, and the count of cards to review stands beside the card count.
    void cardsThatNeedReviewAreMarkedWithTheirReason()
    {
        FakeCardReader fake;
        CardDoubt doubtful;
        doubtful.review = true;
        doubtful.reason = DoubtReason::DoubtfulPlaces;
        doubtful.questions = {2, 3};
        CardDoubt foreign;
        foreign.review = true;
        foreign.reason = DoubtReason::WrongTemplate;
        fake.add("a.jpg", "2001", "1", {});
        fake.add("b.jpg", "2002", "1", doubtful);
        fake.add("c.jpg", "0", "1", foreign);
        Fixture f(fake.reader());
        f.selectKey("Quiz20.CHO");
        for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
            test::WriteFile(f.data.root() / name, "x");
        f.bench.gradeFiles({f.data.root() / "a.jpg", f.data.root() / "b.jpg", f.data.root() / "c.jpg"});
        f.window.refreshAll();
        f.window.showArea(MainWindow::AreaId::Grading);
        QTableView* grid = f.window.gradingArea()->gradingGrid();
        std::map<QString, std::pair<QString, QColor>> rows;
        for (int row = 1; row <= 3; ++row)
            rows[Cell(grid, row, 2)] = {Cell(grid, row, 1), Background(grid, row, 0)};
        QCOMPARE(rows[QStringLiteral("2001")].first, QStringLiteral("Normal"));
        QCOMPARE(rows[QStringLiteral("2001")].second, QColor(Qt::white));
        QCOMPARE(rows[QStringLiteral("2002")].first, QStringLiteral("Normal (check questions 2, 3)"));
        QCOMPARE(rows[QStringLiteral("2002")].second, QColor(255, 214, 140));
        QCOMPARE(rows[QStringLiteral("0")].first, QStringLiteral("Normal (wrong card?)"));
        QVERIFY(f.window.findChild<QLabel*>(QStringLiteral("LabZongShu"))->text().endsWith(QStringLiteral("Need review:2")));
    }

    void folderRunsOffTheUiThreadAndStops()
    {
        FakeCardReader fake;
        Fixture f(fake.reader());
        f.selectKey("Quiz20.CHO");
        const fs::path folder = f.data.root() / "cards";
        fs::create_directories(folder);
        for (int i = 1; i <= 6; ++i) {
            const std::string name = "card" + std::to_string(i) + ".jpg";
            test::WriteFile(folder / name, "x");
            fake.add(name, std::to_string(3000 + i), "1");
        }
        f.window.showArea(MainWindow::AreaId::Grading);
        GradingArea* area = f.window.gradingArea();
        QSignalSpy running(area, &GradingArea::runningChanged);
        area->gradeFolder(QString::fromStdString(folder.string()));
        QCOMPARE(running.count(), 1);
        // While it runs only the stop button acts.
        QVERIFY(area->isRunning());
        QVERIFY(f.window.findChild<QPushButton*>(QStringLiteral("CmdZhongZhi"))->isEnabled());
        QVERIFY(!f.window.findChild<QPushButton*>(QStringLiteral("CmdDanGe"))->isEnabled());
        QVERIFY(!f.window.areaButton(MainWindow::AreaId::Results)->isEnabled());
        QTRY_COMPARE(running.count(), 2);
        QVERIFY(!running.at(1).at(0).toBool());

        QTableView* grid = area->gradingGrid();
        QCOMPARE(grid->model()->rowCount(), 6);
        for (int row = 1; row <= 6; ++row)
            QCOMPARE(Cell(grid, row, 1), f.text(LangKey{"main", "ZHENGCHANG"}));
        QVERIFY(f.prompter.asked("notice:main/YUEJUANCHULIWANBI"));
        QCOMPARE(area->lastRunSummary().read, 6);
        QVERIFY(!f.window.findChild<QPushButton*>(QStringLiteral("CmdZhongZhi"))->isEnabled());
        QVERIFY(f.window.areaButton(MainWindow::AreaId::Results)->isEnabled());
        QVERIFY(!f.window.findChild<QWidget*>(QStringLiteral("FrameJinDu"))->isVisible());

        // Grade all again, stopped at once: it ends after the cards in progress.
        area->gradeAllAgain();
        area->stopRun();
        QTRY_VERIFY(!area->isRunning());
        QVERIFY(area->lastRunSummary().stopped || area->lastRunSummary().read == 6);
        QCOMPARE(grid->model()->rowCount(), 6);
    }

    void watchedFolderGradesFilesAsTheyArriveComplete()
    {
        FakeCardReader fake;
        Fixture f(fake.reader());
        f.selectKey("Quiz20.CHO");
        const fs::path folder = f.data.root() / "inbox";
        fs::create_directories(folder);
        // Complete JPEG files as far as their ends go: the reader is a fake.
        const std::string jpeg = std::string("\xFF\xD8\xFF\xE0") + std::string(200, 'x') + "\xFF\xD9";
        test::WriteFile(folder / "early.jpg", jpeg);
        for (const char* name : {"early.jpg", "late.jpg", "slow.jpg"})
            fake.add(name, name[0] == 'e' ? "5001" : name[0] == 'l' ? "5002" : "5003", "1");
        f.window.showArea(MainWindow::AreaId::Grading);
        GradingArea* area = f.window.gradingArea();
        auto* button = f.window.findChild<QPushButton*>(QStringLiteral("CmdJianKong"));
        QVERIFY(button && !button->isChecked());
        QVERIFY(area->watchFolder(QString::fromStdString(folder.string()), 200));
        QVERIFY(button->isChecked());
        QTRY_COMPARE(area->gradingGrid()->model()->rowCount(), 1);

        test::WriteFile(folder / "late.jpg", jpeg);
        // Written in two pieces, a pause longer than the settle time between:
        // it is graded once, after the second piece.
        test::WriteFile(folder / "slow.jpg", jpeg.substr(0, 100));
        QTest::qWait(900);
        QTRY_COMPARE(area->gradingGrid()->model()->rowCount(), 2);
        {
            std::ofstream out(folder / "slow.jpg", std::ios::binary | std::ios::app);
            out << jpeg.substr(100);
        }
        QTRY_COMPARE(area->gradingGrid()->model()->rowCount(), 3);
        QTest::qWait(600);
        QCOMPARE(area->gradingGrid()->model()->rowCount(), 3);
        QVERIFY(!area->isRunning());
        QStringList numbers;
        for (int row = 1; row <= 3; ++row)
            numbers << Cell(area->gradingGrid(), row, 2);
        numbers.sort();
        QCOMPARE(numbers, (QStringList{QStringLiteral("5001"), QStringLiteral("5002"), QStringLiteral("5003")}));
        area->stopWatching();
        QVERIFY(!button->isChecked());
        QVERIFY(!area->isWatching());
    }
    // Stopping a run says that it was stopped and how many cards it read,
    // not that grading finished.
    void stopSaysHowManyCardsWereRead()
    {
        FakeCardReader fake;
        Fixture f(fake.reader());
        f.selectKey("Quiz20.CHO");
        const fs::path folder = f.data.root() / "cards";
        fs::create_directories(folder);
        constexpr int kCards = 40;
        for (int i = 1; i <= kCards; ++i) {
            const std::string name = "card" + std::to_string(i) + ".jpg";
            test::WriteFile(folder / name, "x");
            fake.add(name, std::to_string(3000 + i), "1");
        }
        f.window.showArea(MainWindow::AreaId::Grading);
        GradingArea* area = f.window.gradingArea();
        fake.held = true;
        area->gradeFolder(QString::fromStdString(folder.string()));
        QVERIFY(area->isRunning());
        f.window.findChild<QPushButton*>(QStringLiteral("CmdZhongZhi"))->click();
        fake.held = false;
        QTRY_VERIFY(!area->isRunning());

        const RunSummary& summary = area->lastRunSummary();
        QVERIFY(summary.stopped);
        QVERIFY(summary.read < kCards);
        QCOMPARE(f.prompter.log.back(), std::string("main/YUEJUANYIZHONGZHI"));
        QCOMPARE(f.prompter.suffixes.back(), " " + std::to_string(summary.read));
        QVERIFY(!f.prompter.asked("notice:main/YUEJUANCHULIWANBI"));
    }

    // "Remove all cards" asks first, naming the number of cards; No keeps
    // the list. An empty list is not asked about.
    void removeAllCardsAsksFirst()
    {
        FakeCardReader fake;
        fake.add("a.jpg", "2001", "1");
        fake.add("b.jpg", "2002", "1");
        Fixture f(fake.reader());
        f.selectKey("Quiz20.CHO");
        for (const char* name : {"a.jpg", "b.jpg"})
            test::WriteFile(f.data.root() / name, "x");
        f.bench.gradeFiles({f.data.root() / "a.jpg", f.data.root() / "b.jpg"});
        f.window.refreshAll();
        f.window.showArea(MainWindow::AreaId::Grading);
        GradingArea* area = f.window.gradingArea();
        auto* button = f.window.findChild<QPushButton*>(QStringLiteral("CmdQingKong"));

        f.prompter.answers = {false};
        button->click();
        QCOMPARE(f.prompter.log, std::vector<std::string>{"main/QUEDINGSHANCHUQUANBUDATIKA"});
        QCOMPARE(f.prompter.suffixes.back(), std::string(" 2"));
        QCOMPARE(area->gradingGrid()->model()->rowCount(), 2);

        f.prompter.answers = {true};
        button->click();
        QCOMPARE(area->gradingGrid()->model()->rowCount(), 0);
        QCOMPARE(f.prompter.log.back(), std::string("notice:main/QUANBUDATIKAWENJIANYISHANCHU"));
        QVERIFY(fs::exists(f.data.root() / "a.jpg"));

        const std::size_t asked = f.prompter.log.size();
        button->click();
        QCOMPARE(f.prompter.log.size(), asked + 1);
        QCOMPARE(f.prompter.log.back(), std::string("notice:main/QUANBUDATIKAWENJIANYISHANCHU"));
    }

    // Card files and folders dropped on the grading area are graded; a key
    // file dropped on the answer-key area and a roster on the roster area are
    // opened (copied into the data folder first); each area refuses the rest.
    void droppedFilesAreGradedOrOpened()
    {
        FakeCardReader fake;
        Fixture f(fake.reader());
        f.selectKey("Quiz20.CHO");
        const fs::path outside = f.data.root() / "outside";
        const fs::path folder = outside / "cards";
        fs::create_directories(folder);
        int number = 4000;
        for (const char* name : {"f1.jpg", "f2.JPG", "single.jpg", "more.bmp"}) {
            test::WriteFile((name[0] == 'f' ? folder : outside) / name, "x");
            fake.add(name, std::to_string(++number), "1");
        }
        test::WriteFile(folder / "notes.txt", "not a card");
        test::WriteFile(outside / "notes.txt", "not a card");
        fs::copy_file(test::SourceDir() / "install" / "ShiJuan" / "Exam50.CHO", outside / "Other.CHO");
        test::WriteFile(outside / "class.TXT", "\"9001\",\"Wang\",\"3\",\"\"\r\n\"9002\",\"Zhao\",\"\",\"\"\r\n");

        f.window.showArea(MainWindow::AreaId::Grading);
        GradingArea* area = f.window.gradingArea();
        QTableView* grid = area->gradingGrid();
        QVERIFY(!DropFiles(area, {outside / "notes.txt"}));
        QVERIFY(!DropFiles(area, {outside / "Other.CHO"}));
        QCOMPARE(grid->model()->rowCount(), 0);

        // A folder: a folder run over its cards, remembered as the last folder.
        // While it runs, the area takes no other drop.
        fake.held = true;
        QVERIFY(DropFiles(area, {folder}));
        QVERIFY(area->isRunning());
        QVERIFY(!DropFiles(area, {outside / "single.jpg"}));
        fake.held = false;
        QTRY_VERIFY(!area->isRunning());
        QCOMPARE(grid->model()->rowCount(), 2);
        QCOMPARE(f.bench.lastFolder(), folder);
        // One card file: graded as the open-file button does.
        QVERIFY(DropFiles(area, {outside / "single.jpg"}));
        QCOMPARE(grid->model()->rowCount(), 3);
        // Several: one run over the cards of all of them; other files left out.
        QVERIFY(DropFiles(area, {outside / "more.bmp", outside / "notes.txt", folder}));
        QTRY_VERIFY(!area->isRunning());
        QCOMPARE(grid->model()->rowCount(), 6);
        QCOMPARE(area->lastRunSummary().recognised, 3);

        // A key file from elsewhere joins the key list and is opened.
        AnswerKeyArea* keys = f.window.answerKeyArea();
        QVERIFY(!DropFiles(keys, {outside / "class.TXT"}));
        QVERIFY(!DropFiles(keys, {outside / "Other.CHO", outside / "class.TXT"}));
        QVERIFY(DropFiles(keys, {outside / "Other.CHO"}));
        QVERIFY(fs::exists(f.data.root() / "ShiJuan" / "Other.CHO"));
        QCOMPARE(f.bench.keys().files().entry(f.bench.keyListPosition()), std::string("Other.CHO"));
        QCOMPARE(f.bench.answerKey().questionCount, 50);
        // Dropped again: the copy in the data folder is replaced only on Yes.
        f.prompter.answers = {false};
        QVERIFY(DropFiles(keys, {outside / "Other.CHO"}));
        QCOMPARE(f.prompter.log.back(), std::string("main/WENJIANYICUNZAISHIFOUYAOFUGAI"));

        // A roster on the roster area.
        RosterArea* roster = f.window.rosterArea();
        QVERIFY(!DropFiles(roster, {outside / "Other.CHO"}));
        QVERIFY(DropFiles(roster, {outside / "class.TXT"}));
        QVERIFY(fs::exists(f.data.root() / "MingCe" / "class.TXT"));
        QCOMPARE(f.bench.roster().rowCount(), 2);
        QCOMPARE(Cell(roster->grid(), 1, 0), QStringLiteral("9001"));
        QCOMPARE(Cell(roster->grid(), 2, 1), QStringLiteral("Zhao"));
    }

    // The results area shows its numbers rounded to two decimals (the
    // statistics keep every digit), percent columns with "%", no columns for
    // options the card does not have, and arrows for the sort order.
    void resultsAreReadable()
    {
        FakeCardReader fake;
        fake.add("a.jpg", "2001", "1");
        fake.add("b.jpg", "2002", "3");
        fake.add("c.jpg", "2003", "4");
        Fixture f(fake.reader());
        f.selectKey("Quiz20.CHO");
        for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
            test::WriteFile(f.data.root() / name, "x");
        f.bench.gradeFiles({f.data.root() / "a.jpg", f.data.root() / "b.jpg", f.data.root() / "c.jpg"});
        f.window.refreshAll();
        QTest::mouseClick(f.window.areaButton(MainWindow::AreaId::Results), Qt::LeftButton);
        ResultsArea* results = f.window.resultsArea();

        const Statistics& st = f.bench.statistics();
        QCOMPARE(st.count, 3.0);
        const double average = st.sum / st.count;
        QVERIFY(std::abs(average * 100 - std::round(average * 100)) > 1e-6); // more than two decimals
        const QTableView* statistics = results->statisticsGrid();
        QCOMPARE(Cell(statistics, 1, 0), f.text(LangKey{"main", "PINGJUNFEN"}));
        QCOMPARE(Cell(statistics, 1, 1), QString::fromStdString(FormatDisplayNumber(average)));
        QVERIFY(std::regex_match(Cell(statistics, 1, 1).toStdString(), std::regex(R"(\d+\.\d\d)")));
        QCOMPARE(Cell(statistics, 6, 0), f.text(LangKey{"main", "JIGELV"}));
        QVERIFY(Cell(statistics, 6, 1).endsWith(QLatin1Char('%')));

        QTableView* items = results->itemGrid();
        QVERIFY(Cell(items, 1, 3).endsWith(QLatin1Char('%')));
        QVERIFY(Cell(items, 1, 4).endsWith(QLatin1Char('%')));
        for (int option = 0; option < 7; ++option)
            QCOMPARE(items->isColumnHidden(4 + option), option >= 4); // A..D of a card of four

        // Rank order at first; a header click shows its column and direction.
        QHeaderView* header = results->resultsGrid()->horizontalHeader();
        QVERIFY(header->isSortIndicatorShown());
        QCOMPARE(header->sortIndicatorSection(), 3);
        const auto clickHeader = [header](int section) {
            QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier,
                              QPoint(header->sectionViewportPosition(section) + header->sectionSize(section) / 2,
                                     header->height() / 2));
        };
        clickHeader(0);
        QCOMPARE(header->sortIndicatorSection(), 0);
        QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);
        QCOMPARE(Cell(results->resultsGrid(), 1, 0), QStringLiteral("2001"));
        clickHeader(0);
        QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
        QCOMPARE(Cell(results->resultsGrid(), 1, 0), QStringLiteral("2003"));
    }
};

QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"

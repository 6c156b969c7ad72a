// The shell's small windows: splash, about box, prompt window, the message-box
// prompter, the button font rule and the mouse-wheel forwarding.

#include <filesystem>

#include <QApplication>
#include <QFile>
#include <QRegularExpression>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QLibraryInfo>
#include <QTableWidget>
#include <QTimer>
#include <QTranslator>
#include <QVBoxLayout>
#include <QtTest>

#include "app_fixture.h"
#include "mainwindow/main_window.h"
#include "shell/about_box.h"
#include "shell/app_context.h"
#include "shell/busy_cursor.h"
#include "shell/message_box_prompter.h"
#include "shell/notice_window.h"
#include "shell/splash_window.h"
#include "shell/startup.h"
#include "shell/wheel_forwarder.h"

using namespace tallyon;
using namespace tallyon::app;

namespace {

// Records the key presses a widget receives.
class KeyRecorder : public QObject {
public:
    // Key codes in the order they arrive; the wheel test compares this with a one-element vector,
    // so a second forwarded press would fail it as surely as a missing one.
    std::vector<int> keys;
    // Tells whether the wheel event itself reached the watched widget, that is, whether the
    // forwarder let it through or took it.
    bool wheelSeen = false;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress)
            keys.push_back(static_cast<QKeyEvent*>(event)->key());
        if (event->type() == QEvent::Wheel)
            wheelSeen = true;
        // Returning false passes every event on to the widget, so recording never changes what the
        // widget does.
        return false;
    }
};

// Builds a vertical wheel event at the centre of the widget, with its global position mapped from
// that point and no pixel delta; in Qt's units 120 is one notch, so a delta of 240 is two notches.
QWheelEvent Wheel(QWidget* over, int delta, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    const QPointF local(over->width() / 2.0, over->height() / 2.0);
    return QWheelEvent(local, over->mapToGlobal(local), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers,
                       Qt::NoScrollPhase, false);
}

} // namespace

class ShellWindowsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void splashShowsVersionAndWaitsFourSeconds()
    {
        SplashWindow splash(true);
        splash.show();
        QCOMPARE(splash.objectName(), QStringLiteral("frmSplash"));
        auto* version = splash.findChild<QLabel*>(QStringLiteral("lblVersion"));
        QVERIFY(version);
        QCOMPARE(version->text(), QStringLiteral("V8.0"));
        QCOMPARE(splash.closeTimer()->interval(), 4000);
        // The timer is already running once the splash is shown; the invocation below emits its
        // timeout at once instead of waiting the four seconds.
        QVERIFY(splash.closeTimer()->isActive());
        // The timer's tick closes it.
        QMetaObject::invokeMethod(splash.closeTimer(), "timeout");
        QVERIFY(!splash.isVisible());
    }

    // Each row gives one number that the test maps to one kind of input: 0 moves the mouse, 1
    // clicks and 2 presses Space.
    void splashClosesEarly_data()
    {
        QTest::addColumn<int>("how");
        QTest::newRow("mouse movement") << 0;
        QTest::newRow("click") << 1;
        QTest::newRow("key press") << 2;
    }

    void splashClosesEarly()
    {
        QFETCH(int, how);
        // Built with false, unlike the first test; any one of the three inputs must close it, and
        // its result must be Accepted.
        SplashWindow splash(false);
        splash.show();
        // Waits until the window is exposed, so the synthetic mouse and key events reach a mapped
        // window.
        QVERIFY(QTest::qWaitForWindowExposed(&splash));
        if (how == 0)
            QTest::mouseMove(&splash, QPoint(40, 40));
        else if (how == 1)
            QTest::mouseClick(&splash, Qt::LeftButton, Qt::NoModifier, QPoint(30, 30));
        else
            QTest::keyClick(&splash, Qt::Key_Space);
        QVERIFY(!splash.isVisible());
        QCOMPARE(splash.result(), int(QDialog::Accepted));
    }

    void aboutBoxClosesOnKeyAndClick()
    {
        // Each pass builds a fresh box: the first closes it with the A key, the second with a
        // click at (20, 20).
        for (bool byKey : {true, false}) {
            AboutBox about(true, QStringLiteral("about"));
            about.show();
            QVERIFY(QTest::qWaitForWindowExposed(&about));
            QCOMPARE(about.objectName(), QStringLiteral("frmAbout"));
            QCOMPARE(about.findChild<QLabel*>(QStringLiteral("lblVersion"))->text(), QStringLiteral("V8.0"));
            if (byKey)
                QTest::keyClick(&about, Qt::Key_A);
            else
                QTest::mouseClick(&about, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
            QVERIFY(!about.isVisible());
        }
    }

    void noticeClosesItselfAndOnClick()
    {
        // Held in a QPointer because the notice deletes itself; the pointer becomes null rather
        // than dangling, which the checks below depend on.
        QPointer<NoticeWindow> notice = NoticeWindow::Show(nullptr, QStringLiteral("阅卷处理完毕"));
        QCOMPARE(notice->objectName(), QStringLiteral("FormTiShi"));
        auto* label = notice->findChild<QLabel*>(QStringLiteral("LabelTiShi"));
        QVERIFY(label);
        QCOMPARE(label->text(), QStringLiteral("阅卷处理完毕"));
        QCOMPARE(notice->closeTimer()->interval(), 1500);
        QVERIFY(notice->closeTimer()->isActive());
        QVERIFY(QTest::qWaitForWindowExposed(notice));
        QTest::mouseClick(label, Qt::LeftButton);
        QVERIFY(!notice->isVisible());
        // QTRY_VERIFY keeps processing events until its timeout, so a deletion that happens on a
        // later turn of the event loop is still seen.
        QTRY_VERIFY(notice.isNull()); // it deletes itself

        // The second notice is closed by its own timeout rather than by a click, and it must
        // delete itself the same way.
        QPointer<NoticeWindow> second = NoticeWindow::Show(nullptr, QStringLiteral("x"));
        QMetaObject::invokeMethod(second->closeTimer(), "timeout");
        QTRY_VERIFY(second.isNull());
    }

    void messageBoxesAreTitledAndOfferThePartsButtons()
    {
        // The prompter reads its texts from the copied folder's Language.txt, which supplies the
        // titles and texts compared below.
        test::DataFolderCopy data(true);
        const AppContext context(DataFolder(data.root()), LanguageTable(data.root() / "Language.txt"));
        MessageBoxPrompter prompter(context, nullptr);

        struct Seen {
            QString title, text;
            QMessageBox::StandardButtons buttons;
            QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
        } seen;
        // Queues a zero-delay timer before the blocking prompt call; it fires inside the modal
        // box's own event loop, records what the box shows and clicks the given button so that the
        // prompt returns.
        auto answer = [&seen](QMessageBox::StandardButton click) {
            QTimer::singleShot(0, [&seen, click] {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                QVERIFY(box);
                seen.title = box->windowTitle();
                seen.text = box->text();
                seen.buttons = box->standardButtons();
                // A box without a default button is recorded as NoButton, so the comparisons below
                // can tell the two cases apart.
                seen.defaultButton = box->defaultButton() ? box->standardButton(box->defaultButton()) : QMessageBox::NoButton;
                box->button(click)->click();
            });
        };

        answer(QMessageBox::Ok);
        // The second argument is appended to the looked-up text as it stands, which is why the
        // expected text ends in two spaces.
        prompter.showMessage(LangKey{"main", "WENJIANYIBAOCUN"}, "  ");
        QCOMPARE(seen.title, QStringLiteral("提示信息"));
        QCOMPARE(seen.text, QStringLiteral("The file has been saved.  "));
        QCOMPARE(seen.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));

        answer(QMessageBox::Yes);
        // With the third argument true, the default button is No; the next call leaves it out and
        // expects Yes.
        QVERIFY(prompter.askYesNo(LangKey{"main", "SHIFOUEXIT"}, {}, true));
        QCOMPARE(seen.title, QStringLiteral("提示信息"));
        QCOMPARE(seen.buttons, QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(seen.defaultButton, QMessageBox::No);

        answer(QMessageBox::No);
        QVERIFY(!prompter.askYesNo(LangKey{"main", "SHIFOUBAOCUNDAAN"}));
        QCOMPARE(seen.defaultButton, QMessageBox::Yes);

        answer(QMessageBox::Yes);
        // The literal variant takes its title and text as given, with no lookup in the language
        // table.
        QVERIFY(prompter.askYesNoLiteral("Note!", "Will you really delete the achievenemt file: T1"));
        QCOMPARE(seen.title, QStringLiteral("Note!"));

        // A box over a window is centred on it, and a short text still leaves
        // room for the whole title.
        QWidget owner;
        owner.setGeometry(100, 80, 700, 500);
        owner.show();
        QVERIFY(QTest::qWaitForWindowExposed(&owner));
        MessageBoxPrompter over(context, &owner);
        // Filled in by the timer lambda while the box is open, and checked only after the prompt
        // call has returned.
        QRect boxGeometry;
        int titleWidth = 0;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            boxGeometry = box->frameGeometry();
            QFont bold = box->font();
            bold.setBold(true);
            // The title is measured in a bold copy of the box font, and the box must be at least
            // 100 pixels wider than that.
            titleWidth = QFontMetrics(bold).horizontalAdvance(box->windowTitle());
            box->button(QMessageBox::No)->click();
        });
        QVERIFY(!over.askYesNoLiteral("A title much longer than the question under it", "T1?"));
        QVERIFY(boxGeometry.width() >= titleWidth + 100);
        // The Manhattan distance between the centres of the box and the owner may be up to 40
        // pixels, which leaves room for frames and rounding.
        QVERIFY((boxGeometry.center() - owner.frameGeometry().center()).manhattanLength() <= 40);
        // The lambda above never writes to seen, so these lines check that it still holds what the
        // earlier literal call left in it.
        QCOMPARE(seen.title, QStringLiteral("Note!"));
        QCOMPARE(seen.text, QStringLiteral("Will you really delete the achievenemt file: T1"));
    }

    // A question in the middle of slow work shows the ordinary cursor.
    void questionsPauseTheBusyCursor()
    {
        // Nothing may override the cursor at the start, so every change below comes from the two
        // guards.
        QVERIFY(!QApplication::overrideCursor());
        {
            const BusyCursor busy;
            QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
            {
                // While the pause lives there is no override cursor; once it ends, the enclosing
                // busy guard's wait cursor is back.
                const CursorPause pause;
                QVERIFY(!QApplication::overrideCursor());
            }
            QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        }
        QVERIFY(!QApplication::overrideCursor());
    }

    // In Chinese mode Qt's own buttons and dialogs speak Chinese too.
    void qtsOwnTextsFollowTheInterfaceLanguage()
    {
        // Skipped when Qt's Chinese translation file is absent, because the Chinese comparison
        // would fail without it.
        if (!QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_zh_CN.qm")))
            QSKIP("Qt's translations are not installed");
        // Returns false for English, and Qt's Cancel stays untranslated; for Chinese it returns
        // true and Cancel becomes 取消.
        QVERIFY(!InstallQtTranslations(*QCoreApplication::instance(), false));
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
        QVERIFY(InstallQtTranslations(*QCoreApplication::instance(), true));
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("取消"));
        // Removes every installed translator, so later tests see Qt's untranslated texts.
        for (QTranslator* translator : QCoreApplication::instance()->findChildren<QTranslator*>())
            QCoreApplication::removeTranslator(translator);
    }

    void theUserGuideShowsPicturesThatExist()
    {
        // The guide's pictures are the screenshots of docs/, installed into
        // help/images; the printing section is opened from the print dialog.
        for (const char* page : {"index.html", "index.en.html"}) {
            QFile file(QString::fromStdString((test::SourceDir() / "install" / "help" / page).string()));
            QVERIFY2(file.open(QIODevice::ReadOnly), page);
            const QString html = QString::fromUtf8(file.readAll());
            QVERIFY(html.contains(QStringLiteral("id=\"print\"")));
            int pictures = 0;
            const QRegularExpression image(QStringLiteral("src=\"images/([^\"]+)\""));
            // The loop's increment counts each match, and each captured name must exist under
            // docs/; each page must show exactly four pictures.
            for (auto match = image.globalMatch(html); match.hasNext(); ++pictures) {
                const std::string name = match.next().captured(1).toStdString();
                QVERIFY2(std::filesystem::exists(test::SourceDir() / "docs" / name), name.c_str());
            }
            QCOMPARE(pictures, 4);
        }
    }

    void buttonFontFollowsTheSystemLocale()
    {
        // Only Chinese for China gives 宋体; Chinese for Taiwan falls back to the same font as
        // English.
        QCOMPARE(MainWindow::ButtonFontFamily(QLocale(QLocale::Chinese, QLocale::China)), QStringLiteral("宋体"));
        QCOMPARE(MainWindow::ButtonFontFamily(QLocale(QLocale::English, QLocale::UnitedStates)),
                 QStringLiteral("MS Sans Serif"));
        QCOMPARE(MainWindow::ButtonFontFamily(QLocale(QLocale::Chinese, QLocale::Taiwan)),
                 QStringLiteral("MS Sans Serif"));
    }

    void wheelNotchBecomesAPageKey_data()
    {
        QTest::addColumn<int>("delta");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("pagingField");
        // Rows: one notch forward gives PageUp and one back gives PageDown; two notches, or Ctrl
        // or Shift held, give no key at all.
        QTest::addColumn<int>("expectedKey"); // 0: none
        QTest::newRow("one notch forward") << 120 << 0 << true << int(Qt::Key_PageUp);
        QTest::newRow("one notch back") << -120 << 0 << true << int(Qt::Key_PageDown);
        QTest::newRow("plain field") << -120 << 0 << false << int(Qt::Key_PageDown);
        QTest::newRow("two notches") << 240 << 0 << true << 0;
        QTest::newRow("ctrl held") << 120 << int(Qt::ControlModifier) << true << 0;
        QTest::newRow("shift held") << -120 << int(Qt::ShiftModifier) << true << 0;
    }

    void wheelNotchBecomesAPageKey()
    {
        QFETCH(int, delta);
        QFETCH(int, modifiers);
        QFETCH(bool, pagingField);
        QFETCH(int, expectedKey);

        QWidget window;
        auto* field = new QLineEdit(&window);
        auto* under = new QLabel(QStringLiteral("under the mouse"), &window);
        if (pagingField)
            field->setProperty(kPagesByWheel, true);
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(field);
        layout->addWidget(under);
        WheelForwarder forwarder(&window);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // The field has the focus while the wheel is sent to the label, so any page key it records
        // was forwarded to the focused widget.
        field->setFocus();
        KeyRecorder fieldKeys;
        field->installEventFilter(&fieldKeys);
        KeyRecorder underEvents;
        under->installEventFilter(&underEvents);

        QWheelEvent wheel = Wheel(under, delta, Qt::KeyboardModifiers(modifiers));
        QApplication::sendEvent(under, &wheel);
        QCoreApplication::processEvents();
        if (expectedKey == 0) {
            QVERIFY(fieldKeys.keys.empty());
            QVERIFY(underEvents.wheelSeen);
        } else {
            QCOMPARE(fieldKeys.keys, std::vector<int>{expectedKey});
            // A field that pages by the wheel takes the notch for itself.
            QCOMPARE(underEvents.wheelSeen, !pagingField);
        }

        // After remove(), a notch that gave PageDown before must give no key, which shows that the
        // forwarding is undone.
        forwarder.remove();
        fieldKeys.keys.clear();
        QWheelEvent again = Wheel(under, -120);
        QApplication::sendEvent(under, &again);
        QCoreApplication::processEvents();
        QVERIFY(fieldKeys.keys.empty());
    }

    // A focused table that scrolls by itself must get no page key when the wheel turns over it.
    void aScrollingControlGetsNoPageKey()
    {
        QWidget window;
        auto* table = new QTableWidget(50, 2, &window);
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(table);
        WheelForwarder forwarder(&window);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        table->setFocus();
        KeyRecorder keys;
        table->installEventFilter(&keys);
        // Sent to the viewport, because that is the widget of a scroll area that receives wheel
        // events.
        QWheelEvent wheel = Wheel(table->viewport(), -120);
        QApplication::sendEvent(table->viewport(), &wheel);
        QCoreApplication::processEvents();
        QVERIFY(keys.keys.empty());
    }
};

// QTEST_MAIN creates the application and runs every private slot; the moc include is needed
// because the Q_OBJECT class lives in this .cpp.
QTEST_MAIN(ShellWindowsTest)
#include "shell_windows_test.moc"

// The login window and the set-password window: what is accepted, what each
// error leaves in the fields, and what reaches the settings file.

#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "app_fixture.h"
#include "shell/app_context.h"
#include "shell/login_window.h"
#include "shell/password.h"
#include "shell/password_window.h"
#include "shell/settings.h"

using namespace tallyon;
using namespace tallyon::app;

namespace {

// Each test builds its own login or password window over this data copy; the scripted prompter
// records every message shown.
struct Fixture {
    test::DataFolderCopy data{true};
    AppContext context{DataFolder(data.root()), LanguageTable(data.root() / "Language.txt")};
    test::ScriptedPrompter prompter;

    // Reads back the stored password value as the windows leave it in the settings file.
    std::string stored() const { return ReadSettingText(context.settingsFile(), kPasswordKey); }
    // A failed write is recorded as a test failure.
    void store(const std::string& value) { QVERIFY(WriteKey("admin", "pwd", value, context.settingsFile())); }
};

// Buttons are found by object name, so renaming a button breaks these tests.
void Click(QDialog& dialog, const char* button)
{
    QTest::mouseClick(dialog.findChild<QPushButton*>(QString::fromLatin1(button)), Qt::LeftButton);
}

// These are the prompter's log entries, in section/key form, for a refused login and for a refused
// password change.
const char* const kLoginError = "LOGIN/SHURUYOUWUQINGCHONGXINSHURU";
const char* const kPasswordError = "MIMA/SHURUYOUWUQINGCHONGXINSHURU";

} // namespace

class LoginTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void loginComparesTrimmedCaseSensitive_data()
    {
        // Covers both a salted hash and a clear value written by an older installation.
        QTest::addColumn<bool>("hashed");   // stored as a hash, or as an older clear value
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("right") << true << "Secret" << "Secret" << true;
        QTest::newRow("wrong") << true << "Secret" << "secreT1" << false;
        QTest::newRow("case differs") << true << "Secret" << "secret" << false;
        // Blanks around the typed text are trimmed before comparing.
        QTest::newRow("blanks around the input") << true << "Secret" << "  Secret " << true;
        // A clear stored value is trimmed too, but its case still counts.
        QTest::newRow("clear value with blanks") << false << " Secret  " << "Secret" << true;
        QTest::newRow("clear value, case differs") << false << "Secret" << "SECRET" << false;
        // An empty entry never matches.
        QTest::newRow("empty input") << true << "Secret" << "" << false;
    }

    void loginComparesTrimmedCaseSensitive()
    {
        QFETCH(bool, hashed);
        QFETCH(QString, stored);
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        Fixture f;
        // `value()` takes the hash out of the result of `HashPassword`.
        f.store(hashed ? HashPassword(stored.toStdString()).value() : stored.toStdString());
        // Either form of stored value counts as a set password.
        QVERIFY(LoginWindow::PasswordIsSet(f.context));

        LoginWindow login(f.context, f.prompter);
        login.show();
        login.passwordField()->setText(typed);
        QCOMPARE(login.passwordField()->echoMode(), QLineEdit::Password);
        Click(login, "CmdQueDing");
        if (accepted) {
            QCOMPARE(login.result(), int(QDialog::Accepted));
            // Acceptance shows no message at all.
            QVERIFY(f.prompter.log.empty());
        } else {
            // Refused: the message, an empty field, the window still open.
            QVERIFY(login.isVisible());
            // A refusal shows exactly one message and clears the field for the next attempt.
            QCOMPARE(f.prompter.log, std::vector<std::string>{kLoginError});
            QVERIFY(login.passwordField()->text().isEmpty());
        }
    }

    void attemptsAreNotLimitedAndCancelEnds()
    {
        Fixture f;
        f.store(HashPassword("pw").value());
        LoginWindow login(f.context, f.prompter);
        login.show();
        for (int attempt = 0; attempt < 5; ++attempt) {
            login.passwordField()->setText(QStringLiteral("nope"));
            Click(login, "CmdQueDing");
        }
        // Five refusals give five messages and the window stays open: no attempt limit.
        QCOMPARE(f.prompter.log.size(), std::size_t(5));
        Click(login, "CmdQuXiao");
        QCOMPARE(login.result(), int(QDialog::Rejected));
    }

    // A value of blanks only counts as no password.
    void blankStoredValueMeansNoLogin()
    {
        Fixture f;
        f.store("   ");
        QVERIFY(!LoginWindow::PasswordIsSet(f.context));
    }

    // The steps share one open window, so each step starts from the fields that the previous
    // refusal left.
    void setPasswordErrorsLeaveTheRightFields()
    {
        Fixture f;
        f.store(HashPassword("old").value());
        PasswordWindow window(f.context, f.prompter);
        window.show();
        for (QLineEdit* field : {window.oldField(), window.newField(), window.repeatField()})
            QCOMPARE(field->echoMode(), QLineEdit::Password);

        // A wrong old password empties only the old field.
        window.oldField()->setText(QStringLiteral("OLD"));
        // "OLD" differs from the stored "old" only by case, which is enough for a refusal.
        window.newField()->setText(QStringLiteral("new"));
        window.repeatField()->setText(QStringLiteral("new"));
        Click(window, "CmdQueDing");
        QVERIFY(window.isVisible());
        QCOMPARE(f.prompter.log, std::vector<std::string>{kPasswordError});
        QVERIFY(window.oldField()->text().isEmpty());
        QCOMPARE(window.newField()->text(), QStringLiteral("new"));
        QCOMPARE(window.repeatField()->text(), QStringLiteral("new"));

        // Differing new entries empty those two and keep the old one.
        window.oldField()->setText(QStringLiteral(" old "));
        // " old " now passes after trimming, but "neW" and "new" differ by case, so the two new
        // entries disagree.
        window.repeatField()->setText(QStringLiteral("neW"));
        Click(window, "CmdQueDing");
        QVERIFY(window.isVisible());
        QCOMPARE(f.prompter.log.size(), std::size_t(2));
        // Each message says which field is wrong.
        QCOMPARE(f.prompter.suffixes[0], "\n" + f.context.language().text(LangKey{"MIMA", "JIUMIMACUOWU"}));
        QCOMPARE(f.prompter.suffixes[1], "\n" + f.context.language().text(LangKey{"MIMA", "XINMIMABUYIZHI"}));
        // Makes sure the language text is not empty, so the comparisons above do more than match a
        // bare newline.
        QVERIFY(f.prompter.suffixes[1].size() > 2);
        // The old field keeps its blanks as typed; only the fields in error are emptied.
        QCOMPARE(window.oldField()->text(), QStringLiteral(" old "));
        QVERIFY(window.newField()->text().isEmpty());
        QVERIFY(window.repeatField()->text().isEmpty());

        // Agreeing entries store a salted hash, never the clear text.
        window.newField()->setText(QStringLiteral(" fresh "));
        // " fresh " and "fresh" agree after trimming, and the hash is made from the trimmed text.
        window.repeatField()->setText(QStringLiteral("fresh"));
        Click(window, "CmdQueDing");
        QCOMPARE(window.result(), int(QDialog::Accepted));
        const std::string stored = f.stored();
        QVERIFY(IsPasswordHash(stored));
        // The clear text must not appear anywhere in the stored value.
        QVERIFY(stored.find("fresh") == std::string::npos);
        QVERIFY(VerifyPassword(stored, "fresh"));
        QVERIFY(!VerifyPassword(stored, "old"));
    }

    void cancelWritesNothing()
    {
        Fixture f;
        f.store("legacy");
        PasswordWindow window(f.context, f.prompter);
        window.show();
        window.oldField()->setText(QStringLiteral("legacy"));
        window.newField()->setText(QStringLiteral("x"));
        window.repeatField()->setText(QStringLiteral("x"));
        Click(window, "CmdQuXiao");
        QCOMPARE(window.result(), int(QDialog::Rejected));
        // Cancel leaves the old clear value untouched, even though the fields were filled in
        // correctly.
        QCOMPARE(f.stored(), std::string("legacy"));
    }

    void blankNewPasswordSwitchesTheLoginOff()
    {
        Fixture f;
        f.store("legacy"); // a clear value of an older installation still works
        PasswordWindow window(f.context, f.prompter);
        window.show();
        window.oldField()->setText(QStringLiteral("legacy"));
        // Blanks and an empty field agree once trimmed, and a blank new password clears the stored
        // value.
        window.newField()->setText(QStringLiteral("   "));
        window.repeatField()->setText(QString());
        Click(window, "CmdQueDing");
        QCOMPARE(window.result(), int(QDialog::Accepted));
        QCOMPARE(f.stored(), std::string());
        QVERIFY(!LoginWindow::PasswordIsSet(f.context));
    }

    void withoutAPasswordTheOldFieldStaysBlank()
    {
        Fixture f;
        // With no password stored, the old field must be blank.
        f.store("");
        PasswordWindow window(f.context, f.prompter);
        window.show();
        window.oldField()->setText(QStringLiteral("anything"));
        window.newField()->setText(QStringLiteral("a"));
        window.repeatField()->setText(QStringLiteral("a"));
        Click(window, "CmdQueDing");
        // "anything" in the old field is refused.
        QVERIFY(window.isVisible());
        // Blanks trim to empty and so are accepted.
        window.oldField()->setText(QStringLiteral("  "));
        Click(window, "CmdQueDing");
        QCOMPARE(window.result(), int(QDialog::Accepted));
        QVERIFY(VerifyPassword(f.stored(), "a"));
    }
};

QTEST_MAIN(LoginTest)
#include "login_test.moc"

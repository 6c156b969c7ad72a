/*
 * Builds the set-password dialog and carries out its check-then-store sequence in confirm. The
 * stored value is read once at construction. Confirm checks the old entry against it, compares the
 * two new entries after trimming, then hashes and writes the new value. The dialog stays open
 * after each failure. The help link label comes from login_window.cpp through a declaration here.
 */
#include "shell/password_window.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "common/text.h"
#include "shell/app_context.h"
#include "shell/password.h"
#include "shell/prompter.h"
#include "shell/qt_text.h"
#include "shell/settings.h"
#include "shell/shell_services.h"

namespace tallyon::app {

// Declared here rather than in a header, so this signature must match the definition in
// login_window.cpp or the program fails to link.
QLabel* MakeHelpLabel(const QString& text, QWidget* parent); // login_window.cpp

namespace {

// All three fields mask their input. The object name identifies each one.
QLineEdit* MakeField(const char* name, QWidget* parent)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(QString::fromLatin1(name));
    field->setEchoMode(QLineEdit::Password);
    field->setMinimumWidth(200);
    return field;
}

} // namespace

PasswordWindow::PasswordWindow(const AppContext& context, Prompter& prompter, QWidget* parent)
    : QDialog(parent),
      m_context(context),
      m_prompter(prompter),
      m_stored(ReadSettingText(context.settingsFile(), kPasswordKey)),
      m_old(MakeField("TextJiuMiMa", this)),
      m_new(MakeField("TextXinMiMa", this)),
      m_repeat(MakeField("TextChongFu", this))
{
    setObjectName(QStringLiteral("frmMiMa"));
    setWindowTitle(context.text(LangKey{"MIMA", "SHEZHIGUANLIYUANMIMA"}));
    setModal(true);

    auto* layout = new QGridLayout(this);
    // Each row pairs a language key for the label with its field: labels go in column 0 and fields
    // in column 1. Row counts up so the buttons land in the row after the last field, row 3.
    const std::pair<LangKey, QLineEdit*> rows[] = {
        {LangKey{"MIMA", "JIUDEMIMA"}, m_old},
        {LangKey{"MIMA", "XINDEMIMA"}, m_new},
        {LangKey{"MIMA", "CHONGFUSHURU"}, m_repeat},
    };
    int row = 0;
    for (const auto& [key, field] : rows) {
        auto* label = new QLabel(context.text(key), this);
        // The buddy gives the label's mnemonic, when the translation has one, to its field.
        label->setBuddy(field);
        layout->addWidget(label, row, 0);
        layout->addWidget(field, row, 1);
        ++row;
    }

    auto* ok = new QPushButton(context.text(LangKey{"MIMA", "QUEDING"}), this);
    ok->setObjectName(QStringLiteral("CmdQueDing"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(context.text(LangKey{"MIMA", "QUXIAO"}), this);
    cancel->setObjectName(QStringLiteral("CmdQuXiao"));
    connect(ok, &QPushButton::clicked, this, &PasswordWindow::confirm);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(MakeHelpLabel(context.text(LangKey{"MIMA", "bangzhu"}), this));
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons, row, 0, 1, 2);
    InstallHelpKey(this);
    m_old->setFocus();
}

void PasswordWindow::confirm()
{
    const LangKey error{"MIMA", "SHURUYOUWUQINGCHONGXINSHURU"};
    // While no password is set, the old field must be left blank.
    if (!VerifyPassword(m_stored, ToStdString(m_old->text()))) {
        m_old->clear();
        // The message names the field that is wrong.
        m_prompter.showMessage(error, "\n" + m_context.language().text(LangKey{"MIMA", "JIUMIMACUOWU"}));
        m_old->setFocus();
        return;
    }
    // Both entries are trimmed before comparing, so "abc " and "abc" count as the same new
    // password. The trimmed text is what gets hashed.
    const std::string typedNew = Trim(ToStdString(m_new->text()));
    if (typedNew != Trim(ToStdString(m_repeat->text()))) {
        m_new->clear();
        m_repeat->clear();
        m_prompter.showMessage(error, "\n" + m_context.language().text(LangKey{"MIMA", "XINMIMABUYIZHI"}));
        m_new->setFocus();
        return;
    }
    // Never the clear text: a salted hash, or nothing to switch the login off.
    const Result<std::string> stored = HashPassword(typedNew);
    // The short-circuit skips the write when hashing fails. On a failed write, m_stored keeps the
    // old value and the dialog stays open for another try.
    if (!stored || !WriteSettingText(m_context.settingsFile(), kPasswordKey, *stored)) {
        // Nothing was changed: say so rather than close as if it had worked.
        m_prompter.showMessage(LangKey{"MIMA", "MIMABAOCUNSHIBAI"});
        return;
    }
    accept();
}

} // namespace tallyon::app

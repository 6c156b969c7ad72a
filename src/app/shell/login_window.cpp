/*
 * Builds the login dialog and checks the typed password against the value read from the settings
 * file when the dialog was created. A correct password accepts the dialog. A wrong one clears the
 * field, reports through the prompter and keeps the dialog open. The help link label made here is
 * also used by the password window.
 */
#include "shell/login_window.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "shell/app_context.h"
#include "shell/password.h"
#include "shell/prompter.h"
#include "shell/qt_text.h"
#include "shell/settings.h"
#include "shell/shell_services.h"

namespace tallyon::app {

namespace {

std::string StoredPassword(const AppContext& context)
{
    // Read on each call. The constructor keeps its own copy in m_stored, so confirm does not see a
    // change made to the settings file after construction.
    return ReadSettingText(context.settingsFile(), kPasswordKey);
}

} // namespace

// A label whose text is a link: a click opens the help, as F1 does.
QLabel* MakeHelpLabel(const QString& text, QWidget* parent)
{
    // The text is HTML-escaped before it goes into the anchor, so characters such as < or & in a
    // translation show as written instead of breaking the link.
    auto* label = new QLabel(QStringLiteral("<a href=\"help\">%1</a>").arg(text.toHtmlEscaped()), parent);
    label->setObjectName(QStringLiteral("LabBangZhu"));
    label->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    // The href is ignored, so any activation opens the guide at its start page. Using parent as
    // the context object ends the connection when parent is destroyed.
    QObject::connect(label, &QLabel::linkActivated, parent, [parent] { ShowHelp(parent); });
    return label;
}

bool LoginWindow::PasswordIsSet(const AppContext& context)
{
    // The qualified name calls the free function in the tallyon namespace, not this static member,
    // which would otherwise call itself.
    return tallyon::PasswordIsSet(StoredPassword(context));
}

LoginWindow::LoginWindow(const AppContext& context, Prompter& prompter, QWidget* parent)
    : QDialog(parent),
      m_prompter(prompter),
      m_stored(StoredPassword(context)),
      m_password(new QLineEdit(this))
{
    setObjectName(QStringLiteral("frmLogin"));
    setWindowTitle(context.text(LangKey{"LOGIN", "YONGHUDENGLU"}));
    setModal(true);

    auto* prompt = new QLabel(context.text(LangKey{"LOGIN", "QINGSHURUYONGHUMIMA"}), this);
    prompt->setObjectName(QStringLiteral("LabTiShi"));
    m_password->setObjectName(QStringLiteral("TextMiMa"));
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setMinimumWidth(220);
    prompt->setBuddy(m_password);

    auto* ok = new QPushButton(context.text(LangKey{"LOGIN", "QUEDING"}), this);
    ok->setObjectName(QStringLiteral("CmdQueDing"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(context.text(LangKey{"LOGIN", "QUXIAO"}), this);
    cancel->setObjectName(QStringLiteral("CmdQuXiao"));
    connect(ok, &QPushButton::clicked, this, &LoginWindow::confirm);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(MakeHelpLabel(context.text(LangKey{"LOGIN", "bangzhu"}), this));
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QGridLayout(this);
    layout->addWidget(prompt, 0, 0);
    layout->addWidget(m_password, 1, 0);
    layout->addLayout(buttons, 2, 0);
    InstallHelpKey(this);
    m_password->setFocus();
}

void LoginWindow::confirm()
{
    if (VerifyPassword(m_stored, ToStdString(m_password->text()))) {
        accept();
        return;
    }
    // The field is cleared before the message because the box is modal. Focus goes back to the
    // emptied field only after the user closes the box.
    m_password->clear();
    m_prompter.showMessage(LangKey{"LOGIN", "SHURUYOUWUQINGCHONGXINSHURU"});
    m_password->setFocus();
}

} // namespace tallyon::app

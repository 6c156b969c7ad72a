#include "shell/message_box_prompter.h"

#include <QApplication>
#include <QGridLayout>
#include <QInputDialog>
#include <QMessageBox>
#include <QSpacerItem>

#include "shell/app_context.h"
#include "shell/busy_cursor.h"
#include "shell/notice_window.h"
#include "shell/qt_text.h"

namespace tallyon::app {

MessageBoxPrompter::MessageBoxPrompter(const AppContext& context, QWidget* parent)
    : m_context(context), m_parent(parent)
{
}

QWidget* MessageBoxPrompter::owner() const
{
    // Over the window the user works in: a dialog open over the main window
    // (the camera window, the document export) owns its messages, so they are
    // centred on it and stay above it.
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    // Not a tool window such as the self-closing notice, which would take the
    // box with it when it goes.
    if (QWidget* active = QApplication::activeWindow();
        active && active->isVisible() && (active->windowType() == Qt::Window || active->windowType() == Qt::Dialog))
        return active;
    return m_parent;
}

void PrepareMessageBox(QMessageBox& box)
{
    box.setObjectName(QStringLiteral("MessageBox"));
    // A message box is as wide as its text; a short text would leave too
    // little room for the title, which the title bar then cuts. A spacer as
    // wide as the title and the title bar's icon and buttons (their room
    // under common window managers) keeps it whole.
    constexpr int kTitleBarExtras = 160;
    QFont titleFont = QApplication::font();
    titleFont.setBold(true);
    const int wanted = QFontMetrics(titleFont).horizontalAdvance(box.windowTitle()) + kTitleBarExtras;
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(wanted, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                      grid->columnCount());
}

void MessageBoxPrompter::showMessage(LangKey key, std::string_view suffix)
{
    const CursorPause pause; // the user answers with the ordinary cursor
    QMessageBox box(QMessageBox::Information, QString::fromUtf8(kMessageTitle),
                    m_context.text(key) + ToQString(suffix), QMessageBox::Ok, owner());
    PrepareMessageBox(box);
    box.exec();
}

bool MessageBoxPrompter::askYesNo(LangKey key, std::string_view suffix, bool defaultNo)
{
    const CursorPause pause; // the user answers with the ordinary cursor
    QMessageBox box(QMessageBox::Question, QString::fromUtf8(kMessageTitle),
                    m_context.text(key) + ToQString(suffix), QMessageBox::Yes | QMessageBox::No, owner());
    PrepareMessageBox(box);
    box.setDefaultButton(defaultNo ? QMessageBox::No : QMessageBox::Yes);
    // Closing the box with the window's close button or Escape answers No.
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

PromptAnswer MessageBoxPrompter::askYesNoCancel(LangKey key, std::string_view suffix)
{
    QMessageBox box(QMessageBox::Question, QString::fromUtf8(kMessageTitle), m_context.text(key) + ToQString(suffix),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, m_parent);
    box.setObjectName(QStringLiteral("MessageBox"));
    box.setDefaultButton(QMessageBox::Cancel);
    box.setEscapeButton(QMessageBox::Cancel);
    switch (box.exec()) {
    case QMessageBox::Yes: return PromptAnswer::Yes;
    case QMessageBox::No: return PromptAnswer::No;
    default: return PromptAnswer::Cancel;
    }
}

bool MessageBoxPrompter::askYesNoLiteral(std::string_view title, std::string_view text)
{
    const CursorPause pause; // the user answers with the ordinary cursor
    QMessageBox box(QMessageBox::Question, ToQString(title), ToQString(text), QMessageBox::Yes | QMessageBox::No,
                    owner());
    PrepareMessageBox(box);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

std::optional<std::string> MessageBoxPrompter::askText(LangKey prompt, LangKey title, std::string_view defaultText)
{
    const CursorPause pause; // the user answers with the ordinary cursor
    QInputDialog dialog(owner());
    dialog.setObjectName(QStringLiteral("InputBox"));
    dialog.setWindowTitle(m_context.text(title));
    dialog.setLabelText(m_context.text(prompt));
    dialog.setTextValue(ToQString(defaultText));
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return ToStdString(dialog.textValue());
}

void MessageBoxPrompter::showNotice(LangKey key)
{
    NoticeWindow::Show(m_parent, m_context.text(key));
}

} // namespace tallyon::app

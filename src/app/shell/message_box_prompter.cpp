#include "shell/message_box_prompter.h"

#include <QInputDialog>
#include <QMessageBox>

#include "shell/app_context.h"
#include "shell/notice_window.h"
#include "shell/qt_text.h"

namespace tallyon::app {

MessageBoxPrompter::MessageBoxPrompter(const AppContext& context, QWidget* parent)
    : m_context(context), m_parent(parent)
{
}

void MessageBoxPrompter::showMessage(LangKey key, std::string_view suffix)
{
    QMessageBox box(QMessageBox::Information, QString::fromUtf8(kMessageTitle),
                    m_context.text(key) + ToQString(suffix), QMessageBox::Ok, m_parent);
    box.setObjectName(QStringLiteral("MessageBox"));
    box.exec();
}

bool MessageBoxPrompter::askYesNo(LangKey key, std::string_view suffix, bool defaultNo)
{
    QMessageBox box(QMessageBox::Question, QString::fromUtf8(kMessageTitle),
                    m_context.text(key) + ToQString(suffix), QMessageBox::Yes | QMessageBox::No, m_parent);
    box.setObjectName(QStringLiteral("MessageBox"));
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
    QMessageBox box(QMessageBox::Question, ToQString(title), ToQString(text), QMessageBox::Yes | QMessageBox::No,
                    m_parent);
    box.setObjectName(QStringLiteral("MessageBox"));
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

std::optional<std::string> MessageBoxPrompter::askText(LangKey prompt, LangKey title, std::string_view defaultText)
{
    QInputDialog dialog(m_parent);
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

#pragma once
// The program's Prompter: messages and questions of the core operations as
// message boxes titled "提示信息" (OK, or Yes and No), texts looked up by key in
// the language table; the input box is an input dialog; notices are the
// self-closing prompt window.

#include <QPointer>
#include <QWidget>

#include "shell/prompter.h"

class QMessageBox;

namespace tallyon::app {

class AppContext;

// The fixed title of every message box.
inline constexpr char kMessageTitle[] = "提示信息";

// Names the box and keeps it wide enough for its whole title.
void PrepareMessageBox(QMessageBox& box);

class MessageBoxPrompter : public Prompter {
public:
    MessageBoxPrompter(const AppContext& context, QWidget* parent);

    void setParent(QWidget* parent) { m_parent = parent; }

    void showMessage(LangKey key, std::string_view suffix = {}) override;
    bool askYesNo(LangKey key, std::string_view suffix = {}, bool defaultNo = false) override;
    PromptAnswer askYesNoCancel(LangKey key, std::string_view suffix = {}) override;
    bool askYesNoLiteral(std::string_view title, std::string_view text) override;
    std::optional<std::string> askText(LangKey prompt, LangKey title, std::string_view defaultText = {}) override;
    void showNotice(LangKey key) override;

private:
    // The window a box is centred on: the open dialog, else the active window,
    // else the main window.
    QWidget* owner() const;

    const AppContext& m_context;
    QPointer<QWidget> m_parent;
};

} // namespace tallyon::app

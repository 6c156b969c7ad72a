#pragma once
// A Prompter that may be called from any thread: calls made on a thread other
// than the user-interface thread are carried over to it and wait there for the
// answer, so a run on a worker thread can still ask and tell through message
// boxes. Calls on the user-interface thread go straight through.

#include <atomic>

#include <QObject>

#include "shell/prompter.h"

namespace tallyon::app {

class UiThreadPrompter : public Prompter {
public:
    // `target` is used on the user-interface thread; `anchor` lives there.
    UiThreadPrompter(Prompter& target, QObject* anchor);

    void showMessage(LangKey key, std::string_view suffix = {}) override;
    bool askYesNo(LangKey key, std::string_view suffix = {}, bool defaultNo = false) override;
    PromptAnswer askYesNoCancel(LangKey key, std::string_view suffix = {}) override;
    bool askYesNoLiteral(std::string_view title, std::string_view text) override;
    std::optional<std::string> askText(LangKey prompt, LangKey title, std::string_view defaultText = {}) override;
    void showNotice(LangKey key) override;

    // From now on calls from other threads are answered at once without asking
    // (No, cancelled): the window is going away.
    void detach() { m_detached = true; }

private:
    template <class Call>
    void onUiThread(Call&& call);

    Prompter& m_target;
    QObject* m_anchor;
    std::atomic<bool> m_detached{false};
};

} // namespace tallyon::app

/*
 * Wraps every Prompter call in a lambda and hands it to onUiThread, which runs it directly when
 * the caller is on the anchor's thread. Otherwise it queues the lambda to the anchor with a
 * blocking connection, so the caller waits. That waiting is what lets the lambdas capture locals
 * and the answer variable by reference.
 */
#include "shell/ui_thread_prompter.h"

#include <QMetaObject>
#include <QThread>

namespace tallyon::app {

UiThreadPrompter::UiThreadPrompter(Prompter& target, QObject* anchor)
    : m_target(target), m_anchor(anchor)
{
}

template <class Call>
void UiThreadPrompter::onUiThread(Call&& call)
{
    // On another thread after detach() the lambda is skipped entirely, so each method returns its
    // initial value: false, Cancel, or no text.
    if (QThread::currentThread() == m_anchor->thread())
        call();
    else if (!m_detached)
        QMetaObject::invokeMethod(m_anchor, std::forward<Call>(call), Qt::BlockingQueuedConnection);
}

void UiThreadPrompter::showMessage(LangKey key, std::string_view suffix)
{
    onUiThread([&] { m_target.showMessage(key, suffix); });
}

bool UiThreadPrompter::askYesNo(LangKey key, std::string_view suffix, bool defaultNo)
{
    bool answer = false;
    onUiThread([&] { answer = m_target.askYesNo(key, suffix, defaultNo); });
    return answer;
}

PromptAnswer UiThreadPrompter::askYesNoCancel(LangKey key, std::string_view suffix)
{
    PromptAnswer answer = PromptAnswer::Cancel;
    onUiThread([&] { answer = m_target.askYesNoCancel(key, suffix); });
    return answer;
}

bool UiThreadPrompter::askYesNoLiteral(std::string_view title, std::string_view text)
{
    bool answer = false;
    onUiThread([&] { answer = m_target.askYesNoLiteral(title, text); });
    return answer;
}

std::optional<std::string> UiThreadPrompter::askText(LangKey prompt, LangKey title, std::string_view defaultText)
{
    std::optional<std::string> answer;
    onUiThread([&] { answer = m_target.askText(prompt, title, defaultText); });
    return answer;
}

void UiThreadPrompter::showNotice(LangKey key)
{
    onUiThread([&] { m_target.showNotice(key); });
}

} // namespace tallyon::app

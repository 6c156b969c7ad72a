#pragma once
// Where an operation of the core asks the user something or tells them
// something (overwrite? save first? which name? file saved), it goes through a
// Prompter by language key. The app implements it with message boxes titled
// "提示信息"; tests implement it with a script of answers.

#include <optional>
#include <string>
#include <string_view>

#include "shell/language.h"

namespace tallyon {

// The answer to a question with Yes, No and Cancel buttons.
enum class PromptAnswer { Yes, No, Cancel };

class Prompter {
public:
    virtual ~Prompter() = default;

    // A message box with an OK button: the text of `key` followed by `suffix`.
    virtual void showMessage(LangKey key, std::string_view suffix = {}) = 0;

    // A question with Yes and No buttons (No is the default button when
    // `defaultNo`). True for Yes.
    virtual bool askYesNo(LangKey key, std::string_view suffix = {}, bool defaultNo = false) = 0;

    // A question with Yes, No and Cancel buttons (Cancel is the default and
    // the answer of Escape). A prompter without a Cancel button answers Yes or
    // No as askYesNo does.
    virtual PromptAnswer askYesNoCancel(LangKey key, std::string_view suffix = {})
    {
        return askYesNo(key, suffix) ? PromptAnswer::Yes : PromptAnswer::No;
    }

    // A question whose text is fixed in the program, not in the language file.
    virtual bool askYesNoLiteral(std::string_view title, std::string_view text) = 0;

    // An input box: prompt and title by key, a default text. Empty optional when
    // the user cancels.
    virtual std::optional<std::string> askText(LangKey prompt, LangKey title, std::string_view defaultText = {}) = 0;

    // The self-closing prompt window (closes by itself after 1500 ms).
    virtual void showNotice(LangKey key) = 0;
};

} // namespace tallyon

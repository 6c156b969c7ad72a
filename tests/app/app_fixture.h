#pragma once
// What the window tests share: a prompter that answers from a script and
// records what was asked, and a data folder made from the shipped skeleton.

#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "shell/prompter.h"
#include "support/test_support.h"

namespace tallyon::test {

class ScriptedPrompter : public Prompter {
public:
    // Answers of askYesNo / askYesNoLiteral in order; when they run out, No.
    std::deque<bool> answers;
    // Answers of askYesNoCancel in order; when they run out, Cancel.
    std::deque<PromptAnswer> threeWay;
    // Answers of askText in order; when they run out, cancelled.
    std::deque<std::optional<std::string>> texts;
    // Every key shown or asked, "section/KEY" ("!" + title for literals,
    // "notice:" + key for notices), in order.
    std::vector<std::string> log;
    // The suffix of each message or question in `log` ("" where none).
    std::vector<std::string> suffixes;

    void showMessage(LangKey key, std::string_view suffix = {}) override;
    bool askYesNo(LangKey key, std::string_view suffix = {}, bool defaultNo = false) override;
    PromptAnswer askYesNoCancel(LangKey key, std::string_view suffix = {}) override;
    bool askYesNoLiteral(std::string_view title, std::string_view text) override;
    std::optional<std::string> askText(LangKey prompt, LangKey title, std::string_view defaultText = {}) override;
    void showNotice(LangKey key) override;

    bool asked(std::string_view entry) const;
};

// A data folder copied from the repository's install/ skeleton; the language
// file is the Chinese one unless `english`.
class DataFolderCopy {
public:
    explicit DataFolderCopy(bool english = false);
    const std::filesystem::path& root() const { return m_dir.path(); }

private:
    TempDir m_dir;
};

} // namespace tallyon::test

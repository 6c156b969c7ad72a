#pragma once
// What the window tests share: a prompter that answers from a script and
// records what was asked, a data folder made from the shipped skeleton, and a
// card reader that needs no real cards.

#include <atomic>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "grading/ordered_reader.h"
#include "recognition/card_reading.h"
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

// Readings by image file name (any thread may read); a name it was not given
// is no card.
class FakeCardReader {
public:
    struct Card {
        std::string examNumber;
        std::vector<std::string> answers; // question q at index q-1
        CardDoubt doubt = {};
        std::string everyAnswer = {};     // when `answers` is empty: the answer to every question read
    };
    void add(const std::string& name, Card card);
    // A card with the same answer to every question.
    void add(const std::string& name, std::string examNumber, std::string everyAnswer, CardDoubt doubt = {})
    {
        add(name, Card{std::move(examNumber), {}, std::move(doubt), std::move(everyAnswer)});
    }
    // While set, every reading waits (a run that is sure to be stopped).
    std::atomic<bool> held{false};

    CardReader reader();

private:
    std::mutex m_mutex;
    std::map<std::string, Card> m_cards;
};

} // namespace tallyon::test

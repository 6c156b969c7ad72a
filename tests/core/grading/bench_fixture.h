#pragma once
// Test doubles for the workbench: a prompter that plays a script of answers and
// records every call, a card reader that returns prepared readings, and a data
// folder with the shipped "Quiz20" template.

#include <atomic>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "grading/workbench.h"
#include "support/list_text.h"
#include "support/test_support.h"

namespace tallyon::test {

// Records calls as "message:KEY", "ask:KEY", "literal:TEXT", "text:KEY",
// "notice:KEY" (a suffix follows after "|" when there is one). Answers come
// from the queues; an empty queue answers No / cancel.
class ScriptedPrompter : public Prompter {
public:
    std::deque<bool> yesNo;
    std::deque<PromptAnswer> threeWay; // askYesNoCancel; when they run out, Cancel
    std::deque<std::optional<std::string>> texts;
    std::vector<std::string> calls;

    void showMessage(LangKey key, std::string_view suffix = {}) override { record("message", key.key, suffix); }
    bool askYesNo(LangKey key, std::string_view suffix = {}, bool = false) override
    {
        record("ask", key.key, suffix);
        return next();
    }
    PromptAnswer askYesNoCancel(LangKey key, std::string_view suffix = {}) override
    {
        record("ask3", key.key, suffix);
        if (threeWay.empty())
            return PromptAnswer::Cancel;
        const PromptAnswer answer = threeWay.front();
        threeWay.pop_front();
        return answer;
    }
    bool askYesNoLiteral(std::string_view, std::string_view text) override
    {
        record("literal", text, {});
        return next();
    }
    std::optional<std::string> askText(LangKey prompt, LangKey, std::string_view = {}) override
    {
        record("text", prompt.key, {});
        if (texts.empty())
            return std::nullopt;
        auto text = texts.front();
        texts.pop_front();
        return text;
    }
    void showNotice(LangKey key) override { record("notice", key.key, {}); }

private:
    void record(const char* kind, std::string_view key, std::string_view suffix)
    {
        std::string call = std::string(kind) + ":" + std::string(key);
        if (!suffix.empty())
            call += "|" + std::string(suffix);
        calls.push_back(call);
    }
    bool next()
    {
        if (yesNo.empty())
            return false;
        const bool answer = yesNo.front();
        yesNo.pop_front();
        return answer;
    }
};

// What the fake reader returns for an image file, by file name.
struct FakeCard {
    bool ok = true;
    std::string examNumber;
    std::vector<std::string> answers; // questions 1..n
    std::vector<std::string> items;
    // The orientation the card decides itself; empty: it carries the previous one.
    std::optional<Orientation> own;
};

class FakeReader {
public:
    std::map<std::string, FakeCard> cards; // by file name
    std::map<std::string, CardDoubt> doubts; // what a reading says of its own doubt, by file name

    // Reads counted per file name (thread-safe).
    int readsOf(const std::string& name) const
    {
        std::lock_guard lock(m_mutex);
        const auto found = m_reads.find(name);
        return found == m_reads.end() ? 0 : found->second;
    }
    int totalReads() const
    {
        std::lock_guard lock(m_mutex);
        int total = 0;
        for (const auto& [name, count] : m_reads)
            total += count;
        return total;
    }

    CardReader reader()
    {
        return [this](const std::filesystem::path& image, const CardTemplate&, const ReadOptions& options,
                      Orientation previous) {
            const std::string name = image.filename().string();
            {
                std::lock_guard lock(m_mutex);
                ++m_reads[name];
            }
            CardReading reading;
            const auto found = cards.find(name);
            if (found == cards.end() || !found->second.ok) {
                reading.failure = MakeFailure(FailureCode::NoFrame, name);
                return reading;
            }
            const FakeCard& card = found->second;
            reading.success = true;
            reading.orientation = card.own ? *card.own : (previous == Orientation::Unknown ? Orientation::Upright : previous);
            reading.orientationCarried = !card.own;
            // The reading depends on the orientation carried in, so a run that
            // carried the wrong one would show it.
            reading.examNumber = card.examNumber + (reading.orientation == Orientation::UpsideDown ? "9" : "");
            const int limit = options.questionLimit < 0 ? static_cast<int>(card.answers.size())
                                                        : std::min<int>(options.questionLimit, static_cast<int>(card.answers.size()));
            for (int q = 1; q <= limit; ++q)
                reading.answers.push_back(card.answers[static_cast<std::size_t>(q - 1)]);
            reading.items = card.items;
            if (const auto doubt = doubts.find(name); doubt != doubts.end())
                reading.doubt = doubt->second;
            return reading;
        };
    }

private:
    mutable std::mutex m_mutex;
    std::map<std::string, int> m_reads;
};


// A data folder with the shipped templates and empty record folders.
class DataDir {
public:
    DataDir()
    {
        for (const char* folder : {"ShiJuan", "MingCe", "ChengJi", "DaTiKa", "Bmp", "cards"})
            std::filesystem::create_directories(m_dir / folder);
        for (const char* name : {"Exam50.DTK", "Quiz20.DTK"})
            std::filesystem::copy_file(SourceDir() / "install" / "DaTiKa" / name, m_dir / "DaTiKa" / name);
    }
    const std::filesystem::path& path() const { return m_dir.path(); }
    std::filesystem::path operator/(const std::string& name) const { return m_dir / name; }
    DataFolder folder() const { return DataFolder(m_dir.path()); }

private:
    TempDir m_dir;
};

// An answer key text for the "Quiz20" template (position 1 of the list).
inline std::string QuizKeyText(int questions, const std::vector<std::string>& answers, double score = 1)
{
    std::string text = "[main]\r\nDATIKALEIXINGXUHAO=1\r\nPINGFENBIAOZHUN= 0\r\nZONGTS= " + std::to_string(questions)
                       + "\r\nMARK= " + std::to_string(score)
                       + "\r\nGRADE_A= 90\r\nGRADE_B= 80\r\nGRADE_C= 70\r\nGRADE_D= 60\r\nFENSHUDUANJIANGE= 10\r\n[DATA]\r\n";
    for (std::size_t q = 0; q < answers.size(); ++q)
        text += std::to_string(q + 1) + "DA=" + answers[q] + "\r\n";
    return text;
}

} // namespace tallyon::test

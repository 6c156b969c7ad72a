/*
 * Test doubles for the application tests: a prompter that records each prompt and answers from
 * scripted queues, a throwaway copy of the installed data folder, and a card reader that returns
 * preset cards by image file name. Each ScriptedPrompter call appends one entry to log and one to
 * suffixes, so the two stay index-aligned; queued answers are taken front first. The reader's
 * lambda captures this, so the FakeCardReader must outlive any reader it hands out.
 */
#include "app_fixture.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace tallyon::test {

namespace fs = std::filesystem;

static std::string Name(LangKey key)
{
    // Entries read "section/key"; asked() matches them exactly.
    return std::string(key.section) + "/" + std::string(key.key);
}

void ScriptedPrompter::showMessage(LangKey key, std::string_view suffix)
{
    log.push_back(Name(key));
    suffixes.emplace_back(suffix);
}

bool ScriptedPrompter::askYesNo(LangKey key, std::string_view suffix, bool)
{
    log.push_back(Name(key));
    suffixes.emplace_back(suffix);
    // An exhausted queue answers No, so an unscripted question declines.
    if (answers.empty())
        return false;
    const bool answer = answers.front();
    answers.pop_front();
    return answer;
}

PromptAnswer ScriptedPrompter::askYesNoCancel(LangKey key, std::string_view suffix)
{
    log.push_back(Name(key));
    suffixes.emplace_back(suffix);
    if (threeWay.empty())
        return PromptAnswer::Cancel;
    const PromptAnswer answer = threeWay.front();
    threeWay.pop_front();
    return answer;
}

bool ScriptedPrompter::askYesNoLiteral(std::string_view title, std::string_view text)
{
    // Literal prompts log "!" plus the title; the text goes into suffixes.
    log.push_back("!" + std::string(title));
    suffixes.emplace_back(text);
    if (answers.empty())
        return false;
    const bool answer = answers.front();
    answers.pop_front();
    return answer;
}

std::optional<std::string> ScriptedPrompter::askText(LangKey prompt, LangKey, std::string_view)
{
    log.push_back(Name(prompt));
    // An empty suffix keeps suffixes aligned with log.
    suffixes.emplace_back();
    if (texts.empty())
        return std::nullopt;
    auto answer = texts.front();
    texts.pop_front();
    return answer;
}

void ScriptedPrompter::showNotice(LangKey key)
{
    log.push_back("notice:" + Name(key));
    suffixes.emplace_back();
}

bool ScriptedPrompter::asked(std::string_view entry) const
{
    return std::find(log.begin(), log.end(), entry) != log.end();
}

DataFolderCopy::DataFolderCopy(bool english)
{
    // Copies the installed tree, then makes sure each working folder exists; english overwrites
    // Language.txt with the English file.
    fs::copy(SourceDir() / "install", m_dir.path(), fs::copy_options::recursive);
    for (const char* folder : {"DaTiKa", "ShiJuan", "MingCe", "ChengJi", "Bmp", "sys"})
        fs::create_directories(m_dir.path() / folder);
    if (english)
        fs::copy_file(m_dir.path() / "Language.en.txt", m_dir.path() / "Language.txt",
                      fs::copy_options::overwrite_existing);
}

void FakeCardReader::add(const std::string& name, Card card)
{
    const std::lock_guard lock(m_mutex);
    m_cards[name] = std::move(card);
}

CardReader FakeCardReader::reader()
{
    return [this](const fs::path& image, const CardTemplate&, const ReadOptions& options, Orientation) {
        // Waits in 1 ms steps while held is set, so a test can keep a read pending.
        while (held)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        CardReading reading;
        Card card;
        {
            const std::lock_guard lock(m_mutex);
            // Cards are keyed by file name alone, so the image's folder does not matter; the card
            // is copied under the lock so add() may run at the same time.
            const auto found = m_cards.find(image.filename().string());
            if (found == m_cards.end()) {
                reading.failure = MakeFailure(FailureCode::NoFrame, "no card");
                return reading;
            }
            card = found->second;
        }
        reading.success = true;
        reading.orientation = Orientation::Upright;
        reading.examNumber = card.examNumber;
        reading.doubt = card.doubt;
        reading.answers = card.answers;
        // A card with no answers gets questionLimit copies of everyAnswer: limit 3 gives three, a
        // negative limit none.
        if (card.answers.empty())
            reading.answers.assign(static_cast<std::size_t>(std::max(options.questionLimit, 0)), card.everyAnswer);
        return reading;
    };
}

} // namespace tallyon::test

#pragma once
// Opening a saved results set in the batch tool exactly as the desktop
// program's results list does, with the card template its key names.

#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"
#include "grading/workbench.h"
#include "shell/language.h"
#include "shell/prompter.h"

namespace tallyon::cli {

// Loading a set asks nothing; whatever it would tell the user goes to the
// error stream in the user's language, after "tallyon-batch COMMAND: ".
class StderrPrompter : public Prompter {
public:
    StderrPrompter(const LanguageTable& language, std::string_view command)
        : m_language(language), m_command(command) {}
    void showMessage(LangKey key, std::string_view suffix) override { print(key, suffix); }
    bool askYesNo(LangKey key, std::string_view suffix, bool) override
    {
        print(key, suffix);
        return false;
    }
    bool askYesNoLiteral(std::string_view, std::string_view text) override;
    std::optional<std::string> askText(LangKey, LangKey, std::string_view) override { return std::nullopt; }
    void showNotice(LangKey) override {}

private:
    void print(LangKey key, std::string_view suffix);
    const LanguageTable& m_language;
    std::string m_command;
};

// Selects results set `name` (with or without ".CHO", letter case ignored) of
// the bench's data folder, after its key's card template. Returns the set's
// base name; a set that is not listed is a failure naming the folder.
Result<std::string> OpenResultsSet(Workbench& bench, std::string_view name, Prompter& prompter,
                                   std::string_view command);

} // namespace tallyon::cli

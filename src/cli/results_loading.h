#pragma once
// Opening a saved results set in the batch tool exactly as the desktop
// program's results list does: the data folder located as the program locates
// it, the card template its key names selected, the set loaded and analysed as
// it was saved.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"
#include "grading/workbench.h"
#include "shell/data_folder.h"
#include "shell/language.h"
#include "shell/prompter.h"

namespace tallyon::cli {

// Whatever loading would tell the user goes to the error stream, prefixed
// with the command's name ("tallyon-batch show"), in the user's language.
// Questions are answered No.
class StderrPrompter : public Prompter {
public:
    StderrPrompter(const LanguageTable& language, std::string prefix);
    void showMessage(LangKey key, std::string_view suffix) override;
    bool askYesNo(LangKey key, std::string_view suffix, bool) override;
    bool askYesNoLiteral(std::string_view, std::string_view text) override;
    std::optional<std::string> askText(LangKey, LangKey, std::string_view) override { return std::nullopt; }
    void showNotice(LangKey) override {}

private:
    const LanguageTable& m_language;
    std::string m_prefix;
};

// Selects results set `name` (with or without ".CHO", letter case ignored) of
// the bench's data folder, after its key's card template. Returns the set's
// base name; a set that is not listed is a failure naming the folder.
Result<std::string> SelectResultsSet(Workbench& bench, std::string_view name, Prompter& prompter,
                                     std::string_view command);

struct OpenedSet {
    DataFolder folder;
    std::unique_ptr<LanguageTable> language;
    std::unique_ptr<StderrPrompter> prompter;
    std::unique_ptr<Workbench> bench;
    std::string base;  // the set's name as listed, without ".CHO"
};

// Opens set `name` (with or without ".CHO") in a workbench of its own. On
// failure returns nullopt and sets `error`.
std::optional<OpenedSet> OpenResultsSet(const std::string& command, const std::string& name,
                                        const std::optional<std::filesystem::path>& data, std::string& error);

// A number in JSON: the shortest text that reads back as the same double.
std::string JsonNumber(double value);
std::string JsonNumber(const std::optional<double>& value); // null when empty

} // namespace tallyon::cli

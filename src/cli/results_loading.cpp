/*
 * Opens a saved results set for the batch commands the way the desktop program's results list
 * does. OpenResultsSet locates the data folder and builds the language table, a StderrPrompter
 * over it and a Workbench, then calls SelectResultsSet. SelectResultsSet lists the folder's files,
 * reads the chosen set's own key to find its card template, selects that template, and only then
 * loads the set. Every message loading produces goes to standard error, and every question is
 * answered No. JsonNumber gives the number text used by the commands' JSON lines.
 */
#include "cli/results_loading.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "common/text.h"
#include "grading/answer_key.h"
#include "grading/results_set.h"
#include "reports/report_texts.h"

namespace tallyon::cli {

namespace fs = std::filesystem;

// Keeps only a reference to the language table, so the table must outlive the prompter. In
// OpenedSet, language is declared before prompter, so it is destroyed after it.
StderrPrompter::StderrPrompter(const LanguageTable& language, std::string prefix)
    : m_language(language), m_prefix(std::move(prefix))
{
}

// A key with no text in the table prints its raw key name instead. The string_view suffix goes
// through %.*s because it need not end in a null character.
void StderrPrompter::showMessage(LangKey key, std::string_view suffix)
{
    std::string text = m_language.text(key);
    if (text.empty())
        text = std::string(key.key);
    std::fprintf(stderr, "%s: %s%.*s\n", m_prefix.c_str(), text.c_str(), static_cast<int>(suffix.size()),
                 suffix.data());
}

// Shows the question as a message and answers No whatever the default in the third parameter is.
bool StderrPrompter::askYesNo(LangKey key, std::string_view suffix, bool)
{
    showMessage(key, suffix);
    return false;
}

bool StderrPrompter::askYesNoLiteral(std::string_view, std::string_view text)
{
    std::fprintf(stderr, "%s: %.*s\n", m_prefix.c_str(), static_cast<int>(text.size()), text.data());
    return false;
}

Result<std::string> SelectResultsSet(Workbench& bench, std::string_view name, Prompter& prompter,
                                     std::string_view command)
{
    bench.initialiseFileLists("-1", "-1", prompter);
    // Both sides go through PaperNameOfEntry and a case-blind compare, so "Math", "math.CHO" and
    // "MATH.cho" pick the same entry. The scan starts at index 1 and the last match wins.
    const std::string wanted = PaperNameOfEntry(std::string(name));
    int entry = -1;
    for (int i = 1; i < bench.resultsFiles().count(); ++i)
        if (EqualsIgnoreCase(PaperNameOfEntry(bench.resultsFiles().entry(i)), wanted))
            entry = i;
    if (entry < 0)
        return MakeFailure(FailureCode::FileNotFound, "no results set '" + wanted + "' in "
                                                          + bench.dataFolder().resolve(kResultsFolder).string());
    // The merge reads the exam-number digits of the card template, so the set
    // is analysed with the template its key names, as the program had it
    // loaded when the set was saved.
    AnswerKey setKey;
    const std::string setBase = PaperNameOfEntry(bench.resultsFiles().entry(entry));
    // The set's own file is read as a key, so the template it names is the one it was saved with.
    const KeyReadOutcome outcome = LoadAnswerKey(
        bench.dataFolder().resolve(std::string(kResultsFolder) + "/" + bench.resultsFiles().entry(entry)), setKey);
    // The stored template position is only a fallback. A template name found in the bench's list
    // (letter case ignored) replaces it with that name's index.
    int position = setKey.templatePosition;
    if (!outcome.templateName.empty()) {
        const auto& names = bench.templateNames();
        const auto found = std::find_if(names.begin(), names.end(), [&](const std::string& templateName) {
            return EqualsIgnoreCase(templateName, outcome.templateName);
        });
        if (found != names.end())
            position = static_cast<int>(found - names.begin());
    }
    // A missing template is only a warning: the set still loads, but exam numbers are not merged.
    if (!bench.selectTemplate(position, prompter))
        std::fprintf(stderr, "tallyon-batch %.*s: warning: the card template of '%s' (position %d) is missing; "
                             "cards are merged as if they carried no exam number\n",
                     static_cast<int>(command.size()), command.data(), setBase.c_str(), position);
    if (!bench.selectResultsFile(entry, prompter))
        return MakeFailure(FailureCode::BadFormat, "the results set '" + setBase + "' was not loaded");
    return setBase;
}

std::optional<OpenedSet> OpenResultsSet(const std::string& command, const std::string& name,
                                        const std::optional<fs::path>& data, std::string& error)
{
    const fs::path program = ProgramFile();
    // The steps run in order because each needs the one before: folder, then language, then
    // prompter, then bench.
    OpenedSet set{DataFolder::Locate(program, data, InstalledSkeleton(program)), nullptr, nullptr, nullptr, {}};
    set.language = std::make_unique<LanguageTable>(LoadLanguage(set.folder, InstalledSkeleton(program)));
    set.prompter = std::make_unique<StderrPrompter>(*set.language, "tallyon-batch " + command);
    set.bench = std::make_unique<Workbench>(set.folder, LoadStatusTexts(*set.language));
    const Result<std::string> selected = SelectResultsSet(*set.bench, name, *set.prompter, command);
    if (!selected) {
        error = selected.error().detail;
        return std::nullopt;
    }
    set.base = *selected;
    return set;
}

std::string JsonNumber(double value)
{
    // JSON has no NaN or infinity, so those become null.
    if (!std::isfinite(value))
        return "null";
    char buffer[64];
    // to_chars with no format or precision writes the shortest text that reads back as the same
    // double, for example 12.5 as "12.5" and 0.1 as "0.1".
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, written.ptr);
}

std::string JsonNumber(const std::optional<double>& value) { return value ? JsonNumber(*value) : "null"; }

} // namespace tallyon::cli

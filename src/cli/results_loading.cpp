#include "cli/results_loading.h"

#include <algorithm>
#include <cstdio>

#include "common/text.h"
#include "grading/results_set.h"
#include "reports/report_texts.h"

namespace tallyon::cli {

bool StderrPrompter::askYesNoLiteral(std::string_view, std::string_view text)
{
    std::fprintf(stderr, "tallyon-batch %s: %.*s\n", m_command.c_str(), static_cast<int>(text.size()), text.data());
    return false;
}

void StderrPrompter::print(LangKey key, std::string_view suffix)
{
    std::string text = m_language.text(key);
    if (text.empty())
        text = std::string(key.key);
    std::fprintf(stderr, "tallyon-batch %s: %s%.*s\n", m_command.c_str(), text.c_str(), static_cast<int>(suffix.size()),
                 suffix.data());
}

Result<std::string> OpenResultsSet(Workbench& bench, std::string_view name, Prompter& prompter,
                                   std::string_view command)
{
    bench.initialiseFileLists("-1", "-1", prompter);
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
    const KeyReadOutcome outcome = LoadAnswerKey(
        bench.dataFolder().resolve(std::string(kResultsFolder) + "/" + bench.resultsFiles().entry(entry)), setKey);
    int position = setKey.templatePosition;
    if (!outcome.templateName.empty()) {
        const auto& names = bench.templateNames();
        const auto found = std::find_if(names.begin(), names.end(), [&](const std::string& templateName) {
            return EqualsIgnoreCase(templateName, outcome.templateName);
        });
        if (found != names.end())
            position = static_cast<int>(found - names.begin());
    }
    if (!bench.selectTemplate(position, prompter))
        std::fprintf(stderr, "tallyon-batch %.*s: warning: the card template of '%s' (position %d) is missing; "
                             "cards are merged as if they carried no exam number\n",
                     static_cast<int>(command.size()), command.data(), setBase.c_str(), position);
    bench.selectResultsFile(entry, prompter);
    return setBase;
}

} // namespace tallyon::cli

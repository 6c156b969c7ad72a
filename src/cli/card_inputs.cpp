/*
 * Resolves the two inputs shared by the card and card --pdf commands. A template argument is read
 * as a file path or as a name looked up in the located data folder, and a marks file is read as
 * bytes and parsed as JSON. Each failure is rewrapped with a message that names the argument or
 * the file, keeping the original failure code.
 */
#include "cli/card_inputs.h"

#include "cli/marks_file.h"
#include "common/files.h"
#include "shell/data_folder.h"

namespace tallyon::cli {

namespace fs = std::filesystem;

Result<CardTemplate> LoadTemplateArgument(const std::string& argument, const std::optional<fs::path>& data)
{
    std::error_code error;
    // A placeholder, replaced in both branches below.
    Result<CardTemplate> loaded = MakeFailure(FailureCode::Other, "");
    // Only '/' counts as a separator; a bare name that exists as a file in the current folder is
    // also loaded as a path. An error from is_regular_file reads as false.
    if (argument.find('/') != std::string::npos || fs::is_regular_file(argument, error)) {
        loaded = LoadCardTemplateFile(argument);
    } else {
        const fs::path program = ProgramFile();
        const DataFolder folder = DataFolder::Locate(program, data, InstalledSkeleton(program));
        loaded = LoadCardTemplate(folder.root(), argument);
    }
    if (!loaded)
        return MakeFailure(loaded.error().code,
                           "cannot load the template '" + argument + "': " + loaded.error().detail);
    return loaded;
}

Result<CardMarks> LoadMarksFile(const std::string& file)
{
    // An empty name yields default marks, meaning a blank card, without touching the file system.
    if (file.empty())
        return CardMarks{};
    auto bytes = ReadFileBytes(file);
    if (!bytes)
        return MakeFailure(bytes.error().code, "cannot read the marks file " + file + ": " + bytes.error().detail);
    auto parsed = ParseMarksJson(*bytes);
    if (!parsed)
        return MakeFailure(parsed.error().code, "the marks file " + file + " is not valid: " + parsed.error().detail);
    return parsed;
}

} // namespace tallyon::cli

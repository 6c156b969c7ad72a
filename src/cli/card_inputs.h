#pragma once
// What the card commands ("card" and "card --pdf") read: the template named on
// the command line and the optional marks file. Each failure carries the
// message the command prints.

#include <filesystem>
#include <optional>
#include <string>

#include "common/result.h"
#include "template/card_renderer.h"
#include "template/card_template.h"

namespace tallyon::cli {

// A template argument is a path when it names an existing file or holds a
// path separator; otherwise it is a template name in the data folder.
Result<CardTemplate> LoadTemplateArgument(const std::string& argument, const std::optional<std::filesystem::path>& data);

// The marks of a marks file (see marks_file.h); an empty name gives no marks.
Result<CardMarks> LoadMarksFile(const std::string& file);

} // namespace tallyon::cli

#pragma once
// Where exported reports go and how they are written. An export never
// replaces an older file: "class3.xlsx" is followed by "class3 (2).xlsx",
// "class3 (3).xlsx" and so on. A file appears complete or not at all.

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "common/result.h"

namespace tallyon {

// Writes `bytes` as a new file "<folder>/<stem><extension>", or the first free
// numbered name. `stem` is made a plain file name first (path separators and
// control characters become "_"; an empty stem becomes "report"). WriteFailed
// (detail: the file and the reason) when the folder is missing or the disk
// refuses; nothing is left behind then.
Result<std::filesystem::path> WriteNewFile(const std::filesystem::path& folder, std::string_view stem,
                                           std::string_view extension, std::string_view bytes);

// The same, for content too large to hold: `write` writes the whole file at
// the temporary path it is given (it may replace that file) and flushes it to
// disk; its failure is returned as it is, and nothing is left behind.
Result<std::filesystem::path> WriteNewFileWith(const std::filesystem::path& folder, std::string_view stem,
                                               std::string_view extension,
                                               const std::function<Result<void>(const std::filesystem::path&)>& write);

// A text made fit to be a file name (see WriteNewFile).
std::string FileStem(std::string_view text);

// Numbered names are tried up to this number before the export gives up.
constexpr int kMaxNumberedExports = 9999;

} // namespace tallyon

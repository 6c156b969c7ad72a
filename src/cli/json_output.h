#pragma once
// JSON output of the batch tool's commands, written by hand.

#include <string>
#include <string_view>
#include <vector>

namespace tallyon::cli {

// Appends `text` as a JSON string literal: quotes, backslashes and control
// characters escaped; bytes that are not valid UTF-8 become U+FFFD.
void AppendJsonString(std::string& out, std::string_view text);

// Appends a JSON array of string literals: ["a", "b"].
void AppendJsonArray(std::string& out, const std::vector<std::string>& texts);

} // namespace tallyon::cli

#pragma once
// Writing encoded image files to disk, crash-safely.
//
// Both functions write the bytes to a temporary file in the target's folder,
// flush it to disk and only then give it the final name, so a crash or a full
// disk never leaves half an image under the final name. Folders are never
// created: a missing folder fails with WriteFailed.

#include <cstdint>
#include <filesystem>
#include <span>

#include "common/result.h"

namespace tallyon {

// Writes `bytes` as `file`, replacing a file of that name.
Result<void> WriteImageFile(const std::filesystem::path& file, std::span<const std::uint8_t> bytes);

// What `CreateImageFile` did.
enum class CreateOutcome {
    Written,   // the file did not exist and now holds the bytes
    NameTaken, // something of that name already exists; it was left untouched
};

// Writes `bytes` as a new file `file`. An existing file (or folder, or link)
// of that name is never replaced, not even by a concurrent writer: the final
// name is claimed atomically, and when it is taken the outcome is NameTaken
// and nothing is left behind.
Result<CreateOutcome> CreateImageFile(const std::filesystem::path& file, std::span<const std::uint8_t> bytes);

} // namespace tallyon

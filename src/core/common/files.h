#pragma once
// Reading and writing whole files, and turning their bytes into text.
//
// Text files are UTF-8. A file that is not valid UTF-8 was written by an older
// Chinese installation and is read as GB18030. Every save writes a temporary file
// in the same folder and renames it over the old one, so a crash or a failed
// write never leaves half a file and never loses the previous one.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace tallyon {

// The whole file as bytes. FileNotFound when it does not exist, ReadFailed when
// it cannot be read.
Result<std::string> ReadFileBytes(const std::filesystem::path& file);

// Writes `bytes` crash-safely: temporary file in the same folder, flushed to
// disk, renamed over `file`. On any failure the old file is left as it was and
// the temporary file is removed. Never creates folders (a missing folder fails
// with WriteFailed).
Result<void> WriteFileAtomic(const std::filesystem::path& file, std::string_view bytes);

// The new contents of one file of a set written together.
struct FileContent {
    std::filesystem::path file;
    std::string bytes;
};

// Replaces several files as one save (the files of a results set): each is
// first written to its own temporary file beside it and flushed; only when all
// of them are written are they renamed over the old files, in the given order.
// A failure while writing (a full disk, a read-only folder) leaves every old
// file as it was; only a failing rename, after all were written, can leave the
// files before it replaced (the failure's detail then says so).
Result<void> WriteFilesAtomic(const std::vector<FileContent>& files);

bool IsValidUtf8(std::string_view bytes);

// Text encodings of files.
enum class TextEncoding { Utf8, Gb18030 };

// The encoding a file's bytes are in: UTF-8 when valid (a byte-order mark
// allowed), otherwise GB18030.
TextEncoding DetectEncoding(std::string_view bytes);

// The bytes as UTF-8 text (a leading UTF-8 byte-order mark removed).
std::string DecodeText(std::string_view bytes);

// Conversions between UTF-8 and GB18030 (invalid input bytes become '?').
std::string Gb18030ToUtf8(std::string_view bytes);
std::string Utf8ToGb18030(std::string_view text);

} // namespace tallyon

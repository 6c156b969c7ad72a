#pragma once
// Reading and writing whole files, and turning their bytes into text.
//
// Text files are UTF-8. A file that is not valid UTF-8 was written by an older
// Chinese installation and is read as GB18030. Every save writes a temporary file
// in the same folder and renames it over the old one, so a crash or a failed
// write never leaves half a file and never loses the previous one.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace tallyon {

// The kinds of files the system reads, each with its own size limit: ten times
// the largest file the system writes of that kind (10,000 cards and 500
// questions for the records of a results set), so a real file always fits and
// a device, a sparse file or a stray disk image is refused before it is read.
enum class FileKind {
    Any,          // a file of no fixed kind (report templates, hand-over files)
    Ini,          // settings, language file, card templates, answer keys
    Roster,       // MingCe/*.TXT
    RecordTable,  // B.txt, B.JAN: 19 quoted fields a line
    RecordMatrix, // B.DAN, B.FEN: 500 fields a line
};

// The size limit of a kind, in bytes.
std::uintmax_t FileSizeLimit(FileKind kind);

// The whole file as bytes. Only a regular file (a symbolic link to one
// included) is read, and only up to the size limit of its kind; a device, pipe
// or socket is refused without waiting for it. FileNotFound when it does not
// exist, ReadFailed (detail: the file and the reason) when it is a folder or
// not a regular file or cannot be read, TooLarge beyond the limit.
Result<std::string> ReadFileBytes(const std::filesystem::path& file, FileKind kind = FileKind::Any);

// Whether `file` may be replaced by a write: true when it does not exist or is
// a regular file (a symbolic link to a regular file included). A device, pipe,
// socket or folder at that path is refused with WriteFailed naming it; so is a
// symbolic link when `confinedTo` is given and the link leads out of that
// folder.
Result<void> CheckWriteTarget(const std::filesystem::path& file, const std::filesystem::path& confinedTo = {});

// Whether an export (a workbook, a document) may be written to `file`, given
// the data folder `dataRoot`: CheckWriteTarget, and the target, symbolic links
// followed, is none of the system's data files: no name ending in .CHO, .TXT,
// .DTK, .DAN, .FEN, .JAN or .SET (letter case ignored), and nothing inside the
// data folder except directly in its results folder `resultsFolder`, where the
// desktop program puts its exports. WriteFailed naming the file and the reason.
Result<void> CheckExportTarget(const std::filesystem::path& file, const std::filesystem::path& dataRoot,
                               std::string_view resultsFolder);

// Writes `bytes` crash-safely: temporary file in the same folder, flushed to
// disk, renamed over `file`. A target that exists and is not a regular file is
// refused (CheckWriteTarget) and left as it is. On any failure the old file is left as it was and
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

// Renames `from` over `to` (same folder) and makes the rename durable. One
// step of a multi-file commit; the write-fault hook counts it as one write
// failing at WriteStep::Rename.
Result<void> RenameFile(const std::filesystem::path& from, const std::filesystem::path& to);

// Whether `path` is a regular file (following links) or a folder; false when
// it cannot be looked at.
bool IsRegularFile(const std::filesystem::path& path);
bool IsDirectory(const std::filesystem::path& path);

bool IsValidUtf8(std::string_view bytes);

// Text encodings of files.
enum class TextEncoding { Utf8, Gb18030 };

// The encoding a file's bytes are in: UTF-8 when valid (a byte-order mark
// allowed), otherwise GB18030.
TextEncoding DetectEncoding(std::string_view bytes);

// The bytes as UTF-8 text (a leading UTF-8 byte-order mark removed). Text
// saved as UTF-16 with a byte-order mark (what editors call "Unicode") is
// converted to UTF-8.
std::string DecodeText(std::string_view bytes);

// Whether the bytes start with a UTF-16 byte-order mark.
bool HasUtf16Bom(std::string_view bytes);

// Why the bytes cannot be a text file of the system, or "" when they can:
// UTF-16 without a byte-order mark, or binary data (NUL bytes, or control
// characters other than tab, line ends and form feed in more than a few
// places). UTF-16 with a byte-order mark is text (DecodeText converts it).
std::string NotTextReason(std::string_view bytes);

// A whole file read as text for a reader that refuses what is not text: the
// file's bytes (ReadFileBytes with `kind`) decoded with DecodeText; BadFormat
// naming the file and NotTextReason when they are not text. A missing file is
// FileNotFound as with ReadFileBytes.
Result<std::string> ReadTextFile(const std::filesystem::path& file, FileKind kind);

// Conversions between UTF-8 and GB18030 (invalid input bytes become '?').
std::string Gb18030ToUtf8(std::string_view bytes);
std::string Utf8ToGb18030(std::string_view text);

} // namespace tallyon

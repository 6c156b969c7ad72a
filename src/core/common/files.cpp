#include "common/files.h"
#include "common/write_faults.h"

#include <fcntl.h>
#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <system_error>
#include <vector>

namespace tallyon {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

std::string ErrnoText(int error)
{
    return std::generic_category().message(error);
}

// Closes a descriptor when it goes out of scope, unless released.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return m_fd; }
    // Closes now and reports the result: a delayed write error shows up here.
    int close()
    {
        const int result = ::close(m_fd);
        m_fd = -1;
        return result;
    }

private:
    int m_fd;
};

bool WriteAll(int fd, std::string_view bytes, int& error)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// Creates a new, empty temporary file beside `file`. open(2) with 0666 gives
// it the mode a new file gets under the user's umask. -1 with errno on failure.
int CreateTempFile(const fs::path& folder, const fs::path& file, std::string& tempName)
{
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[24];
        std::snprintf(suffix, sizeof suffix, ".%08x.tmp", static_cast<unsigned>(random()));
        tempName = (folder / ("." + file.filename().string() + suffix)).string();
        const int fd = ::open(tempName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// Converts with iconv; a byte sequence the source encoding cannot hold
// becomes '?' so a damaged file still shows everything around it.
std::string Convert(std::string_view bytes, const char* to, const char* from)
{
    std::string out;
    // ASCII is the same in both encodings; most keys and values are ASCII.
    if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return std::string(bytes);
    iconv_t cd = ::iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        // No converter installed: keep the ASCII bytes, mark the rest.
        for (const char c : bytes)
            out.push_back(static_cast<unsigned char>(c) < 0x80 ? c : '?');
        return out;
    }
    out.resize(bytes.size() * 2 + 16);
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    std::size_t used = 0;
    while (inLeft > 0) {
        char* outPtr = out.data() + used;
        std::size_t outLeft = out.size() - used;
        const std::size_t result = ::iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        used = out.size() - outLeft;
        if (result != static_cast<std::size_t>(-1))
            break;
        if (errno == E2BIG) {
            out.resize(out.size() * 2);
        } else if (errno == EILSEQ || errno == EINVAL) {
            // Invalid or truncated sequence: replace one byte and go on.
            if (out.size() - used < 1)
                out.resize(out.size() * 2);
            out[used++] = '?';
            ++in;
            --inLeft;
        } else {
            break;
        }
    }
    ::iconv_close(cd);
    out.resize(used);
    return out;
}

// The fault a test set for this thread's writes (common/write_faults.h).
struct FaultState {
    bool active = false;
    WriteFault fault;
    int writes = 0;   // writes started since the fault was set
    int failures = 0; // of them, the ones that failed
    std::function<void()> atFailure;
};
thread_local FaultState t_fault;

// Whether the write being made fails at `step`; counted once per write.
class FaultProbe {
public:
    FaultProbe() : m_fails(t_fault.active && t_fault.writes++ >= t_fault.fault.writesBeforeFailure) {}
    bool failsAt(WriteStep step) const
    {
        if (!m_fails || t_fault.fault.step != step)
            return false;
        ++t_fault.failures;
        if (t_fault.atFailure)
            t_fault.atFailure();
        errno = t_fault.fault.error;
        return true;
    }
    // Bytes to write before the simulated failure, or all of them.
    std::string_view allowed(std::string_view bytes) const
    {
        if (!m_fails || t_fault.fault.step != WriteStep::Write)
            return bytes;
        return bytes.substr(0, std::min(bytes.size(), t_fault.fault.bytesBeforeFailure));
    }

private:
    bool m_fails;
};

} // namespace

ScopedWriteFault::ScopedWriteFault(const WriteFault& fault)
{
    t_fault = FaultState{true, fault, 0, 0, {}};
}

ScopedWriteFault::~ScopedWriteFault() { t_fault = FaultState{}; }

int ScopedWriteFault::failures() const { return t_fault.failures; }

void ScopedWriteFault::atFailure(std::function<void()> hook) { t_fault.atFailure = std::move(hook); }

std::uintmax_t FileSizeLimit(FileKind kind)
{
    constexpr std::uintmax_t MiB = 1024 * 1024;
    switch (kind) {
    case FileKind::Ini:
        // An answer key of 500 questions with ten full 255-byte values each is
        // about 1.3 MB; a language file or card template is far smaller.
        return 16 * MiB;
    case FileKind::Roster:
        // 10,000 rows of four fields of up to 255 bytes: about 10 MB.
        return 100 * MiB;
    case FileKind::RecordTable:
        // 10,000 rows of 19 quoted fields, an image path of a few hundred bytes
        // among them: well under 10 MB.
        return 100 * MiB;
    case FileKind::RecordMatrix:
        // 10,000 lines of 500 answers of up to seven option digits: 40 MB.
        return 400 * MiB;
    case FileKind::Any:
        break;
    }
    return 256 * MiB;
}

namespace {

Failure ReadFailure(const fs::path& file, FailureCode code, const std::string& reason)
{
    return MakeFailure(code, file.string() + ": " + reason);
}

std::string SizeText(std::uintmax_t bytes)
{
    return std::to_string(bytes) + " bytes";
}

} // namespace

Result<std::string> ReadFileBytes(const fs::path& file, FileKind kind)
{
    const std::uintmax_t limit = FileSizeLimit(kind);
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return MakeFailure(FailureCode::FileNotFound, file.string());
        return ReadFailure(file, FailureCode::ReadFailed, ErrnoText(errno));
    }
    if (S_ISDIR(info.st_mode))
        return ReadFailure(file, FailureCode::ReadFailed, "is a folder");
    if (!S_ISREG(info.st_mode))
        return ReadFailure(file, FailureCode::ReadFailed, "is not a regular file (a device, pipe or socket)");
    if (static_cast<std::uintmax_t>(info.st_size) > limit)
        return ReadFailure(file, FailureCode::TooLarge,
                           "is too large (" + SizeText(static_cast<std::uintmax_t>(info.st_size)) + ", at most "
                               + SizeText(limit) + " for a file of its kind)");
    // Non-blocking: should the path have become a pipe since the check above,
    // opening it does not wait for a writer; the check below then refuses it.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return ReadFailure(file, FailureCode::ReadFailed, "cannot be opened: " + ErrnoText(errno));
    FileDescriptor in(fd);
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        return ReadFailure(file, FailureCode::ReadFailed, "is not a regular file (a device, pipe or socket)");
    std::string bytes;
    bytes.resize(static_cast<std::size_t>(std::min<std::uintmax_t>(static_cast<std::uintmax_t>(info.st_size), limit)));
    std::size_t used = 0;
    while (true) {
        if (used == bytes.size()) {
            // The file grew since it was measured: read on, within the limit.
            if (used > limit)
                return ReadFailure(file, FailureCode::TooLarge,
                                   "is too large (more than " + SizeText(limit) + " for a file of its kind)");
            bytes.resize(std::min<std::uintmax_t>(std::max<std::size_t>(used * 2, 4096), limit + 1));
        }
        const ssize_t got = ::read(fd, bytes.data() + used, bytes.size() - used);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return ReadFailure(file, FailureCode::ReadFailed, "read error: " + ErrnoText(errno));
        }
        if (got == 0)
            break;
        used += static_cast<std::size_t>(got);
    }
    if (used > limit)
        return ReadFailure(file, FailureCode::TooLarge,
                           "is too large (more than " + SizeText(limit) + " for a file of its kind)");
    bytes.resize(used);
    return bytes;
}

Result<void> CheckWriteTarget(const fs::path& file, const fs::path& confinedTo)
{
    struct stat link {};
    if (::lstat(file.c_str(), &link) != 0)
        return {}; // nothing there yet (or its folder is missing: the write reports that)
    if (S_ISLNK(link.st_mode) && !confinedTo.empty()) {
        std::error_code error;
        const fs::path target = fs::weakly_canonical(file, error);
        const fs::path root = fs::weakly_canonical(confinedTo, error);
        const auto [rootEnd, targetAt] = std::mismatch(root.begin(), root.end(), target.begin(), target.end());
        if (error || rootEnd != root.end())
            return MakeFailure(FailureCode::WriteFailed,
                               file.string() + ": is a symbolic link that leads out of the data folder");
    }
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0)
        return {}; // a dangling link: the write creates its target
    if (S_ISDIR(info.st_mode))
        return MakeFailure(FailureCode::WriteFailed, file.string() + ": is a folder");
    if (!S_ISREG(info.st_mode))
        return MakeFailure(FailureCode::WriteFailed,
                           file.string() + ": is not a regular file (a device, pipe or socket) and is never replaced");
    return {};
}

namespace {

bool IsInside(const fs::path& file, const fs::path& folder)
{
    const auto [folderEnd, fileAt] = std::mismatch(folder.begin(), folder.end(), file.begin(), file.end());
    return folderEnd == folder.end() && fileAt != file.end();
}

bool EqualsFolded(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

} // namespace

Result<void> CheckExportTarget(const fs::path& file, const fs::path& dataRoot, std::string_view resultsFolder)
{
    if (auto target = CheckWriteTarget(file); !target)
        return target;
    std::error_code error;
    const fs::path resolved = fs::weakly_canonical(fs::absolute(file, error), error);
    const fs::path root = fs::weakly_canonical(fs::absolute(dataRoot, error), error);
    for (const fs::path* name : {&file, &resolved}) {
        const std::string extension = name->extension().string();
        for (std::string_view data : {".CHO", ".TXT", ".DTK", ".DAN", ".FEN", ".JAN", ".SET"})
            if (EqualsFolded(extension, data))
                return MakeFailure(FailureCode::WriteFailed, file.string() + ": an export never replaces a "
                                                                 + std::string(data) + " data file");
    }
    if (!root.empty() && IsInside(resolved, root)) {
        const fs::path relative = resolved.lexically_relative(root);
        const bool inResults = std::distance(relative.begin(), relative.end()) == 2
                               && EqualsFolded(relative.begin()->string(), resultsFolder);
        if (!inResults)
            return MakeFailure(FailureCode::WriteFailed, file.string() + ": an export never writes into the data "
                                                             "folder, except its " + std::string(resultsFolder)
                                                             + " folder");
    }
    return {};
}

namespace {

// A file written under its temporary name beside the target, waiting to
// replace it.
struct PreparedFile {
    fs::path file;   // the target (a symbolic link resolved)
    fs::path folder;
    std::string tempName;
    FaultProbe probe;
};

Failure WriteFailure(const fs::path& file, int code)
{
    return MakeFailure(FailureCode::WriteFailed, file.string() + ": " + ErrnoText(code));
}

// Writes `bytes` to a new temporary file beside `requested`, flushed to disk.
// On failure nothing is left behind.
Result<PreparedFile> PrepareFile(const fs::path& requested, std::string_view bytes)
{
    std::error_code error;
    PreparedFile prepared;
    // Writing through a symbolic link replaces the file it points to, not the
    // link itself.
    prepared.file = requested;
    if (fs::is_symlink(fs::symlink_status(requested, error))) {
        const fs::path target = fs::weakly_canonical(requested, error);
        if (!error)
            prepared.file = target;
    }
    if (auto target = CheckWriteTarget(requested); !target)
        return target.error();
    const fs::path& file = prepared.file;
    prepared.folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
    if (!fs::is_directory(prepared.folder, error))
        return MakeFailure(FailureCode::WriteFailed, file.string() + ": folder does not exist");
    if (fs::is_directory(file, error))
        return MakeFailure(FailureCode::WriteFailed, file.string() + ": is a folder");

    // The temporary file sits beside the target so the rename stays on one
    // file system and is atomic.
    const FaultProbe& probe = prepared.probe;
    const int fd = probe.failsAt(WriteStep::CreateTemporary) ? -1 : CreateTempFile(prepared.folder, file, prepared.tempName);
    if (fd < 0)
        return WriteFailure(file, errno);
    FileDescriptor temp(fd);
    auto fail = [&](int code) -> Result<PreparedFile> {
        if (temp.get() >= 0)
            temp.close();
        ::unlink(prepared.tempName.c_str());
        return WriteFailure(file, code);
    };

    int writeError = 0;
    if (!WriteAll(temp.get(), probe.allowed(bytes), writeError))
        return fail(writeError);
    if (probe.failsAt(WriteStep::Write))
        return fail(errno);
    // A replaced file keeps its permissions.
    struct stat old {};
    if (::stat(file.c_str(), &old) == 0 && ::fchmod(temp.get(), old.st_mode & 07777) != 0)
        return fail(errno);
    if (probe.failsAt(WriteStep::Sync) || ::fsync(temp.get()) != 0)
        return fail(errno);
    if (temp.close() != 0)
        return fail(errno);
    return prepared;
}

// Renames the prepared file over its target. On failure the temporary file is
// removed and the target stays as it was.
Result<void> CommitFile(const PreparedFile& prepared)
{
    if (prepared.probe.failsAt(WriteStep::Rename) || ::rename(prepared.tempName.c_str(), prepared.file.c_str()) != 0) {
        const int code = errno;
        ::unlink(prepared.tempName.c_str());
        return WriteFailure(prepared.file, code);
    }
    // Make the rename itself durable; a failure here cannot undo the write.
    const int dirFd = ::open(prepared.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return {};
}

} // namespace

Result<void> WriteFileAtomic(const fs::path& requested, std::string_view bytes)
{
    auto prepared = PrepareFile(requested, bytes);
    if (!prepared)
        return prepared.error();
    return CommitFile(*prepared);
}

Result<void> RenameFile(const fs::path& from, const fs::path& to)
{
    const FaultProbe probe;
    if (probe.failsAt(WriteStep::Rename) || ::rename(from.c_str(), to.c_str()) != 0)
        return WriteFailure(to, errno);
    const fs::path folder = to.has_parent_path() ? to.parent_path() : fs::path(".");
    const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return {};
}

Result<void> WriteFilesAtomic(const std::vector<FileContent>& files)
{
    std::vector<PreparedFile> prepared;
    for (const FileContent& content : files) {
        auto file = PrepareFile(content.file, content.bytes);
        if (!file) {
            for (const PreparedFile& done : prepared)
                ::unlink(done.tempName.c_str());
            return file.error();
        }
        prepared.push_back(std::move(*file));
    }
    for (std::size_t i = 0; i < prepared.size(); ++i) {
        if (auto committed = CommitFile(prepared[i]); !committed) {
            for (std::size_t k = i + 1; k < prepared.size(); ++k)
                ::unlink(prepared[k].tempName.c_str());
            Failure failure = committed.error();
            if (i > 0)
                failure.detail += " (the files before it were replaced)";
            return failure;
        }
    }
    return {};
}

bool IsRegularFile(const std::filesystem::path& path)
{
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

bool IsDirectory(const std::filesystem::path& path)
{
    std::error_code error;
    return std::filesystem::is_directory(path, error);
}

bool IsValidUtf8(std::string_view bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t length;
        char32_t code;
        char32_t minimum;
        if ((c & 0xE0) == 0xC0) {
            length = 2, code = c & 0x1F, minimum = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            length = 3, code = c & 0x0F, minimum = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            length = 4, code = c & 0x07, minimum = 0x10000;
        } else {
            return false;
        }
        if (i + length > n)
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            if ((p[i + k] & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (p[i + k] & 0x3F);
        }
        // Overlong forms, UTF-16 surrogates and values beyond Unicode are invalid.
        if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

TextEncoding DetectEncoding(std::string_view bytes)
{
    return IsValidUtf8(bytes) ? TextEncoding::Utf8 : TextEncoding::Gb18030;
}

bool HasUtf16Bom(std::string_view bytes)
{
    return bytes.size() >= 2
           && ((bytes[0] == '\xFF' && bytes[1] == '\xFE') || (bytes[0] == '\xFE' && bytes[1] == '\xFF'));
}

std::string NotTextReason(std::string_view bytes)
{
    if (HasUtf16Bom(bytes))
        return {};
    std::size_t nulAtEven = 0, nulAtOdd = 0, controls = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c == 0)
            ++(i % 2 == 0 ? nulAtEven : nulAtOdd);
        else if ((c < 0x20 && c != '\t' && c != '\r' && c != '\n' && c != '\f') || c == 0x7F)
            ++controls;
    }
    const std::size_t nuls = nulAtEven + nulAtOdd;
    // ASCII text in UTF-16 has a NUL in every other byte, all on one side.
    if (nuls > 0 && nuls * 4 >= bytes.size() && (nulAtEven == 0 || nulAtOdd == 0))
        return "is UTF-16 text without a byte-order mark (save it as UTF-8)";
    if (nuls > 0)
        return "holds binary data (NUL bytes), not text";
    // A stray control character in a name is a person's typing; many are not.
    if (controls > 8 && controls * 100 > bytes.size())
        return "holds binary data (control characters), not text";
    return {};
}

Result<std::string> ReadTextFile(const fs::path& file, FileKind kind)
{
    auto bytes = ReadFileBytes(file, kind);
    if (!bytes)
        return bytes.error();
    if (const std::string reason = NotTextReason(*bytes); !reason.empty())
        return MakeFailure(FailureCode::BadFormat, file.string() + ": " + reason);
    return DecodeText(*bytes);
}

std::string DecodeText(std::string_view bytes)
{
    if (HasUtf16Bom(bytes))
        return Convert(bytes, "UTF-8", "UTF-16");
    if (DetectEncoding(bytes) == TextEncoding::Utf8) {
        if (bytes.substr(0, kUtf8Bom.size()) == kUtf8Bom)
            bytes.remove_prefix(kUtf8Bom.size());
        return std::string(bytes);
    }
    return Gb18030ToUtf8(bytes);
}

std::string Gb18030ToUtf8(std::string_view bytes)
{
    return Convert(bytes, "UTF-8", "GB18030");
}

std::string Utf8ToGb18030(std::string_view text)
{
    return Convert(text, "GB18030", "UTF-8");
}

} // namespace tallyon

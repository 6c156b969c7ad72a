/*
 * Writes export files into a folder without overwriting any file already there. The bytes, or a
 * caller's writer, go first to a hidden temporary file made by mkstemp in the target folder.
 * MoveToNewName then tries "<stem><ext>", "<stem> (2)<ext>" and so on, moves the file to the first
 * free name and syncs the folder. FileStem turns a report title into a name that stays inside the
 * folder. On failure the temporary file is removed and WriteFailed carries the path and the
 * system's message.
 */
#include "reports/export_files.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "common/text.h"

namespace tallyon {
namespace fs = std::filesystem;

namespace {

Failure WriteFailure(const fs::path& file, int error)
{
    return MakeFailure(FailureCode::WriteFailed, file.string() + ": " + std::generic_category().message(error));
}

// write may store fewer bytes than asked, so the rest goes out in further calls; an interrupted
// call is retried, and any other error stops with errno set.
bool WriteAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// Moves `from` to `to` unless `to` exists. EEXIST when it does.
int MoveWithoutReplacing(const fs::path& from, const fs::path& to)
{
    // renameat2 with RENAME_NOREPLACE does the check and the move in one step; failing with EEXIST
    // means the name is taken.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno == EEXIST)
        return EEXIST;
    // File systems without the no-replace rename: a hard link fails on an
    // existing name just as well.
    if (::link(from.c_str(), to.c_str()) == 0) {
        ::unlink(from.c_str());
        return 0;
    }
    if (errno == EEXIST)
        return EEXIST;
    // No hard links either (FAT on a USB stick): check, then rename.
    std::error_code error;
    if (fs::exists(to, error))
        return EEXIST;
    if (::rename(from.c_str(), to.c_str()) == 0)
        return 0;
    return errno;
}

} // namespace

std::string FileStem(std::string_view text)
{
    std::string stem;
    for (const char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        // Slashes and control characters become '_', so "Math/Final" gives "Math_Final" and a
        // title cannot point into another folder.
        stem += (c == '/' || c == '\\' || u < 0x20 || u == 0x7F) ? '_' : c;
    }
    stem = Trim(stem);
    // A stem that is empty after trimming, or is "." or "..", becomes "report".
    if (stem.empty() || stem == "." || stem == "..")
        stem = "report";
    return stem;
}

namespace {

// Moves the written temporary file to "<folder>/<base><extension>" or the
// first free numbered name; removes it when that fails.
Result<fs::path> MoveToNewName(const std::string& tempName, const fs::path& folder, const std::string& base,
                               std::string_view extension)
{
    for (int number = 1; number <= kMaxNumberedExports; ++number) {
        std::string name = base;
        // The first try has no number; the second try is "<base> (2)<ext>".
        if (number > 1)
            name += " (" + std::to_string(number) + ")";
        name += extension;
        const fs::path target = folder / name;
        const int result = MoveWithoutReplacing(tempName, target);
        if (result == 0) {
            // Syncing the folder makes the new name itself survive a crash, not only the file's
            // contents.
            const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (dir >= 0) {
                ::fsync(dir);
                ::close(dir);
            }
            return target;
        }
        // Only a taken name moves on to the next number; any other error stops the loop and
        // removes the temporary file.
        if (result != EEXIST) {
            ::unlink(tempName.c_str());
            return WriteFailure(target, result);
        }
    }
    ::unlink(tempName.c_str());
    return MakeFailure(FailureCode::WriteFailed, "too many exports named " + base + " in " + folder.string());
}

} // namespace

Result<fs::path> WriteNewFile(const fs::path& folder, std::string_view stem, std::string_view extension,
                              std::string_view bytes)
{
    const std::string base = FileStem(stem);
    // The temporary file is made in the target folder so the final move stays on one file system.
    std::string tempName = (folder / ".tallyon-export-XXXXXX").string();
    const int fd = ::mkstemp(tempName.data());
    if (fd < 0)
        return WriteFailure(folder, errno);
    ::fchmod(fd, 0644);
    const bool written = WriteAll(fd, bytes) && ::fsync(fd) == 0;
    // errno is saved before close, which may overwrite it; when close itself fails after a good
    // write, close's own errno is reported.
    const int writeError = errno;
    if (::close(fd) != 0 || !written) {
        ::unlink(tempName.c_str());
        return WriteFailure(folder / (base + std::string(extension)), written ? errno : writeError);
    }
    return MoveToNewName(tempName, folder, base, extension);
}

Result<fs::path> WriteNewFileWith(const fs::path& folder, std::string_view stem, std::string_view extension,
                                  const std::function<Result<void>(const fs::path&)>& write)
{
    const std::string base = FileStem(stem);
    std::string tempName = (folder / ".tallyon-export-XXXXXX").string();
    const int fd = ::mkstemp(tempName.data());
    if (fd < 0)
        return WriteFailure(folder, errno);
    ::close(fd);
    if (auto written = write(tempName); !written) {
        ::unlink(tempName.c_str());
        return written.error();
    }
    ::chmod(tempName.c_str(), 0644);
    return MoveToNewName(tempName, folder, base, extension);
}

} // namespace tallyon

#include "imaging/image_file_output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/files.h"

namespace tallyon {
namespace {

Failure WriteFailure(const std::filesystem::path& file, const char* what, int error)
{
    return MakeFailure(FailureCode::WriteFailed,
                       file.string() + ": " + what + ": " + std::strerror(error));
}

// A temporary file beside `file`, opened for writing; removed by the destructor
// unless `release` was called.
class TempFile {
public:
    explicit TempFile(const std::filesystem::path& file)
    {
        std::string pattern = (file.parent_path() / ("." + file.filename().string() + ".XXXXXX")).string();
        if (file.parent_path().empty())
            pattern = "." + file.filename().string() + ".XXXXXX";
        m_fd = ::mkostemp(pattern.data(), O_CLOEXEC);
        m_error = errno;
        if (m_fd >= 0)
            m_path = pattern;
    }
    ~TempFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        if (!m_path.empty())
            ::unlink(m_path.c_str());
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    bool isOpen() const { return m_fd >= 0; }
    int openError() const { return m_error; }
    const std::string& path() const { return m_path; }

    // Writes all bytes and flushes them to disk; errno describes a failure.
    bool writeAll(std::span<const std::uint8_t> bytes)
    {
        const std::uint8_t* p = bytes.data();
        std::size_t left = bytes.size();
        while (left > 0) {
            const ssize_t n = ::write(m_fd, p, left);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                return false;
            }
            p += n;
            left -= static_cast<std::size_t>(n);
        }
        // Files are created 0600 by mkostemp; give them the usual permissions.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(m_fd, 0666 & ~mask);
        if (::fsync(m_fd) != 0)
            return false;
        const int fd = m_fd;
        m_fd = -1;
        return ::close(fd) == 0;
    }

    // The temporary name is no longer ours to remove (it was renamed).
    void release() { m_path.clear(); }

private:
    int m_fd = -1;
    int m_error = 0;
    std::string m_path;
};

} // namespace

Result<void> WriteImageFile(const std::filesystem::path& file, std::span<const std::uint8_t> bytes)
{
    if (file.empty() || !file.has_filename())
        return MakeFailure(FailureCode::InvalidName, "no file name given");
    return WriteFileAtomic(file, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

Result<CreateOutcome> CreateImageFile(const std::filesystem::path& file, std::span<const std::uint8_t> bytes)
{
    if (file.empty() || !file.has_filename())
        return MakeFailure(FailureCode::InvalidName, "no file name given");
    struct stat info {};
    if (::lstat(file.c_str(), &info) == 0)
        return CreateOutcome::NameTaken;
    TempFile temp(file);
    if (!temp.isOpen())
        return WriteFailure(file, "cannot create a temporary file", temp.openError());
    if (!temp.writeAll(bytes))
        return WriteFailure(file, "cannot write", errno);
    // The final name is claimed by an operation that fails when it exists, so
    // two writers can never both get it: a no-replace rename where the file
    // system has one, otherwise a hard link.
    if (::renameat2(AT_FDCWD, temp.path().c_str(), AT_FDCWD, file.c_str(), RENAME_NOREPLACE) == 0) {
        temp.release();
        return CreateOutcome::Written;
    }
    if (errno == EEXIST)
        return CreateOutcome::NameTaken;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return WriteFailure(file, "cannot create", errno);
    if (::link(temp.path().c_str(), file.c_str()) != 0) {
        if (errno == EEXIST)
            return CreateOutcome::NameTaken;
        return WriteFailure(file, "cannot create", errno);
    }
    return CreateOutcome::Written;
}

} // namespace tallyon

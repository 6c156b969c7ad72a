#include "shell/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>
#include <utility>

namespace tallyon {

InstanceLock InstanceLock::Acquire(const std::filesystem::path& dataFolder)
{
    const std::filesystem::path file = dataFolder / kInstanceLockFile;
    // Close-on-exec: programs started from here (an office application, an
    // image editor) must not inherit the lock and keep it after we end.
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0)
        return InstanceLock(State::Unavailable, -1);
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR)
            continue;
        const State state = errno == EWOULDBLOCK ? State::HeldElsewhere : State::Unavailable;
        ::close(fd);
        return InstanceLock(state, -1);
    }
    // For a person looking at the folder: which process holds it.
    const std::string pid = std::to_string(::getpid()) + "\n";
    if (::ftruncate(fd, 0) == 0) {
        [[maybe_unused]] const ssize_t written = ::pwrite(fd, pid.data(), pid.size(), 0);
    }
    return InstanceLock(State::Acquired, fd);
}

InstanceLock InstanceLock::AcquireWaiting(const std::filesystem::path& dataFolder, std::chrono::milliseconds patience)
{
    const auto until = std::chrono::steady_clock::now() + patience;
    while (true) {
        InstanceLock lock = Acquire(dataFolder);
        if (lock.state() != State::HeldElsewhere || std::chrono::steady_clock::now() >= until)
            return lock;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

InstanceLock::InstanceLock(InstanceLock&& other) noexcept
    : m_state(other.m_state), m_fd(std::exchange(other.m_fd, -1))
{
}

InstanceLock& InstanceLock::operator=(InstanceLock&& other) noexcept
{
    if (this != &other) {
        release();
        m_state = other.m_state;
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

InstanceLock::~InstanceLock()
{
    release();
}

void InstanceLock::release()
{
    if (m_fd >= 0) {
        // The file stays: removing it could let a third start lock a new file
        // while a second one still waits on the old one.
        ::close(m_fd);
        m_fd = -1;
    }
}

} // namespace tallyon

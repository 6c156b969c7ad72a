#pragma once
// One running program per data folder. The first start takes an exclusive lock
// on a lock file in the data folder and holds it until it ends; a second start
// finds the lock taken and ends silently, leaving the first untouched. The lock
// belongs to the open file, so the system drops it when a process ends in any
// way: a lock file left behind by a crashed program never blocks a start.

#include <chrono>
#include <filesystem>

namespace tallyon {

// Name of the lock file in the data folder.
inline constexpr const char* kInstanceLockFile = ".tallyon.lock";

class InstanceLock {
public:
    enum class State {
        Acquired,      // this process is the one instance
        HeldElsewhere, // another process holds the lock: end silently
        Unavailable    // no lock file can be made (missing or read-only folder): run unguarded
    };

    // Tries to take the lock of `dataFolder` without waiting.
    static InstanceLock Acquire(const std::filesystem::path& dataFolder);

    // Takes the same lock for a writer that is not the desktop program (the
    // batch tool's saves), waiting up to `patience` for another writer to
    // finish; HeldElsewhere when it still holds the lock then.
    static InstanceLock AcquireWaiting(const std::filesystem::path& dataFolder, std::chrono::milliseconds patience);

    InstanceLock(InstanceLock&& other) noexcept;
    InstanceLock& operator=(InstanceLock&& other) noexcept;
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;
    ~InstanceLock(); // releases the lock

    State state() const { return m_state; }
    bool anotherInstanceRuns() const { return m_state == State::HeldElsewhere; }

private:
    InstanceLock(State state, int fd) : m_state(state), m_fd(fd) {}
    void release();

    State m_state = State::Unavailable;
    int m_fd = -1;
};

} // namespace tallyon

/*
 * Checks InstanceLock, which guards a folder against a second running copy through the file
 * kInstanceLockFile holding the holder's process id and a newline. A refused start leaves the file
 * as it was, a moved lock keeps blocking, and assigning another lock over it releases the old one.
 * A lock left by a process that ended without releasing it does not block, and a missing folder
 * gives Unavailable without being created.
 */
#include "shell/single_instance.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "support/test_support.h"

namespace tallyon {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::TempDir;

TEST(InstanceLock, SecondStartFindsTheFirst)
{
    TempDir dir;
    InstanceLock first = InstanceLock::Acquire(dir.path());
    ASSERT_EQ(first.state(), InstanceLock::State::Acquired);
    const std::string holder = ReadFile(dir / kInstanceLockFile);
    EXPECT_EQ(holder, std::to_string(::getpid()) + "\n");

    {
        // Even inside the same process, a second Acquire is refused while the first lock is held.
        const InstanceLock second = InstanceLock::Acquire(dir.path());
        EXPECT_TRUE(second.anotherInstanceRuns());
    }
    // The refused start changed nothing: the first still holds the lock.
    EXPECT_EQ(ReadFile(dir / kInstanceLockFile), holder);
    EXPECT_TRUE(InstanceLock::Acquire(dir.path()).anotherInstanceRuns());

    // The lock now lives in moved and still blocks other starts.
    InstanceLock moved = std::move(first);
    EXPECT_TRUE(InstanceLock::Acquire(dir.path()).anotherInstanceRuns());
    // The folder elsewhere does not exist, so moved becomes an Unavailable lock while the one it
    // held is released.
    moved = InstanceLock::Acquire(dir / "elsewhere"); // releases the old lock
    EXPECT_EQ(InstanceLock::Acquire(dir.path()).state(), InstanceLock::State::Acquired);
}

TEST(InstanceLock, LockOfACrashedProcessDoesNotBlock)
{
    TempDir dir;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child leaves through _exit, which skips destructors, so the lock is never released by
    // the code, only by the end of the process.
    if (child == 0) {
        // Takes the lock and ends without releasing it, like a crash.
        const InstanceLock lock = InstanceLock::Acquire(dir.path());
        ::_exit(lock.state() == InstanceLock::State::Acquired ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Exit code 0 proves that the child really held the lock.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // The lock file outlives the child, yet the next Acquire succeeds, so the file's mere presence
    // does not block a start.
    EXPECT_TRUE(fs::exists(dir / kInstanceLockFile));
    EXPECT_EQ(InstanceLock::Acquire(dir.path()).state(), InstanceLock::State::Acquired);
}

TEST(InstanceLock, MissingFolderRunsUnguarded)
{
    TempDir dir;
    EXPECT_EQ(InstanceLock::Acquire(dir / "missing").state(), InstanceLock::State::Unavailable);
    // Acquire does not create the folder it is asked to guard.
    EXPECT_FALSE(fs::exists(dir / "missing"));
}

} // namespace
} // namespace tallyon

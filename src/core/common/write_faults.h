#pragma once
// A test hook of the crash-safe writes (WriteFileAtomic in common/files.h):
// makes the writes of the calling thread fail at one step, as a full disk, a
// read-only folder, a failing device or a crash between the steps would. Only
// tests set it; without a fault every write runs normally.

#include <cerrno>
#include <cstddef>
#include <functional>

namespace tallyon {

enum class WriteStep {
    CreateTemporary, // the temporary file cannot be created (a read-only folder)
    Write,           // writing the bytes fails part way (a full disk)
    Sync,            // flushing them to the disk fails (a failing device)
    Rename,          // the temporary file cannot replace the old one (also
                     // a RenameFile of a set's commit)
};

struct WriteFault {
    WriteStep step = WriteStep::Write;
    int error = ENOSPC;                 // the errno the failing step reports
    std::size_t bytesBeforeFailure = 0; // Write: bytes that reach the temporary file first
    int writesBeforeFailure = 0;        // whole writes that succeed first; every later one fails
};

// Sets `fault` for the calling thread while it lives (faults do not nest: the
// destructor clears it).
class ScopedWriteFault {
public:
    explicit ScopedWriteFault(const WriteFault& fault);
    ~ScopedWriteFault();
    ScopedWriteFault(const ScopedWriteFault&) = delete;
    ScopedWriteFault& operator=(const ScopedWriteFault&) = delete;

    // Writes that failed through the fault so far.
    int failures() const;

    // Calls `hook` each time the step fails, before the failing write cleans up
    // or its caller goes on: the files are then as a process killed at that
    // moment would leave them.
    void atFailure(std::function<void()> hook);
};

} // namespace tallyon

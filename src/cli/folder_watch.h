#pragma once
// Watching a scan folder for the batch tool: inotify tells which files
// changed, CardArrivals decides when each is complete, and every set of files
// that became ready together is handed to `grade` as one batch.
//
// The files already in the folder when the watch starts are the first batch.
// The watch runs until SIGINT or SIGTERM (the batch in progress is finished
// first) or, with `idleExit`, until nothing has arrived or been pending for
// that long.

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/result.h"
#include "grading/card_arrivals.h"

namespace tallyon::cli {

struct WatchOptions {
    ArrivalOptions arrivals;
    std::optional<std::chrono::milliseconds> idleExit;
};

using WatchBatch = std::function<void(const std::vector<std::filesystem::path>& pages)>;

// Fails (with the reason) when the folder cannot be watched, or when it goes
// away while watched (the batches graded so far stay graded).
Result<void> WatchFolder(const std::filesystem::path& folder, const WatchOptions& options, const WatchBatch& grade);

} // namespace tallyon::cli

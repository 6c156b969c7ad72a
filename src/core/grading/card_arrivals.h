#pragma once
// Card files arriving in a watched folder: which of them are complete and may
// be read.
//
// A scanner or a copy writes a file in pieces, and a network share may pause
// between them. A file is handed over only when
//   - its size and modification time have not changed for `settle`, and
//   - it reads completely: a JPEG ends with its end-of-image marker, a PNG
//     with its end chunk, a BMP holds the size its header gives, a PDF ends
//     with "%%EOF", every page of a TIFF decodes.
// A file that stays unchanged but incomplete for `giveUp` is handed over all
// the same, so the reading reports it as unreadable instead of waiting for
// ever. Each name is handed over once. The tracker only looks at files: the
// caller feeds it the names that changed (from inotify, QFileSystemWatcher or
// a listing) and the clock, so tests drive it step by step.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <vector>

namespace tallyon {

using ArrivalClock = std::chrono::steady_clock;

struct ArrivalOptions {
    std::chrono::milliseconds settle{1000};  // unchanged this long before it is checked
    std::chrono::milliseconds giveUp{60000}; // unchanged but incomplete this long: hand it over
};

// The names a watched folder takes: those of a folder run (".jpg", ".bmp")
// and the multi-page files (".pdf", ".tif", ".tiff"), letter case ignored.
bool IsWatchedCardName(const std::filesystem::path& file);

// True when the file's bytes are complete by the rules above; a file of no
// known format is complete (its reading will say what it is).
bool CardFileComplete(const std::filesystem::path& file);

class CardArrivals {
public:
    explicit CardArrivals(ArrivalOptions options = {}) : m_options(options) {}

    // A file was created, written, closed or moved in. Names that are not
    // watched card names, and names already handed over, are ignored; a
    // pending file whose size and time are as before stays as it was.
    void noteChange(const std::filesystem::path& file, ArrivalClock::time_point now);
    // Every watched card file of the folder, as at the start of the watch.
    void noteFolder(const std::filesystem::path& folder, ArrivalClock::time_point now);

    // The files that became ready, in folder-run order (JPEG, then BMP, then
    // PDF and TIFF, each group in name order), each expanded into its pages
    // (ExpandCardPages). A file that vanished is forgotten.
    std::vector<std::filesystem::path> takeReady(ArrivalClock::time_point now);

    // Files seen but not yet handed over.
    std::size_t pendingCount() const { return m_pending.size(); }

private:
    struct Pending {
        std::uintmax_t size = 0;
        std::filesystem::file_time_type modified{};
        ArrivalClock::time_point changed{}; // when size or time last changed
    };
    ArrivalOptions m_options;
    std::map<std::filesystem::path, Pending> m_pending;
    std::set<std::filesystem::path> m_done;
};

} // namespace tallyon

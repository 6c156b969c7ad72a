#include "grading/ordered_reader.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

#include "imaging/decode_limits.h"
#include "recognition/card_file_reader.h"

namespace tallyon {

namespace fs = std::filesystem;

namespace {

Orientation Normalised(Orientation orientation)
{
    return orientation == Orientation::Unknown ? Orientation::Upright : orientation;
}

// A card read with orientation `used` carried in, while the card before it in
// the list actually left `actual`: the reading stands when both are the same
// or when the card decided its orientation itself (a corner strictly darkest).
// Otherwise it is read again.
bool NeedsReRead(const CardReading& reading, Orientation used, Orientation actual)
{
    return Normalised(used) != Normalised(actual) && reading.orientationCarried;
}

// Cards read ahead of the one being handed over, per reading thread: bounds
// the memory of a run whatever the folder size (each holds its reading, the
// decoded picture is gone by then).
constexpr std::size_t kReadAheadPerThread = 4;

CardReading ReadSafely(const CardReader& reader, const fs::path& image, const CardTemplate& cardTemplate,
                       const ReadOptions& options, Orientation previous)
{
    try {
        return reader(image, cardTemplate, options, previous);
    } catch (const std::exception& error) {
        // A reader never throws by contract; should one, the card is
        // unreadable and the run goes on.
        CardReading reading;
        reading.orientation = previous;
        reading.failure = MakeFailure(FailureCode::Other, error.what());
        return reading;
    }
}

// A failed reading that ended before its orientation was looked for (no
// frame, no corners: a blank page, another kind of sheet, a file that does not
// decode) depends on the orientation carried in only through the orientation
// it hands on: reading it again with `actual` would fail the same way. Makes
// it what reading it again would give and returns true; false when it must be
// read again.
bool TakeCarriedWithoutReading(CardReading& reading, Orientation used, Orientation actual)
{
    if (reading.success || reading.orientationReached)
        return false;
    // The reader hands on the orientation it was given.
    if (used != Orientation::Unknown && reading.orientation == used) {
        reading.orientation = actual;
        return true;
    }
    // Without a frame nothing is kept of the reading's orientation, and
    // Unknown hands on the actual one as well.
    return !reading.frame.found && reading.orientation == Orientation::Unknown;
}

} // namespace

CardReader DefaultCardReader()
{
    return [](const fs::path& image, const CardTemplate& cardTemplate, const ReadOptions& options,
              Orientation previous) {
        const DecodeBudgetScope budget; // the picture stays counted while the card is read
        return ReadCardFile(image, cardTemplate, options, previous);
    };
}

Orientation CarriedAfter(const CardReading& reading, Orientation carried)
{
    return reading.orientation != Orientation::Unknown ? reading.orientation : carried;
}

OrderedReadSummary ReadCardsInOrder(const std::vector<fs::path>& images, const CardTemplate& cardTemplate,
                                    const ReadOptions& options, int threads, std::stop_token stop,
                                    const ReadingHandler& onCard, const OrderedReadOptions& run)
{
    OrderedReadSummary summary;
    summary.carried = run.carried;
    const std::size_t n = images.size();

    // Hands card i over in list order; true when the run goes on.
    const auto handOver = [&](std::size_t i, CardReading& reading) {
        summary.carried = CarriedAfter(reading, summary.carried);
        ++summary.handed;
        const bool goOn = onCard(i, reading);
        if (!goOn || stop.stop_requested()) {
            summary.stopped = i + 1 < n;
            return false;
        }
        return true;
    };

    const std::size_t workers = std::min<std::size_t>(static_cast<std::size_t>(std::max(threads, 1)), n);
    if (workers <= 1) {
        for (std::size_t i = 0; i < n; ++i) {
            CardReading reading = ReadSafely(run.reader, images[i], cardTemplate, options, summary.carried);
            if (!handOver(i, reading))
                break;
        }
        return summary;
    }

    struct Shared {
        std::mutex mutex;
        std::condition_variable changed;
        std::vector<std::unique_ptr<CardReading>> done;
        std::size_t next = 0;
        std::size_t handed = 0;
        bool cancelled = false;
    } shared;
    shared.done.resize(n);
    const std::size_t window = workers * kReadAheadPerThread + 1;
    const Orientation guess = run.carried;

    // However the loop ends (a handler may throw), the workers are told to stop
    // before the pool joins them: declared after the pool, it runs first.
    struct CancelOnExit {
        Shared& shared;
        ~CancelOnExit()
        {
            {
                std::lock_guard lock(shared.mutex);
                shared.cancelled = true;
            }
            shared.changed.notify_all();
        }
    };
    std::vector<std::jthread> pool;
    CancelOnExit cancelOnExit{shared};
    for (std::size_t t = 0; t < workers; ++t)
        pool.emplace_back([&] {
            while (true) {
                std::size_t i = 0;
                {
                    std::unique_lock lock(shared.mutex);
                    shared.changed.wait(lock, [&] {
                        return shared.cancelled || shared.next >= n || shared.next < shared.handed + window;
                    });
                    if (shared.cancelled || shared.next >= n)
                        return;
                    i = shared.next++;
                }
                auto reading = std::make_unique<CardReading>(
                    ReadSafely(run.reader, images[i], cardTemplate, options, guess));
                {
                    std::lock_guard lock(shared.mutex);
                    shared.done[i] = std::move(reading);
                }
                shared.changed.notify_all();
            }
        });

    for (std::size_t i = 0; i < n; ++i) {
        std::unique_ptr<CardReading> reading;
        {
            std::unique_lock lock(shared.mutex);
            shared.changed.wait(lock, [&] { return shared.done[i] != nullptr; });
            reading = std::move(shared.done[i]);
        }
        if (NeedsReRead(*reading, guess, summary.carried)
            && !TakeCarriedWithoutReading(*reading, guess, summary.carried))
            *reading = ReadSafely(run.reader, images[i], cardTemplate, options, summary.carried);
        const bool goOn = handOver(i, *reading);
        {
            std::lock_guard lock(shared.mutex);
            shared.handed = i + 1;
            shared.cancelled = !goOn;
        }
        shared.changed.notify_all();
        if (!goOn)
            break;
    }
    return summary;
}

} // namespace tallyon

#include "cli/folder_watch.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace tallyon::cli {

namespace fs = std::filesystem;

namespace {

std::atomic<bool> g_stop{false};

extern "C" void RequestStop(int) { g_stop = true; }

// How often pending files are looked at while no event arrives: a file that
// stopped growing produces no event, so readiness is polled.
constexpr int kPollMilliseconds = 100;

class Inotify {
public:
    Inotify() : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}
    ~Inotify()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    Inotify(const Inotify&) = delete;
    Inotify& operator=(const Inotify&) = delete;
    int fd() const { return m_fd; }

private:
    int m_fd;
};

} // namespace

Result<void> WatchFolder(const fs::path& folder, const WatchOptions& options, const WatchBatch& grade)
{
    Inotify inotify;
    if (inotify.fd() < 0)
        return MakeFailure(FailureCode::Other, std::string("cannot start watching: ") + std::strerror(errno));
    // Every way a finished file can appear: written in place (closed after
    // writing), moved in from elsewhere on the same disk, or created.
    const std::uint32_t mask = IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_MODIFY | IN_ATTRIB;
    if (inotify_add_watch(inotify.fd(), folder.c_str(), mask) < 0)
        return MakeFailure(FailureCode::FileNotFound,
                           "cannot watch the folder " + folder.string() + ": " + std::strerror(errno));

    g_stop = false;
    struct sigaction action {};
    action.sa_handler = RequestStop;
    sigemptyset(&action.sa_mask);
    struct sigaction oldInt {}, oldTerm {};
    sigaction(SIGINT, &action, &oldInt);
    sigaction(SIGTERM, &action, &oldTerm);

    CardArrivals arrivals(options.arrivals);
    // Watching starts before the listing, so a file written in between is
    // seen by one or the other.
    arrivals.noteFolder(folder, ArrivalClock::now());
    auto lastActivity = ArrivalClock::now();
    bool gone = false;
    alignas(struct inotify_event) char buffer[16 * 1024];
    while (!g_stop && !gone) {
        pollfd poller{inotify.fd(), POLLIN, 0};
        const int polled = poll(&poller, 1, kPollMilliseconds);
        const auto now = ArrivalClock::now();
        if (polled > 0) {
            for (;;) {
                const ssize_t got = read(inotify.fd(), buffer, sizeof buffer);
                if (got <= 0)
                    break;
                for (char* p = buffer; p < buffer + got;) {
                    const auto* event = reinterpret_cast<const struct inotify_event*>(p);
                    if (event->mask & IN_IGNORED)
                        gone = true; // the folder was deleted or its disk unmounted
                    else if (event->mask & IN_Q_OVERFLOW)
                        arrivals.noteFolder(folder, now); // events were lost: look at everything
                    else if (event->len > 0 && !(event->mask & IN_ISDIR))
                        arrivals.noteChange(folder / event->name, now);
                    p += sizeof(struct inotify_event) + event->len;
                }
            }
            lastActivity = now;
        }
        const std::vector<fs::path> ready = arrivals.takeReady(now);
        if (!ready.empty()) {
            grade(ready);
            lastActivity = ArrivalClock::now();
        }
        if (arrivals.pendingCount() > 0)
            lastActivity = std::max(lastActivity, now);
        if (options.idleExit && ArrivalClock::now() - lastActivity >= *options.idleExit)
            break;
    }
    sigaction(SIGINT, &oldInt, nullptr);
    sigaction(SIGTERM, &oldTerm, nullptr);
    if (gone)
        return MakeFailure(FailureCode::FileNotFound, "the watched folder " + folder.string() + " is gone");
    return {};
}

} // namespace tallyon::cli

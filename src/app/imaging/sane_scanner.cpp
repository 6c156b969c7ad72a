/*
 * Scans pages through SANE behind the Scanner interface. SANE is started once per process by
 * reference count. devices() lists scanners, optionally through the slow-work runner. chooseSource
 * stores the pick for the run and in the settings file. acquirePage opens the device lazily,
 * selects a feeder when offered, and reads frames until the last frame, assembling them into a
 * white-filled Grey8 or Rgb24 page. Any failure records lastProblem and closes the device, so the
 * next call reopens it.
 */
#include "imaging/sane_scanner.h"

#include <sane/sane.h>
#include <sane/saneopts.h>

#include <algorithm>
#include <cstring>
#include <mutex>

#include "common/text.h"
#include "shell/settings.h"

namespace tallyon::app {

namespace {

// sane_init and sane_exit are process-wide; every scanner object holds one
// reference, and SANE is shut down when the last goes (so a later scanner reads
// the configuration afresh).
std::mutex g_saneMutex;
// Guarded by g_saneMutex; counts successful acquisitions only.
int g_saneUsers = 0;

bool AcquireSane()
{
    std::lock_guard lock(g_saneMutex);
    if (g_saneUsers == 0) {
        SANE_Int version = 0;
        // A failed sane_init leaves the count at 0, so the next acquisition tries again.
        if (sane_init(&version, nullptr) != SANE_STATUS_GOOD)
            return false;
    }
    ++g_saneUsers;
    return true;
}

void ReleaseSane()
{
    std::lock_guard lock(g_saneMutex);
    // The check keeps an unmatched release from driving the count below zero.
    if (g_saneUsers > 0 && --g_saneUsers == 0)
        sane_exit();
}

SANE_Handle Handle(void* handle) { return static_cast<SANE_Handle>(handle); }

std::string StatusText(SANE_Status status) { return sane_strstatus(status); }

// The entries of the "source" option that mean a document feeder.
bool IsFeederSource(std::string_view source)
{
    // Case-insensitive substring test: "ADF Duplex" and "Automatic Document Feeder" match,
    // "Flatbed" does not.
    return FindIgnoreCase(source, "ADF") != std::string_view::npos
        || FindIgnoreCase(source, "feeder") != std::string_view::npos;
}

// Picks the document feeder as source when the device offers one; returns
// whether it did. A device without a settable "source" option keeps its own.
bool SelectFeederSource(SANE_Handle handle)
{
    SANE_Int count = 0;
    // Option 0 holds the number of options, so the search starts at 1.
    if (sane_control_option(handle, 0, SANE_ACTION_GET_VALUE, &count, nullptr) != SANE_STATUS_GOOD)
        return false;
    for (SANE_Int option = 1; option < count; ++option) {
        const SANE_Option_Descriptor* descriptor = sane_get_option_descriptor(handle, option);
        if (!descriptor || !descriptor->name || std::strcmp(descriptor->name, SANE_NAME_SCAN_SOURCE) != 0)
            continue;
        // Once the source option is found, only an active, settable string list can be changed;
        // otherwise the device keeps its source.
        if (descriptor->type != SANE_TYPE_STRING || descriptor->constraint_type != SANE_CONSTRAINT_STRING_LIST
            || !SANE_OPTION_IS_ACTIVE(descriptor->cap) || !SANE_OPTION_IS_SETTABLE(descriptor->cap)
            || descriptor->size <= 0)
            return false;
        // The first feeder entry is taken; the list ends with a null pointer.
        for (const SANE_String_Const* entry = descriptor->constraint.string_list; *entry; ++entry) {
            if (!IsFeederSource(*entry))
                continue;
            // The buffer has the option's size and is zero-filled; copying at most size − 1 bytes
            // keeps it terminated even when the entry is longer.
            std::vector<char> value(static_cast<std::size_t>(descriptor->size), '\0');
            std::strncpy(value.data(), *entry, value.size() - 1);
            SANE_Int info = 0;
            return sane_control_option(handle, option, SANE_ACTION_SET_VALUE, value.data(), &info)
                == SANE_STATUS_GOOD;
        }
        // A source list without a feeder entry means a flatbed.
        return false;
    }
    return false;
}

// One frame as the device sent it.
struct Frame {
    SANE_Parameters parameters{};
    std::vector<std::uint8_t> bytes;
    // Number of complete lines kept from the bytes read.
    int lines = 0;
};

// The 8-bit value of sample `index` of a line.
std::uint8_t Sample(const std::uint8_t* line, int depth, std::size_t index, bool oneIsBlack)
{
    switch (depth) {
    case 1: {
        // Bits are read most significant first: index 10 is byte 1, shifted right by 5. For grey
        // frames a set bit gives 0, for colour passes it gives 255.
        const bool set = (line[index / 8] >> (7 - index % 8)) & 1;
        return set != oneIsBlack ? 255 : 0;
    }
    case 16: {
        std::uint16_t value = 0;
        std::memcpy(&value, line + 2 * index, 2); // SANE sends 16-bit samples in host order
        // Keeps the high byte: 0xABCD becomes 0xAB.
        return static_cast<std::uint8_t>(value >> 8);
    }
    // Depth 8, the only other depth acquirePage accepts.
    default: return line[index];
    }
}

// Bytes one line of a frame needs at least.
std::size_t LineBytes(const SANE_Parameters& p)
{
    const std::size_t samples = static_cast<std::size_t>(p.pixels_per_line) * (p.format == SANE_FRAME_RGB ? 3 : 1);
    // For example, 100 RGB pixels at depth 1 make 300 samples, which is 38 bytes; 100 grey pixels
    // at depth 16 make 200 bytes.
    return (samples * static_cast<std::size_t>(p.depth) + 7) / 8;
}

// Copies a frame into the page: a grey or RGB frame fills it, a single colour
// frame fills its channel.
void PutFrame(const Frame& frame, Image& page)
{
    const SANE_Parameters& p = frame.parameters;
    const int width = page.width();
    // When a frame has fewer lines than the page, the remaining rows keep the white fill.
    const int lines = std::min(frame.lines, page.height());
    for (int y = 0; y < lines; ++y) {
        // Rows step by bytes_per_line, which may exceed the bytes the pixels need.
        const std::uint8_t* line = frame.bytes.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(p.bytes_per_line);
        std::uint8_t* out = page.row(y);
        for (int x = 0; x < width; ++x) {
            const auto px = static_cast<std::size_t>(x);
            switch (p.format) {
            case SANE_FRAME_GRAY:
                if (page.format() == PixelFormat::Grey8)
                    out[x] = Sample(line, p.depth, px, true);
                else
                    out[3 * x] = out[3 * x + 1] = out[3 * x + 2] = Sample(line, p.depth, px, true);
                break;
            case SANE_FRAME_RGB:
                for (std::size_t c = 0; c < 3; ++c)
                    out[3 * px + c] = Sample(line, p.depth, 3 * px + c, false);
                break;
            // A single colour pass writes one channel; the other two keep earlier passes or the
            // white fill.
            case SANE_FRAME_RED: out[3 * x] = Sample(line, p.depth, px, false); break;
            case SANE_FRAME_GREEN: out[3 * x + 1] = Sample(line, p.depth, px, false); break;
            case SANE_FRAME_BLUE: out[3 * x + 2] = Sample(line, p.depth, px, false); break;
            }
        }
    }
}

} // namespace

std::string SaneDevice::label() const
{
    std::string text = TrimBlanksAndTabs(vendor + " " + model);
    // Vendor "X" and model "Y" give "X Y (test:0)"; when both are blank only the name is used.
    return text.empty() ? name : text + " (" + name + ")";
}

SaneScanner::SaneScanner(std::filesystem::path settingsFile, ChooseDevice choose, ConfirmNextPage confirmNextPage)
    : m_settingsFile(std::move(settingsFile)), m_choose(std::move(choose)), m_confirmNextPage(std::move(confirmNextPage))
{
}

SaneScanner::~SaneScanner()
{
    // The device is closed first, and SANE is released only when this object acquired it.
    closeDevice();
    if (m_initialised)
        ReleaseSane();
}

bool SaneScanner::ensureInitialised()
{
    // A failed start leaves m_initialised false, so each call tries again.
    if (!m_initialised)
        m_initialised = AcquireSane();
    return m_initialised;
}

std::string SaneScanner::deviceName() const
{
    // The run's choice wins; without it, the settings file is read on every call.
    if (!m_deviceName.empty() || m_settingsFile.empty())
        return m_deviceName;
    return ReadSettingText(m_settingsFile, kScannerDeviceKey);
}

void SaneScanner::setDeviceName(std::string name)
{
    // A different name closes the open handle so the next page opens the new device; the same name
    // keeps it open.
    if (name != m_deviceName)
        closeDevice();
    m_deviceName = std::move(name);
}

Result<std::vector<SaneDevice>> SaneScanner::devices()
{
    bool started = false;
    SANE_Status status = SANE_STATUS_GOOD;
    std::vector<SaneDevice> found;
    // The lambda lets the runner do the slow start and listing elsewhere; its results come back
    // through the captured locals, read after the runner returns.
    const auto look = [&] {
        started = ensureInitialised();
        if (!started)
            return;
        // The list SANE hands out is valid until the next call; copy it.
        const SANE_Device** list = nullptr;
        // SANE_FALSE asks for network devices as well as local ones.
        status = sane_get_devices(&list, SANE_FALSE);
        if (status != SANE_STATUS_GOOD)
            return;
        for (const SANE_Device** device = list; device && *device; ++device) {
            const SANE_Device& d = **device;
            // Null strings from SANE become empty strings.
            found.push_back(
                {d.name ? d.name : "", d.vendor ? d.vendor : "", d.model ? d.model : "", d.type ? d.type : ""});
        }
    };
    if (m_runSlow)
        m_runSlow(look);
    else
        look();
    if (!started)
        return MakeFailure(FailureCode::DeviceUnavailable, "the scanner service (SANE) cannot start",
                           "XUYAOTUXIANGSHURUSHEBEI");
    if (status != SANE_STATUS_GOOD)
        return MakeFailure(FailureCode::DeviceUnavailable, "listing scanners failed: " + StatusText(status),
                           "XUYAOTUXIANGSHURUSHEBEI");
    return found;
}

Result<void> SaneScanner::chooseSource()
{
    auto listed = devices();
    if (!listed)
        return listed.error();
    if (listed->empty())
        return MakeFailure(FailureCode::DeviceUnavailable, "no scanner found", "XUYAOTUXIANGSHURUSHEBEI");
    // Without a chooser the call behaves like a cancel.
    const std::optional<std::string> chosen = m_choose ? m_choose(*listed, deviceName()) : std::nullopt;
    if (!chosen)
        return {}; // cancelled: the earlier choice stays
    setDeviceName(*chosen);
    if (!m_settingsFile.empty())
        WriteSettingText(m_settingsFile, kScannerDeviceKey, *chosen);
    return {};
}

std::optional<Image> SaneScanner::fail(std::string problem)
{
    // Closing here also resets the page count, so a later acquirePage starts a fresh run.
    m_lastProblem = std::move(problem);
    closeDevice();
    return std::nullopt;
}

bool SaneScanner::openDevice()
{
    // An open device stays open and keeps counting pages.
    if (m_handle)
        return true;
    std::string name = deviceName();
    if (name.empty()) {
        auto listed = devices();
        if (!listed || listed->empty())
            return false;
        // Without a choice the first listed device is used but not stored.
        name = listed->front().name;
    }
    SANE_Handle handle = nullptr;
    const SANE_Status status = sane_open(name.c_str(), &handle);
    if (status != SANE_STATUS_GOOD) {
        m_lastProblem = "cannot open scanner " + name + ": " + StatusText(status);
        return false;
    }
    m_handle = handle;
    // The feeder is picked anew at each open, and the page count restarts.
    m_feeder = SelectFeederSource(handle);
    m_pagesThisRun = 0;
    return true;
}

void SaneScanner::closeDevice()
{
    if (!m_handle)
        return;
    // Cancelling first ends any scan still in progress before the handle is closed.
    sane_cancel(Handle(m_handle));
    sane_close(Handle(m_handle));
    m_handle = nullptr;
    m_feeder = false;
    m_pagesThisRun = 0;
}

void SaneScanner::finish() { closeDevice(); }

std::optional<Image> SaneScanner::acquirePage()
{
    // Cleared so that a successful page leaves it empty.
    m_lastProblem.clear();
    if (!ensureInitialised())
        return fail("the scanner service (SANE) cannot start");
    // A failed listing leaves the problem empty and reports "no scanner found"; a failed sane_open
    // keeps its own text.
    if (!openDevice())
        return fail(m_lastProblem.empty() ? "no scanner found" : m_lastProblem);
    // A flatbed scans its first page without asking; later pages need a true confirmation, and
    // without a confirm function the run stops. A feeder never asks.
    if (!m_feeder && m_pagesThisRun > 0 && !(m_confirmNextPage && m_confirmNextPage()))
        return fail("no further page on the glass");

    SANE_Handle handle = Handle(m_handle);
    Image page;
    // One pass per frame: one pass for grey or RGB, three for separate colour passes, until
    // last_frame is set.
    for (;;) {
        const SANE_Status started = sane_start(handle);
        // An empty feeder ends the run here, which also closes the device.
        if (started == SANE_STATUS_NO_DOCS)
            return fail("the document feeder is empty");
        if (started != SANE_STATUS_GOOD)
            return fail("the scan did not start: " + StatusText(started));

        Frame frame;
        if (sane_get_parameters(handle, &frame.parameters) != SANE_STATUS_GOOD)
            return fail("the scanner gave no page size");
        const SANE_Parameters& p = frame.parameters;
        const bool knownDepth = p.depth == 1 || p.depth == 8 || p.depth == 16;
        const bool knownFormat = p.format == SANE_FRAME_GRAY || p.format == SANE_FRAME_RGB || p.format == SANE_FRAME_RED
            || p.format == SANE_FRAME_GREEN || p.format == SANE_FRAME_BLUE;
        // A width of 30001, a depth of 4, or a bytes_per_line too small for the pixels is refused;
        // lines of -1 (unknown height) is allowed.
        if (!knownDepth || !knownFormat || p.pixels_per_line <= 0 || p.pixels_per_line > kMaxScanSide
            || p.lines > kMaxScanSide || p.bytes_per_line <= 0
            || static_cast<std::size_t>(p.bytes_per_line) < LineBytes(p))
            return fail("the scanner sends a kind of page this program does not read");

        // Read the whole frame; a device that does not know the page height
        // (lines = -1) sends lines until the end of the page.
        const std::size_t limit = static_cast<std::size_t>(p.bytes_per_line) * kMaxScanSide;
        // A 64 KiB read buffer, reused for each read of the frame.
        std::vector<std::uint8_t> chunk(64 * 1024);
        for (;;) {
            SANE_Int length = 0;
            const SANE_Status status = sane_read(handle, chunk.data(), static_cast<SANE_Int>(chunk.size()), &length);
            if (status == SANE_STATUS_EOF)
                break;
            if (status != SANE_STATUS_GOOD)
                return fail("reading the page failed: " + StatusText(status));
            // A good read with no bytes just reads again.
            if (length <= 0)
                continue;
            // Caps the frame at bytes_per_line × kMaxScanSide bytes.
            if (frame.bytes.size() + static_cast<std::size_t>(length) > limit)
                return fail("the page is larger than any card");
            frame.bytes.insert(frame.bytes.end(), chunk.begin(), chunk.begin() + length);
        }
        // A partial last line is dropped: with bytes_per_line 300, 1050 bytes give 3 lines.
        const int received = static_cast<int>(frame.bytes.size() / static_cast<std::size_t>(p.bytes_per_line));
        // A declared height caps the lines; an unknown height takes what was received.
        frame.lines = p.lines > 0 ? std::min(p.lines, received) : received;
        if (frame.lines <= 0)
            return fail("the scanner sent an empty page");

        if (page.isNull()) {
            // The page size comes from the first frame alone.
            const int height = p.lines > 0 ? p.lines : frame.lines;
            page = Image(p.pixels_per_line, height, p.format == SANE_FRAME_GRAY ? PixelFormat::Grey8 : PixelFormat::Rgb24);
            // The white fill is what rows and channels that no frame reaches end up holding.
            std::fill(page.data(), page.data() + page.byteCount(), std::uint8_t{255});
        } else if (page.format() != PixelFormat::Rgb24 || p.format == SANE_FRAME_GRAY || p.format == SANE_FRAME_RGB
                   || p.pixels_per_line != page.width()) {
            // Later passes must be single colour passes of the same width into an Rgb24 page.
            return fail("the colour passes of the page do not fit together");
        }
        PutFrame(frame, page);
        if (p.last_frame)
            break;
    }
    // Only pages actually returned count; the count decides when a flatbed asks for a
    // confirmation.
    ++m_pagesThisRun;
    return page;
}

} // namespace tallyon::app

#pragma once
// The scanner through SANE (libsane's plain C interface; no Qt in here, so the
// window that lists the devices is passed in as a function).
//
// The chosen device is remembered for the run and in the settings file
// (kScannerDeviceKey); without a choice the first device SANE lists is used.
// A device with a document feeder scans from the feeder, page after page, until
// it is empty; a flatbed scans what lies on the glass, and before each further
// page asks (through `ConfirmNextPage`) whether another page has been laid on.
//
// Frames of 8-bit grey and RGB are read, also as three separate colour passes,
// and 1-bit and 16-bit samples are reduced to 8 bits. A page comes back as a
// Grey8 or Rgb24 image.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/result.h"
#include "imaging/scanner.h"

namespace tallyon::app {

// Largest page accepted, in pixels a side: a device reporting more is broken.
inline constexpr int kMaxScanSide = 30000;

struct SaneDevice {
    std::string name;   // what sane_open takes ("test:0", "genesys:libusb:001:004")
    std::string vendor;
    std::string model;
    std::string type;
    // "vendor model (name)" for a list.
    std::string label() const;
};

class SaneScanner final : public Scanner {
public:
    // Chooses one of the devices (the current choice is given, "" for none);
    // nullopt when the user cancels.
    using ChooseDevice =
        std::function<std::optional<std::string>(const std::vector<SaneDevice>& devices, const std::string& current)>;
    // Asked before each flatbed page after the first: true when another page lies
    // on the glass.
    using ConfirmNextPage = std::function<bool()>;

    // `settingsFile` may be empty (nothing remembered beyond the run).
    SaneScanner(std::filesystem::path settingsFile, ChooseDevice choose, ConfirmNextPage confirmNextPage);
    ~SaneScanner() override;
    SaneScanner(const SaneScanner&) = delete;
    SaneScanner& operator=(const SaneScanner&) = delete;

    Result<void> chooseSource() override;
    std::optional<Image> acquirePage() override;
    void finish() override;

    // The devices SANE finds now (an empty list when there are none).
    Result<std::vector<SaneDevice>> devices();

    // Runs SANE's slow first steps (starting it, looking for devices, which
    // probes every backend and may take seconds) and returns when they are
    // done. The desktop program runs them on a worker thread while its window
    // stays drawn; unset, they run in place.
    using SlowWorkRunner = std::function<void(const std::function<void()>& work)>;
    void setSlowWorkRunner(SlowWorkRunner runner) { m_runSlow = std::move(runner); }

    // The device scanned from: the choice of this run, else the settings file's.
    std::string deviceName() const;
    void setDeviceName(std::string name);

    // Why the last acquisition gave no page ("" after a page), for logs and tests.
    const std::string& lastProblem() const { return m_lastProblem; }
    // Whether the open device scans from its document feeder.
    bool usesFeeder() const { return m_feeder; }

private:
    bool ensureInitialised();
    bool openDevice();
    void closeDevice();
    std::optional<Image> fail(std::string problem);

    std::filesystem::path m_settingsFile;
    ChooseDevice m_choose;
    ConfirmNextPage m_confirmNextPage;
    SlowWorkRunner m_runSlow;
    std::string m_deviceName;     // the choice of this run
    bool m_initialised = false;
    void* m_handle = nullptr;     // SANE_Handle of the open device
    bool m_feeder = false;
    int m_pagesThisRun = 0;
    std::string m_lastProblem;
};

} // namespace tallyon::app

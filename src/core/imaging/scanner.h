#pragma once
// A document scanner, seen through two calls: choose the source, acquire one
// page. The app implements it with SANE; tests with fakes.

#include <optional>

#include "common/result.h"
#include "imaging/image_view.h"

namespace tallyon {

class Scanner {
public:
    virtual ~Scanner() = default;

    // Lets the user choose the device to scan from; the choice is remembered for
    // later acquisitions. A failure carries the language key to show (no device
    // at all, or the scanner service is missing); a cancelled choice is not a
    // failure and keeps the earlier choice.
    virtual Result<void> chooseSource() = 0;

    // Acquires one page from the chosen source (from its document feeder when it
    // has one). No page when nothing was acquired: no device, the user
    // cancelled, the feeder is empty, or the device failed.
    virtual std::optional<Image> acquirePage() = 0;

    // The run of pages is over (the loop ended for any reason): release the
    // device until the next acquisition.
    virtual void finish() {}
};

} // namespace tallyon

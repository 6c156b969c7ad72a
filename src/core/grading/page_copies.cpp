/*
 * Keeps a JPEG copy of each page-named card of a grading list in a picture folder, and finds such
 * a copy again for display. KeepPageCopies walks the list rows, skips cards whose image is a real
 * file and pages already handled under the same copy name, and hands each remaining page to
 * KeepCopy. It gathers every reason KeepCopy returns into one WriteFailed result, a line per page.
 * KeepCopy tries in turn: leave a current copy, render the page anew, keep whatever copy exists,
 * copy the loaded set's copy.
 */
#include "grading/page_copies.h"

#include <optional>
#include <set>
#include <span>
#include <string>
#include <system_error>

#include "common/files.h"
#include "common/text.h"
#include "imaging/card_pages.h"
#include "imaging/page_pictures.h"

namespace tallyon {

namespace fs = std::filesystem;

namespace {

// True when `copy` exists and was written no earlier than `document` was
// last changed (false when either time cannot be read).
bool CopyIsCurrent(const fs::path& copy, const fs::path& document)
{
    // The error_code overloads do not throw, so a missing copy or an unreadable document time
    // gives false.
    std::error_code error;
    const auto copied = fs::last_write_time(copy, error);
    if (error)
        return false;
    // The error_code is cleared by a successful call, so this test sees only the document's time.
    const auto changed = fs::last_write_time(document, error);
    return !error && copied >= changed;
}

// Copies the bytes unchanged into a string, the form WriteFileAtomic takes here.
std::string AsText(std::span<const std::uint8_t> bytes)
{
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// Keeps one page's copy at `copy`; the reason when it cannot.
std::optional<std::string> KeepCopy(const fs::path& image, const fs::path& copy, const fs::path& loadedCopy)
{
    // When the name does not split into a page, the reason reported is that the document is
    // missing.
    const std::optional<PageName> page = SplitCardPageName(image);
    // The time is compared with the document file itself, not with the page name.
    if (page && IsRegularFile(copy) && CopyIsCurrent(copy, page->file))
        return std::nullopt;
    std::string reason;
    if (page) {
        auto jpeg = PagePictureJpeg(image);
        if (jpeg) {
            // A failed write returns its own detail at once, without falling back to an existing
            // or loaded copy.
            auto written = WriteFileAtomic(copy, AsText(*jpeg));
            if (written)
                return std::nullopt;
            return written.error().detail;
        }
        reason = jpeg.error().detail;
    } else {
        reason = "the document is missing";
    }
    // Rendering failed: any copy already at `copy`, current or not, counts as kept.
    if (IsRegularFile(copy))
        return std::nullopt;
    // No fallback when there is no loaded set or it keeps no copy of this page.
    if (!loadedCopy.empty() && IsRegularFile(loadedCopy)) {
        auto bytes = ReadFileBytes(loadedCopy);
        if (!bytes)
            return bytes.error().detail;
        auto written = WriteFileAtomic(copy, *bytes);
        if (written)
            return std::nullopt;
        return written.error().detail;
    }
    return reason;
}

} // namespace

Result<void> KeepPageCopies(const fs::path& pictures, std::string_view set, std::string_view loadedSet,
                            const GradingList& list)
{
    std::set<std::string> done;
    std::string missing;
    bool folderReady = false;
    for (int row = 1; row <= list.rowCount(); ++row) {
        const fs::path image = list.card(row).image;
        // A card whose image is an existing file is not a page and needs no copy.
        if (IsRegularFile(image))
            continue;
        const std::string name = PageCopyName(set, image);
        // Two rows naming the same page share one copy name, so the page is handled and reported
        // at most once.
        if (name.empty() || !done.insert(name).second)
            continue;
        // The folder is created at most once, and only when some row needs a copy.
        if (!folderReady) {
            std::error_code error;
            fs::create_directories(pictures, error);
            folderReady = true;
        }
        // A blank loaded set gives an empty name and therefore an empty fallback path.
        const std::string loadedName = Trim(loadedSet).empty() ? std::string() : PageCopyName(loadedSet, image);
        const auto reason = KeepCopy(image, pictures / name, loadedName.empty() ? fs::path() : pictures / loadedName);
        if (reason)
            missing += image.string() + ": " + *reason + "\n";
    }
    if (missing.empty())
        return {};
    // Drops the final newline so the lines are only separated.
    missing.pop_back();
    return MakeFailure(FailureCode::WriteFailed, missing, std::string(kPageCopiesMissingKey));
}

fs::path PageCopyFile(const fs::path& pictures, std::string_view set, const fs::path& image)
{
    // A set that is empty or all blanks keeps no copies.
    if (Trim(set).empty())
        return {};
    const std::string name = PageCopyName(set, image);
    if (name.empty() || !IsRegularFile(pictures / name))
        return {};
    return pictures / name;
}

} // namespace tallyon

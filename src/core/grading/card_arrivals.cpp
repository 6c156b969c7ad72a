/*
 * Decides when card files dropped into a watched folder may be read. Callers report names through
 * noteChange or noteFolder, which record each file's size and write time in m_pending, along with
 * the moment either last moved. takeReady reads both again and hands a file over once it has been
 * quiet for settle and either CardFileComplete accepts its bytes or it has been quiet for giveUp.
 * Handed-over names go into m_done, so later notes about them are ignored. CardFileComplete looks
 * only at the first and last bytes read by ReadEnds, except for TIFF, which goes to
 * TiffReadsCompletely.
 */
#include "grading/card_arrivals.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <system_error>

#include "common/text.h"
#include "imaging/card_pages.h"
#include "imaging/pdf_pages.h"
#include "imaging/tiff_pages.h"

namespace tallyon {

namespace fs = std::filesystem;

namespace {

// The first and last bytes of a file and its size.
struct FileEnds {
    std::vector<std::uint8_t> head, tail;
    std::uintmax_t size = 0;
    // Set only when seeking to the end, measuring the size and seeking back for the tail all
    // succeeded; a short or empty head does not clear it.
    bool ok = false;
};

FileEnds ReadEnds(const fs::path& file, std::size_t headBytes, std::size_t tailBytes)
{
    FileEnds ends;
    std::FILE* stream = std::fopen(file.c_str(), "rb");
    if (!stream)
        return ends;
    ends.head.resize(headBytes);
    // The head is sized to the request, then cut to what fread returned, so a file shorter than
    // headBytes yields a shorter head.
    ends.head.resize(std::fread(ends.head.data(), 1, headBytes, stream));
    if (std::fseek(stream, 0, SEEK_END) == 0) {
        const long size = std::ftell(stream);
        if (size >= 0) {
            ends.size = static_cast<std::uintmax_t>(size);
            // The tail starts tailBytes before the end, clamped at 0. A 300-byte file with
            // tailBytes 1024 reads all 300 bytes as its tail, overlapping the head.
            const long from = std::max<long>(0, size - static_cast<long>(tailBytes));
            if (std::fseek(stream, from, SEEK_SET) == 0) {
                ends.tail.resize(static_cast<std::size_t>(size - from));
                ends.tail.resize(std::fread(ends.tail.data(), 1, ends.tail.size(), stream));
                ends.ok = true;
            }
        }
    }
    std::fclose(stream);
    return ends;
}

// The tail without the zero or blank padding some writers add.
std::size_t TrimmedEnd(const std::vector<std::uint8_t>& tail)
{
    std::size_t end = tail.size();
    // Counts back over trailing zeros, line feeds, carriage returns and spaces; a tail made only
    // of these gives 0.
    while (end > 0 && (tail[end - 1] == 0 || tail[end - 1] == '\n' || tail[end - 1] == '\r' || tail[end - 1] == ' '))
        --end;
    return end;
}

bool Contains(const std::vector<std::uint8_t>& bytes, std::string_view needle)
{
    return std::search(bytes.begin(), bytes.end(), needle.begin(), needle.end()) != bytes.end();
}

// Sort key for takeReady: ".jpg" is 0, ".bmp" is 1 and every other extension (PDF, TIFF) is 2,
// with letter case ignored.
int GroupOf(const fs::path& file)
{
    const std::string extension = file.extension().string();
    if (EqualsIgnoreCase(extension, ".jpg"))
        return 0;
    if (EqualsIgnoreCase(extension, ".bmp"))
        return 1;
    return 2;
}

} // namespace

bool IsWatchedCardName(const fs::path& file)
{
    const std::string extension = file.extension().string();
    return EqualsIgnoreCase(extension, ".jpg") || EqualsIgnoreCase(extension, ".bmp") || IsCardDocumentName(file);
}

bool CardFileComplete(const fs::path& file)
{
    constexpr std::size_t kTail = 1024; // "%%EOF" may be followed by a little padding
    // Eight head bytes cover the longest signature compared below, the PNG one.
    const FileEnds ends = ReadEnds(file, 8, kTail);
    // A file that cannot be opened or measured, or is empty, is never complete, so it waits until
    // giveUp.
    if (!ends.ok || ends.size == 0)
        return false;
    const auto& head = ends.head;
    // The JPEG end marker is checked after trimming padding, so trailing zeros or newlines do not
    // make a finished file look partial.
    if (head.size() >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF) {
        const std::size_t end = TrimmedEnd(ends.tail);
        return end >= 2 && ends.tail[end - 2] == 0xFF && ends.tail[end - 1] == 0xD9;
    }
    if (head.size() >= 8 && std::memcmp(head.data(), "\x89PNG\r\n\x1A\n", 8) == 0)
        return ends.tail.size() >= 8 && std::memcmp(ends.tail.data() + ends.tail.size() - 8, "IEND\xAE\x42\x60\x82", 8) == 0;
    if (head.size() >= 6 && head[0] == 'B' && head[1] == 'M') {
        // The declared size is read as little-endian from bytes 2..5. A file at least that long
        // passes, including one longer than declared.
        const std::uint32_t declared = head[2] | (head[3] << 8) | (head[4] << 16) | (static_cast<std::uint32_t>(head[5]) << 24);
        return ends.size >= declared;
    }
    // For PDF, "%%EOF" may sit anywhere in the last 1024 bytes.
    if (LooksLikePdf(head))
        return Contains(ends.tail, "%%EOF");
    if (LooksLikeTiff(head))
        return TiffReadsCompletely(file);
    return true;
}

void CardArrivals::noteChange(const fs::path& file, ArrivalClock::time_point now)
{
    // Names in m_done are ignored, so a file already handed over is never queued again, even if it
    // is rewritten.
    if (!IsWatchedCardName(file) || m_done.count(file))
        return;
    // A new file, or one whose size or time moved, counts as changed now; a
    // note about an unchanged file (a listing of the whole folder) does not
    // put its settling back.
    std::error_code error;
    // Errors are not checked. A failed query returns the uintmax_t maximum or
    // file_time_type::min(), which is compared like any other value.
    const std::uintmax_t size = fs::file_size(file, error);
    const fs::file_time_type modified = fs::last_write_time(file, error);
    // try_emplace leaves an existing entry untouched and reports whether the entry is new.
    const auto [entry, added] = m_pending.try_emplace(file);
    Pending& pending = entry->second;
    if (added || size != pending.size || modified != pending.modified) {
        pending.size = size;
        pending.modified = modified;
        pending.changed = now;
    }
}

void CardArrivals::noteFolder(const fs::path& folder, ArrivalClock::time_point now)
{
    std::error_code error;
    // The walk stops at the first iteration error; an entry whose type cannot be read is skipped.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        std::error_code ignored;
        if (it->is_regular_file(ignored))
            noteChange(it->path(), now);
    }
}

std::vector<fs::path> CardArrivals::takeReady(ArrivalClock::time_point now)
{
    std::vector<fs::path> ready;
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        const fs::path& file = it->first;
        Pending& pending = it->second;
        std::error_code error;
        // A name that is gone or is no longer a regular file is dropped without entering m_done,
        // so a later note can queue it again.
        if (!fs::is_regular_file(file, error)) {
            it = m_pending.erase(it);
            continue;
        }
        const std::uintmax_t size = fs::file_size(file, error);
        const fs::file_time_type modified = fs::last_write_time(file, error);
        if (size != pending.size || modified != pending.modified) {
            pending.size = size;
            pending.modified = modified;
            pending.changed = now;
        }
        const auto quiet = now - pending.changed;
        // With settle 1000 ms and giveUp 60000 ms, a file quiet for 500 ms waits, one quiet for 2
        // s is ready only if complete, and one quiet for 61 s is ready regardless;
        // CardFileComplete is not called once giveUp applies.
        if (quiet >= m_options.settle && (quiet >= m_options.giveUp || CardFileComplete(file))) {
            ready.push_back(file);
            m_done.insert(file);
            it = m_pending.erase(it);
            continue;
        }
        ++it;
    }
    // Sorts by group, then by file name compared byte-wise, so case matters: z.pdf, b.jpg, A.jpg
    // becomes A.jpg, b.jpg, z.pdf.
    std::sort(ready.begin(), ready.end(), [](const fs::path& a, const fs::path& b) {
        const int ga = GroupOf(a), gb = GroupOf(b);
        return ga != gb ? ga < gb : a.filename().string() < b.filename().string();
    });
    // Files are expanded after sorting, so the pages of one multi-page file stay together and in
    // file order.
    std::vector<fs::path> pages;
    for (const fs::path& file : ready)
        for (auto& page : ExpandCardPages(file))
            pages.push_back(std::move(page));
    return pages;
}

} // namespace tallyon

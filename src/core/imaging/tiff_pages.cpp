/*
 * Reads TIFF pages through libtiff, from a path or from bytes in memory. Open installs per-file
 * error and warning handlers, so libtiff's first complaint lands in a TiffMessages for the caller
 * rather than on standard error. Memory input goes through a set of client callbacks over a
 * MemoryFile. DecodeOpened selects the 1-based page, checks its size, and reads it through
 * libtiff's RGBA interface into an Rgba32 image, optionally converted to grey. The messages object
 * and the MemoryFile are declared before the handle in every caller, so they outlive it.
 */
#include "imaging/tiff_pages.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include <tiffio.h>

#include "imaging/image_codecs.h"

namespace tallyon {

namespace {

// libtiff's complaints about one open file are collected here instead of
// being printed, so the failure can say why a page was refused.
struct TiffMessages {
    // Only the first complaint is kept; later ones are usually consequences of it.
    std::string first;
};

int CollectError(TIFF*, void* userData, const char* module, const char* format, va_list args)
{
    auto* messages = static_cast<TiffMessages*>(userData);
    if (messages && messages->first.empty()) {
        char buffer[256];
        // vsnprintf truncates at 255 characters, so a long libtiff message cannot overflow the
        // buffer.
        std::vsnprintf(buffer, sizeof buffer, format, args);
        messages->first = (module ? std::string(module) + ": " : std::string()) + buffer;
    }
    return 1; // handled: nothing reaches standard error
}

int IgnoreWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// An in-memory file for libtiff's client interface.
struct MemoryFile {
    std::span<const std::uint8_t> bytes;
    toff_t position = 0;
};

tmsize_t MemoryRead(thandle_t handle, void* buffer, tmsize_t size)
{
    auto* file = static_cast<MemoryFile*>(handle);
    // Reading at or past the end, which a seek may cause, returns 0 bytes instead of reading out
    // of bounds.
    if (size <= 0 || file->position >= file->bytes.size())
        return 0;
    const auto count = std::min<toff_t>(static_cast<toff_t>(size), file->bytes.size() - file->position);
    std::memcpy(buffer, file->bytes.data() + file->position, count);
    file->position += count;
    return static_cast<tmsize_t>(count);
}

// The file is opened for reading only; any write reports that nothing was written.
tmsize_t MemoryWrite(thandle_t, void*, tmsize_t) { return 0; }

toff_t MemorySeek(thandle_t handle, toff_t offset, int whence)
{
    auto* file = static_cast<MemoryFile*>(handle);
    toff_t base = 0;
    if (whence == SEEK_CUR)
        base = file->position;
    else if (whence == SEEK_END)
        base = file->bytes.size();
    // The new position is not checked against the size; MemoryRead handles positions past the end.
    file->position = base + offset;
    return file->position;
}

int MemoryClose(thandle_t) { return 0; }
toff_t MemorySize(thandle_t handle) { return static_cast<MemoryFile*>(handle)->bytes.size(); }
// Refusing to map makes libtiff fetch every byte through MemoryRead.
int MemoryMap(thandle_t, void**, toff_t*) { return 0; }
void MemoryUnmap(thandle_t, void*, toff_t) {}

struct TiffCloser {
    void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};
using TiffHandle = std::unique_ptr<TIFF, TiffCloser>;

struct OptionsFree {
    void operator()(TIFFOpenOptions* options) const { TIFFOpenOptionsFree(options); }
};

// Opens a TIFF from a file (file != nullptr) or from memory.
TiffHandle Open(const std::filesystem::path* file, MemoryFile* memory, TiffMessages& messages)
{
    // The options hold the handlers and their user data and are freed when Open returns.
    const std::unique_ptr<TIFFOpenOptions, OptionsFree> options(TIFFOpenOptionsAlloc());
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), CollectError, &messages);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), IgnoreWarning, nullptr);
    if (file)
        return TiffHandle(TIFFOpenExt(file->c_str(), "r", options.get()));
    return TiffHandle(TIFFClientOpenExt("memory", "r", memory, MemoryRead, MemoryWrite, MemorySeek, MemoryClose,
                                        MemorySize, MemoryMap, MemoryUnmap, options.get()));
}

Failure TiffFailure(const std::string& what, const TiffMessages& messages)
{
    return MakeFailure(FailureCode::BadFormat, messages.first.empty() ? what : what + " (" + messages.first + ")");
}

Result<Image> DecodeOpened(TIFF* tiff, int page, const LoadOptions& options, const TiffMessages& messages)
{
    // Pages are 1-based, libtiff directories 0-based. Page numbers outside 1..65535 are refused
    // before they reach TIFFSetDirectory.
    if (page < 1 || page > 65535 || !TIFFSetDirectory(tiff, static_cast<tdir_t>(page - 1)))
        return TiffFailure("the TIFF has no page " + std::to_string(page), messages);
    std::uint32_t width = 0, height = 0;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
    // The size is checked from the header fields before the pixel buffer is allocated.
    if (auto size = codec::CheckImageSize(width, height, "TIFF"); !size)
        return size.error();
    // TIFFReadRGBAImage handles every photometric and compression libtiff
    // knows; its raster holds one 32-bit word per pixel whose bytes are R, G,
    // B, A in memory, which is our Rgba32.
    Image image(static_cast<int>(width), static_cast<int>(height), PixelFormat::Rgba32);
    static_assert(sizeof(std::uint32_t) == 4);
    // libtiff fills one contiguous raster of width × height words, so the image rows must follow
    // each other with no padding.
    if (image.rowStride() != static_cast<std::ptrdiff_t>(width) * 4)
        return MakeFailure(FailureCode::Other, "unexpected row stride");
    // ORIENTATION_TOPLEFT puts the first image row at the top, as Image expects.
    if (!TIFFReadRGBAImageOriented(tiff, width, height, reinterpret_cast<std::uint32_t*>(image.data()),
                                   ORIENTATION_TOPLEFT, 0))
        return TiffFailure("page " + std::to_string(page) + " of the TIFF cannot be decoded", messages);
    if (options.grey)
        return codec::ToGrey(std::move(image));
    return image;
}

} // namespace

bool LooksLikeTiff(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() < 4)
        return false;
    return (bytes[0] == 'I' && bytes[1] == 'I' && bytes[2] == 42 && bytes[3] == 0)
        || (bytes[0] == 'M' && bytes[1] == 'M' && bytes[2] == 0 && bytes[3] == 42)
        // BigTIFF
        || (bytes[0] == 'I' && bytes[1] == 'I' && bytes[2] == 43 && bytes[3] == 0)
        || (bytes[0] == 'M' && bytes[1] == 'M' && bytes[2] == 0 && bytes[3] == 43);
}

Result<int> CountTiffPages(const std::filesystem::path& file)
{
    TiffMessages messages;
    const TiffHandle tiff = Open(&file, nullptr, messages);
    if (!tiff)
        return TiffFailure("the TIFF is damaged or not a TIFF file", messages);
    // TIFFNumberOfDirectories walks the whole chain of directories to count them.
    const int pages = static_cast<int>(TIFFNumberOfDirectories(tiff.get()));
    if (pages <= 0)
        return TiffFailure("the TIFF has no pages", messages);
    return pages;
}

bool TiffReadsCompletely(const std::filesystem::path& file)
{
    TiffMessages messages;
    const TiffHandle tiff = Open(&file, nullptr, messages);
    if (!tiff)
        return false;
    const int pages = static_cast<int>(TIFFNumberOfDirectories(tiff.get()));
    // Any complaint collected while opening or counting already marks the file as incomplete.
    if (pages <= 0 || !messages.first.empty())
        return false;
    // Each page is fully decoded, in grey, and any message libtiff recorded during the decode
    // fails the check even when the decode itself succeeded.
    for (int page = 1; page <= pages; ++page)
        if (!DecodeOpened(tiff.get(), page, LoadOptions{.grey = true}, messages) || !messages.first.empty())
            return false;
    // The chain of pages must end in a zero link: a link that leads past the
    // end of the file is a page still being written.
    return TIFFLastDirectory(tiff.get()) != 0;
}

Result<Image> DecodeTiffPage(const std::filesystem::path& file, int page, const LoadOptions& options)
{
    TiffMessages messages;
    const TiffHandle tiff = Open(&file, nullptr, messages);
    if (!tiff)
        return TiffFailure("the TIFF is damaged or not a TIFF file", messages);
    return DecodeOpened(tiff.get(), page, options, messages);
}

Result<Image> DecodeTiffPage(std::span<const std::uint8_t> bytes, int page, const LoadOptions& options)
{
    TiffMessages messages;
    // The MemoryFile only views the caller's bytes, which must stay valid until decoding is done;
    // the decoded Image holds its own pixels.
    MemoryFile memory{bytes};
    const TiffHandle tiff = Open(nullptr, &memory, messages);
    if (!tiff)
        return TiffFailure("the TIFF is damaged or not a TIFF file", messages);
    return DecodeOpened(tiff.get(), page, options, messages);
}

} // namespace tallyon

#include "imaging/decode_limits.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

namespace tallyon {

namespace {

std::string SizeText(std::int64_t width, std::int64_t height)
{
    return std::to_string(width) + " x " + std::to_string(height);
}

std::uint32_t BigEndian32(const std::uint8_t* p)
{
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

// The start-of-frame marker of a JPEG (0 when none is found before the
// data): C0..C3, C5..C7 are Huffman-coded, C9..CB, CD..CF arithmetic-coded.
int FrameMarker(std::span<const std::uint8_t> bytes)
{
    std::size_t i = 2;
    while (i + 4 <= bytes.size()) {
        if (bytes[i] != 0xFF)
            return 0;
        const std::uint8_t marker = bytes[i + 1];
        if (marker == 0xFF) {
            ++i; // fill byte
            continue;
        }
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
            return marker;
        if (marker == 0xDA || marker == 0xD9)
            return 0;
        i += 2 + ((std::size_t{bytes[i + 2]} << 8) | bytes[i + 3]);
    }
    return 0;
}

struct Budget {
    std::mutex mutex;
    std::condition_variable released;
    std::int64_t booked = 0;
};

Budget& TheBudget()
{
    static Budget budget;
    return budget;
}

thread_local std::int64_t t_booked = 0;     // this thread's bookings, scoped ones included
thread_local int t_scopes = 0;              // open DecodeBudgetScopes
thread_local std::int64_t t_scopeBytes = 0; // bookings kept by them

void Release(std::int64_t bytes)
{
    if (bytes <= 0)
        return;
    Budget& budget = TheBudget();
    {
        const std::lock_guard lock(budget.mutex);
        budget.booked -= bytes;
        t_booked -= bytes;
    }
    budget.released.notify_all();
}

} // namespace

namespace codec {

Result<void> CheckDecodeBytes(std::int64_t width, std::int64_t height, std::int64_t bytes, const char* format)
{
    if (bytes <= kMaxDecodeBytes)
        return {};
    return MakeFailure(FailureCode::TooLarge, std::string(format) + ": the image is " + SizeText(width, height)
                                                  + " pixels, " + std::to_string(bytes >> 20)
                                                  + " MB to decode; at most " + std::to_string(kMaxDecodeBytes >> 20)
                                                  + " MB are accepted");
}

std::int64_t JpegDecodeBytes(std::int64_t width, std::int64_t height, bool grey)
{
    return width * height * (grey ? 1 : 3);
}

Result<void> CheckJpegLimits(std::span<const std::uint8_t> bytes, std::int64_t width, std::int64_t height, bool grey)
{
    // Every 8 x 8 block of the first component costs a Huffman code of at
    // least one bit. Arithmetic coding can pack an even page far tighter; it
    // still needs a byte for a few thousand blocks.
    const std::int64_t blocks = ((width + 7) / 8) * ((height + 7) / 8);
    const int marker = FrameMarker(bytes);
    const bool arithmetic = marker >= 0xC9;
    const std::int64_t needed = arithmetic ? blocks / 4096 : blocks / 8;
    if (static_cast<std::int64_t>(bytes.size()) < needed)
        return MakeFailure(FailureCode::BadFormat, "JPEG: the file declares " + SizeText(width, height)
                                                       + " pixels, which its " + std::to_string(bytes.size())
                                                       + " bytes cannot hold (at least " + std::to_string(needed)
                                                       + " are needed)");
    return CheckDecodeBytes(width, height, JpegDecodeBytes(width, height, grey), "JPEG");
}

Result<void> CheckPngLimits(std::span<const std::uint8_t> bytes, bool grey, std::int64_t* decodeBytes)
{
    *decodeBytes = 0;
    // Signature, then IHDR: length, type, width, height, depth, colour type.
    if (bytes.size() < 8 + 8 + 13 || std::string_view(reinterpret_cast<const char*>(bytes.data() + 12), 4) != "IHDR")
        return {};
    const std::int64_t width = BigEndian32(bytes.data() + 16);
    const std::int64_t height = BigEndian32(bytes.data() + 20);
    const int depth = bytes[24];
    const int colourType = bytes[25];
    int samples = 0;
    switch (colourType) {
    case 0: samples = 1; break; // grey
    case 2: samples = 3; break; // RGB
    case 3: samples = 1; break; // palette
    case 4: samples = 2; break; // grey + alpha
    case 6: samples = 4; break; // RGBA
    default: return {};
    }
    if (width <= 0 || height <= 0 || width > (1 << 24) || height > (1 << 24) || depth < 1 || depth > 16)
        return {};
    // The filtered rows deflate has to unpack: a filter byte and the packed
    // samples per row.
    const std::int64_t raw = height * (1 + (width * samples * depth + 7) / 8);
    std::int64_t compressed = 0;
    bool transparency = false;
    for (std::size_t at = 8; at + 12 <= bytes.size();) {
        const std::uint32_t length = BigEndian32(bytes.data() + at);
        const std::string_view type(reinterpret_cast<const char*>(bytes.data() + at + 4), 4);
        if (type == "IDAT")
            compressed += length;
        else if (type == "tRNS")
            transparency = true;
        at += std::size_t{12} + length;
    }
    // Deflate's best is 1032 : 1 (runs of 258 bytes in codes of two bits),
    // plus the stream's few bytes of framing.
    const std::int64_t most = compressed * 1032 + 1024;
    if (raw > most)
        return MakeFailure(FailureCode::BadFormat, "PNG: the file declares " + SizeText(width, height)
                                                       + " pixels, which its " + std::to_string(compressed)
                                                       + " bytes of image data cannot hold");
    // The decode holds the 8-bit pixels (palette and transparency expanded),
    // with alpha also a copy on white, and for a grey read of colour the grey
    // copy, all at once.
    int channels = colourType == 0 ? 1 : colourType == 4 ? 2 : colourType == 6 ? 4 : 3;
    if (transparency && (channels == 1 || channels == 3))
        ++channels;
    const bool alpha = channels == 2 || channels == 4;
    std::int64_t perPixel = channels;
    if (alpha)
        perPixel += channels - 1;
    if (grey && channels >= 3)
        perPixel += 1;
    *decodeBytes = width * height * perPixel;
    return CheckDecodeBytes(width, height, *decodeBytes, "PNG");
}

} // namespace codec

DecodeBooking::DecodeBooking(std::int64_t bytes)
{
    if (bytes <= 0)
        return;
    Budget& budget = TheBudget();
    std::unique_lock lock(budget.mutex);
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    budget.released.wait_until(lock, until, [&] {
        return budget.booked + bytes <= kDecodeBudget || budget.booked - t_booked <= 0;
    });
    budget.booked += bytes;
    t_booked += bytes;
    m_bytes = bytes;
}

DecodeBooking::DecodeBooking(DecodeBooking&& other) noexcept : m_bytes(other.m_bytes)
{
    other.m_bytes = 0;
}

DecodeBooking::~DecodeBooking()
{
    if (t_scopes > 0) {
        t_scopeBytes += m_bytes; // kept until the scope ends
        return;
    }
    Release(m_bytes);
}

std::int64_t DecodeBooking::BookedBytes()
{
    Budget& budget = TheBudget();
    const std::lock_guard lock(budget.mutex);
    return budget.booked;
}

DecodeBudgetScope::DecodeBudgetScope() : m_outer(t_scopeBytes)
{
    ++t_scopes;
    t_scopeBytes = 0;
}

DecodeBudgetScope::~DecodeBudgetScope()
{
    --t_scopes;
    Release(t_scopeBytes);
    t_scopeBytes = m_outer;
}

} // namespace tallyon

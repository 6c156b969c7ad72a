#pragma once
// Bounds on what decoding an image may cost, checked from the file's header
// before any pixel memory is taken:
//  - the file's data must be able to hold the picture it declares (a JPEG
//    needs at least one bit for every 8 x 8 block, deflate packs at most 1032
//    bytes into one), so a few hundred bytes never declare gigabytes;
//  - every buffer the decode holds at once, counted in bytes (bytes per pixel
//    of the output, the alpha and grey copies), stays within kMaxDecodeBytes;
//  - all threads' decodes together stay within kDecodeBudget: a decode that
//    would pass it waits until the others are done, so many jobs do not
//    multiply one bad file's cost.

#include <cstdint>
#include <span>

#include "common/result.h"

namespace tallyon {

// Largest memory one decode may hold for its pixels.
inline constexpr std::int64_t kMaxDecodeBytes = std::int64_t{256} << 20;
// Largest memory the decodes of all threads may hold together.
inline constexpr std::int64_t kDecodeBudget = std::int64_t{256} << 20;

namespace codec {

// TooLarge when `bytes` of decode buffers exceed kMaxDecodeBytes.
Result<void> CheckDecodeBytes(std::int64_t width, std::int64_t height, std::int64_t bytes, const char* format);

// The JPEG's declared picture against its data (BadFormat when the data is far
// too small for it) and its decode cost (`grey`: decoded to one byte a pixel).
Result<void> CheckJpegLimits(std::span<const std::uint8_t> bytes, std::int64_t width, std::int64_t height, bool grey);
// Bytes a JPEG decode of that size holds.
std::int64_t JpegDecodeBytes(std::int64_t width, std::int64_t height, bool grey);

// The same for a PNG, from its own header and chunk list; also the bytes its
// decode holds (through `decodeBytes`). A PNG whose header cannot be read
// passes: the decoder then reports it.
Result<void> CheckPngLimits(std::span<const std::uint8_t> bytes, bool grey, std::int64_t* decodeBytes);

} // namespace codec

// The process-wide budget of decode memory. A booking holds its bytes until it
// ends; booking waits while other threads' bookings would take the total past
// kDecodeBudget (a thread's own earlier bookings never make it wait, and a
// wait ends after a minute at the latest, so no booking can dead-lock).
class DecodeBooking {
public:
    DecodeBooking() = default;
    explicit DecodeBooking(std::int64_t bytes);
    DecodeBooking(DecodeBooking&& other) noexcept;
    DecodeBooking& operator=(DecodeBooking&&) = delete;
    DecodeBooking(const DecodeBooking&) = delete;
    ~DecodeBooking();

    // Bytes booked by all threads now (for tests).
    static std::int64_t BookedBytes();

private:
    std::int64_t m_bytes = 0;
};

// Keeps the bookings of the decodes made on this thread while it lives, for
// a caller that keeps the decoded image (a card is read after its decode):
// the memory stays counted until the scope ends. Scopes on one thread nest.
class DecodeBudgetScope {
public:
    DecodeBudgetScope();
    ~DecodeBudgetScope();
    DecodeBudgetScope(const DecodeBudgetScope&) = delete;
    DecodeBudgetScope& operator=(const DecodeBudgetScope&) = delete;

private:
    std::int64_t m_outer = 0; // what an enclosing scope held
};

} // namespace tallyon

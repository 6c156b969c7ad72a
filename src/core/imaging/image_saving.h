#pragma once
// Saving card pictures: the two JPEG writers, the fallback chain the camera
// uses, and the clock-based image names of the camera and the scanner.
//
// Pictures named by the clock (hour, minute and card number) can meet an
// older file of the same name, from another day or another run. They never
// replace it and never pretend to have been saved under it: the first free
// name among "1450003.jpg", "1450003-2.jpg", "1450003-3.jpg", ... is taken,
// claimed atomically, and the path really written is returned, so every
// grading-list row points at its own picture.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "imaging/image_view.h"

namespace tallyon {

// The JPEG quality of every picture this system saves.
inline constexpr int kSavedJpegQuality = 75;

// Wall-clock hour (0..23) and minute (0..59), as the image names use them.
struct ClockReading {
    int hour = 0;
    int minute = 0;
};
using Clock = std::function<ClockReading()>;

// The local time now.
ClockReading SystemClock();

// The hour as two digits, then the decimal digits of minute x 10000 + number:
// 14:05 and card 3 give "1450003", 14:00 and card 3 give "143", 09:00 and
// row 12 give "0912".
std::string ClockImageBase(ClockReading clock, int number);
// A camera picture: the base and ".jpg".
std::string CameraImageName(ClockReading clock, int cardNumber);
// A scanned page: the base and ".BMP" (the number is the grading-list row).
std::string ScannerImageName(ClockReading clock, int row);

// Writes `bytes` as folder/(base + extension), or, when that name is taken,
// as the first free folder/(base + "-2" + extension), "-3", ... An existing
// file is never replaced. Returns the path written.
Result<std::filesystem::path> WriteUnderFreeName(const std::filesystem::path& folder, std::string_view base,
                                                 std::string_view extension, std::span<const std::uint8_t> bytes);

// JPEG bytes from the system's own encoder: the picture sampled straight from
// its view, 2x2, 1x1, 1x1 at `quality` (the bytes a copy into an image buffer
// at the picture's own depth would give). The encoder's
// raised errors become a Failure (code Other, detail "error N: message").
Result<std::vector<std::uint8_t>> EncodeJpegOwn(const ImageView& picture, int quality);

// Saves through libjpeg-turbo (2x2, 1x1, 1x1), replacing a file of that name
// as an ordinary save does. A failure's detail starts "不能保存这个图像：".
Result<void> SaveJpegPlatform(const ImageView& picture, const std::filesystem::path& file, int quality);

// Saves through the own encoder; never replaces a file: a taken name fails
// with InvalidName and leaves the old file as it was.
Result<void> SaveJpegOwn(const ImageView& picture, const std::filesystem::path& file, int quality);

// Stores a scanned page as a 24-bit BMP named by ScannerImageName (with a
// suffix when taken) in `folder`; returns the path written.
Result<std::filesystem::path> SaveScannedPage(const ImageView& page, const std::filesystem::path& folder,
                                              ClockReading clock, int row);

// The camera's save chain. The app keeps one for the whole run: once the
// platform encoder has failed, every later save goes straight to the own
// encoder without trying the platform one again.
class SaveChain {
public:
    using Encoder = std::function<Result<std::vector<std::uint8_t>>(const ImageView& picture, int quality)>;

    // The platform encoder is EncodeJpegPlatform, the own one EncodeJpegOwn.
    SaveChain();
    // Other encoders, for tests that make one or both of them fail.
    SaveChain(Encoder platform, Encoder own);

    // Saves `picture` at quality 75, trying in turn:
    //   1. the platform encoder (skipped once it has failed in this run),
    //      as base + ".jpg";
    //   2. the own encoder, as base + ".jpg";
    //   3. an uncompressed 24-bit bitmap, as base + ".BMP".
    // `basePath` is asked afresh for every step (the clock may have moved on)
    // and gives the folder and the name without extension. A step whose file
    // cannot be written counts as failed like a failing encoder. Returns the
    // path written; only a failure of the last step reaches the caller.
    Result<std::filesystem::path> SavePictureChain(const ImageView& picture,
                                                   const std::function<std::filesystem::path()>& basePath);

    // The camera's use of the chain: the picture of card `cardNumber` in
    // `folder`, named by CameraImageName.
    Result<std::filesystem::path> SaveCameraPicture(const ImageView& picture, const std::filesystem::path& folder,
                                                    int cardNumber, const Clock& clock = SystemClock);

    // True from the first time the own encoder was used until the chain goes away.
    bool platformEncoderFailed() const { return m_platformFailed; }

private:
    Encoder m_platform;
    Encoder m_own;
    bool m_platformFailed = false;
};

} // namespace tallyon

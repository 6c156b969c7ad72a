/*
 * Encodes card pictures as JPEG or BMP and stores them under clock-based names. ClockImageBase
 * builds the name and WriteUnderFreeName claims the first free suffixed variant through
 * CreateImageFile, so an older file is never overwritten. SaveChain tries the platform encoder,
 * the own encoder and a plain bitmap in that order, and m_platformFailed makes later saves skip
 * the platform step. Of the single-file savers, the platform one replaces a taken name and the own
 * one refuses it.
 */
#include "imaging/image_saving.h"

#include <ctime>
#include <new>

#include "imaging/c_jpeg.h"
#include "imaging/image_codecs.h"
#include "imaging/image_file_output.h"
#include "imaging/image_loader.h"
#include "imaging/jpeg_encoder_error.h"

namespace tallyon {
namespace {

// Suffixes tried before giving up: far more pictures than one minute of
// grading can make.
constexpr int kMaxNameSuffix = 9999;

constexpr std::string_view kCannotSave = "不能保存这个图像：";

} // namespace

ClockReading SystemClock()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return ClockReading{local.tm_hour, local.tm_min};
}

// Each hour digit is reduced to one character, so the prefix is always two characters. 23:59 with
// card 12 gives "23" and then 59 x 10000 + 12 = 590012, so the result is "23590012"; the minute is
// not padded, so at minute 0 only the number follows the hour.
std::string ClockImageBase(ClockReading clock, int number)
{
    std::string out(2, '0');
    out[0] = static_cast<char>('0' + clock.hour / 10 % 10);
    out[1] = static_cast<char>('0' + clock.hour % 10);
    return out + std::to_string(static_cast<long long>(clock.minute) * 10000 + number);
}

std::string CameraImageName(ClockReading clock, int cardNumber) { return ClockImageBase(clock, cardNumber) + ".jpg"; }

std::string ScannerImageName(ClockReading clock, int row) { return ClockImageBase(clock, row) + ".BMP"; }

Result<std::filesystem::path> WriteUnderFreeName(const std::filesystem::path& folder, std::string_view base,
                                                 std::string_view extension, std::span<const std::uint8_t> bytes)
{
    // Suffix 1 is the bare name, then "-2" up to "-9999". Only NameTaken moves on to the next
    // name; any other failure of CreateImageFile ends the search and is returned as it is.
    for (int suffix = 1; suffix <= kMaxNameSuffix; ++suffix) {
        std::string name(base);
        if (suffix > 1)
            name += "-" + std::to_string(suffix);
        name += extension;
        const std::filesystem::path file = folder / name;
        auto created = CreateImageFile(file, bytes);
        if (!created)
            return created.error();
        if (*created == CreateOutcome::Written)
            return file;
    }
    // After 9999 taken names the failure names the unsuffixed path.
    return MakeFailure(FailureCode::WriteFailed,
                       (folder / (std::string(base) + std::string(extension))).string() + ": no free name");
}

Result<std::vector<std::uint8_t>> EncodeJpegOwn(const ImageView& picture, int quality)
{
    try {
        // The encoder samples the picture's own rows: a copy into an image
        // buffer first (BGR, or a grey ramp for a grey picture) would hand it
        // the very same colours, at the cost of a pass over every pixel.
        if (picture.isNull())
            return MakeFailure(FailureCode::Other, "the picture is empty");
        cJpeg encoder;
        encoder.SetSamplingFrequencies(2, 2, 1, 1, 1, 1);
        encoder.setQuality(quality);
        if (encoder.SampleHDC(picture, picture.width(), picture.height()) != 0)
            return MakeFailure(FailureCode::Other, "the picture cannot be sampled");
        return encoder.EncodeJpeg();
    } catch (const JpegEncoderError& e) {
        return MakeFailure(FailureCode::Other, "error " + std::to_string(e.number()) + ": " + e.what());
    } catch (const std::bad_alloc&) {
        return MakeFailure(FailureCode::Other, "out of memory");
    }
}

Result<void> SaveJpegPlatform(const ImageView& picture, const std::filesystem::path& file, int quality)
{
    auto bytes = EncodeJpegPlatform(picture, quality);
    // A failed encoding and a failed write both take the path below, so either detail gets the
    // kCannotSave prefix.
    Result<void> written = bytes ? WriteImageFile(file, *bytes) : Result<void>(bytes.error());
    if (written)
        return {};
    Failure failure = written.error();
    failure.detail = std::string(kCannotSave) + failure.detail;
    return failure;
}

Result<void> SaveJpegOwn(const ImageView& picture, const std::filesystem::path& file, int quality)
{
    auto bytes = EncodeJpegOwn(picture, quality);
    if (!bytes)
        return bytes.error();
    auto created = CreateImageFile(file, *bytes);
    if (!created)
        return created.error();
    // No free variant is searched for here: a taken name is a failure, and CreateImageFile has
    // left the existing file untouched.
    if (*created == CreateOutcome::NameTaken)
        return MakeFailure(FailureCode::InvalidName, file.string() + ": a file of that name already exists");
    return {};
}

Result<std::filesystem::path> SaveScannedPage(const ImageView& page, const std::filesystem::path& folder,
                                              ClockReading clock, int row)
{
    if (page.isNull())
        return MakeFailure(FailureCode::BadFormat, "the page is empty");
    return WriteUnderFreeName(folder, ClockImageBase(clock, row), ".BMP", codec::EncodeBmp24(page));
}

SaveChain::SaveChain() : SaveChain(EncodeJpegPlatform, EncodeJpegOwn) {}

SaveChain::SaveChain(Encoder platform, Encoder own) : m_platform(std::move(platform)), m_own(std::move(own)) {}

Result<std::filesystem::path> SaveChain::SavePictureChain(const ImageView& picture,
                                                         const std::function<std::filesystem::path()>& basePath)
{
    // basePath is asked only after the encoder has succeeded, so a step whose encoder fails never
    // reads the clock.
    auto writeJpeg = [&](const Encoder& encoder) -> Result<std::filesystem::path> {
        auto bytes = encoder(picture, kSavedJpegQuality);
        if (!bytes)
            return bytes.error();
        const std::filesystem::path base = basePath();
        return WriteUnderFreeName(base.parent_path(), base.filename().string(), ".jpg", *bytes);
    };
    if (!m_platformFailed) {
        auto saved = writeJpeg(m_platform);
        if (saved)
            return saved;
    }
    // Reached when the platform step was skipped or failed in encoding or in writing; after this
    // every save of this chain starts with the own encoder.
    m_platformFailed = true;
    auto saved = writeJpeg(m_own);
    if (saved)
        return saved;
    // The JPEG steps leave an empty picture to their encoders, and their failures are dropped
    // here, so only this step's failure reaches the caller.
    if (picture.isNull())
        return MakeFailure(FailureCode::BadFormat, "the picture is empty");
    const std::filesystem::path base = basePath();
    return WriteUnderFreeName(base.parent_path(), base.filename().string(), ".BMP", codec::EncodeBmp24(picture));
}

Result<std::filesystem::path> SaveChain::SaveCameraPicture(const ImageView& picture, const std::filesystem::path& folder,
                                                          int cardNumber, const Clock& clock)
{
    // The clock is read inside the lambda, so each step builds its name from the time of that
    // step.
    return SavePictureChain(picture, [&] { return folder / ClockImageBase(clock(), cardNumber); });
}

} // namespace tallyon

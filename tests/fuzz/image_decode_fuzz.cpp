// Fuzz target: an image file (BMP, PNG or JPEG, told by its first bytes)
// decoded as the program loads cards, in colour and straight to grey. A decoded
// image must have a valid size within the limits, and every pixel must be
// readable; the grey decode must have the same size.

#include <cstddef>
#include <cstdint>
#include <span>

#include "fuzz_input.h"
#include "imaging/decode_limits.h"
#include "imaging/image_loader.h"

namespace {

using namespace tallyon;

// Reads the first and the last pixel of every row through the view, so
// AddressSanitizer sees any row that lies outside the decoded buffer. (Every
// pixel would take longer than the time allowed for one input on the largest
// images a few hundred bytes of header can declare.)
unsigned Checksum(const Image& image)
{
    const ImageView view = image.view();
    unsigned sum = 0;
    for (int y = 0; y < view.height(); ++y)
        sum += view.grey(0, y) + view.grey(view.width() - 1, y);
    return sum;
}

void CheckImage(const Image& image)
{
    TALLYON_FUZZ_CHECK(image.width() > 0 && image.height() > 0);
    TALLYON_FUZZ_CHECK(image.width() <= kMaxImageSide && image.height() <= kMaxImageSide);
    TALLYON_FUZZ_CHECK(static_cast<std::int64_t>(image.width()) * image.height() <= kMaxImagePixels);
    TALLYON_FUZZ_CHECK(static_cast<std::int64_t>(image.byteCount()) <= kMaxDecodeBytes);
    TALLYON_FUZZ_CHECK(DecodeBooking::BookedBytes() == 0); // every decode's booking ends with it
    TALLYON_FUZZ_CHECK(image.byteCount()
                       >= static_cast<std::size_t>(image.rowStride()) * static_cast<std::size_t>(image.height()));
    (void)Checksum(image);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> bytes(data, size);
    const auto colour = DecodeImage(bytes);
    if (colour)
        CheckImage(*colour);
    else
        TALLYON_FUZZ_CHECK(!colour.error().detail.empty());
    const auto grey = DecodeImage(bytes, LoadOptions{.grey = true});
    if (grey) {
        CheckImage(*grey);
        TALLYON_FUZZ_CHECK(grey->format() == PixelFormat::Grey8);
        if (colour)
            TALLYON_FUZZ_CHECK(grey->width() == colour->width() && grey->height() == colour->height());
    }
    return 0;
}

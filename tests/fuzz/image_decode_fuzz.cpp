// Feeds arbitrary bytes to the image decoders (JPEG, PNG, BMP, told by the
// first bytes), as a picture file of unknown origin would reach them. Any
// input must give an image or a Failure, within the size limits.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "imaging/image_loader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> bytes(data, size);
    for (bool grey : {false, true}) {
        auto image = tallyon::DecodeImage(bytes, tallyon::LoadOptions{.grey = grey});
        if (image && (image->width() > tallyon::kMaxImageSide || image->height() > tallyon::kMaxImageSide))
            std::abort();
    }
    return 0;
}

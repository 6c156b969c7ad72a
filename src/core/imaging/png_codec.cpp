// PNG files through libpng.
//
// libpng reports errors by longjmp. Each setjmp sits in a small function whose
// own locals are all trivial; everything that must survive an error (the image,
// the row pointers, the message) lives in a state object owned by the caller.

#include <png.h>

#include <cstring>
#include <optional>
#include <string>

#include "imaging/decode_limits.h"
#include "imaging/image_codecs.h"

namespace tallyon::codec {
namespace {

struct PngState {
    std::span<const std::uint8_t> input;
    std::size_t position = 0;
    std::vector<std::uint8_t>* output = nullptr;
    std::string message;
    Image image;
    std::vector<png_bytep> rows;
    int channels = 0;
    std::optional<Failure> sizeFailure;
};

void OnError(png_structp png, png_const_charp message)
{
    auto* state = static_cast<PngState*>(png_get_error_ptr(png));
    state->message = message;
    png_longjmp(png, 1);
}

// Warnings (a bad ancillary chunk, an unknown profile) do not stop decoding.
void OnWarning(png_structp, png_const_charp) {}

void ReadBytes(png_structp png, png_bytep data, png_size_t length)
{
    auto* state = static_cast<PngState*>(png_get_io_ptr(png));
    if (state->input.size() - state->position < length)
        png_error(png, "the file is truncated");
    std::memcpy(data, state->input.data() + state->position, length);
    state->position += length;
}

void WriteBytes(png_structp png, png_bytep data, png_size_t length)
{
    auto* state = static_cast<PngState*>(png_get_io_ptr(png));
    state->output->insert(state->output->end(), data, data + length);
}

void FlushNothing(png_structp) {}

// Reads the header, sets up the expansions and reads the pixels into
// state.image (8-bit grey, grey + alpha, RGB or RGBA). False on any error.
bool ReadPng(png_structp png, png_infop info, PngState& state)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_read_fn(png, &state, ReadBytes);
    // Our own limits are checked below, with a clearer message.
    png_set_user_limits(png, 0x7fffffff, 0x7fffffff);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    if (auto size = CheckImageSize(width, height, "PNG"); !size) {
        state.sizeFailure = size.error();
        return false;
    }
    const int colourType = png_get_color_type(png, info);
    const int bitDepth = png_get_bit_depth(png, info);
    if (bitDepth == 16)
        png_set_scale_16(png);
    if (colourType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if (colourType == PNG_COLOR_TYPE_GRAY && bitDepth < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    state.channels = png_get_channels(png, info);
    static constexpr PixelFormat kFormatOf[] = {PixelFormat::Grey8, PixelFormat::Grey8, PixelFormat::Rgb24,
                                                PixelFormat::Rgb24, PixelFormat::Rgba32};
    if (state.channels < 1 || state.channels > 4 || png_get_rowbytes(png, info) != width * state.channels) {
        state.message = "unexpected pixel layout";
        return false;
    }
    // Grey + alpha is read two bytes a pixel into a grey image twice as wide.
    const int storedWidth = static_cast<int>(width) * (state.channels == 2 ? 2 : 1);
    state.image = Image(storedWidth, static_cast<int>(height), kFormatOf[state.channels]);
    state.rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y)
        state.rows[y] = state.image.row(static_cast<int>(y));
    png_read_image(png, state.rows.data());
    png_read_end(png, nullptr);
    return true;
}

// Transparent parts show the paper: blend each pixel onto white.
std::uint8_t OnWhite(unsigned value, unsigned alpha)
{
    return static_cast<std::uint8_t>((value * alpha + 255 * (255 - alpha) + 127) / 255);
}

Image Composite(const Image& withAlpha, int channels)
{
    const int width = channels == 2 ? withAlpha.width() / 2 : withAlpha.width();
    Image out(width, withAlpha.height(), channels == 2 ? PixelFormat::Grey8 : PixelFormat::Rgb24);
    const int colours = channels - 1;
    for (int y = 0; y < out.height(); ++y) {
        const std::uint8_t* src = withAlpha.row(y);
        std::uint8_t* dst = out.row(y);
        for (int x = 0; x < width; ++x, src += channels, dst += colours)
            for (int c = 0; c < colours; ++c)
                dst[c] = OnWhite(src[c], src[colours]);
    }
    return out;
}

bool WritePng(png_structp png, png_infop info, const ImageView& view, PngState& state)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_write_fn(png, &state, WriteBytes, FlushNothing);
    const bool grey = view.format() == PixelFormat::Grey8;
    png_set_IHDR(png, info, static_cast<png_uint_32>(view.width()), static_cast<png_uint_32>(view.height()), 8,
                 grey ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // One row at a time, so any view (rotated, any pixel format) is written
    // without a full copy.
    png_bytep row = state.image.row(0);
    for (int y = 0; y < view.height(); ++y) {
        for (int x = 0; x < view.width(); ++x) {
            if (grey) {
                row[x] = *view.pixel(x, y);
            } else {
                const Rgb c = view.colour(x, y);
                row[3 * x] = c.r;
                row[3 * x + 1] = c.g;
                row[3 * x + 2] = c.b;
            }
        }
        png_write_row(png, row);
    }
    png_write_end(png, info);
    return true;
}

} // namespace

Result<Image> DecodePng(std::span<const std::uint8_t> bytes, const LoadOptions& options)
{
    std::int64_t decodeBytes = 0;
    if (auto limits = CheckPngLimits(bytes, options.grey, &decodeBytes); !limits)
        return limits.error();
    const DecodeBooking booking(decodeBytes);
    PngState state;
    state.input = bytes;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state, OnError, OnWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return MakeFailure(FailureCode::Other, "PNG: cannot start the decoder");
    }
    const bool ok = ReadPng(png, info, state);
    png_destroy_read_struct(&png, &info, nullptr);
    if (!ok) {
        if (state.sizeFailure)
            return *state.sizeFailure;
        return MakeFailure(FailureCode::BadFormat, "PNG: " + state.message);
    }
    Image image = (state.channels == 2 || state.channels == 4) ? Composite(state.image, state.channels)
                                                               : std::move(state.image);
    return options.grey ? ToGrey(std::move(image)) : std::move(image);
}

Result<std::vector<std::uint8_t>> EncodePng(const ImageView& view)
{
    std::vector<std::uint8_t> bytes;
    PngState state;
    state.output = &bytes;
    const bool grey = view.format() == PixelFormat::Grey8;
    state.image = Image(view.width() * (grey ? 1 : 3), 1, PixelFormat::Grey8); // one row buffer
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &state, OnError, OnWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return MakeFailure(FailureCode::Other, "PNG: cannot start the encoder");
    }
    const bool ok = WritePng(png, info, view, state);
    png_destroy_write_struct(&png, &info);
    if (!ok)
        return MakeFailure(FailureCode::WriteFailed, "PNG: " + state.message);
    return bytes;
}

} // namespace tallyon::codec

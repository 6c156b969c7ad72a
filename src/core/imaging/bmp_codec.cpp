// Our own reader and writer of Windows bitmap files.
//
// File layout read here:
//   file header   14 bytes: "BM", file size, 2 reserved words, offset of the pixels
//   info header   12 bytes (old OS/2 form: 16-bit width and height) or 16..124
//                 bytes (width, height, planes, bit count, compression, ...,
//                 colours used); a negative height means rows run top-down
//   bit masks     three (four) 32-bit masks after a 40-byte header when the
//                 compression is BI_BITFIELDS (BI_ALPHABITFIELDS); inside the
//                 larger headers at the same file offset 54
//   colour table  for 1, 4 and 8 bits: 4-byte entries B, G, R, 0 (3-byte
//                 entries after the 12-byte header)
//   pixels        rows padded to 4 bytes, bottom-up unless the height is negative

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <string>

#include "imaging/image_codecs.h"

namespace tallyon::codec {
namespace {

// Decodes Windows bitmap files into Grey8, Bgr24 or Bgra32 images and writes uncompressed 24-bit
// ones. ReadHeader checks the file and info headers and settles the colour masks, the colour
// table's place and size, and the pixel offset into a Header. DecodeBmp checks that the pixel
// bytes fit, then converts rows by one of three paths. Indices of 1, 4 and 8 bits go through the
// colour table, 24-bit rows and plain 32-bit rows are copied as they are, and other 16- and 32-bit
// pixels are split by their masks. EncodeBmp24 writes a 40-byte info header followed by bottom-up
// rows.
constexpr std::size_t kFileHeaderSize = 14;
constexpr std::uint32_t kRgb = 0;
constexpr std::uint32_t kRle8 = 1;
constexpr std::uint32_t kRle4 = 2;
constexpr std::uint32_t kBitFields = 3;
constexpr std::uint32_t kAlphaBitFields = 6;

// Multi-byte fields in the file are little-endian; U16 also returns 32 bits so both readers fit
// the same field lambdas.
std::uint32_t U16(const std::uint8_t* p) { return p[0] | (p[1] << 8); }
std::uint32_t U32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8)
        | (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

Failure Corrupt(const std::string& why) { return MakeFailure(FailureCode::BadFormat, "BMP: " + why); }
Failure NotSupported(const std::string& why) { return MakeFailure(FailureCode::Unsupported, "BMP: " + why); }

// One channel described by a bit mask: value = (pixel & mask) >> shift,
// scaled from 0..maximum to 0..255.
struct Channel {
    std::uint32_t mask = 0;
    int shift = 0;
    std::uint32_t maximum = 0;

    std::uint8_t operator()(std::uint32_t pixel) const
    {
        // A zero mask leaves maximum at 0, and the channel then reads 0 instead of dividing by
        // zero.
        if (maximum == 0)
            return 0;
        const std::uint64_t v = (pixel & mask) >> shift;
        // Rounds to the nearest step: a 5-bit value of 16 with maximum 31 gives (4080 + 15) / 31 =
        // 132, and 31 gives 255. v is 64-bit so that v * 255 cannot overflow for a full 32-bit
        // mask.
        return static_cast<std::uint8_t>((v * 255 + maximum / 2) / maximum);
    }
};

// The shift is the number of trailing zero bits, and the shifted mask must have the form 2^n - 1,
// which bits & (bits + 1) tests. For example, 0x7C00 gives shift 10 and bits 0x1F, which is
// accepted with maximum 31, while 0x500 shifts to 0x5 and 5 & 6 = 4 rejects it.
Result<Channel> ChannelOf(std::uint32_t mask)
{
    Channel c;
    c.mask = mask;
    if (mask == 0)
        return c;
    c.shift = std::countr_zero(mask);
    const std::uint32_t bits = mask >> c.shift;
    if ((bits & (bits + 1)) != 0)
        return Corrupt("a colour bit mask is not one run of bits");
    c.maximum = bits;
    return c;
}

// Everything DecodeBmp needs; the offsets count bytes from the start of the file, and masks stay
// zero for palette images.
struct Header {
    std::int64_t width = 0;
    std::int64_t height = 0; // always positive here
    bool topDown = false;
    int bitCount = 0;
    std::uint32_t compression = kRgb;
    std::size_t headerSize = 0;
    std::size_t pixelOffset = 0;
    std::size_t paletteOffset = 0;
    std::size_t paletteEntrySize = 4;
    std::size_t paletteCount = 0;
    std::array<std::uint32_t, 3> masks{}; // R, G, B
};

Result<Header> ReadHeader(std::span<const std::uint8_t> bytes)
{
    // The smallest file must hold the 14-byte file header and the 12-byte info header, so that the
    // pixel offset at 10 and the header size at 14 can be read.
    if (bytes.size() < kFileHeaderSize + 12)
        return Corrupt("the file is truncated inside its header");
    const std::uint8_t* b = bytes.data();
    Header h;
    h.pixelOffset = U32(b + 10);
    h.headerSize = U32(b + 14);
    if (h.headerSize < 12 || h.headerSize > 1024)
        return Corrupt("info header size " + std::to_string(h.headerSize) + " is not valid");
    if (bytes.size() < kFileHeaderSize + h.headerSize)
        return Corrupt("the file is truncated inside its header");
    // Fields beyond the header's own size read as 0.
    auto field32 = [&](std::size_t offset) -> std::uint32_t {
        return offset + 4 <= h.headerSize ? U32(b + kFileHeaderSize + offset) : 0;
    };
    auto field16 = [&](std::size_t offset) -> std::uint32_t {
        return offset + 2 <= h.headerSize ? U16(b + kFileHeaderSize + offset) : 0;
    };
    std::int64_t height = 0;
    // In the 12-byte form width and height are unsigned 16-bit, so the height is never negative
    // here and rows are always bottom-up.
    if (h.headerSize == 12) {
        h.width = field16(4);
        height = field16(6);
        h.bitCount = static_cast<int>(field16(10));
        h.paletteEntrySize = 3;
    } else {
        // Width and height are read as signed 32-bit; a negative width is rejected below, and a
        // negative height only flips the row order.
        h.width = static_cast<std::int32_t>(field32(4));
        height = static_cast<std::int32_t>(field32(8));
        h.bitCount = static_cast<int>(field16(14));
        h.compression = field32(16);
        h.paletteCount = field32(32);
        // The OS/2 2.x header reuses compression numbers for other schemes.
        if ((h.headerSize == 16 || h.headerSize == 64) && h.compression != kRgb)
            return NotSupported("OS/2 compressed bitmaps are not supported");
    }
    if (h.width <= 0 || height == 0)
        return Corrupt("the image has no pixels (width " + std::to_string(h.width) + ", height "
                       + std::to_string(height) + ")");
    h.topDown = height < 0;
    // A height of -3 gives topDown true and a height of 3.
    h.height = height < 0 ? -height : height;

    switch (h.compression) {
    case kRgb:
        break;
    case kRle8:
    case kRle4:
        return NotSupported("run-length compressed bitmaps are not supported; save the image uncompressed");
    case kBitFields:
    case kAlphaBitFields:
        // Masks describe whole 16- or 32-bit pixels, so any other depth with these compressions is
        // rejected.
        if (h.bitCount != 16 && h.bitCount != 32)
            return Corrupt("bit masks given for a " + std::to_string(h.bitCount) + "-bit image");
        break;
    case 4:
    case 5:
        return NotSupported("bitmaps holding an embedded JPEG or PNG are not supported");
    default:
        return NotSupported("compression method " + std::to_string(h.compression) + " is not supported");
    }
    switch (h.bitCount) {
    case 1: case 4: case 8: case 16: case 24: case 32:
        break;
    default:
        return NotSupported(std::to_string(h.bitCount) + " bits per pixel is not supported");
    }

    // The colour table starts here, which is moved past the separate masks when they follow a
    // 40-byte header.
    std::size_t afterHeader = kFileHeaderSize + h.headerSize;
    if (h.compression == kBitFields || h.compression == kAlphaBitFields) {
        const std::size_t maskBytes = h.compression == kBitFields ? 12 : 16;
        // The masks are read at file offset 54 whatever the header size, so the check covers that
        // offset; only the R, G and B masks are read, and an alpha mask is ignored.
        if (bytes.size() < kFileHeaderSize + 40 + 12)
            return Corrupt("the file is truncated inside its colour masks");
        for (std::size_t i = 0; i < 3; ++i)
            h.masks[i] = U32(b + kFileHeaderSize + 40 + 4 * i);
        if (h.headerSize == 40)
            afterHeader += maskBytes;
    } else if (h.bitCount == 16) {
        // Without masks, 16-bit pixels are 5-5-5 and 24- and 32-bit pixels are 8-8-8, with red in
        // the highest bits.
        h.masks = {0x7C00, 0x03E0, 0x001F};
    } else if (h.bitCount >= 24) {
        h.masks = {0xFF0000, 0x00FF00, 0x0000FF};
    }

    if (h.bitCount <= 8) {
        const std::size_t full = std::size_t{1} << h.bitCount;
        h.paletteOffset = afterHeader;
        // For example, an 8-bit file with a 40-byte header, no colour count and pixels at offset
        // 118 gets (118 - 54) / 4 = 16 table entries.
        if (h.paletteCount == 0 || h.paletteCount > full) {
            h.paletteCount = full;
            // Some writers store a shorter table and say so only by the pixel offset.
            if (h.pixelOffset > h.paletteOffset)
                h.paletteCount = std::min(full, (h.pixelOffset - h.paletteOffset) / h.paletteEntrySize);
        }
        if (h.paletteOffset + h.paletteCount * h.paletteEntrySize > bytes.size())
            return Corrupt("the file is truncated inside its colour table");
    }
    // A zero pixel offset is taken to mean the pixels directly follow the colour table.
    if (h.pixelOffset == 0)
        h.pixelOffset = afterHeader + h.paletteCount * h.paletteEntrySize;
    if (h.pixelOffset < afterHeader || h.pixelOffset > bytes.size())
        return Corrupt("the pixel data offset " + std::to_string(h.pixelOffset) + " is not valid");
    return h;
}

} // namespace

Result<Image> DecodeBmp(std::span<const std::uint8_t> bytes, const LoadOptions& options)
{
    auto header = ReadHeader(bytes);
    if (!header)
        return header.error();
    const Header& h = *header;
    // Width and height are checked before they are narrowed to int below.
    if (auto size = CheckImageSize(h.width, h.height, "BMP"); !size)
        return size.error();

    // Stored rows are padded to a multiple of 4 bytes. Width 5 at 24 bits gives (120 + 31) / 32 *
    // 4 = 16 bytes per row, of which the last row needs only (120 + 7) / 8 = 15.
    const std::int64_t rowBytes = (h.width * h.bitCount + 31) / 32 * 4;
    const std::int64_t lastRowBytes = (h.width * h.bitCount + 7) / 8;
    const std::int64_t available = static_cast<std::int64_t>(bytes.size() - h.pixelOffset);
    // The padding of the last row is sometimes left out; its pixels are not.
    if (rowBytes * (h.height - 1) + lastRowBytes > available)
        return Corrupt("the file is truncated: the pixels need "
                       + std::to_string(rowBytes * h.height) + " bytes, "
                       + std::to_string(available) + " are there");

    const int width = static_cast<int>(h.width);
    const int height = static_cast<int>(h.height);
    const std::uint8_t* pixels = bytes.data() + h.pixelOffset;
    // Maps a picture row (0 is the top) to its stored row; bottom-up files store the top row last.
    auto sourceRow = [&](int y) {
        const int stored = h.topDown ? y : height - 1 - y;
        return pixels + static_cast<std::ptrdiff_t>(stored) * rowBytes;
    };

    if (h.bitCount <= 8) {
        // Index -> colour; indices beyond the table read as black.
        std::array<Rgb, 256> palette{};
        bool allGrey = true;
        for (std::size_t i = 0; i < h.paletteCount; ++i) {
            const std::uint8_t* e = bytes.data() + h.paletteOffset + i * h.paletteEntrySize;
            palette[i] = Rgb{e[2], e[1], e[0]};
            allGrey = allGrey && e[0] == e[1] && e[1] == e[2];
        }
        // Grey8 is chosen when the caller asks for it or when every table entry has equal R, G and
        // B, so a file with a grey table loads as grey.
        const bool grey = options.grey || allGrey;
        Image out(width, height, grey ? PixelFormat::Grey8 : PixelFormat::Bgr24);
        // Filled for all 256 indices, so indices beyond the table also find black's grey.
        std::array<std::uint8_t, 256> greyOf{};
        for (std::size_t i = 0; i < 256; ++i)
            greyOf[i] = static_cast<std::uint8_t>(GreyOf(palette[i].r, palette[i].g, palette[i].b));
        const int bits = h.bitCount;
        const int perByte = 8 / bits;
        const unsigned mask = (1u << bits) - 1;
        for (int y = 0; y < height; ++y) {
            const std::uint8_t* src = sourceRow(y);
            std::uint8_t* dst = out.row(y);
            for (int x = 0; x < width; ++x) {
                // Pixels are packed high bits first. At 4 bits, x = 0 uses shift 4 and x = 1 uses
                // shift 0; at 1 bit, x = 3 uses shift 4 in byte 0; at 8 bits the shift is always
                // 0.
                const int shift = 8 - bits * (x % perByte + 1);
                const unsigned index = (src[x / perByte] >> shift) & mask;
                if (grey) {
                    dst[x] = greyOf[index];
                } else {
                    dst[3 * x] = palette[index].b;
                    dst[3 * x + 1] = palette[index].g;
                    dst[3 * x + 2] = palette[index].r;
                }
            }
        }
        return out;
    }

    const bool plainBgr = h.masks == std::array<std::uint32_t, 3>{0xFF0000, 0x00FF00, 0x0000FF};
    if (h.bitCount == 24 || (h.bitCount == 32 && plainBgr)) {
        // The 32-bit copy keeps each pixel's fourth byte as the alpha of Bgra32.
        const PixelFormat format = h.bitCount == 24 ? PixelFormat::Bgr24 : PixelFormat::Bgra32;
        Image out(width, height, format);
        const std::size_t copy = static_cast<std::size_t>(out.rowStride());
        for (int y = 0; y < height; ++y)
            std::memcpy(out.row(y), sourceRow(y), copy);
        // Grey conversion, when asked for, runs on the copied colour image.
        return options.grey ? ToGrey(std::move(out)) : std::move(out);
    }

    // 16-bit pixels and 32-bit pixels with their own masks.
    std::array<Channel, 3> channels;
    // A mask that is not a single run of bits fails the whole decode.
    for (std::size_t i = 0; i < 3; ++i) {
        auto c = ChannelOf(h.masks[i]);
        if (!c)
            return c.error();
        channels[i] = *c;
    }
    Image out(width, height, options.grey ? PixelFormat::Grey8 : PixelFormat::Bgr24);
    // 16-bit pixels take 2 bytes and 32-bit pixels take 4, and each is read as one little-endian
    // value.
    const int step = h.bitCount / 8;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* src = sourceRow(y);
        std::uint8_t* dst = out.row(y);
        for (int x = 0; x < width; ++x, src += step) {
            const std::uint32_t pixel = step == 2 ? U16(src) : U32(src);
            const std::uint8_t r = channels[0](pixel), g = channels[1](pixel), b = channels[2](pixel);
            if (options.grey) {
                dst[x] = static_cast<std::uint8_t>(GreyOf(r, g, b));
            } else {
                dst[3 * x] = b;
                dst[3 * x + 1] = g;
                dst[3 * x + 2] = r;
            }
        }
    }
    return out;
}

// Writes any view as 24-bit BI_RGB with a 40-byte info header and no colour table, so the pixels
// start at offset 54. Width 5 gives rows of (15 + 3) / 4 * 4 = 16 bytes.
std::vector<std::uint8_t> EncodeBmp24(const ImageView& image)
{
    const std::uint32_t width = static_cast<std::uint32_t>(image.width());
    const std::uint32_t height = static_cast<std::uint32_t>(image.height());
    const std::size_t rowBytes = (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4;
    const std::size_t pixelOffset = kFileHeaderSize + 40;
    const std::size_t total = pixelOffset + rowBytes * height;
    // Zero filling leaves the reserved words, the colour counts and the row padding at 0.
    std::vector<std::uint8_t> out(total, 0);
    auto put16 = [&](std::size_t at, std::uint32_t v) {
        out[at] = static_cast<std::uint8_t>(v);
        out[at + 1] = static_cast<std::uint8_t>(v >> 8);
    };
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        put16(at, v & 0xFFFF);
        put16(at + 2, v >> 16);
    };
    out[0] = 'B';
    out[1] = 'M';
    // A file above 4 GiB cannot state its size; readers ignore the field.
    put32(2, total > 0xFFFFFFFFu ? 0 : static_cast<std::uint32_t>(total));
    put32(10, static_cast<std::uint32_t>(pixelOffset));
    put32(14, 40);
    put32(18, width);
    put32(22, height); // positive: rows bottom-up
    // One plane of 24 bits per pixel.
    put16(26, 1);
    put16(28, 24);
    put32(30, kRgb);
    // The size of the pixel data, padding included.
    put32(34, static_cast<std::uint32_t>(rowBytes * height));
    constexpr std::uint32_t k72DpiInPixelsPerMetre = 2835;
    put32(38, k72DpiInPixelsPerMetre);
    put32(42, k72DpiInPixelsPerMetre);
    for (std::uint32_t y = 0; y < height; ++y) {
        // Picture row y is stored at row height - 1 - y, because the positive height declares
        // bottom-up order.
        std::uint8_t* dst = out.data() + pixelOffset + (height - 1 - y) * rowBytes;
        for (std::uint32_t x = 0; x < width; ++x, dst += 3) {
            const Rgb c = image.colour(static_cast<int>(x), static_cast<int>(y));
            dst[0] = c.b;
            dst[1] = c.g;
            dst[2] = c.r;
        }
    }
    return out;
}

} // namespace tallyon::codec

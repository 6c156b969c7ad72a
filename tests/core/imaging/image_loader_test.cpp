/*
 * Checks DecodeImage, LoadImage and the BMP and PNG writers against fixtures built here. MakeBmp
 * assembles BMP files byte by byte from a BmpSpec, MakePng writes PNGs through libpng from a
 * PngSpec, and JPEGs come from EncodeJpegPlatform; decoded pixels are compared exactly or by PSNR.
 * Broken variants made by cutting or patching bytes must fail with a given FailureCode and a
 * reason. A sweep over every prefix and many single-byte changes must only ever give an image or a
 * failure. Finally, pictures are saved to a temporary folder and loaded back.
 */
#include <gtest/gtest.h>
#include <png.h>

#include <array>
#include <bit>
#include <filesystem>
#include <string>
#include <vector>

#include "imaging/image_loader.h"
#include "test_images.h"
#include "support/test_support.h"

namespace tallyon {
namespace {

using test::Bytes;
using test::Put16;
using test::Put32;

// Serves twice: as the palette written into indexed BMPs and as the expected colour for each
// index, so index 2 is red in every fixture.
constexpr Rgb kColours[] = {{0, 0, 0}, {255, 255, 255}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};

// ---------------------------------------------------------------- BMP fixtures

struct BmpSpec {
    const char* name;
    // 12 selects the old core header, which stores width and height in 16 bits and palette entries
    // in 3 bytes; 124 carries the colour masks inside the header itself.
    std::uint32_t headerSize; // 12, 40 or 124
    int bits;
    std::uint32_t compression; // 0 plain, 3 bit fields
    std::array<std::uint32_t, 3> masks; // R, G, B, for 16 and 32 bits
    // Written as a negative height; the core header has no sign, so its cases stay bottom-up.
    bool topDown;
};

constexpr int kBmpWidth = 5; // odd, so every depth needs row padding
constexpr int kBmpHeight = 3;

// A 1-bit palette has only two entries, so indices must stay below 2; every other depth cycles
// through the five colours.
int ColourCount(int bits) { return bits == 1 ? 2 : 5; }
// Neighbouring rows are shifted by two places, so a swapped row order shows up. Example: x = 2, y
// = 0 gives index 2 (red) at depths above 1, but 0 (black) at 1 bit.
int IndexAt(int x, int y, int bits) { return (x + 2 * y) % ColourCount(bits); }

// For each channel, the mask's trailing zeros give the shift and its set bits give the width; the
// top bits of the 8-bit value go there. Example: red 255 with mask 0xF800 has shift 11 and width
// 5, so 255 >> 3 = 31 lands as 0xF800. The masks in this file are 5 to 8 bits wide.
std::uint32_t PackByMasks(Rgb c, const std::array<std::uint32_t, 3>& masks)
{
    const std::uint8_t values[] = {c.r, c.g, c.b};
    std::uint32_t pixel = 0;
    for (int i = 0; i < 3; ++i) {
        const int shift = std::countr_zero(masks[i]);
        const int bits = std::popcount(masks[i]);
        pixel |= static_cast<std::uint32_t>(values[i] >> (8 - bits)) << shift;
    }
    return pixel;
}

// Lays out the file header, info header, optional masks, palette and padded rows in order, filling
// the pixels from IndexAt so the test can recompute every expected colour.
std::vector<std::uint8_t> MakeBmp(const BmpSpec& s, int width = kBmpWidth, int height = kBmpHeight)
{
    const bool core = s.headerSize == 12;
    // 8-bit files get a table of only 5 entries, matching the colours-used field written below; 1-
    // and 4-bit files get the full 2 or 16 entries.
    const int paletteEntries = s.bits > 8 ? 0 : (s.bits == 8 ? 5 : 1 << s.bits);
    const std::size_t entrySize = core ? 3 : 4;
    // A 40-byte header with bit-field compression is followed by 12 mask bytes; the 124-byte
    // header holds its masks within its own size.
    const std::size_t maskBytes = (s.headerSize == 40 && s.compression == 3) ? 12 : 0;
    // Rows are rounded up to whole 4-byte words: width 5 gives (20 + 31) / 32 * 4 = 4 bytes at 4
    // bits and 16 bytes at 24 bits.
    const std::size_t rowBytes = (static_cast<std::size_t>(width) * s.bits + 31) / 32 * 4;
    // 14 bytes of file header plus the info header, masks and palette; a plain 24-bit file with a
    // 40-byte header gets 54.
    const std::size_t offset = 14 + s.headerSize + maskBytes + paletteEntries * entrySize;
    std::vector<std::uint8_t> out = {'B', 'M'};
    // Total file size, then the reserved field, then the offset of the pixel data.
    Put32(out, static_cast<std::uint32_t>(offset + rowBytes * height));
    Put32(out, 0);
    Put32(out, static_cast<std::uint32_t>(offset));
    Put32(out, s.headerSize);
    // The core header holds only 16-bit width, height, plane count and bit depth.
    if (core) {
        Put16(out, width);
        Put16(out, height);
        Put16(out, 1);
        Put16(out, s.bits);
    } else {
        Put32(out, width);
        Put32(out, s.topDown ? -height : height);
        Put16(out, 1);
        Put16(out, s.bits);
        // Compression, then image size left at 0, two resolutions, colours used and colours
        // important, in that order.
        Put32(out, s.compression);
        Put32(out, 0);
        Put32(out, 2835);
        Put32(out, 2835);
        Put32(out, s.bits == 8 ? 5 : 0); // colours used: a short table for 8 bits
        Put32(out, 0);
        // The masks go right after the 40 standard bytes: as the separate 12 bytes for a 40-byte
        // header, or as the first extra fields of the 124-byte header.
        if (s.headerSize > 40 || maskBytes > 0)
            for (std::uint32_t m : s.masks)
                Put32(out, m);
        // Zero-fills the rest of a 124-byte header; for the 40-byte header it changes nothing.
        out.resize(14 + s.headerSize + maskBytes, 0);
    }
    for (int i = 0; i < paletteEntries; ++i) {
        // A 16-entry 4-bit table is padded with black, which IndexAt never selects.
        const Rgb c = i < 5 ? kColours[i] : Rgb{};
        // Palette entries are stored blue, green, red, with a fourth zero byte except in the core
        // header.
        out.insert(out.end(), {c.b, c.g, c.r});
        if (!core)
            out.push_back(0);
    }
    for (int row = 0; row < height; ++row) {
        // Bottom-up files store the last picture row first, so file row 0 holds y = height - 1.
        const int y = s.topDown ? row : height - 1 - row;
        std::vector<std::uint8_t> line(rowBytes, 0);
        for (int x = 0; x < width; ++x) {
            const int index = IndexAt(x, y, s.bits);
            const Rgb c = kColours[index];
            if (s.bits < 8) {
                const int perByte = 8 / s.bits;
                // Packs indices from the high bits down: at 4 bits, x = 0 shifts by 4 and x = 1 by
                // 0; at 1 bit, x = 0 lands in bit 7.
                line[x / perByte] |= static_cast<std::uint8_t>(index << (8 - s.bits * (x % perByte + 1)));
            } else if (s.bits == 8) {
                line[x] = static_cast<std::uint8_t>(index);
            } else if (s.bits == 24) {
                line[3 * x] = c.b;
                line[3 * x + 1] = c.g;
                line[3 * x + 2] = c.r;
            } else {
                // 16- and 32-bit pixels are written as little-endian 2- or 4-byte words.
                const std::uint32_t pixel = PackByMasks(c, s.masks);
                for (int k = 0; k < s.bits / 8; ++k)
                    line[s.bits / 8 * x + k] = static_cast<std::uint8_t>(pixel >> (8 * k));
            }
        }
        out.insert(out.end(), line.begin(), line.end());
    }
    return out;
}

// Also packs the plain 16-bit case, which writes no masks, so the test expects plain 16-bit data
// to be read as 5-5-5.
constexpr std::array<std::uint32_t, 3> k555 = {0x7C00, 0x03E0, 0x001F};
constexpr std::array<std::uint32_t, 3> k565 = {0xF800, 0x07E0, 0x001F};
// Blue in the low byte, so pixels lie in the file as blue, green, red and an unused byte, the
// plain 32-bit layout.
constexpr std::array<std::uint32_t, 3> kBgrx = {0xFF0000, 0x00FF00, 0x0000FF};
// Red in the low byte, a layout that only bit-field compression can describe.
constexpr std::array<std::uint32_t, 3> kRgbx = {0x0000FF, 0x00FF00, 0xFF0000};

const BmpSpec kBmpCases[] = {
    {"1-bit bottom-up", 40, 1, 0, {}, false},
    {"1-bit top-down", 40, 1, 0, {}, true},
    {"4-bit bottom-up", 40, 4, 0, {}, false},
    {"4-bit top-down", 40, 4, 0, {}, true},
    {"8-bit short table", 40, 8, 0, {}, false},
    {"8-bit top-down", 40, 8, 0, {}, true},
    {"8-bit old header", 12, 8, 0, {}, false},
    {"16-bit 5-5-5", 40, 16, 0, k555, false},
    {"16-bit 5-6-5 masks", 40, 16, 3, k565, true},
    {"16-bit masks in v5 header", 124, 16, 3, k565, false},
    {"24-bit bottom-up", 40, 24, 0, {}, false},
    {"24-bit top-down", 40, 24, 0, {}, true},
    {"24-bit old header", 12, 24, 0, {}, false},
    {"32-bit plain", 40, 32, 0, kBgrx, false},
    {"32-bit plain top-down", 40, 32, 0, kBgrx, true},
    {"32-bit R-G-B-x masks", 40, 32, 3, kRgbx, false},
    {"32-bit masks in v5 header", 124, 32, 3, kRgbx, true},
};

TEST(DecodeBmp, ReadsEveryDepthAndRowOrder)
{
    for (const BmpSpec& spec : kBmpCases) {
        SCOPED_TRACE(spec.name);
        auto image = DecodeImage(MakeBmp(spec));
        ASSERT_TRUE(image) << image.error().detail;
        ASSERT_EQ(image->width(), kBmpWidth);
        ASSERT_EQ(image->height(), kBmpHeight);
        const ImageView view = image->view();
        for (int y = 0; y < kBmpHeight; ++y)
            for (int x = 0; x < kBmpWidth; ++x) {
                const Rgb want = kColours[IndexAt(x, y, spec.bits)];
                const Rgb got = view.colour(x, y);
                EXPECT_TRUE(got.r == want.r && got.g == want.g && got.b == want.b) << "pixel " << x << "," << y;
            }
        // The grey option must give one-byte grey pixels at every depth, and pixel (2, 0) must
        // equal GreyOf of red.
        auto grey = DecodeImage(MakeBmp(spec), LoadOptions{.grey = true});
        ASSERT_TRUE(grey);
        EXPECT_EQ(grey->format(), PixelFormat::Grey8);
        const Rgb red = kColours[2];
        // At 1 bit, pixel (2, 0) has index 0 and is black, so the red check is skipped.
        if (spec.bits > 1) {
            EXPECT_EQ(grey->view().grey(2, 0), GreyOf(red.r, red.g, red.b));
        }
    }
}

TEST(DecodeBmp, RefusesBrokenAndUnsupportedFilesWithAReason)
{
    const BmpSpec plain{"", 40, 24, 0, {}, false};
    const std::vector<std::uint8_t> good = MakeBmp(plain);
    // cut keeps a prefix of the good file; patched32 overwrites a little-endian 32-bit field at a
    // byte offset of this 40-byte-header fixture.
    auto cut = [&](std::size_t size) { return std::vector<std::uint8_t>(good.begin(), good.begin() + size); };
    auto patched32 = [&](std::size_t at, std::uint32_t value) {
        std::vector<std::uint8_t> bytes = good;
        for (int k = 0; k < 4; ++k)
            bytes[at + k] = static_cast<std::uint8_t>(value >> (8 * k));
        return bytes;
    };
    struct Case { const char* name; std::vector<std::uint8_t> bytes; FailureCode code; const char* words; };
    // Offsets into the fixture: 10 is the pixel offset, 14 the header size, 18 the width, 22 the
    // height, 28 the bit depth (the write also zeroes the low half of compression, already 0) and
    // 30 the compression, where 1 and 2 are the BMP run-length codes and 5 marks embedded PNG.
    // Cutting at 30 bytes keeps only 16 of the 40 info-header bytes. A height of 29000 passes the
    // size limits but leaves the pixel data far too short.
    const Case kCases[] = {
        {"pixels cut short", cut(good.size() - 10), FailureCode::BadFormat, "truncated"},
        {"header cut short", cut(30), FailureCode::BadFormat, "truncated"},
        {"run-length 8-bit", patched32(30, 1), FailureCode::Unsupported, "run-length"},
        {"run-length 4-bit", patched32(30, 2), FailureCode::Unsupported, "run-length"},
        {"embedded PNG", patched32(30, 5), FailureCode::Unsupported, "PNG"},
        {"2 bits per pixel", patched32(28, 2), FailureCode::Unsupported, "2 bits"},
        {"zero width", patched32(18, 0), FailureCode::BadFormat, "no pixels"},
        {"silly header size", patched32(14, 7), FailureCode::BadFormat, "header size"},
        {"pixel offset past the end", patched32(10, 1000), FailureCode::BadFormat, "offset"},
        {"wider than the limit", patched32(18, 40000), FailureCode::TooLarge, "30000"},
        {"rows missing", patched32(22, 29000), FailureCode::BadFormat, "truncated"},
    };
    for (const Case& c : kCases) {
        auto image = DecodeImage(c.bytes);
        ASSERT_FALSE(image) << c.name;
        EXPECT_EQ(image.error().code, c.code) << c.name << ": " << image.error().detail;
        EXPECT_NE(image.error().detail.find(c.words), std::string::npos) << c.name << ": " << image.error().detail;
    }
    // 20000 x 20000 = 400 megapixels: refused from the header, before any allocation.
    std::vector<std::uint8_t> huge = patched32(18, 20000);
    for (int k = 0; k < 4; ++k)
        huge[22 + k] = static_cast<std::uint8_t>(20000 >> (8 * k));
    // Each side is under the 30000 named in the width case, so this refusal comes from the size of
    // the whole picture.
    auto image = DecodeImage(huge);
    ASSERT_FALSE(image);
    EXPECT_EQ(image.error().code, FailureCode::TooLarge);
}

// ---------------------------------------------------------------- PNG fixtures

struct PngSpec {
    const char* name;
    int colourType;
    int bitDepth;
    bool interlaced;
    std::vector<std::vector<std::uint16_t>> pixels; // 3 x 2, samples per pixel
    std::vector<Rgb> expected;                     // 6 colours on white paper
    // Used only when non-empty; tRNS gives alpha to the first palette entries and leaves the rest
    // opaque.
    std::vector<png_color> palette = {};
    std::vector<std::uint8_t> transparency = {};
};

// Samples below 16 bits are OR-ed in from the high bits of each byte; 16-bit samples are written
// big-endian. The 64-byte row fits 3 pixels of four 16-bit samples, which is 24 bytes.
void WritePngRow(const PngSpec& s, int y, std::vector<std::uint8_t>& row)
{
    row.assign(64, 0);
    int bit = 0;
    for (int x = 0; x < 3; ++x)
        for (std::uint16_t sample : s.pixels[static_cast<std::size_t>(3 * y + x)]) {
            if (s.bitDepth == 16) {
                row[bit / 8] = static_cast<std::uint8_t>(sample >> 8);
                row[bit / 8 + 1] = static_cast<std::uint8_t>(sample);
            } else {
                // Example at 2 bits: the third sample starts at bit 4 and is shifted by 8 - 2 - 4
                // = 2.
                row[bit / 8] |= static_cast<std::uint8_t>(sample << (8 - s.bitDepth - bit % 8));
            }
            bit += s.bitDepth;
        }
}

// Writes the PNG into a byte vector through a libpng write callback rather than into a file.
std::vector<std::uint8_t> MakePng(const PngSpec& s, png_uint_32 width = 3, png_uint_32 height = 2)
{
    std::vector<std::uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng jumps back here on any error; the fixture then comes back empty and the test is
    // marked failed.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        ADD_FAILURE() << "libpng could not write the fixture";
        return {};
    }
    png_set_write_fn(png, &out, [](png_structp p, png_bytep data, png_size_t n) {
        auto* bytes = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(p));
        bytes->insert(bytes->end(), data, data + n);
    }, nullptr);
    png_set_IHDR(png, info, width, height, s.bitDepth, s.colourType,
                 s.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!s.palette.empty())
        png_set_PLTE(png, info, s.palette.data(), static_cast<int>(s.palette.size()));
    if (!s.transparency.empty())
        png_set_tRNS(png, info, s.transparency.data(), static_cast<int>(s.transparency.size()), nullptr);
    png_write_info(png, info);
    // Gives 7 passes for Adam7 and 1 otherwise; each pass is handed every row and libpng keeps the
    // pixels that belong to it.
    const int passes = png_set_interlace_handling(png);
    // Room for width pixels of up to 8 bytes each, and never less than 64 bytes.
    std::vector<std::uint8_t> row(std::max<std::size_t>(64, width * 8));
    for (int pass = 0; pass < passes; ++pass)
        for (png_uint_32 y = 0; y < height; ++y) {
            // Only 3-pixel fixtures carry pixel data; other widths, such as the 40000-wide case,
            // write all-zero rows.
            if (width == 3)
                WritePngRow(s, static_cast<int>(y), row);
            png_write_row(png, row.data());
        }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

TEST(DecodePng, ExpandsEveryColourTypeOntoWhitePaper)
{
    const Rgb W{255, 255, 255}, K{0, 0, 0};
    // The expected colours show how the decoder reduces and composites. 16-bit samples scale by
    // 257 with rounding, so 0x1234 gives 18 and 0x00FF gives 1, where taking the high byte would
    // give 0. Alpha blends onto white: black at alpha 128 gives 255 * 127 / 255 = 127, and red at
    // 128 gives (255, 127, 127). Palette entry 3 has no tRNS value and stays opaque.
    const std::vector<PngSpec> kCases = {
        {"grey 1-bit", PNG_COLOR_TYPE_GRAY, 1, false, {{0}, {1}, {0}, {1}, {1}, {0}}, {K, W, K, W, W, K}},
        {"grey 16-bit", PNG_COLOR_TYPE_GRAY, 16, false,
         {{0x8080}, {0x1234}, {0xFFFF}, {0}, {0x00FF}, {0x0101}},
         {{128, 128, 128}, {18, 18, 18}, W, K, {1, 1, 1}, {1, 1, 1}}},
        {"grey + alpha", PNG_COLOR_TYPE_GRAY_ALPHA, 8, false,
         {{0, 0}, {100, 255}, {0, 255}, {200, 255}, {0, 128}, {50, 0}},
         {W, {100, 100, 100}, K, {200, 200, 200}, {127, 127, 127}, W}},
        {"palette 2-bit with transparency", PNG_COLOR_TYPE_PALETTE, 2, false,
         {{0}, {1}, {2}, {3}, {0}, {2}},
         {K, W, {255, 127, 127}, {10, 20, 30}, K, {255, 127, 127}},
         {{0, 0, 0}, {0, 0, 0}, {255, 0, 0}, {10, 20, 30}}, {255, 0, 128}},
        {"RGB 16-bit", PNG_COLOR_TYPE_RGB, 16, false,
         {{0xFFFF, 0, 0x0101}, {0, 0xFFFF, 0}, {0, 0, 0xFFFF}, {0x8080, 0x8080, 0x8080}, {0, 0, 0}, {0xFFFF, 0xFFFF, 0xFFFF}},
         {{255, 0, 1}, {0, 255, 0}, {0, 0, 255}, {128, 128, 128}, K, W}},
        {"RGBA 8-bit", PNG_COLOR_TYPE_RGBA, 8, false,
         {{0, 0, 0, 0}, {10, 20, 30, 255}, {255, 0, 0, 255}, {0, 0, 0, 128}, {1, 2, 3, 255}, {9, 9, 9, 0}},
         {W, {10, 20, 30}, {255, 0, 0}, {127, 127, 127}, {1, 2, 3}, W}},
        {"RGB interlaced", PNG_COLOR_TYPE_RGB, 8, true,
         {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}, {13, 14, 15}, {16, 17, 18}},
         {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}, {13, 14, 15}, {16, 17, 18}}},
    };
    // Each case must come out 3 by 2 with exact colours; colour i is pixel (i % 3, i / 3).
    for (const PngSpec& spec : kCases) {
        SCOPED_TRACE(spec.name);
        auto image = DecodeImage(MakePng(spec));
        ASSERT_TRUE(image) << image.error().detail;
        ASSERT_EQ(image->width(), 3);
        ASSERT_EQ(image->height(), 2);
        for (int i = 0; i < 6; ++i) {
            const Rgb got = image->view().colour(i % 3, i / 3);
            const Rgb want = spec.expected[static_cast<std::size_t>(i)];
            EXPECT_TRUE(got.r == want.r && got.g == want.g && got.b == want.b)
                << "pixel " << i << ": " << int(got.r) << "," << int(got.g) << "," << int(got.b);
        }
    }
}

TEST(DecodePng, RefusesTruncatedCorruptAndOversizedFiles)
{
    // Six pixels of (1, 2, 3); no expected colours are needed because it only has to decode.
    const PngSpec rgb{"", PNG_COLOR_TYPE_RGB, 8, false, std::vector<std::vector<std::uint16_t>>(6, {1, 2, 3}), {}};
    const std::vector<std::uint8_t> good = MakePng(rgb);
    std::vector<std::uint8_t> flipped = good;
    flipped[good.size() - 20] ^= 0xFF; // inside IDAT: the CRC no longer matches
    struct Case { const char* name; std::vector<std::uint8_t> bytes; FailureCode code; };
    // The wide fixture has a valid header and all-zero rows, so only the size check can refuse it.
    const Case kCases[] = {
        {"cut inside the pixels", {good.begin(), good.end() - 25}, FailureCode::BadFormat},
        {"cut after the signature", {good.begin(), good.begin() + 12}, FailureCode::BadFormat},
        {"damaged data", flipped, FailureCode::BadFormat},
        {"40000 pixels wide", MakePng(PngSpec{"", PNG_COLOR_TYPE_GRAY, 8, false, {}, {}}, 40000, 1), FailureCode::TooLarge},
    };
    for (const Case& c : kCases) {
        auto image = DecodeImage(c.bytes);
        ASSERT_FALSE(image) << c.name;
        EXPECT_EQ(image.error().code, c.code) << c.name << ": " << image.error().detail;
        // Every refusal must carry a reason.
        EXPECT_FALSE(image.error().detail.empty());
    }
}

// ---------------------------------------------------------------- JPEG

TEST(JpegPlatform, RoundTripsColourAndGreyViewsOfAnyLayout)
{
    const Image source = test::SmoothColour(61, 47); // not multiples of 8 or 16
    const Image grey = Image::CopyOf(source.view(), PixelFormat::Grey8);
    // Starts at the last row with a negative stride, so the view reads the same memory upside
    // down.
    const ImageView flipped(source.row(source.height() - 1), source.width(), source.height(), PixelFormat::Rgb24,
                            -source.rowStride());
    struct Case { const char* name; ImageView view; PixelFormat decoded; };
    // The encoder must take grey, bottom-up and rotated views; grey must come back as a
    // one-component Grey8 picture.
    const Case kCases[] = {
        {"colour", source.view(), PixelFormat::Rgb24},
        {"grey becomes one component", grey.view(), PixelFormat::Grey8},
        {"bottom-up rows", flipped, PixelFormat::Rgb24},
        {"quarter turn", source.view().rotated(90), PixelFormat::Rgb24},
    };
    for (const Case& c : kCases) {
        auto bytes = EncodeJpegPlatform(c.view, 90);
        ASSERT_TRUE(bytes) << c.name;
        auto decoded = DecodeImage(*bytes);
        ASSERT_TRUE(decoded) << c.name << ": " << decoded.error().detail;
        EXPECT_EQ(decoded->format(), c.decoded) << c.name;
        ASSERT_EQ(decoded->width(), c.view.width()) << c.name;
        ASSERT_EQ(decoded->height(), c.view.height()) << c.name;
        // JPEG is lossy at quality 90, so the round trip is held to a PSNR above 30 dB rather than
        // to exact pixels.
        EXPECT_GT(test::Psnr(c.view, decoded->view()), 30.0) << c.name;
    }
}

TEST(JpegPlatform, GreyDecodingGivesTheLuminanceOfTheGreyFormula)
{
    const Image source = test::SmoothColour(64, 48);
    auto bytes = EncodeJpegPlatform(source.view(), 90);
    ASSERT_TRUE(bytes);
    auto colour = DecodeImage(*bytes);
    // Compares grey decoding with the grey accessor applied to the colour decode of the same
    // bytes.
    auto grey = DecodeImage(*bytes, LoadOptions{.grey = true});
    ASSERT_TRUE(colour && grey);
    ASSERT_EQ(grey->format(), PixelFormat::Grey8);
    int worst = 0;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            worst = std::max(worst, std::abs(int(grey->view().grey(x, y)) - int(colour->view().grey(x, y))));
    EXPECT_LE(worst, 1); // only the rounding of the decoder's RGB stands between them
}

TEST(JpegPlatform, RefusesTruncatedCorruptAndOversizedFiles)
{
    const Image source = test::SmoothColour(64, 48);
    auto encoded = EncodeJpegPlatform(source.view(), 75);
    ASSERT_TRUE(encoded);
    const std::vector<std::uint8_t>& good = *encoded;
    std::size_t sof = 0;
    // Finds the first SOF0 marker, 0xFF 0xC0, after the two start-of-image bytes.
    for (std::size_t i = 2; i + 1 < good.size(); ++i)
        if (good[i] == 0xFF && good[i + 1] == 0xC0) {
            sof = i;
            break;
        }
    ASSERT_GT(sof, 0u);
    std::vector<std::uint8_t> wide = good;
    // In SOF0 the width follows the marker, length, precision and height, at bytes 7 and 8,
    // big-endian; 40000 fits in those 16 bits.
    wide[sof + 7] = 40000 >> 8;
    wide[sof + 8] = 40000 & 0xFF;
    std::vector<std::uint8_t> garbled = good;
    // Overwrites 40 bytes from the middle of the file with a repeating pattern.
    for (std::size_t i = good.size() / 2; i < good.size() / 2 + 40; ++i)
        garbled[i] = static_cast<std::uint8_t>(i * 37);
    struct Case { const char* name; std::vector<std::uint8_t> bytes; FailureCode code; };
    const Case kCases[] = {
        {"cut in half", {good.begin(), good.begin() + good.size() / 2}, FailureCode::BadFormat},
        {"only the start marker", {0xFF, 0xD8, 0xFF}, FailureCode::BadFormat},
        {"garbled entropy data", garbled, FailureCode::BadFormat},
        {"40000 pixels wide", wide, FailureCode::TooLarge},
    };
    for (const Case& c : kCases) {
        auto image = DecodeImage(c.bytes);
        ASSERT_FALSE(image) << c.name;
        EXPECT_EQ(image.error().code, c.code) << c.name << ": " << image.error().detail;
    }
}

// ---------------------------------------------------------------- damage

TEST(DecodeImage, SurvivesEveryCutAndManyDamagedBytes)
{
    // Every prefix of a small file of each format, and each file with one
    // byte at a time set to 0x00, 0xFF and its complement: the decoder gives
    // an image or a reason, never a crash (the sanitizer builds watch memory).
    const Image picture = test::SmoothColour(19, 13);
    // One JPEG, every BMP case and an interlaced palette PNG with transparency.
    std::vector<std::vector<std::uint8_t>> files;
    files.push_back(*EncodeJpegPlatform(picture.view(), 75));
    for (const BmpSpec& spec : kBmpCases)
        files.push_back(MakeBmp(spec));
    files.push_back(MakePng(PngSpec{"", PNG_COLOR_TYPE_PALETTE, 2, true, {{0}, {1}, {2}, {3}, {0}, {2}}, {},
                                    {{0, 0, 0}, {0, 0, 0}, {255, 0, 0}, {10, 20, 30}}, {255, 0, 128}}));
    int decoded = 0, refused = 0;
    for (const std::vector<std::uint8_t>& good : files) {
        for (std::size_t size = 0; size < good.size(); ++size) {
            // Prefixes run from the empty span up to one byte short of the whole file.
            auto image = DecodeImage(std::span(good.data(), size));
            if (image) {
                ++decoded;
            } else {
                ++refused;
                ASSERT_FALSE(image.error().detail.empty());
            }
        }
        std::vector<std::uint8_t> damaged = good;
        // Files over 400 bytes are damaged at every third byte, smaller ones at every byte.
        for (std::size_t i = 0; i < good.size(); i += (good.size() > 400 ? 3 : 1)) {
            // When the byte is already 0x00 or 0xFF, one of the three runs repeats.
            for (std::uint8_t value : {std::uint8_t{0}, std::uint8_t{0xFF}, static_cast<std::uint8_t>(~good[i])}) {
                damaged[i] = value;
                // Odd positions decode with the grey option, so both output paths see damaged
                // input.
                auto image = DecodeImage(damaged, LoadOptions{.grey = (i % 2) == 1});
                image ? ++decoded : ++refused;
            }
            // Restores the byte, so each decode sees exactly one change.
            damaged[i] = good[i];
        }
    }
    // Both outcomes must occur, so the sweep reaches both the decoding and the refusing paths.
    EXPECT_GT(refused, 0);
    EXPECT_GT(decoded, 0);
}

// ---------------------------------------------------------------- files

TEST(ImageFiles, WritersRoundTripAndTheFormatComesFromTheBytes)
{
    test::TempDir dir;
    const Image colour = test::SmoothColour(7, 5);
    const Image grey = Image::CopyOf(colour.view(), PixelFormat::Grey8);
    // A rotated view is written as the rotated picture and must match it exactly after reloading.
    ASSERT_TRUE(SaveBmp24(colour.view().rotated(270), dir / "turned.bmp"));
    // PNG data under a .jpg name, so LoadImage has to choose the decoder from the bytes.
    ASSERT_TRUE(SavePng(colour.view(), dir / "colour.jpg")); // misleading extension
    ASSERT_TRUE(SavePng(grey.view(), dir / "grey.png"));
    ASSERT_TRUE(SaveBmp24(grey.view(), dir / "grey.bmp"));
    struct Case { const char* file; ImageView expected; };
    const Case kCases[] = {
        {"turned.bmp", colour.view().rotated(270)},
        {"colour.jpg", colour.view()},
        {"grey.png", grey.view()},
        {"grey.bmp", grey.view()},
    };
    for (const Case& c : kCases) {
        auto loaded = LoadImage(dir / c.file);
        ASSERT_TRUE(loaded) << c.file << ": " << loaded.error().detail;
        ASSERT_EQ(loaded->width(), c.expected.width()) << c.file;
        ASSERT_EQ(loaded->height(), c.expected.height()) << c.file;
        // BMP and PNG are lossless, so the PSNR must be infinite, meaning identical pixels.
        EXPECT_EQ(test::Psnr(c.expected, loaded->view()), INFINITY) << c.file;
    }
    // Grey stays one-byte grey through PNG.
    EXPECT_EQ(LoadImage(dir / "grey.png")->format(), PixelFormat::Grey8);
    // The writers leave exactly the four named files.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 4) << "no temporary files left";
}

TEST(ImageFiles, ReportsMissingUnreadableAndForeignFiles)
{
    test::TempDir dir;
    test::WriteFile(dir / "notes.bmp", "This is not a picture.");
    test::WriteFile(dir / "empty.png", "");
    // The name exists but is a folder, which must count as a read failure, not a missing file.
    std::filesystem::create_directory(dir / "folder.jpg");
    struct Case { const char* file; FailureCode code; };
    const Case kCases[] = {
        {"missing.jpg", FailureCode::FileNotFound},
        {"folder.jpg", FailureCode::ReadFailed},
        {"notes.bmp", FailureCode::BadFormat},
        {"empty.png", FailureCode::BadFormat},
    };
    for (const Case& c : kCases) {
        auto loaded = LoadImage(dir / c.file);
        ASSERT_FALSE(loaded) << c.file;
        EXPECT_EQ(loaded.error().code, c.code) << c.file << ": " << loaded.error().detail;
        // Every reason must name the file.
        EXPECT_NE(loaded.error().detail.find(c.file), std::string::npos) << loaded.error().detail;
    }
    const Image image = test::SmoothColour(4, 4);
    // The parent folder does not exist, so the write fails.
    auto written = SaveBmp24(image.view(), dir / "no-such-folder" / "x.bmp");
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().code, FailureCode::WriteFailed);
    // An empty view is refused and no file appears.
    EXPECT_FALSE(SavePng(ImageView(), dir / "empty-image.png"));
    EXPECT_FALSE(std::filesystem::exists(dir / "empty-image.png"));
}

} // namespace
} // namespace tallyon

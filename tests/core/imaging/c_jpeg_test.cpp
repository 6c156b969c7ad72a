/*
 * Tests cJpeg, a baseline JPEG encoder, together with its Huffman table helpers. Each encode
 * follows the order quality, sampling factors, SampleHDC, then EncodeJpeg, and encoding without a
 * sample throws. Output is checked structurally by parsing the header segments and visually by
 * decoding with libjpeg's full decoder or the project's DecodeImage, then comparing PSNR against
 * the source. Bad settings, comments, tables and file paths must raise JpegEncoderError with a
 * number and message, or return an error code, while leaving earlier state in place.
 */
#include <gtest/gtest.h>

#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "imaging/c_jpeg.h"
#include "imaging/image_loader.h"
#include "imaging/jpeg_encoder_error.h"
#include "imaging/jpeg_huffman.h"
#include "support/test_support.h"
#include "test_images.h"

namespace tallyon {
namespace {

// Zig-zag position -> row-major index, as the standard draws it.
constexpr int kZigZag[64] = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63,
};
// The encoder keeps these example tables in zig-zag order, so tests read them through kZigZag.
constexpr int kAnnexLuminance[64] = {
    16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
    14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
    18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
    49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99,
};
constexpr int kAnnexChrominance[64] = {
    17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99,
    24, 26, 56, 99, 99, 99, 99, 99, 47, 66, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
};

struct Segment {
    int marker;
    std::vector<std::uint8_t> payload; // after the length field
};

// The segments of a JPEG file up to and including SOS, then EOI if the file
// ends with it.
std::vector<Segment> Segments(const std::vector<std::uint8_t>& file)
{
    std::vector<Segment> out;
    // The file must open with SOI, which has no length field and is recorded with an empty
    // payload.
    EXPECT_GE(file.size(), 4u);
    EXPECT_EQ(file[0], 0xFF);
    EXPECT_EQ(file[1], 0xD8);
    out.push_back({0xD8, {}});
    std::size_t i = 2;
    while (i + 4 <= file.size()) {
        EXPECT_EQ(file[i], 0xFF) << "at byte " << i;
        const int marker = file[i + 1];
        // The big-endian length counts its own two bytes but not the marker, so a length of 16
        // leaves a 14-byte payload.
        const std::size_t length = std::size_t{file[i + 2]} << 8 | file[i + 3];
        out.push_back({marker, std::vector<std::uint8_t>(file.begin() + i + 4, file.begin() + i + 2 + length)});
        i += 2 + length;
        // Entropy-coded data follows SOS without segment framing, so parsing stops there.
        if (marker == 0xDA)
            break;
    }
    // EOI is recognised only as the file's last two bytes.
    if (file.size() >= 2 && file[file.size() - 2] == 0xFF && file.back() == 0xD9)
        out.push_back({0xD9, {}});
    return out;
}

std::vector<int> Markers(const std::vector<Segment>& segments)
{
    std::vector<int> out;
    for (const Segment& s : segments)
        out.push_back(s.marker);
    return out;
}

// Decodes with libjpeg-turbo's full decoder, which (unlike the TurboJPEG
// wrapper the loader uses) reads every legal sampling. Any warning the
// decoder emits counts as a failure.
struct LibjpegResult {
    bool ok = false;
    int warnings = 0;
    std::string message;
    Image image;
};

// base must stay the first member, because libjpeg hands back only the jpeg_error_mgr pointer and
// the callbacks cast it back to ErrorManager.
struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    LibjpegResult* result;
};

bool DecodeInto(jpeg_decompress_struct& info, const std::vector<std::uint8_t>& file, LibjpegResult& result)
{
    auto* errors = reinterpret_cast<ErrorManager*>(info.err);
    // setjmp is placed in the function that drives libjpeg, so the jump from error_exit lands
    // while this frame is still live; a non-zero return means the decode failed and message holds
    // the reason.
    if (setjmp(errors->jump))
        return false;
    jpeg_mem_src(&info, file.data(), static_cast<unsigned long>(file.size()));
    jpeg_read_header(&info, TRUE);
    jpeg_start_decompress(&info);
    // One output component means a grey file; otherwise libjpeg's default colour output is
    // three-byte RGB.
    const bool grey = info.output_components == 1;
    result.image = Image(static_cast<int>(info.output_width), static_cast<int>(info.output_height),
                         grey ? PixelFormat::Grey8 : PixelFormat::Rgb24);
    while (info.output_scanline < info.output_height) {
        // Scan lines are decoded one at a time straight into the image's rows.
        JSAMPROW row = result.image.row(static_cast<int>(info.output_scanline));
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    return true;
}

LibjpegResult DecodeWithLibjpeg(const std::vector<std::uint8_t>& file)
{
    LibjpegResult result;
    jpeg_decompress_struct info{};
    ErrorManager errors{};
    errors.result = &result;
    // jpeg_std_error installs the default handlers, and two of them are then replaced. Lambdas
    // without captures convert to the plain function pointers libjpeg expects.
    info.err = jpeg_std_error(&errors.base);
    // error_exit must not return to libjpeg, so it records the text and jumps back to DecodeInto.
    errors.base.error_exit = [](j_common_ptr common) {
        auto* e = reinterpret_cast<ErrorManager*>(common->err);
        char text[JMSG_LENGTH_MAX];
        common->err->format_message(common, text);
        e->result->message = text;
        std::longjmp(e->jump, 1);
    };
    // libjpeg reports warnings at level -1 and trace output at levels of 0 and above, so only
    // warnings are counted.
    errors.base.emit_message = [](j_common_ptr common, int level) {
        if (level < 0) {
            auto* e = reinterpret_cast<ErrorManager*>(common->err);
            ++e->result->warnings;
            char text[JMSG_LENGTH_MAX];
            common->err->format_message(common, text);
            e->result->message = text;
        }
    };
    jpeg_create_decompress(&info);
    // Success needs both a finished decode and no warnings; destroy runs on either path and
    // releases the decoder's memory.
    result.ok = DecodeInto(info, file, result) && result.warnings == 0;
    jpeg_destroy_decompress(&info);
    return result;
}

// Sampling holds horizontal and vertical factors for luminance and then for each chroma component;
// all-zero chroma makes a grey file.
std::vector<std::uint8_t> Encode(const ImageView& view, int quality = 75, std::array<int, 6> sampling = {2, 2, 1, 1, 1, 1})
{
    cJpeg jpeg;
    jpeg.setQuality(quality);
    jpeg.SetSamplingFrequencies(sampling[0], sampling[1], sampling[2], sampling[3], sampling[4], sampling[5]);
    // SampleHDC returns 0 on success.
    EXPECT_EQ(jpeg.SampleHDC(view, view.width(), view.height()), 0);
    return jpeg.EncodeJpeg();
}

TEST(cJpeg, QualityScalesTheExampleTables)
{
    cJpeg jpeg;
    EXPECT_EQ(jpeg.Quality(), 75);
    jpeg.setQuality(50);
    for (int k = 0; k < 64; ++k) {
        EXPECT_EQ(jpeg.quantisationTable(0)[k], kAnnexLuminance[kZigZag[k]]) << k;
        EXPECT_EQ(jpeg.quantisationTable(1)[k], kAnnexChrominance[kZigZag[k]]) << k;
    }
    // For quality q, the scale is 5000 / q below 50 and 200 - 2q otherwise. Each entry is (base *
    // scale + 50) / 100, clamped to 1..255. At 75 the scale is 50, so 16 gives 8, 17 gives 9, and
    // 99 gives 50.
    struct Case { int quality; int luminanceDc, chrominanceDc, lastLuminance; };
    const Case kCases[] = {
        {100, 1, 1, 1},     // every entry 1
        {1, 255, 255, 255}, // 50 x base, clamped
        {75, 8, 9, 50},     // (base x 50 + 50) / 100
        {25, 32, 34, 198},  // scale 200
        {30, 27, 28, 165},  // scale 5000 / 30 = 166.7, rounded to 167
        {90, 3, 3, 20},
    };
    for (const Case& c : kCases) {
        jpeg.setQuality(c.quality);
        EXPECT_EQ(jpeg.Quality(), c.quality);
        EXPECT_EQ(jpeg.quantisationTable(0)[0], c.luminanceDc) << c.quality;
        EXPECT_EQ(jpeg.quantisationTable(1)[0], c.chrominanceDc) << c.quality;
        EXPECT_EQ(jpeg.quantisationTable(0)[63], c.lastLuminance) << c.quality;
    }
    jpeg.setQuality(100);
    for (int k = 0; k < 64; ++k)
        ASSERT_EQ(jpeg.quantisationTable(0)[k] + jpeg.quantisationTable(1)[k], 2);
    jpeg.setQuality(1);
    for (int k = 0; k < 64; ++k)
        ASSERT_EQ(jpeg.quantisationTable(0)[k], 255);
    // Values outside 1..100 are ignored, so the quality stays at the 1 set just before.
    for (int ignored : {0, -5, 101, 1000}) {
        jpeg.setQuality(ignored);
        EXPECT_EQ(jpeg.Quality(), 1) << ignored;
    }
    // Divisors fold the DCT's normalisation f(row) f(column) into 1 / q.
    const double f[8] = {0.353553, 0.254898, 0.270598, 0.300672, 0.353553, 0.449988, 0.653281, 1.281457};
    jpeg.setQuality(50);
    for (int k : {0, 1, 2, 9, 35, 63}) {
        const int n = kZigZag[k];
        // n is the row-major index, so n / 8 picks the row factor and n % 8 the column factor.
        EXPECT_NEAR(jpeg.divisorTable(0)[k] * jpeg.quantisationTable(0)[k], f[n / 8] * f[n % 8], 1e-5) << k;
    }
}

TEST(cJpeg, RejectsBadSettingsWithItsErrors)
{
    cJpeg jpeg;
    struct Case { std::array<int, 6> f; };
    // Refused are luminance factors of 0 or above 4, chroma pairs that are only partly zero or
    // above 4, and negative factors even for grey.
    const Case kBad[] = {{{0, 1, 1, 1, 1, 1}}, {{5, 1, 1, 1, 1, 1}}, {{2, 2, 1, 0, 1, 1}},
                         {{2, 2, 0, 0, 0, 1}}, {{2, 2, 1, 1, 5, 1}}, {{1, -1, 0, 0, 0, 0}},
                         {{4, 4, 1, 1, 1, 1}}, {{3, 3, 1, 1, 1, 1}}}; // more than 10 blocks per MCU
    for (const Case& c : kBad) {
        try {
            jpeg.SetSamplingFrequencies(c.f[0], c.f[1], c.f[2], c.f[3], c.f[4], c.f[5]);
            ADD_FAILURE() << "accepted " << c.f[0] << c.f[1] << c.f[2] << c.f[3] << c.f[4] << c.f[5];
        } catch (const JpegEncoderError& e) {
            EXPECT_EQ(e.number(), 1);
            EXPECT_STREQ(e.what(), "Invalid Sampling Value");
        }
        // The default three-component setting survives every refusal.
        EXPECT_EQ(jpeg.componentCount(), 3) << "a refused setting changes nothing";
    }
    jpeg.SetSamplingFrequencies(1, 1, 0, 0, 0, 0);
    EXPECT_EQ(jpeg.componentCount(), 1);
    jpeg.SetSamplingFrequencies(4, 4, 0, 0, 0, 0); // one component is never interleaved
    // 2 x 2 + 2 x 2 + 1 x 2 is 10 blocks, exactly the limit.
    jpeg.SetSamplingFrequencies(2, 2, 2, 2, 1, 2);
    EXPECT_EQ(jpeg.componentCount(), 3);

    // A comment of exactly kMaxCommentBytes is accepted; one byte more throws and leaves the
    // stored comment unchanged.
    jpeg.setComment(std::string(cJpeg::kMaxCommentBytes, 'x'));
    try {
        jpeg.setComment(std::string(cJpeg::kMaxCommentBytes + 1, 'x'));
        ADD_FAILURE() << "a comment that does not fit its segment was accepted";
    } catch (const JpegEncoderError& e) {
        EXPECT_EQ(e.number(), 1);
        EXPECT_STREQ(e.what(), "Illegal Comment Length");
    }
    EXPECT_EQ(jpeg.Comment().size(), cJpeg::kMaxCommentBytes);
    try {
        (void)cJpeg().EncodeJpeg();
        ADD_FAILURE() << "encoded without a sample";
    } catch (const JpegEncoderError& e) {
        EXPECT_EQ(e.number(), 1);
    }
}

TEST(cJpeg, WritesTheSegmentsInOrder)
{
    const Image colour = test::SmoothColour(40, 24);
    cJpeg jpeg;
    jpeg.setComment("Class 3, paper 2");
    ASSERT_EQ(jpeg.SampleHDC(colour.view(), 40, 24), 0);
    const std::vector<Segment> segments = Segments(jpeg.EncodeJpeg());
    // SOI, APP0, the user's COM and then the encoder's own, two DQT, SOF0, four DHT, SOS and EOI.
    const std::vector<int> expected = {0xD8, 0xE0, 0xFE, 0xFE, 0xDB, 0xDB, 0xC0, 0xC4, 0xC4, 0xC4, 0xC4, 0xDA, 0xD9};
    ASSERT_EQ(Markers(segments), expected);
    const std::vector<std::uint8_t> app0 = {'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0};
    EXPECT_EQ(segments[1].payload, app0);
    EXPECT_EQ(test::Text(segments[2].payload), "Class 3, paper 2");
    const std::string own = test::Text(segments[3].payload);
    // The encoder's own comment has two line feeds and uses CRLF line endings.
    EXPECT_EQ(std::count(own.begin(), own.end(), '\n'), 2) << own;
    EXPECT_NE(own.find("\r\n"), std::string::npos);
    EXPECT_EQ(segments[4].payload[0], 0x00); // 8-bit table 0
    EXPECT_EQ(segments[5].payload[0], 0x01); // 8-bit table 1
    EXPECT_EQ(segments[4].payload[1], 8);    // quality 75
    const std::vector<std::uint8_t> sof = {8, 0, 24, 0, 40, 3, 1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1};
    EXPECT_EQ(segments[6].payload, sof);
    const int dhtClasses[] = {0x00, 0x10, 0x01, 0x11}; // DC 0, AC 0, DC 1, AC 1
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(segments[7 + i].payload[0], dhtClasses[i]);
    const std::vector<std::uint8_t> sos = {3, 1, 0x00, 2, 0x11, 3, 0x11, 0, 63, 0};
    EXPECT_EQ(segments[11].payload, sos);

    // A grey image: one table of each kind, one component; no user comment.
    cJpeg grey;
    grey.SetSamplingFrequencies(1, 1, 0, 0, 0, 0);
    ASSERT_EQ(grey.SampleHDC(colour.view(), 40, 24), 0);
    const std::vector<Segment> greySegments = Segments(grey.EncodeJpeg());
    const std::vector<int> greyExpected = {0xD8, 0xE0, 0xFE, 0xDB, 0xC0, 0xC4, 0xC4, 0xDA, 0xD9};
    ASSERT_EQ(Markers(greySegments), greyExpected);
    EXPECT_EQ(greySegments[4].payload[5], 1);
    // The encoder's own comment does not depend on the sampling or the component count.
    EXPECT_EQ(test::Text(greySegments[2].payload), own);
}

TEST(cJpeg, FilesDecodeAndMatchTheSource)
{
    struct Case { const char* name; int width, height, quality; std::array<int, 6> sampling; double minPsnr; };
    const Case kCases[] = {
        {"2x2 at 75", 64, 48, 75, {2, 2, 1, 1, 1, 1}, 37},
        {"2x2 at 100", 64, 48, 100, {2, 2, 1, 1, 1, 1}, 45},
        {"odd size 2x2", 37, 29, 75, {2, 2, 1, 1, 1, 1}, 35},
        {"one pixel", 1, 1, 75, {2, 2, 1, 1, 1, 1}, 45},
        {"no subsampling", 33, 17, 90, {1, 1, 1, 1, 1, 1}, 43},
        {"2x1", 50, 20, 75, {2, 1, 1, 1, 1, 1}, 37},
        {"ten blocks per MCU", 70, 45, 75, {1, 1, 4, 2, 1, 1}, 30},
        {"4x1", 70, 45, 75, {4, 1, 1, 1, 1, 1}, 29},
        {"chroma 1x2 luminance 1x1", 30, 30, 75, {1, 1, 1, 2, 1, 1}, 38},
        {"grey", 45, 35, 75, {1, 1, 0, 0, 0, 0}, 47},
        {"grey 2x2 factors", 45, 35, 75, {2, 2, 0, 0, 0, 0}, 47},
    };
    for (const Case& c : kCases) {
        const Image source = test::SmoothColour(c.width, c.height);
        const std::vector<std::uint8_t> file = Encode(source.view(), c.quality, c.sampling);
        // libjpeg's full decoder is used because it reads every sampling the encoder can write,
        // and any warning fails the case.
        const LibjpegResult result = DecodeWithLibjpeg(file);
        ASSERT_TRUE(result.ok) << c.name << ": " << result.message;
        const Image* decoded = &result.image;
        ASSERT_EQ(decoded->width(), c.width) << c.name;
        ASSERT_EQ(decoded->height(), c.height) << c.name;
        // Zero chroma factors make a grey file, so the reference is converted to grey before the
        // PSNR comparison.
        const bool grey = c.sampling[2] == 0;
        EXPECT_EQ(decoded->format(), grey ? PixelFormat::Grey8 : PixelFormat::Rgb24) << c.name;
        const Image expected = grey ? Image::CopyOf(source.view(), PixelFormat::Grey8) : Image::CopyOf(source.view(), PixelFormat::Rgb24);
        EXPECT_GT(test::Psnr(expected.view(), decoded->view()), c.minPsnr) << c.name;
    }
}

TEST(cJpeg, PadsByRepeatingTheLastColumnAndRow)
{
    // A flat picture stays flat only if the padding repeats it: black padding
    // would put an edge into the last blocks and ring into the picture.
    for (auto [w, h] : {std::pair{13, 11}, {17, 9}, {9, 17}, {1, 1}, {31, 33}}) {
        Image flat(w, h, PixelFormat::Rgb24);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                std::uint8_t* p = flat.row(y) + 3 * x;
                p[0] = 200, p[1] = 120, p[2] = 60;
            }
        // DecodeImage is the project's own loader, and three levels of tolerance leave room for
        // rounding in the colour conversion.
        auto decoded = DecodeImage(Encode(flat.view(), 75));
        ASSERT_TRUE(decoded);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const Rgb c = decoded->view().colour(x, y);
                ASSERT_NEAR(c.r, 200, 3) << w << "x" << h << " at " << x << "," << y;
                ASSERT_NEAR(c.g, 120, 3) << w << "x" << h << " at " << x << "," << y;
                ASSERT_NEAR(c.b, 60, 3) << w << "x" << h << " at " << x << "," << y;
            }
    }
    // A bright last column and row keep their brightness at the edge.
    Image edged(21, 13, PixelFormat::Grey8);
    for (int y = 0; y < 13; ++y)
        for (int x = 0; x < 21; ++x)
            edged.row(y)[x] = (x == 20 || y == 12) ? 250 : 30;
    // Grey at quality 90 isolates the padding from chroma subsampling.
    auto decoded = DecodeImage(Encode(edged.view(), 90, {1, 1, 0, 0, 0, 0}));
    ASSERT_TRUE(decoded);
    for (int i = 0; i < 13; ++i)
        EXPECT_NEAR(decoded->view().grey(20, i), 250, 12) << "last column, row " << i;
    for (int i = 0; i < 21; ++i)
        EXPECT_NEAR(decoded->view().grey(i, 12), 250, 12) << "last row, column " << i;
}

TEST(cJpeg, MatchesLibjpegTurboOnSharpColourEdgesAtOddSizes)
{
    // Red and blue bars with hard edges: chroma that drifts out of register
    // across the picture shows at once against libjpeg-turbo's encoding.
    for (auto [w, h] : {std::pair{61, 47}, {160, 121}, {121, 160}}) {
        Image bars(w, h, PixelFormat::Rgb24);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                std::uint8_t* p = bars.row(y) + 3 * x;
                const bool red = (x / 5 + y / 7) % 2 == 0;
                p[0] = red ? 220 : 30, p[1] = 40, p[2] = red ? 40 : 210;
            }
        // The platform encoder is the reference; ours may fall at most 0.3 dB below it on the same
        // bars.
        auto theirs = DecodeImage(*EncodeJpegPlatform(bars.view(), 75));
        auto ours = DecodeImage(Encode(bars.view(), 75));
        ASSERT_TRUE(theirs && ours);
        EXPECT_GT(test::Psnr(bars.view(), ours->view()), test::Psnr(bars.view(), theirs->view()) - 0.3) << w << "x" << h;
    }
}

TEST(cJpeg, SampleHdcReadsARectangleAndRefusesUnusableSizes)
{
    const Image source = test::SmoothColour(40, 30);
    cJpeg jpeg;
    jpeg.SetSamplingFrequencies(1, 1, 1, 1, 1, 1);
    jpeg.setQuality(100);
    // A 16 x 8 output starting at source (30, 26) of a 40 x 30 source has 10 columns and 4 rows
    // inside.
    ASSERT_EQ(jpeg.SampleHDC(source.view(), 16, 8, 30, 26), 0); // 10 x 4 inside, the rest outside
    auto decoded = DecodeImage(jpeg.EncodeJpeg());
    ASSERT_TRUE(decoded);
    ASSERT_EQ(decoded->width(), 16);
    ASSERT_EQ(decoded->height(), 8);
    EXPECT_GT(test::Psnr(source.view().region(30, 26, 10, 4), decoded->view().region(0, 0, 10, 4)), 38.0);
    EXPECT_LT(decoded->view().grey(14, 7), 8) << "outside the source reads black";
    for (auto [w, h] : {std::pair{0, 5}, {5, -1}, {40000, 2}})
        EXPECT_EQ(jpeg.SampleHDC(source.view(), w, h), 1);
    auto again = DecodeImage(jpeg.EncodeJpeg());
    ASSERT_TRUE(again);
    EXPECT_EQ(again->width(), 16) << "a refused sample keeps the previous one";
}

TEST(cJpeg, EncodesWithTheTablesItSampledWith)
{
    const Image source = test::SmoothColour(32, 32);
    cJpeg jpeg;
    jpeg.setQuality(95);
    ASSERT_EQ(jpeg.SampleHDC(source.view(), 32, 32), 0);
    // Tables are fixed by SampleHDC, so this later quality does not reach the file.
    jpeg.setQuality(5);
    const std::vector<std::uint8_t> file = jpeg.EncodeJpeg();
    const std::vector<Segment> segments = Segments(file);
    ASSERT_EQ(segments[3].marker, 0xDB);
    // Quality 95 gives scale 10, so the luminance DC is (16 * 10 + 50) / 100 = 2.
    EXPECT_EQ(segments[3].payload[1], 2) << "quality 95's table";
    auto decoded = DecodeImage(file);
    ASSERT_TRUE(decoded);
    EXPECT_GT(test::Psnr(source.view(), decoded->view()), 34.0);
}

TEST(cJpeg, SaveFileNeverReplacesAFile)
{
    test::TempDir dir;
    const Image source = test::SmoothColour(20, 20);
    cJpeg jpeg;
    ASSERT_EQ(jpeg.SampleHDC(source.view(), 20, 20), 0);
    // SaveFile returns 1 for an empty path, 2 when the name is already taken by a file or a
    // folder, and 0 on success; a missing folder throws instead.
    EXPECT_EQ(jpeg.SaveFile(""), 1);
    test::WriteFile(dir / "taken.jpg", "older card");
    EXPECT_EQ(jpeg.SaveFile(dir / "taken.jpg"), 2);
    EXPECT_EQ(test::ReadFile(dir / "taken.jpg"), "older card");
    std::filesystem::create_directory(dir / "folder.jpg");
    EXPECT_EQ(jpeg.SaveFile(dir / "folder.jpg"), 2);
    EXPECT_EQ(jpeg.SaveFile(dir / "new.jpg"), 0);
    EXPECT_TRUE(LoadImage(dir / "new.jpg"));
    // Only taken.jpg, folder.jpg and new.jpg may remain in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 3) << "no temporary files left";
    try {
        (void)jpeg.SaveFile(dir / "missing" / "card.jpg");
        ADD_FAILURE() << "wrote into a missing folder";
    } catch (const JpegEncoderError& e) {
        EXPECT_EQ(e.number(), kJpegErrorFileAccess);
    }
}

TEST(JpegHuffman, OptimalLengthsStayWithinSixteenBitsAndLeaveAllOnesOut)
{
    std::array<std::uint32_t, 256> single{};
    single[7] = 100;
    jpeg::HuffmanSpec spec = jpeg::OptimalHuffmanSpec(single);
    // A lone symbol still gets a one-bit code rather than a zero-length one.
    EXPECT_EQ(spec.bits[1], 1);
    EXPECT_EQ(spec.values, std::vector<std::uint8_t>{7});

    // Fibonacci-like counts build a tree 30 levels deep before folding.
    std::array<std::uint32_t, 256> skewed{};
    std::uint32_t a = 1, b = 1;
    for (int s = 0; s < 30; ++s) {
        skewed[static_cast<std::size_t>(s)] = a;
        const std::uint32_t next = a + b;
        a = b;
        b = next;
    }
    spec = jpeg::OptimalHuffmanSpec(skewed);
    double kraft = 0;
    int total = 0;
    for (int n = 1; n <= 16; ++n) {
        // The Kraft sum adds 2^-n for each code of length n; staying below 1 leaves a free code
        // point.
        kraft += spec.bits[n] / std::pow(2.0, n);
        total += spec.bits[n];
    }
    EXPECT_EQ(total, 30);
    EXPECT_LT(kraft, 1.0) << "one code point stays free, so no code is all ones";
    const jpeg::HuffmanCodes codes = jpeg::CanonicalCodes(spec, 255);
    // Values are listed shortest code first, and symbol 29 has the largest count, so it must share
    // the first value's length.
    EXPECT_EQ(codes.length[29], codes.length[spec.values.front()]) << "the most frequent symbol has a shortest code";
    for (int s = 0; s < 30; ++s) {
        const int length = codes.length[s];
        ASSERT_GT(length, 0);
        // A code of length n made of n ones equals 2^n - 1, which must never occur.
        EXPECT_NE(codes.code[s], (1u << length) - 1) << s;
    }
}

TEST(JpegHuffman, CanonicalCodesAndBadTables)
{
    jpeg::HuffmanSpec spec;
    spec.bits[2] = 2;
    spec.bits[3] = 1;
    spec.values = {5, 7, 9};
    const jpeg::HuffmanCodes codes = jpeg::CanonicalCodes(spec, 11);
    // Canonical codes count upward within a length and are shifted left at each longer length: 00
    // and 01, then 10 followed by a 0 gives 100.
    EXPECT_EQ(codes.code[5], 0b00);
    EXPECT_EQ(codes.code[7], 0b01);
    EXPECT_EQ(codes.code[9], 0b100);
    EXPECT_EQ(codes.length[9], 3);

    struct Case { const char* name; jpeg::HuffmanSpec spec; int maxSymbol; };
    auto make = [](std::vector<std::pair<int, int>> bits, std::vector<std::uint8_t> values) {
        jpeg::HuffmanSpec s;
        for (auto [length, count] : bits)
            s.bits[static_cast<std::size_t>(length)] = static_cast<std::uint8_t>(count);
        s.values = std::move(values);
        return s;
    };
    const Case kCases[] = {
        {"DC symbol above 11", make({{2, 1}}, {12}), 11},
        {"symbol twice", make({{2, 2}}, {3, 3}), 11},
        {"three codes of length 1", make({{1, 3}}, {1, 2, 3}), 255},
        {"fewer symbols than codes", make({{3, 2}}, {1}), 255},
        {"more than 256 symbols", make({{16, 255}, {15, 2}}, std::vector<std::uint8_t>(257, 0)), 255},
    };
    for (const Case& c : kCases) {
        try {
            (void)jpeg::CanonicalCodes(c.spec, c.maxSymbol);
            ADD_FAILURE() << c.name;
        } catch (const JpegEncoderError& e) {
            EXPECT_EQ(e.number(), 1) << c.name;
            EXPECT_STREQ(e.what(), "Bad Huffman Table") << c.name;
        }
    }
}

} // namespace
} // namespace tallyon

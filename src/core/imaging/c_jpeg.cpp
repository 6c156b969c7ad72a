// The system's own JPEG encoder.
//
// File layout written (every segment starts with 0xFF and its marker; the
// two-byte big-endian length that follows counts itself but not the marker):
//   SOI   FFD8
//   APP0  FFE0, length 16: "JFIF\0", version 1.01, density units 0, X and Y
//         density 1, no thumbnail
//   COM   FFFE, the user comment, only when it is not empty
//   COM   FFFE, three lines (CR LF between them) naming this encoder
//   DQT   FFDB, table 0 (luminance), 8-bit entries in zig-zag order
//   DQT   FFDB, table 1 (chrominance), only for a three-component image
//   SOF0  FFC0, baseline: precision 8, height, width, component count, and per
//         component its identifier (1 Y, 2 Cb, 3 Cr), H << 4 | V, DQT table
//   DHT   FFC4, one table per segment: DC 0, AC 0, then DC 1, AC 1 for colour
//   SOS   FFDA, every component (interleaved for colour), spectral range
//         0..63, then the entropy-coded data: MCUs left to right, top to
//         bottom; a 0x00 after every 0xFF byte; the last byte filled with 1s;
//         no restart markers
//   EOI   FFD9
// Huffman tables are optimal for the image: a statistics pass counts the
// symbols first, and the output buffer is sized from the same counts.

#include "imaging/c_jpeg.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>
#include <utility>

#include "common/text.h"
#include "imaging/area_resample.h"
#include "imaging/image_file_output.h"
#include "imaging/image_loader.h"
#include "imaging/jpeg_encoder_error.h"
#include "imaging/jpeg_huffman.h"
#include "imaging/view_rows.h"

namespace tallyon {
namespace {

// Natural (row-major) index of the coefficient at each zig-zag position.
constexpr std::array<int, 64> kZigZag = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63,
};

// Where the coefficient at each zig-zag position lies in the transposed
// output of ScaledDct.
constexpr std::array<int, 64> kTransposedZigZag = [] {
    std::array<int, 64> out{};
    for (int k = 0; k < 64; ++k)
        out[static_cast<std::size_t>(k)] = kZigZag[static_cast<std::size_t>(k)] % 8 * 8 + kZigZag[static_cast<std::size_t>(k)] / 8;
    return out;
}();

// The standard's example tables for luminance and chrominance, row by row.
constexpr std::array<int, 64> kLuminanceBase = {
    16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
    14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
    18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
    49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99,
};
constexpr std::array<int, 64> kChrominanceBase = {
    17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99,
    24, 26, 56, 99, 99, 99, 99, 99, 47, 66, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
};

// The most blocks one MCU of an interleaved scan may hold.
constexpr int kMaxBlocksPerMcu = 10;

// The sample precision; 12 is provided for in the table checks only.
constexpr int kSamplePrecision = 8;

constexpr std::string_view kEncoderComment =
    "Tallyon JPEG encoder\r\nBaseline sequential, Huffman tables optimised per image\r\n"
    "Floating-point DCT, JFIF colour";

[[noreturn]] void Raise(int number, const char* message) { throw JpegEncoderError(number, message); }

// Per-row and per-column normalisation of the scaled DCT below:
// f(0) = 1 / (2 sqrt 2), f(k) = 1 / (4 cos(k pi / 16)).
double Normalisation(int k)
{
    if (k == 0)
        return 1.0 / (2.0 * std::numbers::sqrt2);
    return 1.0 / (4.0 * std::cos(k * std::numbers::pi / 16.0));
}

// One pass of the scaled Arai-Agui-Nakajima forward DCT down each of the 8
// columns of a row-major 8 x 8 block (the loop over columns vectorises).
// Output k of a column comes out as the true coefficient divided by the
// normalisation f(k) (times the factor 2 of each pass), which the divisors
// take back.
inline void ScaledDctColumns(float* d)
{
    for (int c = 0; c < 8; ++c) {
        float* p = d + c;
        const float tmp0 = p[0] + p[56], tmp7 = p[0] - p[56];
        const float tmp1 = p[8] + p[48], tmp6 = p[8] - p[48];
        const float tmp2 = p[16] + p[40], tmp5 = p[16] - p[40];
        const float tmp3 = p[24] + p[32], tmp4 = p[24] - p[32];

        // Even part.
        const float tmp10 = tmp0 + tmp3, tmp13 = tmp0 - tmp3;
        const float tmp11 = tmp1 + tmp2, tmp12 = tmp1 - tmp2;
        p[0] = tmp10 + tmp11;
        p[32] = tmp10 - tmp11;
        const float z1 = (tmp12 + tmp13) * 0.707106781f; // cos(4 pi / 16)
        p[16] = tmp13 + z1;
        p[48] = tmp13 - z1;

        // Odd part.
        const float odd10 = tmp4 + tmp5, odd11 = tmp5 + tmp6, odd12 = tmp6 + tmp7;
        const float z5 = (odd10 - odd12) * 0.382683433f; // cos(6 pi / 16)
        const float z2 = 0.541196100f * odd10 + z5;      // cos(2 pi/16) - cos(6 pi/16)
        const float z4 = 1.306562965f * odd12 + z5;      // cos(2 pi/16) + cos(6 pi/16)
        const float z3 = odd11 * 0.707106781f;
        const float z11 = tmp7 + z3, z13 = tmp7 - z3;
        p[40] = z13 + z2;
        p[24] = z13 - z2;
        p[8] = z11 + z4;
        p[56] = z11 - z4;
    }
}

inline void Transpose(float* d)
{
    for (int r = 0; r < 8; ++r)
        for (int c = r + 1; c < 8; ++c)
            std::swap(d[8 * r + c], d[8 * c + r]);
}

// The 2-D transform: down the columns, then (transposed) along the rows. The
// result is transposed: the coefficient of vertical frequency v and
// horizontal frequency u sits at u * 8 + v.
inline void ScaledDct(float* block)
{
    ScaledDctColumns(block);
    Transpose(block);
    ScaledDctColumns(block);
}

// Nearest integer, halves to even, for |x| < 2^22: the sum with 1.5 * 2^23
// has no fraction bits left, so the addition itself rounds (to even, the
// default mode). Without fast-math the compiler keeps both steps.
inline float RoundToEven(float x)
{
    constexpr float kShift = 12582912.0f;
    return (x + kShift) - kShift;
}

// Number of bits of |value| (the size category of a coefficient).
inline int SizeOf(int value)
{
    const unsigned magnitude = static_cast<unsigned>(value < 0 ? -value : value);
    return magnitude == 0 ? 0 : std::bit_width(magnitude);
}

// The bits that follow a size category: the value itself when positive, its
// one's complement (value - 1) when negative, `size` bits long.
inline std::uint32_t ExtraBits(int value, int size)
{
    const int bits = value < 0 ? value - 1 : value;
    return static_cast<std::uint32_t>(bits) & ((1u << size) - 1);
}

// Symbol counts of one DC and one AC table.
struct TableCounts {
    std::array<std::uint32_t, 256> dc{};
    std::array<std::uint32_t, 256> ac{};
};

// Writes big-endian segments and entropy-coded bits into a buffer of fixed
// capacity; running past it raises error 9.
class Output {
public:
    explicit Output(std::size_t capacity) { m_bytes.resize(capacity); }

    void byte(std::uint8_t b)
    {
        if (m_size >= m_bytes.size())
            Raise(kJpegErrorOverrun, "Subscript out of range");
        m_bytes[m_size++] = b;
    }
    void word(int w)
    {
        byte(static_cast<std::uint8_t>(w >> 8));
        byte(static_cast<std::uint8_t>(w));
    }
    void marker(std::uint8_t code)
    {
        byte(0xFF);
        byte(code);
    }
    void text(std::string_view t)
    {
        for (char c : t)
            byte(static_cast<std::uint8_t>(c));
    }

    // Entropy-coded data: `length` (at most 27) bits of `bits`, most
    // significant first; a 0x00 follows every 0xFF byte.
    void bits(std::uint32_t value, int length)
    {
        m_accumulator = (m_accumulator << length) | value;
        m_pending += length;
        while (m_pending >= 8) {
            m_pending -= 8;
            const auto b = static_cast<std::uint8_t>(m_accumulator >> m_pending);
            byte(b);
            if (b == 0xFF)
                byte(0x00);
        }
    }
    // Fills the last partial byte with 1 bits.
    void flushBits()
    {
        if (m_pending > 0)
            bits((1u << (8 - m_pending)) - 1, 8 - m_pending);
    }

    std::vector<std::uint8_t> take()
    {
        m_bytes.resize(m_size);
        return std::move(m_bytes);
    }

private:
    std::vector<std::uint8_t> m_bytes;
    std::size_t m_size = 0;
    std::uint64_t m_accumulator = 0;
    int m_pending = 0;
};

// Runs the entropy coder over one block: DC difference, then AC run/size
// symbols, ZRL for runs of 16 zeros and EOB when zeros run to the end.
// `symbol(table, symbolValue, extraValue, extraSize)` receives each symbol.
template <class Symbol>
inline void CodeBlock(const std::int16_t* coefficients, std::uint64_t nonZero, int& previousDc, Symbol symbol)
{
    const int diff = coefficients[0] - previousDc;
    previousDc = coefficients[0];
    const int dcSize = SizeOf(diff);
    symbol(false, dcSize, diff, dcSize);
    std::uint64_t rest = nonZero & ~std::uint64_t{1};
    int next = 1;
    while (rest != 0) {
        const int position = std::countr_zero(rest);
        rest &= rest - 1;
        int run = position - next;
        while (run > 15) {
            symbol(true, 0xF0, 0, 0);
            run -= 16;
        }
        const int value = coefficients[position];
        const int size = SizeOf(value);
        symbol(true, (run << 4) | size, value, size);
        next = position + 1;
    }
    if (next < 64)
        symbol(true, 0x00, 0, 0);
}

} // namespace

cJpeg::cJpeg() { rebuildTables(); }

void cJpeg::setQuality(int quality)
{
    if (quality < 1 || quality > 100)
        return;
    m_quality = quality;
    rebuildTables();
}

void cJpeg::rebuildTables()
{
    // Quality 50 keeps the example tables, 100 makes every entry 1; below 50
    // the tables grow as 50 / quality.
    const int scale = m_quality > 49 ? 200 - 2 * m_quality : static_cast<int>(RoundHalfEven(5000.0 / m_quality));
    const std::array<int, 64>* bases[2] = {&kLuminanceBase, &kChrominanceBase};
    for (int t = 0; t < 2; ++t) {
        for (int k = 0; k < 64; ++k) {
            const int base = (*bases[t])[static_cast<std::size_t>(kZigZag[static_cast<std::size_t>(k)])];
            // base x scale / 100 to the nearest integer; the + 50 rounds.
            const int value = (base * scale + 50) / 100;
            m_tables[t][static_cast<std::size_t>(k)] = std::clamp(value, 1, 255);
        }
        for (int k = 0; k < 64; ++k) {
            const int q = m_tables[t][static_cast<std::size_t>(k)];
            const int limit = kSamplePrecision == 8 ? 255 : 65535;
            if (q < 1 || q > limit)
                Raise(kJpegErrorInvalid, "Bad Quantization Table");
            const int natural = kZigZag[static_cast<std::size_t>(k)];
            m_divisors[t][static_cast<std::size_t>(k)] =
                static_cast<float>(Normalisation(natural / 8) * Normalisation(natural % 8) / q);
        }
    }
}

void cJpeg::SetSamplingFrequencies(int h1, int v1, int h2, int v2, int h3, int v3)
{
    auto valid = [](int f) { return f >= 1 && f <= 4; };
    if (!valid(h1) || !valid(v1))
        Raise(kJpegErrorInvalid, "Invalid Sampling Value");
    const bool grey = h2 == 0 && v2 == 0 && h3 == 0 && v3 == 0;
    if (!grey && !(valid(h2) && valid(v2) && valid(h3) && valid(v3)))
        Raise(kJpegErrorInvalid, "Invalid Sampling Value");
    // An interleaved MCU holds at most 10 blocks; decoders refuse more.
    if (!grey && h1 * v1 + h2 * v2 + h3 * v3 > kMaxBlocksPerMcu)
        Raise(kJpegErrorInvalid, "Invalid Sampling Value");
    m_componentCount = grey ? 1 : 3;
    m_h = {h1, h2, h3};
    m_v = {v1, v2, v3};
}

void cJpeg::setComment(std::string_view comment)
{
    if (comment.size() > kMaxCommentBytes)
        Raise(kJpegErrorInvalid, "Illegal Comment Length");
    m_comment = comment;
}

int cJpeg::SampleHDC(const ImageView& source, int width, int height, int left, int top)
{
    if (width < 1 || height < 1 || width > kMaxImageSide || height > kMaxImageSide
        || std::int64_t{width} * height > kMaxImagePixels)
        return 1;

    // The rectangle to encode; when it reaches beyond the source, a copy with
    // black outside stands in for it.
    ImageView picture = source.region(left, top, width, height);
    Image outside;
    if (picture.width() != width || picture.height() != height) {
        outside = Image(width, height, PixelFormat::Rgb24);
        if (!picture.isNull()) {
            const int x0 = std::max(left, 0) - left, y0 = std::max(top, 0) - top;
            for (int y = 0; y < picture.height(); ++y)
                ReadRowRgb(picture, 0, y, picture.width(), outside.row(y0 + y) + 3 * x0);
        }
        picture = outside.view();
    }

    const int count = m_componentCount;
    int hMax = 1, vMax = 1;
    for (int c = 0; c < count; ++c) {
        hMax = std::max(hMax, m_h[static_cast<std::size_t>(c)]);
        vMax = std::max(vMax, m_v[static_cast<std::size_t>(c)]);
    }
    std::vector<Component> components(static_cast<std::size_t>(count));
    // A single component is coded block by block; several are interleaved in
    // MCUs of hMax x vMax luminance blocks.
    m_mcusWide = count == 1 ? (width + 7) / 8 : (width + 8 * hMax - 1) / (8 * hMax);
    m_mcusHigh = count == 1 ? (height + 7) / 8 : (height + 8 * vMax - 1) / (8 * vMax);

    Image resized;
    int previousWidth = width, previousHeight = height;
    const ImageView* previous = &picture;
    ImageView resizedView;
    for (int c = 0; c < count; ++c) {
        Component& component = components[static_cast<std::size_t>(c)];
        component.h = m_h[static_cast<std::size_t>(c)];
        component.v = m_v[static_cast<std::size_t>(c)];
        component.table = c == 0 ? 0 : 1;
        component.blocksWide = count == 1 ? m_mcusWide : m_mcusWide * component.h;
        component.blocksHigh = count == 1 ? m_mcusHigh : m_mcusHigh * component.v;
        const int planeWidth = static_cast<int>((std::int64_t{component.h} * width + hMax - 1) / hMax);
        const int planeHeight = static_cast<int>((std::int64_t{component.v} * height + vMax - 1) / vMax);
        // A component of another size than the one before it samples the
        // picture resized to its own size.
        if (planeWidth != previousWidth || planeHeight != previousHeight) {
            if (planeWidth == width && planeHeight == height) {
                previous = &picture;
            } else {
                // Where the plane is a whole fraction of the picture, resize the
                // picture padded by repetition to a whole multiple of the
                // plane, so every plane pixel sits over whole picture pixels
                // instead of drifting by up to one across the picture.
                const int xRatio = hMax % component.h == 0 ? hMax / component.h : 0;
                const int yRatio = vMax % component.v == 0 ? vMax / component.v : 0;
                const int extentWidth = xRatio > 0 ? planeWidth * xRatio : width;
                const int extentHeight = yRatio > 0 ? planeHeight * yRatio : height;
                resized = ResampleArea(picture, planeWidth, planeHeight, extentWidth, extentHeight);
                resizedView = resized.view();
                previous = &resizedView;
            }
            previousWidth = planeWidth;
            previousHeight = planeHeight;
        }
        sampleComponent(component, *previous, planeWidth, planeHeight, c);
    }
    m_components = std::move(components);
    m_sampledTables = m_tables;
    m_width = width;
    m_height = height;
    return 0;
}

void cJpeg::sampleComponent(Component& component, const ImageView& picture, int planeWidth, int planeHeight, int kind)
{
    const std::size_t blocks = static_cast<std::size_t>(component.blocksWide) * component.blocksHigh;
    component.coefficients.assign(blocks * 64, 0);
    component.nonZero.assign(blocks, 0);
    const int paddedWidth = component.blocksWide * 8;
    std::vector<float> strip(static_cast<std::size_t>(paddedWidth) * 8);
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(picture.width()) * 3);
    const int realWidth = std::min(planeWidth, picture.width());
    // The divisors in the transform's transposed layout.
    float divisors[64];
    for (int k = 0; k < 64; ++k)
        divisors[kTransposedZigZag[static_cast<std::size_t>(k)]] = m_divisors[static_cast<std::size_t>(component.table)][static_cast<std::size_t>(k)];
    int quantised[64];

    // JFIF colour equations; Y is shifted to be centred on 0 like Cb and Cr.
    // Each channel's share comes from a table (the shift folded into red's).
    float wr, wg, wb, offset;
    switch (kind) {
    case 0: wr = 0.299f, wg = 0.587f, wb = 0.114f, offset = -128.0f; break;
    case 1: wr = -0.16874f, wg = -0.33126f, wb = 0.5f, offset = 0.0f; break;
    default: wr = 0.5f, wg = -0.41869f, wb = -0.08131f, offset = 0.0f; break;
    }
    std::array<float, 256> red, green, blue;
    for (int v = 0; v < 256; ++v) {
        red[static_cast<std::size_t>(v)] = wr * static_cast<float>(v) + offset;
        green[static_cast<std::size_t>(v)] = wg * static_cast<float>(v);
        blue[static_cast<std::size_t>(v)] = wb * static_cast<float>(v);
    }

    float block[64];
    int lastRowRead = -1;
    for (int blockRow = 0; blockRow < component.blocksHigh; ++blockRow) {
        for (int r = 0; r < 8; ++r) {
            float* line = strip.data() + static_cast<std::ptrdiff_t>(r) * paddedWidth;
            // Rows and columns beyond the picture repeat its last row and column.
            const int y = std::min(blockRow * 8 + r, planeHeight - 1);
            if (y == lastRowRead && r > 0) {
                std::copy_n(line - paddedWidth, paddedWidth, line);
                continue;
            }
            lastRowRead = y;
            ReadRowRgb(picture, 0, y, realWidth, rgb.data());
            const std::uint8_t* p = rgb.data();
            for (int x = 0; x < realWidth; ++x, p += 3)
                line[x] = red[p[0]] + green[p[1]] + blue[p[2]];
            std::fill(line + realWidth, line + paddedWidth, line[realWidth - 1]);
        }
        for (int blockColumn = 0; blockColumn < component.blocksWide; ++blockColumn) {
            const float* src = strip.data() + blockColumn * 8;
            for (int r = 0; r < 8; ++r)
                std::copy_n(src + static_cast<std::ptrdiff_t>(r) * paddedWidth, 8, block + 8 * r);
            ScaledDct(block);
            for (int p = 0; p < 64; ++p)
                quantised[p] = static_cast<int>(RoundToEven(block[p] * divisors[p]));
            const std::size_t index = blockIndex(component, blockRow, blockColumn);
            std::int16_t* out = component.coefficients.data() + index * 64;
            std::uint64_t nonZero = 0;
            for (int k = 0; k < 64; ++k) {
                const int q = quantised[kTransposedZigZag[static_cast<std::size_t>(k)]];
                out[k] = static_cast<std::int16_t>(q);
                nonZero |= std::uint64_t{q != 0} << k;
            }
            component.nonZero[index] = nonZero;
        }
    }
}

template <class Visit>
void cJpeg::forEachBlockInScanOrder(Visit visit) const
{
    if (m_components.size() == 1) {
        const Component& only = m_components[0];
        for (int row = 0; row < only.blocksHigh; ++row)
            for (int column = 0; column < only.blocksWide; ++column)
                visit(0, blockIndex(only, row, column));
        return;
    }
    for (int mcuRow = 0; mcuRow < m_mcusHigh; ++mcuRow)
        for (int mcuColumn = 0; mcuColumn < m_mcusWide; ++mcuColumn)
            for (std::size_t c = 0; c < m_components.size(); ++c) {
                const Component& component = m_components[c];
                for (int v = 0; v < component.v; ++v)
                    for (int h = 0; h < component.h; ++h)
                        visit(static_cast<int>(c), blockIndex(component, mcuRow * component.v + v,
                                                              mcuColumn * component.h + h));
            }
}

std::vector<std::uint8_t> cJpeg::EncodeJpeg() const
{
    if (m_components.empty())
        Raise(kJpegErrorInvalid, "No picture sampled");
    const int count = static_cast<int>(m_components.size());
    const int tableCount = count == 1 ? 1 : 2;

    // Statistics pass.
    std::array<TableCounts, 2> counts{};
    std::array<int, 3> previousDc{};
    forEachBlockInScanOrder([&](int c, std::size_t block) {
        const Component& component = m_components[static_cast<std::size_t>(c)];
        TableCounts& table = counts[static_cast<std::size_t>(component.table)];
        CodeBlock(component.coefficients.data() + block * 64, component.nonZero[block],
                  previousDc[static_cast<std::size_t>(c)], [&](bool ac, int symbol, int, int) {
                      ++(ac ? table.ac : table.dc)[static_cast<std::size_t>(symbol)];
                  });
    });
    std::array<jpeg::HuffmanSpec, 4> specs;     // DC 0, AC 0, DC 1, AC 1
    std::array<jpeg::HuffmanCodes, 4> codes;
    std::uint64_t codedBits = 0;
    for (int t = 0; t < tableCount; ++t) {
        for (int ac = 0; ac < 2; ++ac) {
            const auto& symbolCounts = ac ? counts[static_cast<std::size_t>(t)].ac : counts[static_cast<std::size_t>(t)].dc;
            const std::size_t slot = static_cast<std::size_t>(2 * t + ac);
            specs[slot] = jpeg::OptimalHuffmanSpec(symbolCounts);
            codes[slot] = jpeg::CanonicalCodes(specs[slot], ac ? 255 : 11);
            for (int s = 0; s < 256; ++s)
                codedBits += std::uint64_t{symbolCounts[static_cast<std::size_t>(s)]}
                             * (codes[slot].length[static_cast<std::size_t>(s)] + (ac ? (s & 15) : s));
        }
    }
    for (int t = 0; t < tableCount; ++t)
        for (int k = 0; k < 64; ++k)
            if (m_sampledTables[static_cast<std::size_t>(t)][static_cast<std::size_t>(k)] > 255)
                Raise(kJpegErrorInvalid, "Illegal precission in Quantization Table");

    const std::uint64_t estimate = (codedBits + 7) / 8;
    Output out(static_cast<std::size_t>(static_cast<double>(estimate) * 1.3) + 1000 + m_comment.size());

    out.marker(0xD8); // SOI
    out.marker(0xE0); // APP0
    out.word(16);
    out.text(std::string_view("JFIF\0", 5));
    out.byte(1);
    out.byte(1);
    out.byte(0);
    out.word(1);
    out.word(1);
    out.byte(0);
    out.byte(0);
    if (!m_comment.empty()) {
        out.marker(0xFE);
        out.word(static_cast<int>(m_comment.size()) + 2);
        out.text(m_comment);
    }
    out.marker(0xFE);
    out.word(static_cast<int>(kEncoderComment.size()) + 2);
    out.text(kEncoderComment);
    for (int t = 0; t < tableCount; ++t) {
        out.marker(0xDB);
        out.word(2 + 1 + 64);
        out.byte(static_cast<std::uint8_t>(t)); // 8-bit entries, table t
        for (int k = 0; k < 64; ++k)
            out.byte(static_cast<std::uint8_t>(m_sampledTables[static_cast<std::size_t>(t)][static_cast<std::size_t>(k)]));
    }
    out.marker(0xC0); // SOF0
    out.word(8 + 3 * count);
    out.byte(kSamplePrecision);
    out.word(m_height);
    out.word(m_width);
    out.byte(static_cast<std::uint8_t>(count));
    for (int c = 0; c < count; ++c) {
        const Component& component = m_components[static_cast<std::size_t>(c)];
        out.byte(static_cast<std::uint8_t>(c + 1));
        out.byte(static_cast<std::uint8_t>((component.h << 4) | component.v));
        out.byte(static_cast<std::uint8_t>(component.table));
    }
    for (int t = 0; t < tableCount; ++t)
        for (int ac = 0; ac < 2; ++ac) {
            const jpeg::HuffmanSpec& spec = specs[static_cast<std::size_t>(2 * t + ac)];
            out.marker(0xC4);
            out.word(2 + 1 + 16 + static_cast<int>(spec.values.size()));
            out.byte(static_cast<std::uint8_t>((ac << 4) | t));
            for (int n = 1; n <= 16; ++n)
                out.byte(spec.bits[static_cast<std::size_t>(n)]);
            for (std::uint8_t v : spec.values)
                out.byte(v);
        }
    out.marker(0xDA); // SOS
    out.word(6 + 2 * count);
    out.byte(static_cast<std::uint8_t>(count));
    for (int c = 0; c < count; ++c) {
        const int t = m_components[static_cast<std::size_t>(c)].table;
        out.byte(static_cast<std::uint8_t>(c + 1));
        out.byte(static_cast<std::uint8_t>((t << 4) | t));
    }
    out.byte(0);
    out.byte(63);
    out.byte(0);

    previousDc = {};
    forEachBlockInScanOrder([&](int c, std::size_t block) {
        const Component& component = m_components[static_cast<std::size_t>(c)];
        const jpeg::HuffmanCodes& dc = codes[static_cast<std::size_t>(2 * component.table)];
        const jpeg::HuffmanCodes& ac = codes[static_cast<std::size_t>(2 * component.table + 1)];
        CodeBlock(component.coefficients.data() + block * 64, component.nonZero[block],
                  previousDc[static_cast<std::size_t>(c)], [&](bool isAc, int symbol, int value, int size) {
                      const jpeg::HuffmanCodes& table = isAc ? ac : dc;
                      const auto s = static_cast<std::size_t>(symbol);
                      out.bits((std::uint32_t{table.code[s]} << size) | ExtraBits(value, size),
                               table.length[s] + size);
                  });
    });
    out.flushBits();
    out.marker(0xD9); // EOI
    return out.take();
}

int cJpeg::SaveFile(const std::filesystem::path& file) const
{
    if (file.empty())
        return 1;
    std::error_code error;
    if (std::filesystem::exists(std::filesystem::symlink_status(file, error)))
        return 2;
    const std::vector<std::uint8_t> bytes = EncodeJpeg();
    auto written = CreateImageFile(file, bytes);
    if (!written)
        throw JpegEncoderError(kJpegErrorFileAccess, "Path/File access error: " + written.error().detail);
    return *written == CreateOutcome::Written ? 0 : 2;
}

} // namespace tallyon

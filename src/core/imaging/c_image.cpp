/*
 * Implements cImage, a bitmap of 1, 4 or 8-bit indices or 24-bit B, G, R pixels with rows padded
 * to 4 bytes and a colour table that Create fills with an evenly spaced grey ramp. Pixels enter
 * from image views through CopyHDC, which maps colours to table entries with NearestEntry. They
 * leave as an Image through toImage, or as a direct view through hDC when the layout allows one.
 * PaintHDC combines one cImage into another with a raster operation. Mirror, Rotate, Greyscale and
 * Resample each build a new cImage, and all but Greyscale start from derived, which keeps the bit
 * count and colour table.
 */
#include "imaging/c_image.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "common/text.h"
#include "imaging/area_resample.h"
#include "imaging/image_loader.h"
#include "imaging/view_rows.h"

namespace tallyon {
namespace {

bool IsSupportedBitCount(int bitCount) { return bitCount == 1 || bitCount == 4 || bitCount == 8 || bitCount == 24; }

// Maps colours to the nearest entry of a colour table. A grey ramp is served
// by arithmetic: the nearest grey (v, v, v) to (r, g, b) is the one closest to
// the mean (r + g + b) / 3, and the mean of integers never falls on the
// midpoint between two ramp entries, so there are no ties.
class NearestEntry {
public:
    NearestEntry(const RgbQuad* table, int count, bool greyRamp) : m_table(table), m_count(count), m_greyRamp(greyRamp)
    {
        // Distance between neighbouring ramp entries, times 3.
        m_rampStep3 = count > 1 ? 3 * 255 / (count - 1) : 1;
    }

    int operator()(std::uint8_t r, std::uint8_t g, std::uint8_t b)
    {
        if (m_greyRamp) {
            const int sum = r + g + b;
            // Rounds sum / m_rampStep3 to the nearest index. With 16 entries, a grey of (26, 26,
            // 26) has sum 78 and gives (156 + 51) / 102 = 2, the entry 34 rather than 17.
            return (2 * sum + m_rampStep3) / (2 * m_rampStep3);
        }
        const std::uint32_t key = (std::uint32_t{r} << 16) | (std::uint32_t{g} << 8) | b;
        // Remembers the last colour looked up, so runs of equal pixels skip the table scan; the
        // initial key 0xFFFFFFFF can never match a 24-bit key.
        if (key == m_lastKey)
            return m_lastIndex;
        int best = 0;
        int bestDistance = std::numeric_limits<int>::max();
        for (int i = 0; i < m_count; ++i) {
            const int dr = r - m_table[i].red, dg = g - m_table[i].green, db = b - m_table[i].blue;
            const int distance = dr * dr + dg * dg + db * db;
            // The strict comparison keeps the lowest index when two entries are equally near.
            if (distance < bestDistance) {
                bestDistance = distance;
                best = i;
            }
        }
        m_lastKey = key;
        m_lastIndex = best;
        return best;
    }

private:
    const RgbQuad* m_table;
    int m_count;
    bool m_greyRamp;
    int m_rampStep3 = 1;
    std::uint32_t m_lastKey = 0xFFFFFFFF;
    int m_lastIndex = 0;
};

RgbQuad RampEntry(int index, int bitCount)
{
    const int last = (1 << bitCount) - 1;
    // For 4 bits, index 1 gives 255 / 15 = 17; for 1 bit, the entries are 0 and 255.
    const auto v = static_cast<std::uint8_t>(RoundHalfEven(double(index) * 255.0 / last));
    return RgbQuad{v, v, v, 0};
}

std::uint8_t Combine(std::uint8_t source, std::uint8_t destination, RasterOp op)
{
    switch (op) {
    case RasterOp::SrcCopy: return source;
    case RasterOp::SrcPaint: return source | destination;
    case RasterOp::SrcAnd: return source & destination;
    case RasterOp::SrcInvert: return source ^ destination;
    // NotSrcCopy ignores the destination.
    case RasterOp::NotSrcCopy: return static_cast<std::uint8_t>(~source);
    }
    return source;
}

} // namespace

int BytesPerScanLineOf(int width, int bitCount)
{
    switch (bitCount) {
    // The formulas pad the bytes a row needs to a multiple of 4. Width 9 at 1 bit gives (1 + 4) &
    // ~3 = 4, width 9 at 4 bits gives (4 + 4) & ~3 = 8, and width 5 at 24 bits gives 16; any other
    // bit count gives 0.
    case 1: return (((width - 1) / 8) + 4) & ~3;
    case 4: return (((width - 1) / 2) + 4) & ~3;
    case 8: return (width + 3) & ~3;
    case 24: return (3 * width + 3) & ~3;
    }
    return 0;
}

void cImage::release()
{
    m_bits = {};
    m_colours = {};
    m_width = m_height = m_bitCount = m_bytesPerScanLine = 0;
}

bool cImage::Create(int width, int height, int bitCount)
{
    // Releasing first means a failed Create leaves the image empty.
    release();
    if (!IsSupportedBitCount(bitCount) || width < 1 || height < 1 || width > kMaxImageSide
        || height > kMaxImageSide || std::int64_t{width} * height > kMaxImagePixels)
        return false;
    const int stride = BytesPerScanLineOf(width, bitCount);
    // An allocation failure is reported as false instead of escaping.
    try {
        m_bits.assign(static_cast<std::size_t>(stride) * static_cast<std::size_t>(height), 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    m_width = width;
    m_height = height;
    m_bitCount = bitCount;
    m_bytesPerScanLine = stride;
    // Paletted images start with the grey ramp, so index 0 is black and the top index is white.
    if (bitCount < 24)
        for (int i = 0; i < (1 << bitCount); ++i)
            m_colours[static_cast<std::size_t>(i)] = RampEntry(i, bitCount);
    return true;
}

void cImage::setColour(int index, RgbQuad colour)
{
    // Indices outside the table are ignored.
    if (index >= 0 && index < colourCount())
        m_colours[static_cast<std::size_t>(index)] = colour;
}

bool cImage::hasGreyRamp() const
{
    if (m_bitCount == 0 || m_bitCount == 24)
        return false;
    for (int i = 0; i < colourCount(); ++i)
        if (m_colours[static_cast<std::size_t>(i)] != RampEntry(i, m_bitCount))
            return false;
    return true;
}

int cImage::indexAt(int x, int y) const
{
    const std::uint8_t* row = storedRow(y);
    switch (m_bitCount) {
    // Within each byte, 1-bit pixels run from the highest bit down, and 4-bit pixels put the even
    // column in the high nibble.
    case 1: return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case 4: return (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF;
    case 8: return row[x];
    }
    return 0;
}

void cImage::setIndex(int x, int y, int index)
{
    std::uint8_t* row = storedRow(y);
    switch (m_bitCount) {
    case 1: {
        const int shift = 7 - (x & 7);
        // Only this pixel's bits are replaced, and index is masked to the pixel's width.
        row[x >> 3] = static_cast<std::uint8_t>((row[x >> 3] & ~(1 << shift)) | ((index & 1) << shift));
        break;
    }
    case 4: {
        const int shift = (x & 1) ? 0 : 4;
        row[x >> 1] = static_cast<std::uint8_t>((row[x >> 1] & ~(0xF << shift)) | ((index & 0xF) << shift));
        break;
    }
    case 8:
        row[x] = static_cast<std::uint8_t>(index);
        break;
    }
}

Rgb cImage::colourAt(int x, int y) const
{
    if (m_bitCount == 24) {
        const std::uint8_t* p = storedRow(y) + 3 * x;
        return Rgb{p[2], p[1], p[0]};
    }
    const RgbQuad& q = m_colours[static_cast<std::size_t>(indexAt(x, y))];
    return Rgb{q.red, q.green, q.blue};
}

ImageView cImage::hDC() const
{
    // Only 24-bit images and 8-bit images whose table is exactly the ramp can be viewed directly,
    // because a Grey8 value equals the index only when entry i is (i, i, i); other images give an
    // empty view.
    if (isEmpty() || (m_bitCount != 24 && !(m_bitCount == 8 && hasGreyRamp())))
        return ImageView();
    // The top row of the picture is the last row in memory.
    return ImageView(storedRow(0), m_width, m_height, m_bitCount == 24 ? PixelFormat::Bgr24 : PixelFormat::Grey8,
                     -static_cast<std::ptrdiff_t>(m_bytesPerScanLine));
}

Image cImage::toImage() const
{
    if (isEmpty())
        return Image();
    if (m_bitCount == 24)
        return Image::CopyOf(hDC(), PixelFormat::Bgr24);
    bool grey = true;
    for (int i = 0; i < colourCount(); ++i) {
        const RgbQuad& q = m_colours[static_cast<std::size_t>(i)];
        // Grey8 output is used when every table entry has equal R, G and B, and then the red value
        // stands for all three.
        grey = grey && q.red == q.green && q.green == q.blue;
    }
    Image out(m_width, m_height, grey ? PixelFormat::Grey8 : PixelFormat::Bgr24);
    for (int y = 0; y < m_height; ++y) {
        std::uint8_t* dst = out.row(y);
        for (int x = 0; x < m_width; ++x) {
            const RgbQuad& q = m_colours[static_cast<std::size_t>(indexAt(x, y))];
            if (grey) {
                dst[x] = q.red;
            } else {
                dst[3 * x] = q.blue;
                dst[3 * x + 1] = q.green;
                dst[3 * x + 2] = q.red;
            }
        }
    }
    return out;
}

bool cImage::CopyStdPicture(const Image& picture, int bitCount)
{
    if (picture.isNull()) {
        release();
        return false;
    }
    if (bitCount == 0)
        bitCount = picture.format() == PixelFormat::Grey8 ? 8 : 24;
    return CopyHDC(picture.view(), picture.width(), picture.height(), bitCount);
}

bool cImage::CopyHDC(const ImageView& source, int width, int height, int bitCount, int left, int top)
{
    if (bitCount == 0)
        bitCount = source.format() == PixelFormat::Grey8 ? 8 : 24;
    if (!Create(width, height, bitCount))
        return false;
    // The part of the rectangle that lies on the source.
    const int x0 = std::max(left, 0), y0 = std::max(top, 0);
    // The sums are done in 64 bits so that left + width cannot overflow int.
    const int x1 = std::min<std::int64_t>(std::int64_t{left} + width, source.width());
    const int y1 = std::min<std::int64_t>(std::int64_t{top} + height, source.height());
    if (x1 <= x0 || y1 <= y0)
        return true;
    const int count = x1 - x0;
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(count) * 3);
    // Create has just filled the table with the ramp, so the arithmetic grey lookup applies.
    NearestEntry nearest(m_colours.data(), colourCount(), true);
    for (int sy = y0; sy < y1; ++sy) {
        const int y = sy - top;
        ReadRowRgb(source, x0, sy, count, rgb.data());
        if (m_bitCount == 24) {
            std::uint8_t* dst = storedRow(y) + 3 * (x0 - left);
            for (int i = 0; i < count; ++i) {
                // The row is read as R, G, B and stored as B, G, R.
                dst[3 * i] = rgb[3 * i + 2];
                dst[3 * i + 1] = rgb[3 * i + 1];
                dst[3 * i + 2] = rgb[3 * i];
            }
        } else {
            for (int i = 0; i < count; ++i)
                setIndex(x0 - left + i, y, nearest(rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]));
        }
    }
    return true;
}

bool cImage::CopyPalletHDC(const cImage& source)
{
    // Copies as many entries as the smaller table has, and fails when either side has no table
    // entries.
    const int count = std::min(colourCount(), source.colourCount());
    if (count == 0)
        return false;
    std::copy_n(source.m_colours.begin(), count, m_colours.begin());
    return true;
}

bool cImage::PaintHDC(cImage& destination, int left, int top, RasterOp op) const
{
    if (isEmpty() || destination.isEmpty())
        return false;
    // Clips to the part of this image that lands on the destination. For example, left -3 on a
    // 10-wide destination with an 8-wide source gives source columns 3 to 7, which go to columns 0
    // to 4.
    const int x0 = std::max(0, -left), y0 = std::max(0, -top);
    const int x1 = static_cast<int>(std::min<std::int64_t>(m_width, std::int64_t{destination.m_width} - left));
    const int y1 = static_cast<int>(std::min<std::int64_t>(m_height, std::int64_t{destination.m_height} - top));
    // Indices are copied without a colour lookup only when both images have the same paletted
    // depth and identical tables.
    const bool sameTable = m_bitCount == destination.m_bitCount && m_bitCount < 24
                           && std::equal(m_colours.begin(), m_colours.begin() + colourCount(),
                                         destination.m_colours.begin());
    NearestEntry nearest(destination.m_colours.data(), destination.colourCount(), destination.hasGreyRamp());
    // Keeps the combined index inside the table; in a 4-bit image, NotSrcCopy of index 3 gives
    // 0xFC & 0xF = 12.
    const int indexMask = destination.colourCount() - 1;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const int dx = x + left, dy = y + top;
            // A 24-bit destination combines each colour channel; a paletted one combines indices.
            if (destination.m_bitCount == 24) {
                const Rgb c = colourAt(x, y);
                std::uint8_t* p = destination.storedRow(dy) + 3 * dx;
                p[0] = Combine(c.b, p[0], op);
                p[1] = Combine(c.g, p[1], op);
                p[2] = Combine(c.r, p[2], op);
                continue;
            }
            int index = 0;
            if (sameTable) {
                index = indexAt(x, y);
            } else {
                const Rgb c = colourAt(x, y);
                index = nearest(c.r, c.g, c.b);
            }
            const int old = destination.indexAt(dx, dy);
            destination.setIndex(dx, dy, Combine(static_cast<std::uint8_t>(index), static_cast<std::uint8_t>(old), op) & indexMask);
        }
    }
    // Returns true even when nothing overlaps.
    return true;
}

std::optional<cImage> cImage::derived(int width, int height) const
{
    cImage out;
    if (isEmpty() || !out.Create(width, height, m_bitCount))
        return std::nullopt;
    // The whole table is copied, so remapped indices keep their colours.
    out.m_colours = m_colours;
    return out;
}

std::optional<cImage> cImage::Greyscale() const
{
    if (isEmpty())
        return std::nullopt;
    cImage out;
    if (!out.Create(m_width, m_height, 8))
        return std::nullopt;
    // Grey output is the 256-entry ramp, so each pixel becomes the rounded mean of its R, G and B.
    NearestEntry nearest(out.m_colours.data(), 256, true);
    for (int y = 0; y < m_height; ++y) {
        std::uint8_t* dst = out.storedRow(y);
        for (int x = 0; x < m_width; ++x) {
            const Rgb c = colourAt(x, y);
            dst[x] = static_cast<std::uint8_t>(nearest(c.r, c.g, c.b));
        }
    }
    return out;
}

std::optional<cImage> cImage::Resample(int width, int height) const
{
    auto out = derived(width, height);
    if (!out)
        return std::nullopt;
    // At equal size, the stored bits are copied unchanged.
    if (width == m_width && height == m_height) {
        out->m_bits = m_bits;
        return out;
    }
    // Indices are expanded to colours so that area averaging works on colours rather than on index
    // numbers.
    const Image expanded = toImage();
    const Image resized = ResampleArea(expanded.view(), width, height);
    if (m_bitCount == 24) {
        // CopyHDC creates the image again; at 24 bits there is no table to lose.
        out->CopyHDC(resized.view(), width, height, 24);
        return out;
    }
    // Each averaged colour is mapped back to the nearest entry of the copied table, and the
    // arithmetic lookup is used only when that table is the exact ramp.
    NearestEntry nearest(out->m_colours.data(), out->colourCount(), out->hasGreyRamp());
    const ImageView view = resized.view();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const Rgb c = view.colour(x, y);
            out->setIndex(x, y, nearest(c.r, c.g, c.b));
        }
    return out;
}

template <class From>
void cImage::remapFrom(const cImage& in, From from)
{
    for (int y = 0; y < m_height; ++y) {
        if (m_bitCount == 24) {
            std::uint8_t* d = storedRow(y);
            for (int x = 0; x < m_width; ++x, d += 3) {
                const auto [sx, sy] = from(x, y);
                std::memcpy(d, in.storedRow(sy) + 3 * sx, 3);
            }
        } else {
            for (int x = 0; x < m_width; ++x) {
                const auto [sx, sy] = from(x, y);
                setIndex(x, y, in.indexAt(sx, sy));
            }
        }
    }
}

std::optional<cImage> cImage::Mirror(bool vertical) const
{
    auto out = derived(m_width, m_height);
    if (!out)
        return std::nullopt;
    const int w = m_width, h = m_height;
    if (vertical)
        out->remapFrom(*this, [h](int x, int y) { return std::pair{x, h - 1 - y}; });
    else
        out->remapFrom(*this, [w](int x, int y) { return std::pair{w - 1 - x, y}; });
    return out;
}

std::optional<cImage> cImage::Rotate(int degrees) const
{
    // Negative angles wrap, so -90 becomes 270; 0, 360 and any angle that is not a multiple of 90
    // give nullopt.
    int turn = degrees % 360;
    if (turn < 0)
        turn += 360;
    if (turn != 90 && turn != 180 && turn != 270)
        return std::nullopt;
    const int w = m_width, h = m_height;
    // Quarter turns swap width and height.
    auto out = turn == 180 ? derived(w, h) : derived(h, w);
    if (!out)
        return std::nullopt;
    switch (turn) {
    case 90: // the top row becomes the left column, read upwards
        // Target pixel (x, y) reads source (w - 1 - y, x); with w = 4, target (1, 0) reads source
        // (3, 1).
        out->remapFrom(*this, [w](int x, int y) { return std::pair{w - 1 - y, x}; });
        break;
    case 180:
        out->remapFrom(*this, [w, h](int x, int y) { return std::pair{w - 1 - x, h - 1 - y}; });
        break;
    case 270: // the top row becomes the right column, read downwards
        out->remapFrom(*this, [h](int x, int y) { return std::pair{y, h - 1 - x}; });
        break;
    }
    return out;
}

} // namespace tallyon

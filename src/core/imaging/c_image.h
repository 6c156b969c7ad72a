#pragma once
// `cImage`: an owning, device-independent bitmap of 1, 4, 8 or 24 bits per
// pixel, laid out exactly like a Windows DIB, with the operations the image
// saving path and the image tools need.
//
//  Layout: rows padded to 4 bytes (BytesPerScanLine), stored bottom-up: the
//  first row in memory is the bottom row of the picture. 24-bit pixels are
//  B, G, R. Below 24 bits a pixel is an index into the colour table, packed
//  from the most significant bit; a new buffer's table is the grey ramp
//  (entry i = i * 255 / (2^bits - 1), rounded).
//
// Coordinates of every operation are those of the picture: (0, 0) is the
// top-left pixel, whatever the storage order. Where a colour has to be stored
// in a buffer with a colour table, it becomes the nearest entry of that table
// (smallest distance in R, G, B; the lowest index on a tie).
//
// Operations return false, or no image, when the buffer is empty or an
// argument is out of range; nothing here throws for bad input.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "imaging/image_view.h"

namespace tallyon {

// One colour-table entry, in the DIB's byte order.
struct RgbQuad {
    std::uint8_t blue = 0, green = 0, red = 0, reserved = 0;
    friend bool operator==(const RgbQuad&, const RgbQuad&) = default;
};

// How `PaintHDC` combines the buffer (source) with the destination's pixels.
// With a colour table the operation works on the table indices, as the
// platform does; with 24 bits on each colour channel.
enum class RasterOp {
    SrcCopy,    // source
    SrcPaint,   // source OR destination
    SrcAnd,     // source AND destination
    SrcInvert,  // source XOR destination
    NotSrcCopy, // NOT source
};

// Bytes in one stored row of a bitmap `width` pixels wide; 0 for an
// unsupported bit count.
int BytesPerScanLineOf(int width, int bitCount);

class cImage {
public:
    cImage() = default;

    // Read-only properties; all 0 (and null) while the buffer is empty.
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    std::int16_t BitCount() const { return static_cast<std::int16_t>(m_bitCount); }
    int BytesPerScanLine() const { return m_bytesPerScanLine; }
    std::uint8_t* DIBitsPtr() { return m_bits.empty() ? nullptr : m_bits.data(); }
    const std::uint8_t* DIBitsPtr() const { return m_bits.empty() ? nullptr : m_bits.data(); }
    bool isEmpty() const { return m_bitCount == 0; }

    // The colour table: 2^BitCount entries below 24 bits, none at 24.
    const RgbQuad* colourTable() const { return m_colours.data(); }
    int colourCount() const { return m_bitCount == 0 || m_bitCount == 24 ? 0 : 1 << m_bitCount; }
    // Sets entry `index` (ignored outside 0 .. colourCount() - 1).
    void setColour(int index, RgbQuad colour);

    // The buffer as a drawing context to read from: a Bgr24 view at 24 bits,
    // a Grey8 view at 8 bits while the colour table is the grey ramp; a null
    // view otherwise (use toImage()).
    ImageView hDC() const;

    // The picture expanded to pixels of its own: Grey8 when every colour-table
    // entry is a grey, Bgr24 otherwise. Empty for an empty buffer.
    Image toImage() const;

    // Pixel access in picture coordinates, for tests and small tools; the
    // caller keeps (x, y) inside the buffer.
    Rgb colourAt(int x, int y) const;
    int indexAt(int x, int y) const; // below 24 bits

    // Releases any previous bitmap, then makes a width x height bitmap of
    // 1, 4, 8 or 24 bits, all pixels 0 (black), below 24 bits with the grey
    // ramp. Any other bit count, a size below 1, or one beyond the image limits
    // of the loader leaves the buffer empty and returns false.
    bool Create(int width, int height, int bitCount);

    // Copies a decoded picture. Bit count 0 keeps the picture's own depth:
    // 8 bits (grey ramp) for Grey8, 24 for every colour format (including the
    // 32-bit ones, which the buffer does not hold). An explicit 1, 4, 8 or 24
    // converts to that depth through the grey ramp.
    bool CopyStdPicture(const Image& picture, int bitCount = 0);

    // Copies the rectangle (left, top, width, height) of `source`. Bit count 0
    // follows the source: 8 bits with the grey ramp for a Grey8 view, 24 bits
    // otherwise. Parts of the rectangle outside the source stay black.
    bool CopyHDC(const ImageView& source, int width, int height, int bitCount = 0, int left = 0, int top = 0);

    // Copies up to 2^BitCount entries of `source`'s colour table into this
    // buffer's (pixels keep their indices). False when either buffer has no
    // colour table.
    bool CopyPalletHDC(const cImage& source);

    // Draws the whole buffer into `destination` with its top-left corner at
    // (left, top), clipped to the destination, combining by `op`.
    bool PaintHDC(cImage& destination, int left, int top, RasterOp op = RasterOp::SrcCopy) const;

    // An 8-bit grey-ramp copy (every colour becomes the nearest grey).
    std::optional<cImage> Greyscale() const;

    // A width x height copy at this bit count (colour table copied), resized by
    // area averaging; equal sizes copy the pixels unchanged.
    std::optional<cImage> Resample(int width, int height) const;

    // A copy turned over: top to bottom when `vertical`, else left to right.
    std::optional<cImage> Mirror(bool vertical) const;

    // A copy turned by `degrees` (reduced modulo 360 into 0..359): 90 turns
    // the picture a quarter counter-clockwise, 270 a quarter clockwise; only
    // 90, 180 and 270 are served, every other angle (0 included) gives no
    // image. Corners go where this table says (W x H is this buffer's size):
    //   degrees  new size  upper-left  upper-right  lower-left
    //     90      H x W     (0, W)      (0, 0)       (H, W)
    //    180      W x H     (W, H)      (0, H)       (W, 0)
    //    270      H x W     (H, 0)      (H, W)       (0, 0)
    std::optional<cImage> Rotate(int degrees) const;

private:
    std::uint8_t* storedRow(int y) { return m_bits.data() + static_cast<std::ptrdiff_t>(m_height - 1 - y) * m_bytesPerScanLine; }
    const std::uint8_t* storedRow(int y) const
    {
        return m_bits.data() + static_cast<std::ptrdiff_t>(m_height - 1 - y) * m_bytesPerScanLine;
    }
    void setIndex(int x, int y, int index);
    bool hasGreyRamp() const;
    void release();
    // An empty buffer of the given size at this bit count, with this colour table.
    std::optional<cImage> derived(int width, int height) const;
    // Fills this buffer (same bit count as `in`) with in's pixels:
    // from(x, y) gives the source pixel of pixel (x, y).
    template <class From>
    void remapFrom(const cImage& in, From from);

    std::vector<std::uint8_t> m_bits;
    std::array<RgbQuad, 256> m_colours{};
    int m_width = 0;
    int m_height = 0;
    int m_bitCount = 0;
    int m_bytesPerScanLine = 0;
};

} // namespace tallyon

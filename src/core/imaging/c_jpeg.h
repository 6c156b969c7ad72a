#pragma once
// `cJpeg`: the system's own baseline JPEG encoder (8-bit samples, Huffman
// coding, JFIF wrapper), used when the platform encoder is not available.
//
// Use: set Quality, the sampling factors and a Comment in any order, sample a
// picture with SampleHDC, then EncodeJpeg (bytes) or SaveFile (a new file).
// Encoding uses whatever was sampled last and may be repeated.
//
// Errors are raised as JpegEncoderError (jpeg_encoder_error.h) with the
// number and message the caller traps: 1 "Invalid Sampling Value", "Illegal
// Comment Length", "Bad Quantization Table", "Bad Huffman Table", "Illegal
// precission in Quantization Table", "No picture sampled"; 9 when the output
// would overrun its buffer; 75 when the file cannot be written. Nothing is
// written when an error is raised.

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "imaging/image_view.h"

namespace tallyon {

class cJpeg {
public:
    // Quality 75, sampling Y 2x2, Cb 1x1, Cr 1x1, tables built, no comment.
    cJpeg();

    // 1..100; setting a value outside is ignored. Setting rebuilds both
    // quantisation tables and their divisors.
    int Quality() const { return m_quality; }
    void setQuality(int quality);

    // Each of h1, v1 must be 1..4. All of h2, v2, h3, v3 0 selects a
    // one-component (grey) image; otherwise each must be 1..4 and the image
    // has Y, Cb and Cr, whose blocks per MCU (h1 v1 + h2 v2 + h3 v3) must not
    // exceed 10. A bad value raises error 1 "Invalid Sampling Value" and
    // changes nothing.
    void SetSamplingFrequencies(int h1, int v1, int h2, int v2, int h3, int v3);
    int componentCount() const { return m_componentCount; }

    // The user comment, written as its own COM segment when not empty; its
    // bytes are written as given (UTF-8 text stays UTF-8). More than
    // kMaxCommentBytes raises error 1 "Illegal Comment Length".
    static constexpr std::size_t kMaxCommentBytes = 65533; // segment length is 16-bit and counts itself
    const std::string& Comment() const { return m_comment; }
    void setComment(std::string_view comment);

    // Reads the rectangle (left, top, width, height) of `source` (parts outside
    // it read as black) and stores the quantised coefficients of every
    // component; the image size becomes width x height. Returns 0 when
    // sampled, 1 when the size is not usable (below 1 or beyond the image
    // limits), leaving the previous sample in place.
    int SampleHDC(const ImageView& source, int width, int height, int left = 0, int top = 0);

    // The JPEG file of the last sample.
    std::vector<std::uint8_t> EncodeJpeg() const;

    // Writes the JPEG file of the last sample as `file`: 0 written; 1 the name
    // is empty; 2 something of that name already exists (never replaced,
    // nothing written).
    int SaveFile(const std::filesystem::path& file) const;

    // The current quantisation tables (0 luminance, 1 chrominance) and their
    // divisors, in zig-zag order.
    const std::array<int, 64>& quantisationTable(int table) const { return m_tables[table]; }
    const std::array<float, 64>& divisorTable(int table) const { return m_divisors[table]; }

private:
    struct Component {
        int h = 1, v = 1;
        int table = 0;        // quantisation and Huffman table
        int blocksWide = 0;   // blocks stored per row (whole MCUs)
        int blocksHigh = 0;
        // Per block: 64 quantised coefficients in zig-zag order, and a mask
        // of which of them are not zero (bit k = coefficient k).
        std::vector<std::int16_t> coefficients;
        std::vector<std::uint64_t> nonZero;
    };

    void rebuildTables();
    void sampleComponent(Component& component, const ImageView& picture, int planeWidth, int planeHeight, int kind);
    std::size_t blockIndex(const Component& component, int blockRow, int blockColumn) const
    {
        return static_cast<std::size_t>(blockRow) * static_cast<std::size_t>(component.blocksWide)
               + static_cast<std::size_t>(blockColumn);
    }
    // Calls visit(component index, block index) for every block in the order
    // the scan codes them.
    template <class Visit>
    void forEachBlockInScanOrder(Visit visit) const;

    int m_quality = 75;
    int m_componentCount = 3;
    std::array<int, 3> m_h{2, 1, 1};
    std::array<int, 3> m_v{2, 1, 1};
    std::string m_comment;
    std::array<std::array<int, 64>, 2> m_tables{};
    std::array<std::array<float, 64>, 2> m_divisors{};

    // The last sample, with the tables it was quantised by.
    std::array<std::array<int, 64>, 2> m_sampledTables{};
    int m_width = 0;
    int m_height = 0;
    int m_mcusWide = 0;
    int m_mcusHigh = 0;
    std::vector<Component> m_components;
};

} // namespace tallyon

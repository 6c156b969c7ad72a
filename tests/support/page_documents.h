#pragma once
// Multi-page PDF and TIFF files for tests, written here byte by byte so that
// the program's readers (poppler, libtiff) are checked against files they did
// not write themselves.
//
// The PDF holds one JPEG (DCTDecode) picture per page, filling a page whose
// size is the picture's size at `dpi`, as a scanner's PDF does. The TIFF holds
// one uncompressed 8-bit grey or 24-bit RGB page per directory.

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "imaging/image_view.h"

namespace tallyon::test {

struct PdfPicture {
    PdfPicture(std::string jpegBytes, int pixelsWide, int pixelsHigh, bool greyJpeg, std::string extra = {},
               std::string stream = {}, std::string filter = {})
        : jpeg(std::move(jpegBytes)), width(pixelsWide), height(pixelsHigh), grey(greyJpeg),
          pageExtra(std::move(extra)), content(std::move(stream)), contentFilter(std::move(filter))
    {
    }
    std::string jpeg; // the JPEG file's bytes
    int width = 0;    // pixels
    int height = 0;
    bool grey = false; // one-component JPEG
    std::string pageExtra; // more entries of the page dictionary ("/Rotate 90")
    std::string content;   // the page's content stream; default: the picture over the whole page
    std::string contentFilter; // "/Filter /FlateDecode" when `content` is compressed
};

// `trailerExtra` goes into the trailer dictionary (an /Encrypt entry, say).
inline std::string MakeScanPdf(const std::vector<PdfPicture>& pages, double dpi = 200,
                               const std::string& trailerExtra = {})
{
    std::string out = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    std::vector<std::size_t> offsets;
    const auto object = [&](const std::string& body) {
        offsets.push_back(out.size());
        out += std::to_string(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
    };
    std::string kids;
    for (std::size_t i = 0; i < pages.size(); ++i)
        kids += std::to_string(3 + 3 * i) + " 0 R ";
    object("<< /Type /Catalog /Pages 2 0 R >>");
    object("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>");
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const PdfPicture& picture = pages[i];
        char size[64];
        std::snprintf(size, sizeof size, "%.4f %.4f", picture.width * 72.0 / dpi, picture.height * 72.0 / dpi);
        object("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + std::string(size) + "] /Contents "
               + std::to_string(4 + 3 * i) + " 0 R /Resources << /XObject << /Im0 " + std::to_string(5 + 3 * i)
               + " 0 R >> >> " + picture.pageExtra + " >>");
        char drawing[128];
        std::snprintf(drawing, sizeof drawing, "q %.4f 0 0 %.4f 0 0 cm /Im0 Do Q", picture.width * 72.0 / dpi,
                      picture.height * 72.0 / dpi);
        const std::string content = picture.content.empty() ? std::string(drawing) : picture.content;
        object("<< /Length " + std::to_string(content.size()) + " " + picture.contentFilter + " >>\nstream\n"
               + content + "\nendstream");
        object("<< /Type /XObject /Subtype /Image /Width " + std::to_string(picture.width) + " /Height "
               + std::to_string(picture.height) + " /ColorSpace " + (picture.grey ? "/DeviceGray" : "/DeviceRGB")
               + " /BitsPerComponent 8 /Filter /DCTDecode /Length " + std::to_string(picture.jpeg.size())
               + " >>\nstream\n" + picture.jpeg + "\nendstream");
    }
    const std::size_t xref = out.size();
    out += "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n";
    for (std::size_t offset : offsets) {
        char line[32];
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
        out += line;
    }
    out += "trailer\n<< /Size " + std::to_string(offsets.size() + 1) + " /Root 1 0 R " + trailerExtra
        + " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return out;
}

// A little-endian TIFF with one page per image: Grey8 images as 8-bit grey,
// every other format as 24-bit RGB.
inline std::string MakeTiff(const std::vector<const Image*>& pages)
{
    std::string out = std::string("II*\0", 4) + std::string(4, '\0');
    const auto put16 = [&](std::size_t at, std::uint16_t v) {
        out[at] = static_cast<char>(v & 0xFF);
        out[at + 1] = static_cast<char>(v >> 8);
    };
    const auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int k = 0; k < 4; ++k)
            out[at + static_cast<std::size_t>(k)] = static_cast<char>((v >> (8 * k)) & 0xFF);
    };
    std::size_t linkAt = 4; // where the offset of the next directory goes
    for (const Image* image : pages) {
        const bool grey = image->format() == PixelFormat::Grey8;
        const int samples = grey ? 1 : 3;
        // Pixels first, then the bits-per-sample array, then the directory.
        const std::size_t pixelsAt = out.size();
        for (int y = 0; y < image->height(); ++y)
            for (int x = 0; x < image->width(); ++x) {
                if (grey) {
                    out += static_cast<char>(image->row(y)[x]);
                } else {
                    const std::uint8_t* p = image->row(y) + x * BytesPerPixel(image->format());
                    const bool bgr = image->format() == PixelFormat::Bgr24 || image->format() == PixelFormat::Bgra32;
                    out += static_cast<char>(bgr ? p[2] : p[0]);
                    out += static_cast<char>(p[1]);
                    out += static_cast<char>(bgr ? p[0] : p[2]);
                }
            }
        const std::uint32_t pixelBytes = static_cast<std::uint32_t>(out.size() - pixelsAt);
        if (out.size() % 2)
            out += '\0';
        const std::size_t bitsAt = out.size();
        out += std::string(6, '\0');
        for (int k = 0; k < 3; ++k)
            put16(bitsAt + 2 * static_cast<std::size_t>(k), 8);
        const std::size_t directoryAt = out.size();
        put32(linkAt, static_cast<std::uint32_t>(directoryAt));
        struct Entry { std::uint16_t tag, type; std::uint32_t count, value; };
        const Entry entries[] = {
            {256, 4, 1, static_cast<std::uint32_t>(image->width())},
            {257, 4, 1, static_cast<std::uint32_t>(image->height())},
            {258, 3, static_cast<std::uint32_t>(samples), grey ? 8u : static_cast<std::uint32_t>(bitsAt)},
            {259, 3, 1, 1},                       // no compression
            {262, 3, 1, grey ? 1u : 2u},          // black is zero / RGB
            {273, 4, 1, static_cast<std::uint32_t>(pixelsAt)},
            {277, 3, 1, static_cast<std::uint32_t>(samples)},
            {278, 4, 1, static_cast<std::uint32_t>(image->height())},
            {279, 4, 1, pixelBytes},
        };
        const std::uint16_t count = sizeof entries / sizeof entries[0];
        out += std::string(2 + 12 * count + 4, '\0');
        put16(directoryAt, count);
        for (std::uint16_t k = 0; k < count; ++k) {
            const std::size_t at = directoryAt + 2 + 12 * static_cast<std::size_t>(k);
            put16(at, entries[k].tag);
            put16(at + 2, entries[k].type);
            put32(at + 4, entries[k].count);
            if (entries[k].type == 3 && entries[k].count == 1)
                put16(at + 8, static_cast<std::uint16_t>(entries[k].value));
            else
                put32(at + 8, entries[k].value);
        }
        linkAt = directoryAt + 2 + 12 * count;
    }
    return out;
}

} // namespace tallyon::test

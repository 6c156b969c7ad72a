/*
 * Opens PDF files with poppler to count their pages and to draw a page as an image, with a
 * shortcut for pages that are only a scanned JPEG. RenderPdfPage, for a file or for bytes in
 * memory, first asks FindScanJpeg for the page's embedded JPEG at the requested resolution and
 * decodes it directly. Only when that gives nothing is the document opened, checked and the page
 * rendered into a Bgra32 image, turned grey on request. For the shortcut, files are read through a
 * read-only memory mapping; for rendering, poppler opens them again from their path.
 * PdfPageScanJpeg hands out the embedded JPEG bytes unchanged.
 */
#include "imaging/pdf_pages.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-global.h>
#include <poppler/cpp/poppler-page-renderer.h>
#include <poppler/cpp/poppler-page.h>

#include "imaging/image_codecs.h"
#include "imaging/pdf_scan_image.h"

namespace tallyon {

namespace {

// poppler prints its complaints about damaged files to standard error; the
// failure we return says what matters, so they are silenced once per process.
void SilencePoppler()
{
    // call_once installs the handler a single time even when several threads open PDFs at once.
    // The installed function discards every message.
    static std::once_flag once;
    std::call_once(once, [] { poppler::set_debug_error_function([](const std::string&, void*) {}, nullptr); });
}

using Document = std::unique_ptr<poppler::document>;

// The pointer is owned first, null included, so the document is freed on each early failure
// return. A locked document is one that needs a password.
Result<Document> CheckedDocument(poppler::document* opened)
{
    Document document(opened);
    if (!document)
        return MakeFailure(FailureCode::BadFormat, "the PDF is damaged or not a PDF file");
    if (document->is_locked())
        return MakeFailure(FailureCode::Unsupported, "the PDF is encrypted; it cannot be read without its password");
    if (document->pages() <= 0)
        return MakeFailure(FailureCode::BadFormat, "the PDF has no pages");
    return document;
}

Result<Document> OpenPdf(const std::filesystem::path& file)
{
    SilencePoppler();
    return CheckedDocument(poppler::document::load_from_file(file.string()));
}

Result<Document> OpenPdf(std::span<const std::uint8_t> bytes)
{
    SilencePoppler();
    // load_from_raw_data takes an int length, so a larger buffer cannot be passed.
    if (bytes.size() > static_cast<std::size_t>(INT32_MAX))
        return MakeFailure(FailureCode::TooLarge, "the PDF is too large");
    return CheckedDocument(poppler::document::load_from_raw_data(reinterpret_cast<const char*>(bytes.data()),
                                                                 static_cast<int>(bytes.size())));
}

Result<Image> Render(const poppler::document& document, int pageNumber, const LoadOptions& options, double dpi)
{
    const int pages = document.pages();
    // Page numbers here count from 1, while create_page counts from 0.
    if (pageNumber < 1 || pageNumber > pages)
        return MakeFailure(FailureCode::BadFormat, "the PDF has no page " + std::to_string(pageNumber) + " (it has "
                                                       + std::to_string(pages) + ")");
    const std::unique_ptr<poppler::page> page(document.create_page(pageNumber - 1));
    if (!page)
        return MakeFailure(FailureCode::BadFormat, "page " + std::to_string(pageNumber) + " of the PDF is damaged");
    // The size is checked before poppler allocates anything: a page of a
    // hostile file may claim to be kilometres wide.
    const poppler::rectf box = page->page_rect(poppler::media_box);
    // Landscape and seascape pages are drawn turned, so the media box's width and height swap in
    // the output.
    const bool turned = page->orientation() == poppler::page::landscape
        || page->orientation() == poppler::page::seascape;
    // PDF sizes are in points, 72 to the inch. For example, a 595 x 842 point page at 200 dpi
    // gives ceil(1652.8) = 1653 by ceil(2338.9) = 2339 pixels.
    const double side1 = std::ceil(box.width() * dpi / 72.0), side2 = std::ceil(box.height() * dpi / 72.0);
    const double width = turned ? side2 : side1, height = turned ? side1 : side2;
    // The test is written negated so that a NaN size also fails. Under 1e9, the casts to int64
    // below are exact.
    if (!(width < 1e9 && height < 1e9))
        return MakeFailure(FailureCode::TooLarge, "the PDF page size is not valid");
    if (auto size = codec::CheckImageSize(static_cast<std::int64_t>(width), static_cast<std::int64_t>(height), "PDF");
        !size)
        return size.error();

    poppler::page_renderer renderer;
    renderer.set_render_hint(poppler::page_renderer::antialiasing, true);
    renderer.set_render_hint(poppler::page_renderer::text_antialiasing, true);
    // The paper is opaque white, so areas the page leaves unpainted come out white and not
    // transparent.
    renderer.set_paper_color(0xFFFFFFFF);
    renderer.set_image_format(poppler::image::format_argb32);
    poppler::image rendered = renderer.render_page(page.get(), dpi, dpi);
    if (!rendered.is_valid() || rendered.width() <= 0 || rendered.height() <= 0)
        return MakeFailure(FailureCode::BadFormat, "page " + std::to_string(pageNumber) + " of the PDF cannot be drawn");

    // poppler's ARGB32 is a native-endian 32-bit word per pixel: B, G, R, A
    // in memory on the little-endian machines we run on.
    static_assert(std::endian::native == std::endian::little, "ARGB32 byte order assumes a little-endian machine");
    // Rows are copied one by one because poppler's bytes_per_row may differ from the image's row
    // stride. Only width x 4 bytes of each row are taken.
    Image image(rendered.width(), rendered.height(), PixelFormat::Bgra32);
    const std::size_t rowBytes = static_cast<std::size_t>(rendered.width()) * 4;
    for (int y = 0; y < rendered.height(); ++y)
        std::memcpy(image.row(y), rendered.const_data() + static_cast<std::ptrdiff_t>(y) * rendered.bytes_per_row(),
                    rowBytes);
    // A grey request is met by converting the full BGRA picture after rendering.
    if (options.grey)
        return codec::ToGrey(std::move(image));
    return image;
}

// A file's bytes mapped into memory: only the parts read are loaded, so
// finding one page of a long scan does not read the whole file.
class MappedFile {
public:
    // Any failure to open, stat or map leaves a null pointer and size 0, so bytes() is an empty
    // span. Empty files are never mapped. The descriptor is closed at once, since the mapping
    // stays valid without it.
    explicit MappedFile(const std::filesystem::path& file)
    {
        const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return;
        struct stat info {};
        if (fstat(fd, &info) == 0 && info.st_size > 0) {
            void* mapped = mmap(nullptr, static_cast<std::size_t>(info.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
            if (mapped != MAP_FAILED) {
                m_data = static_cast<const std::uint8_t*>(mapped);
                m_size = static_cast<std::size_t>(info.st_size);
            }
        }
        close(fd);
    }
    // The unmapping uses the same size that was mapped, and happens only when the mapping
    // succeeded.
    ~MappedFile()
    {
        if (m_data)
            munmap(const_cast<std::uint8_t*>(m_data), m_size);
    }
    // Copying is deleted so that the mapping is unmapped exactly once.
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    std::span<const std::uint8_t> bytes() const { return {m_data, m_size}; }

private:
    const std::uint8_t* m_data = nullptr;
    std::size_t m_size = 0;
};

// The page's own scanned JPEG, decoded, when the page is just that picture at
// the rendering size (see pdf_scan_image.h); nothing otherwise.
std::optional<Image> DecodeScanDirectly(std::span<const std::uint8_t> bytes, int page, const LoadOptions& options,
                                        double dpi)
{
    // Any miss, including a JPEG that DecodeImage refuses, gives nothing, so the caller falls back
    // to rendering the page with poppler.
    const auto jpeg = FindScanJpeg(bytes, page, dpi);
    if (!jpeg)
        return std::nullopt;
    auto image = DecodeImage(*jpeg, options);
    if (!image)
        return std::nullopt;
    return std::move(*image);
}

} // namespace

// Only the "%PDF-" signature at the very start is checked, which is enough to choose a path but
// does not prove the rest is a valid PDF.
bool LooksLikePdf(std::span<const std::uint8_t> bytes)
{
    return bytes.size() >= 5 && std::memcmp(bytes.data(), "%PDF-", 5) == 0;
}

// The document is fully opened just to count its pages. CheckedDocument has already refused zero
// pages, so a success is at least 1.
Result<int> CountPdfPages(const std::filesystem::path& file)
{
    auto document = OpenPdf(file);
    if (!document)
        return document.error();
    return (*document)->pages();
}

Result<Image> RenderPdfPage(const std::filesystem::path& file, int page, const LoadOptions& options, double dpi)
{
    {
        // The mapping lives in its own block, so it is released before poppler opens the same file
        // again. If the file cannot be mapped and no scan is found, OpenPdf reports the failure.
        const MappedFile mapped(file);
        if (auto direct = DecodeScanDirectly(mapped.bytes(), page, options, dpi))
            return std::move(*direct);
    }
    auto document = OpenPdf(file);
    if (!document)
        return document.error();
    return Render(**document, page, options, dpi);
}

// The signature test keeps TIFF and other files away from FindScanJpeg. The bytes are copied out
// because the span points into the mapping, which is released on return.
std::optional<std::vector<std::uint8_t>> PdfPageScanJpeg(const std::filesystem::path& file, int page, double dpi)
{
    const MappedFile mapped(file);
    if (!LooksLikePdf(mapped.bytes()))
        return std::nullopt;
    const auto jpeg = FindScanJpeg(mapped.bytes(), page, dpi);
    if (!jpeg)
        return std::nullopt;
    return std::vector<std::uint8_t>(jpeg->begin(), jpeg->end());
}

// Unlike the file version, no signature test comes first; the bytes go straight to the scan search
// and then to poppler.
Result<Image> RenderPdfPage(std::span<const std::uint8_t> bytes, int page, const LoadOptions& options, double dpi)
{
    if (auto direct = DecodeScanDirectly(bytes, page, options, dpi))
        return std::move(*direct);
    auto document = OpenPdf(bytes);
    if (!document)
        return document.error();
    return Render(**document, page, options, dpi);
}

} // namespace tallyon

/*
 * Turns multi-page PDF and TIFF files into page names of the form FILE#N and back, and sends the
 * decoding of such names or bytes to the PDF or TIFF page readers. The kind of a file is decided
 * by its first bytes through KindOfFile; the extension only filters folder listings.
 * SplitCardPageName adds existence checks to ParseCardPageName, and LoadCardPage and
 * CardImageExists go through it, so a real file whose name ends in #N stays that file.
 */
#include "imaging/card_pages.h"

#include <algorithm>
#include <cstdio>
#include <system_error>

#include "common/files.h"
#include "common/text.h"
#include "imaging/pdf_pages.h"
#include "imaging/tiff_pages.h"

namespace tallyon {

namespace fs = std::filesystem;

namespace {

enum class DocumentKind { None, Pdf, Tiff };

// The kind of a file by its first bytes; None when it cannot be read.
DocumentKind KindOfFile(const fs::path& file)
{
    // At most eight bytes are read; a shorter file gives the sniffers fewer bytes rather than
    // failing.
    std::FILE* stream = std::fopen(file.c_str(), "rb");
    if (!stream)
        return DocumentKind::None;
    std::uint8_t head[8] = {};
    const std::size_t got = std::fread(head, 1, sizeof head, stream);
    std::fclose(stream);
    const std::span<const std::uint8_t> bytes(head, got);
    if (LooksLikePdf(bytes))
        return DocumentKind::Pdf;
    if (LooksLikeTiff(bytes))
        return DocumentKind::Tiff;
    return DocumentKind::None;
}

} // namespace

fs::path CardPageName(const fs::path& file, int page)
{
    return fs::path(file.string() + "#" + std::to_string(page));
}

std::optional<PageName> ParseCardPageName(const fs::path& name)
{
    const std::string text = name.string();
    const std::size_t hash = text.rfind('#');
    // The page part must be one to five characters after a '#' that is not the first character, so
    // the digit loop below stays within 99999.
    if (hash == std::string::npos || hash == 0 || hash + 1 >= text.size() || text.size() - hash - 1 > 5)
        return std::nullopt;
    // A leading zero is refused so that each page has one name: "a.pdf#03" is not page 3.
    if (text[hash + 1] == '0')
        return std::nullopt;
    int page = 0;
    for (std::size_t i = hash + 1; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return std::nullopt;
        page = page * 10 + (text[i] - '0');
    }
    // Five digits can still pass the limit: "a.pdf#70000" parses to 70000 and is refused.
    if (page < 1 || page > kMaxDocumentPage)
        return std::nullopt;
    return PageName{fs::path(text.substr(0, hash)), page};
}

std::optional<PageName> SplitCardPageName(const fs::path& name)
{
    std::optional<PageName> page = ParseCardPageName(name);
    // An existing file of the full name wins over the page reading, and the part before '#' must
    // be a regular file.
    if (!page || IsRegularFile(name) || !IsRegularFile(page->file))
        return std::nullopt;
    return page;
}

bool IsCardDocumentName(const fs::path& file)
{
    const std::string extension = file.extension().string();
    return EqualsIgnoreCase(extension, ".pdf") || EqualsIgnoreCase(extension, ".tif")
        || EqualsIgnoreCase(extension, ".tiff");
}

std::vector<fs::path> ExpandCardPages(const fs::path& file)
{
    Result<int> pages = MakeFailure(FailureCode::BadFormat, "");
    switch (KindOfFile(file)) {
    case DocumentKind::Pdf: pages = CountPdfPages(file); break;
    case DocumentKind::Tiff: pages = CountTiffPages(file); break;
    case DocumentKind::None: return {file};
    }
    // Content of no known kind and a failed count both give the file itself, so loading it later
    // reports why.
    if (!pages)
        return {file};
    std::vector<fs::path> names;
    names.reserve(static_cast<std::size_t>(*pages));
    // A three-page x.pdf gives x.pdf#1, x.pdf#2 and x.pdf#3.
    for (int page = 1; page <= *pages; ++page)
        names.push_back(CardPageName(file, page));
    return names;
}

std::vector<fs::path> ListCardDocumentPages(const fs::path& folder)
{
    std::vector<std::string> documents;
    std::error_code error;
    // A failure to open the folder or to advance ends the listing; the names gathered so far are
    // kept.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        std::error_code ignored;
        if (it->is_regular_file(ignored) && IsCardDocumentName(it->path()))
            documents.push_back(it->path().filename().string());
    }
    // Bare file names are sorted byte by byte, so upper-case names come before lower-case ones.
    std::sort(documents.begin(), documents.end());
    std::vector<fs::path> pages;
    for (const std::string& name : documents)
        for (auto& page : ExpandCardPages(folder / name))
            pages.push_back(std::move(page));
    return pages;
}

bool CardImageExists(const fs::path& image)
{
    return IsRegularFile(image) || SplitCardPageName(image).has_value();
}

std::optional<Result<Image>> LoadCardPage(const fs::path& file, const LoadOptions& options)
{
    const std::optional<PageName> name = SplitCardPageName(file);
    if (!name)
        return std::nullopt;
    // Stays BadFormat when the file's first bytes match neither kind.
    Result<Image> image = MakeFailure(FailureCode::BadFormat, "not a PDF or TIFF file");
    switch (KindOfFile(name->file)) {
    case DocumentKind::Pdf: image = RenderPdfPage(name->file, name->page, options); break;
    case DocumentKind::Tiff: image = DecodeTiffPage(name->file, name->page, options); break;
    case DocumentKind::None: break;
    }
    if (!image) {
        Failure failure = image.error();
        // The page name is put before the failure's detail, as in "x.pdf#2: detail".
        failure.detail = file.string() + ": " + failure.detail;
        return failure;
    }
    return image;
}

std::optional<Result<Image>> DecodeCardDocument(std::span<const std::uint8_t> bytes, const LoadOptions& options)
{
    // Bytes carry no page number, so only page 1 is decoded.
    if (LooksLikePdf(bytes))
        return RenderPdfPage(bytes, 1, options);
    if (LooksLikeTiff(bytes))
        return DecodeTiffPage(bytes, 1, options);
    return std::nullopt;
}

} // namespace tallyon

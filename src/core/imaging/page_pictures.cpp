#include "imaging/page_pictures.h"

#include <string>

#include "common/files.h"
#include "imaging/card_pages.h"
#include "imaging/image_loader.h"
#include "imaging/image_saving.h"
#include "imaging/pdf_pages.h"
#include "imaging/pdf_scan_image.h"

namespace tallyon {

namespace fs = std::filesystem;

Result<fs::path> StorePagePicture(const fs::path& pageName, const fs::path& folder)
{
    const std::optional<PageName> name = SplitCardPageName(pageName);
    if (!name)
        return MakeFailure(FailureCode::InvalidName, pageName.string() + ": not a page of a PDF or TIFF file");
    const std::string base = name->file.stem().string() + "-p" + std::to_string(name->page);

    auto bytes = ReadFileBytes(name->file);
    if (!bytes)
        return bytes.error();
    const std::span<const std::uint8_t> data(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size());
    if (LooksLikePdf(data))
        if (const auto jpeg = FindScanJpeg(data, name->page, kPdfRenderDpi))
            return WriteUnderFreeName(folder, base, ".jpg", *jpeg);

    auto page = LoadImage(pageName);
    if (!page)
        return page.error();
    auto jpeg = EncodeJpegPlatform(page->view(), kSavedJpegQuality);
    if (!jpeg)
        jpeg = EncodeJpegOwn(page->view(), kSavedJpegQuality);
    if (!jpeg)
        return jpeg.error();
    return WriteUnderFreeName(folder, base, ".jpg", *jpeg);
}

} // namespace tallyon

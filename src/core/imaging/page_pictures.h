#pragma once
// Keeping a card page of a PDF or TIFF file as a picture of its own.
//
// A results set names its cards' pictures; a page of a scanner's PDF would
// tie the set to the PDF staying where it was. StorePagePicture writes the
// page as a JPEG file of its own in the picture folder (the data folder's
// "Bmp"), as the camera and scanner runs keep theirs, so the set can point at
// that file instead.
//
// A PDF page that is only its scanned JPEG picture (see pdf_scan_image.h) is
// stored as those very bytes, with no loss from encoding again; any other
// page is decoded or rendered as LoadImage gives it and encoded at
// kSavedJpegQuality.

#include <filesystem>

#include "common/result.h"

namespace tallyon {

// The picture's name for page N of "scan.pdf": "scan-p3.jpg" (the first free
// one of "scan-p3.jpg", "scan-p3-2.jpg", ... in `folder`; an existing file is
// never replaced). `pageName` is a page name ("…/scan.pdf#3", card_pages.h).
// Returns the path written; fails with the loader's failure when the page
// cannot be read, WriteFailed when the file cannot be written.
Result<std::filesystem::path> StorePagePicture(const std::filesystem::path& pageName,
                                               const std::filesystem::path& folder);

} // namespace tallyon

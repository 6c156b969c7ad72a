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

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace tallyon {

// The picture's name for page N of "scan.pdf": "scan-p3.jpg" (the first free
// one of "scan-p3.jpg", "scan-p3-2.jpg", ... in `folder`; an existing file is
// never replaced). `pageName` is a page name ("…/scan.pdf#3", card_pages.h).
// Returns the path written; fails with the loader's failure when the page
// cannot be read, WriteFailed when the file cannot be written.
Result<std::filesystem::path> StorePagePicture(const std::filesystem::path& pageName,
                                               const std::filesystem::path& folder);

// The JPEG bytes StorePagePicture writes for a page: the scanned page's own
// JPEG, or the page as LoadImage gives it, encoded. Fails as StorePagePicture.
Result<std::vector<std::uint8_t>> PagePictureJpeg(const std::filesystem::path& pageName);

// The file name under which results set `set` keeps its copy of a page (see
// grading/page_copies.h): the set's name (letter case folded, as set names
// are matched), the document's name and the page number, each made safe as a
// part of a file name and cut short, and a fixed hash of the set's name and
// the whole page name, so that pages of same-named documents in different
// folders never share a copy:
//   set "Class3", "/scans/week 2.pdf#3" -> "class3-week_2-p3-<16 hex digits>.jpg"
// The name depends only on its arguments, never on what exists. "" when
// `pageName` has no page-name form (card_pages.h: ParseCardPageName).
std::string PageCopyName(std::string_view set, const std::filesystem::path& pageName);
// What the names of set `set`'s page copies begin with ("class3-").
std::string PageCopyPrefix(std::string_view set);
// Whether `fileName` is named as a page copy whose name begins with `prefix`
// (the set part of a longer set's name may begin the same way).
bool IsPageCopyName(std::string_view fileName, std::string_view prefix);

} // namespace tallyon

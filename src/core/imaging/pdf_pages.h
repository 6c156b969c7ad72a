#pragma once
// Pages of PDF files as card pictures, rendered through poppler.
//
// A scanned stack arrives as one PDF whose pages each hold one card. A page is
// rendered at the resolution the recognition needs (kPdfRenderDpi), never at
// the PDF's own size, which for a scanner's PDF can be many times larger.
//
// Failures:
//   BadFormat    the bytes are not a PDF poppler can open (damaged, truncated)
//   Unsupported  the PDF is encrypted and needs a password
//   BadFormat    the PDF has no pages, or no page of the asked number
//   TooLarge     the page at kPdfRenderDpi exceeds kMaxImageSide / kMaxImagePixels
// Every function touches only its arguments and may run on any thread; each
// call opens the document on its own.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

#include "common/result.h"
#include "imaging/image_loader.h"
#include "imaging/image_view.h"

namespace tallyon {

// Cards are printed for reading at 200 dpi; finer renderings only cost time.
inline constexpr double kPdfRenderDpi = 200.0;

// True when the bytes start like a PDF file ("%PDF-").
bool LooksLikePdf(std::span<const std::uint8_t> bytes);

// The number of pages of a PDF file (at least 1; no pages is a failure).
Result<int> CountPdfPages(const std::filesystem::path& file);

// Renders page `page` (1-based) of a PDF file or of PDF bytes at `dpi`. The
// pixels are Bgra32, or Grey8 through GreyOf when options.grey is set.
Result<Image> RenderPdfPage(const std::filesystem::path& file, int page, const LoadOptions& options = {},
                            double dpi = kPdfRenderDpi);
Result<Image> RenderPdfPage(std::span<const std::uint8_t> bytes, int page, const LoadOptions& options = {},
                            double dpi = kPdfRenderDpi);

// The bytes of the scanned JPEG that page `page` of a PDF file is (see
// pdf_scan_image.h: FindScanJpeg at `dpi`), read through a mapping of the
// file so that a long scan is not read whole; nothing for any other page or
// file.
std::optional<std::vector<std::uint8_t>> PdfPageScanJpeg(const std::filesystem::path& file, int page,
                                                         double dpi = kPdfRenderDpi);

} // namespace tallyon

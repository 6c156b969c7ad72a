#pragma once
// Pages of TIFF files as card pictures, decoded through libtiff.
//
// A multifunction printer's TIFF holds one scanned card per page (directory),
// in any of the usual encodings: bilevel CCITT fax, LZW, JPEG, uncompressed,
// grey or colour. Each page is decoded at its own resolution.
//
// Failures:
//   BadFormat    the bytes are not a TIFF libtiff can read, or no such page;
//                the detail carries libtiff's own complaint when it gave one
//   TooLarge     the page exceeds kMaxImageSide / kMaxImagePixels (checked
//                from the page header before any pixel memory is taken)
// Every function touches only its arguments and may run on any thread.

#include <cstdint>
#include <filesystem>
#include <span>

#include "common/result.h"
#include "imaging/image_loader.h"
#include "imaging/image_view.h"

namespace tallyon {

// True when the bytes start like a TIFF file ("II*\0" or "MM\0*").
bool LooksLikeTiff(std::span<const std::uint8_t> bytes);

// The number of pages of a TIFF file (at least 1).
Result<int> CountTiffPages(const std::filesystem::path& file);

// True when every page decodes without a complaint from libtiff and the chain
// of pages ends properly: what a file still being written lacks.
bool TiffReadsCompletely(const std::filesystem::path& file);

// Decodes page `page` (1-based) of a TIFF file or of TIFF bytes. The pixels
// are Rgba32, or Grey8 through GreyOf when options.grey is set.
Result<Image> DecodeTiffPage(const std::filesystem::path& file, int page, const LoadOptions& options = {});
Result<Image> DecodeTiffPage(std::span<const std::uint8_t> bytes, int page, const LoadOptions& options = {});

} // namespace tallyon

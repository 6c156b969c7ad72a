#pragma once
// Card pictures that are pages of a multi-page file (PDF or TIFF).
//
// A page is addressed by its page name: the file's path, "#" and the page
// number counted from 1, as in "scans/class3.pdf#3". The name stands for the
// page wherever a card picture's path goes (the grading list, the results
// files, the batch tool's output), and LoadImage decodes the page when given
// it. A file of that exact name, should one exist, is still the file.
//
// Whether a file is a PDF or a TIFF is told by its first bytes; the names
// ".pdf", ".tif" and ".tiff" only choose which files of a folder are taken.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/result.h"
#include "imaging/image_loader.h"
#include "imaging/image_view.h"

namespace tallyon {

// Page numbers beyond this are not page names (a TIFF has at most 65535
// directories; no scanner's PDF comes near it either).
inline constexpr int kMaxDocumentPage = 65535;

struct PageName {
    std::filesystem::path file; // the PDF or TIFF file
    int page = 1;               // 1-based
};

// "FILE#N" for page N of FILE.
std::filesystem::path CardPageName(const std::filesystem::path& file, int page);

// The file and page a page name stands for: the name ends in "#" and a page
// number (1..kMaxDocumentPage, no leading zero), the name itself is not an
// existing file and the part before "#" is. Nothing otherwise.
std::optional<PageName> SplitCardPageName(const std::filesystem::path& name);

// The file and page of a name by its form alone ("FILE#N" as above), whether
// or not the file exists: what a page name of a moved or deleted document
// stood for.
std::optional<PageName> ParseCardPageName(const std::filesystem::path& name);

// True for the names a folder run takes as multi-page files: ".pdf", ".tif",
// ".tiff", letter case ignored.
bool IsCardDocumentName(const std::filesystem::path& file);

// The card pictures of one file, as a folder run lists them: the page names
// of every page of a PDF or TIFF file; the file itself for any other file, and
// also for a PDF or TIFF that cannot be opened, is encrypted or has no pages,
// so that loading it reports why (each such file is one unreadable card and
// the run goes on).
std::vector<std::filesystem::path> ExpandCardPages(const std::filesystem::path& file);

// The PDF and TIFF files of a folder (IsCardDocumentName), in name order, each
// expanded into its pages. A missing or unreadable folder lists nothing.
std::vector<std::filesystem::path> ListCardDocumentPages(const std::filesystem::path& folder);

// True when `image` names an existing file or a page of one, as the check
// before reading a card again needs.
bool CardImageExists(const std::filesystem::path& image);

// The hooks of the image loader. LoadCardPage decodes the page a page name
// stands for, and is nothing when `file` is no page name. DecodeCardDocument
// decodes the first page of PDF or TIFF bytes, and is nothing for bytes of
// any other kind.
std::optional<Result<Image>> LoadCardPage(const std::filesystem::path& file, const LoadOptions& options);
std::optional<Result<Image>> DecodeCardDocument(std::span<const std::uint8_t> bytes, const LoadOptions& options);

} // namespace tallyon

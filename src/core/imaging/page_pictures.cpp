/*
 * Turns a card page of a PDF or TIFF file into JPEG bytes and a file of its own, and builds the
 * names under which a results set keeps its page copies. PagePictureJpeg first tries the scanned
 * JPEG stored in the PDF. Failing that, it loads the page and encodes it, with the platform
 * encoder first and the program's own encoder as the fallback. StorePagePicture writes those bytes
 * under a free name in the folder. PageCopyName joins PageCopyPrefix, a cleaned document stem, the
 * page number and a hash of the folded set name with the whole page name; IsPageCopyName checks
 * that a file name has that shape.
 */
#include "imaging/page_pictures.h"

#include <cstdint>
#include <string>

#include "common/files.h"
#include "common/text.h"
#include "imaging/card_pages.h"
#include "imaging/image_loader.h"
#include "imaging/image_saving.h"
#include "imaging/pdf_pages.h"

namespace tallyon {

namespace fs = std::filesystem;

namespace {

// Longest parts of a copy's name, in bytes: the whole name stays far below
// the 255 bytes a file name may have.
constexpr std::size_t kSetPartBytes = 80;
// Sixty bytes hold, for example, twenty three-byte characters; SafeNamePart never splits one to
// fill the limit.
constexpr std::size_t kFilePartBytes = 60;

// Length of the UTF-8 sequence starting at text[i], or 0 when none starts there.
std::size_t Utf8SequenceAt(std::string_view text, std::size_t i)
{
    const auto lead = static_cast<unsigned char>(text[i]);
    // Lead bytes 0xC2 to 0xDF give 2 and 0xE0 to 0xEF give 3, while continuation bytes and 0xC0 or
    // 0xC1 give 0. Any other length is only a guess that IsValidUtf8 must confirm over the whole
    // sequence.
    const std::size_t length = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
    // The bounds test comes before substr, so a sequence cut off by the end of the text gives 0
    // instead of a short piece.
    if (length == 0 || i + length > text.size() || !IsValidUtf8(text.substr(i, length)))
        return 0;
    return length;
}

// `text` made safe as a part of a file name: ASCII letters, digits, "-" and
// "_" and whole UTF-8 characters beyond ASCII are kept, anything else becomes
// "_"; cut to at most `limit` bytes at a character boundary.
std::string SafeNamePart(std::string_view text, std::size_t limit)
{
    std::string safe;
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::size_t length = 1;
        std::string_view piece = "_";
        // When the UTF-8 test fails it leaves length at 0, so the last else sets it back to 1;
        // without that, the loop would never advance past a bad byte.
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-' || c == '_')
            piece = text.substr(i, 1);
        else if (c >= 0x80 && (length = Utf8SequenceAt(text, i)) > 0)
            piece = text.substr(i, length);
        else
            length = 1;
        // The loop stops at the first piece that does not fit, so the cut falls between
        // characters. For example, limit 3 with "ab" then a two-byte character gives "ab". Each
        // bad byte costs exactly one "_".
        if (safe.size() + piece.size() > limit)
            break;
        safe += piece;
        i += length;
    }
    return safe;
}

// Only A to Z change. Bytes of non-ASCII characters are left as they are, so case folding here is
// ASCII only.
std::string LowerAscii(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

// 64-bit FNV-1a: a fixed hash, the same in every run and on every machine.
std::uint64_t Fnv1a(std::string_view text)
{
    // These are the standard 64-bit FNV-1a offset basis and prime. The bytes are taken unsigned,
    // so the hash does not depend on whether char is signed.
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    return hash;
}

// The result has a fixed width of 16 lowercase digits, filled from the last one; for example, 0xAB
// gives "00000000000000ab".
std::string Hex16(std::uint64_t value)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text(16, '0');
    for (int i = 15; i >= 0; --i, value >>= 4)
        text[static_cast<std::size_t>(i)] = kDigits[value & 0xF];
    return text;
}

} // namespace

// PdfPageScanJpeg returns nothing for files that do not start like a PDF, so TIFF pages always go
// through LoadImage. A PDF page without a usable scan is rendered there.
Result<std::vector<std::uint8_t>> PagePictureJpeg(const fs::path& pageName)
{
    const std::optional<PageName> name = SplitCardPageName(pageName);
    if (!name)
        return MakeFailure(FailureCode::InvalidName, pageName.string() + ": not a page of a PDF or TIFF file");

    if (auto jpeg = PdfPageScanJpeg(name->file, name->page))
        return std::move(*jpeg);
    auto page = LoadImage(pageName);
    if (!page)
        return page.error();
    auto jpeg = EncodeJpegPlatform(page->view(), kSavedJpegQuality);
    // If the own encoder also fails, its failure is what the caller gets.
    if (!jpeg)
        jpeg = EncodeJpegOwn(page->view(), kSavedJpegQuality);
    return jpeg;
}

// The page name is split here only for the file stem and page number; PagePictureJpeg checks it
// again. For example, "/scans/scan.pdf#3" gives the base "scan-p3" with ".jpg", and
// WriteUnderFreeName picks the free variant.
Result<fs::path> StorePagePicture(const fs::path& pageName, const fs::path& folder)
{
    const std::optional<PageName> name = SplitCardPageName(pageName);
    if (!name)
        return MakeFailure(FailureCode::InvalidName, pageName.string() + ": not a page of a PDF or TIFF file");
    auto jpeg = PagePictureJpeg(pageName);
    if (!jpeg)
        return jpeg.error();
    return WriteUnderFreeName(folder, name->file.stem().string() + "-p" + std::to_string(name->page), ".jpg", *jpeg);
}

// The empty string is the answer for anything ParseCardPageName rejects.
std::string PageCopyName(std::string_view set, const fs::path& pageName)
{
    const std::optional<PageName> name = ParseCardPageName(pageName);
    if (!name)
        return {};
    const std::string folded = LowerAscii(Trim(set));
    // The set name is trimmed and folded before hashing, so "Class3" and " class3 " give the same
    // hash. The newline keeps the set part and the page part from running into each other.
    const std::string key = folded + '\n' + pageName.string();
    return PageCopyPrefix(set) + SafeNamePart(name->file.stem().string(), kFilePartBytes) + "-p"
        + std::to_string(name->page) + "-" + Hex16(Fnv1a(key)) + ".jpg";
}

// Trimming and folding happen before cleaning, and the cleaned part is cut to 80 bytes. An empty
// set name gives just "-".
std::string PageCopyPrefix(std::string_view set) { return SafeNamePart(LowerAscii(Trim(set)), kSetPartBytes) + "-"; }

bool IsPageCopyName(std::string_view fileName, std::string_view prefix)
{
    // prefix, file part, "-p", page number, "-", 16 hex digits, ".jpg"
    constexpr std::string_view kExtension = ".jpg";
    constexpr std::size_t kHashDigits = 16;
    // A prefix shorter than 2 bytes, such as the empty set's "-", matches nothing. The four extra
    // bytes are "-p", at least one digit and the "-" before the hash, since the file part may be
    // empty: prefix "class3-" needs at least 31 bytes.
    if (prefix.size() < 2 || fileName.substr(0, prefix.size()) != prefix
        || fileName.size() < prefix.size() + kHashDigits + kExtension.size() + 4
        || fileName.substr(fileName.size() - kExtension.size()) != kExtension)
        return false;
    std::string_view rest = fileName.substr(prefix.size(), fileName.size() - prefix.size() - kExtension.size());
    // The length test above leaves at least 20 bytes in rest, so the index of the "-" before the
    // 16 lowercase hex digits is in range.
    const std::string_view hash = rest.substr(rest.size() - kHashDigits);
    if (hash.find_first_not_of("0123456789abcdef") != std::string_view::npos || rest[rest.size() - kHashDigits - 1] != '-')
        return false;
    rest.remove_suffix(kHashDigits + 1);
    // rfind takes the last "-p", so a file part that itself contains "-p" does no harm. At least
    // one character must follow it, and all must be digits.
    const std::size_t page = rest.rfind("-p");
    return page != std::string_view::npos && page + 2 < rest.size()
        && rest.substr(page + 2).find_first_not_of("0123456789") == std::string_view::npos;
}

} // namespace tallyon

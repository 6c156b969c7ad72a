// Pages of PDF and TIFF files as card pictures: page names, decoding through
// LoadImage, the files that cannot be read, and the folder listing.

#include <gtest/gtest.h>
#include <tiffio.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "grading/workbench.h"
#include "imaging/card_pages.h"
#include "imaging/image_loader.h"
#include "imaging/page_pictures.h"
#include "imaging/pdf_pages.h"
#include "imaging/pdf_scan_image.h"
#include "support/page_documents.h"
#include "support/test_support.h"

namespace tallyon {
namespace {

namespace fs = std::filesystem;

// A picture with a pattern, so a wrong page or a shifted row shows.
Image Pattern(int width, int height, int seed, PixelFormat format)
{
    // Each byte mixes x, y, seed and channel, then keeps the low 8 bits. For example, x=1, y=2,
    // seed=1, c=0 gives 7+26+50 = 83. Neighbouring pixels, rows and seeds therefore all differ.
    Image image(width, height, format);
    // Bytes per pixel set the stride inside a row, so channel c of pixel x sits at x*step+c.
    const int step = BytesPerPixel(format);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < step; ++c)
                image.row(y)[x * step + c] = static_cast<std::uint8_t>((x * 7 + y * 13 + seed * 50 + c * 40) & 0xFF);
    return image;
}

std::string JpegOf(const Image& image)
{
    // The picture is encoded at quality 92 and returned as a string, so it can be embedded in the
    // test PDFs built with MakeScanPdf.
    auto bytes = EncodeJpegPlatform(image.view(), 92);
    EXPECT_TRUE(bytes);
    return std::string(bytes->begin(), bytes->end());
}

// Only the grey value at each pixel is compared, so a Grey8 load can be checked against an Rgb24
// source. Any size mismatch returns false before the pixel loop.
bool SamePixels(const Image& a, const Image& b)
{
    if (a.width() != b.width() || a.height() != b.height())
        return false;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.view().grey(x, y) != b.view().grey(x, y))
                return false;
    return true;
}

// Page names append "#" and a page number to a file path, and they are split only when the file
// before the "#" exists and the whole name is not itself an existing file.
TEST(CardPageName, SplitsOnlyNamesOfExistingFilesThatAreNotFilesThemselves)
{
    test::TempDir dir;
    test::WriteFile(dir / "a.pdf", "%PDF-");
    // This file's real name ends in "#2", so the test can show that an existing file wins over the
    // page reading of its name.
    test::WriteFile(dir / "odd.pdf#2", "a file whose name looks like a page");
    EXPECT_EQ(CardPageName(dir / "a.pdf", 3), fs::path((dir / "a.pdf").string() + "#3"));
    const auto page = SplitCardPageName((dir / "a.pdf").string() + "#12");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->file, dir / "a.pdf");
    EXPECT_EQ(page->page, 12);
    // Rejected suffixes: page zero, a leading zero, no digits, a letter, a sign, a number past
    // 65535 and trailing text. So a valid page is a plain decimal from 1 to 65535.
    for (const char* suffix : {"#0", "#01", "#", "#x", "#-1", "#65536", "#1a"})
        EXPECT_FALSE(SplitCardPageName((dir / "a.pdf").string() + suffix)) << suffix;
    EXPECT_FALSE(SplitCardPageName((dir / "missing.pdf").string() + "#1"));
    // "odd.pdf" does not exist, but "odd.pdf#2" does, so the name stays a file name and is not
    // split.
    EXPECT_FALSE(SplitCardPageName((dir / "odd.pdf").string() + "#2")) << "an existing file is the file";
    // CardImageExists accepts a page name when its underlying file exists, and refuses one whose
    // file is missing.
    EXPECT_TRUE(CardImageExists((dir / "a.pdf").string() + "#1"));
    EXPECT_FALSE(CardImageExists((dir / "b.pdf").string() + "#1"));
}

TEST(TiffPages, EveryPageDecodesToItsOwnPixels)
{
    test::TempDir dir;
    // The three pages differ in size, format and seed, so a wrong page or stride fails the
    // comparison.
    const Image grey = Pattern(37, 21, 1, PixelFormat::Grey8);
    const Image colour = Pattern(40, 30, 2, PixelFormat::Rgb24);
    const Image third = Pattern(9, 50, 3, PixelFormat::Grey8);
    test::WriteFile(dir / "scan.TIF", test::MakeTiff({&grey, &colour, &third}));
    // The upper-case ".TIF" extension is still expanded into its pages, numbered from 1.
    const std::vector<fs::path> pages = ExpandCardPages(dir / "scan.TIF");
    ASSERT_EQ(pages.size(), 3u);
    const Image* expected[] = {&grey, &colour, &third};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(pages[i].string(), (dir / "scan.TIF").string() + "#" + std::to_string(i + 1));
        // With grey set, every page loads as Grey8 whatever its stored format, including the
        // colour second page.
        auto loaded = LoadImage(pages[i], LoadOptions{.grey = true});
        ASSERT_TRUE(loaded) << loaded.error().detail;
        EXPECT_EQ(loaded->format(), PixelFormat::Grey8);
        EXPECT_TRUE(SamePixels(*loaded, *expected[i])) << pages[i];
    }
    // Without options a colour page loads as 4-byte Rgba32.
    auto colourPage = LoadImage(pages[1]);
    ASSERT_TRUE(colourPage);
    EXPECT_EQ(colourPage->format(), PixelFormat::Rgba32);
    // Pixel (5,3), channel 2 sits at byte 22 in the 4-byte row and at byte 17 in the 3-byte source
    // row.
    EXPECT_EQ(colourPage->row(3)[5 * 4 + 2], colour.row(3)[5 * 3 + 2]);
    // The file itself decodes as its first page; a page beyond the last fails.
    auto first = LoadImage(dir / "scan.TIF", LoadOptions{.grey = true});
    ASSERT_TRUE(first) << first.error().detail;
    EXPECT_TRUE(SamePixels(*first, grey));
    // The file has three pages, so page 4 must fail, and its detail must name the missing page.
    auto beyond = LoadImage((dir / "scan.TIF").string() + "#4");
    ASSERT_FALSE(beyond);
    EXPECT_NE(beyond.error().detail.find("no page 4"), std::string::npos) << beyond.error().detail;
}

// The usual copier TIFF: bilevel pages in CCITT group 4, white as zero.
// Written with libtiff, as copiers' firmware does.
TEST(TiffPages, BilevelFaxPagesDecodeToBlackAndWhite)
{
    test::TempDir dir;
    const fs::path file = dir / "fax.tif";
    // A width of 64 makes each 1-bit row exactly 8 bytes, with no padding bits at the end.
    constexpr int kWidth = 64, kHeight = 40;
    // The pattern is a checkerboard of 8-by-8 squares whose phase flips with the page. Pixel (0,0)
    // is black on page 0 and white on page 1.
    const auto black = [](int x, int y, int page) { return ((x / 8) + (y / 8) + page) % 2 == 0; };
    {
        TIFF* tiff = TIFFOpen(file.c_str(), "w");
        ASSERT_NE(tiff, nullptr);
        for (int page = 0; page < 2; ++page) {
            TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, kWidth);
            TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, kHeight);
            TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 1);
            TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
            TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
            // With MINISWHITE a set bit means black, so the decoder must invert it to reach grey 0
            // for black.
            TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
            // The whole page goes in one strip, which group 4 encodes as a single block.
            TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, kHeight);
            TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
            // The tag takes the zero-based page index and the total page count of 2.
            TIFFSetField(tiff, TIFFTAG_PAGENUMBER, page, 2);
            for (int y = 0; y < kHeight; ++y) {
                std::uint8_t row[kWidth / 8] = {};
                for (int x = 0; x < kWidth; ++x)
                    if (black(x, y, page))
                        row[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
                // TIFFWriteScanline returns 1 on success. Rows are written in order, as compressed
                // strips require.
                ASSERT_EQ(TIFFWriteScanline(tiff, row, static_cast<std::uint32_t>(y), 0), 1);
            }
            // Writing the directory ends this page, and the next TIFFSetField calls then describe
            // a new page.
            ASSERT_TRUE(TIFFWriteDirectory(tiff));
        }
        // Closing flushes the last directory. The file must be complete before ExpandCardPages
        // reads it.
        TIFFClose(tiff);
    }
    const auto pages = ExpandCardPages(file);
    ASSERT_EQ(pages.size(), 2u);
    for (int page = 0; page < 2; ++page) {
        auto image = LoadImage(pages[static_cast<std::size_t>(page)], LoadOptions{.grey = true});
        ASSERT_TRUE(image) << image.error().detail;
        ASSERT_EQ(image->width(), kWidth);
        ASSERT_EQ(image->height(), kHeight);
        int wrong = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                wrong += image->row(y)[x] != (black(x, y, page) ? 0 : 255);
        EXPECT_EQ(wrong, 0) << "page " << page + 1;
    }
}

TEST(PdfPages, PagesRenderAtTheRecognitionResolution)
{
    test::TempDir dir;
    // Two scanned pages at 200 dpi and one at 600 dpi: all come out at 200.
    const Image a = Pattern(400, 300, 1, PixelFormat::Grey8);
    const Image b = Pattern(300, 400, 2, PixelFormat::Rgb24);
    const Image c = Pattern(1200, 900, 3, PixelFormat::Grey8);
    test::WriteFile(dir / "a.pdf", test::MakeScanPdf({{JpegOf(a), 400, 300, true}, {JpegOf(b), 300, 400, false}}));
    // 1200 by 900 pixels at 600 dpi is a 2 by 1.5 inch page, which renders at 200 dpi as 400 by
    // 300.
    test::WriteFile(dir / "fine.pdf", test::MakeScanPdf({{JpegOf(c), 1200, 900, true}}, 600));
    const auto pages = ExpandCardPages(dir / "a.pdf");
    ASSERT_EQ(pages.size(), 2u);
    auto first = LoadImage(pages[0], LoadOptions{.grey = true});
    ASSERT_TRUE(first) << first.error().detail;
    EXPECT_EQ(first->width(), 400);
    EXPECT_EQ(first->height(), 300);
    EXPECT_EQ(first->format(), PixelFormat::Grey8);
    auto second = LoadImage(pages[1]);
    ASSERT_TRUE(second) << second.error().detail;
    EXPECT_EQ(second->width(), 300);
    EXPECT_EQ(second->height(), 400);
    auto fine = LoadImage(CardPageName(dir / "fine.pdf", 1));
    ASSERT_TRUE(fine) << fine.error().detail;
    EXPECT_EQ(fine->width(), 400);
    EXPECT_EQ(fine->height(), 300);
    // The file itself gives its first page.
    auto decoded = LoadImage(dir / "a.pdf", LoadOptions{.grey = true});
    ASSERT_TRUE(decoded) << decoded.error().detail;
    EXPECT_TRUE(SamePixels(*decoded, *first));
}

// The result only views the string's bytes, so it is valid only while that string lives unchanged.
std::span<const std::uint8_t> AsBytes(const std::string& text)
{
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::string Deflated(const std::string& text)
{
    // compressBound gives the worst-case output size, and the buffer is then shrunk to the size
    // compress reports.
    uLongf size = compressBound(text.size());
    std::string out(size, '\0');
    EXPECT_EQ(compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(text.data()),
                       text.size()),
              Z_OK);
    out.resize(size);
    return out;
}

// A scanner's page that is only its picture, at the rendering size, is
// decoded from its own JPEG data; every other page is rendered.
TEST(PdfPages, AScannedPictureAtTheRenderingSizeIsDecodedDirectly)
{
    const Image a = Pattern(400, 300, 1, PixelFormat::Grey8);
    const Image b = Pattern(300, 400, 2, PixelFormat::Rgb24);
    const std::string jpegA = JpegOf(a), jpegB = JpegOf(b);
    // "direct" says whether FindScanJpeg must return the page's own JPEG bytes at 200 dpi.
    struct Case {
        const char* name;
        test::PdfPicture picture;
        double dpi;
        bool direct;
    };
    // At 200 dpi, 400 by 300 pixels is 144 by 108 points, so this matrix draws the picture over
    // exactly the whole page.
    const std::string drawing = "q 144 0 0 108 0 0 cm /Im0 Do Q";
    const Case cases[] = {
        {"plain grey", {jpegA, 400, 300, true}, 200, true},
        {"plain colour", {jpegB, 300, 400, false}, 200, true},
        {"deflated content", {jpegA, 400, 300, true, "", Deflated(drawing), "/Filter /FlateDecode"}, 200, true},
        {"content with comments and line breaks", {jpegA, 400, 300, true, "", "% scan\nq\n144 0 0 108 0 0 cm\n/Im0 Do\nQ\n"}, 200, true},
        {"finer scan", {jpegA, 400, 300, true}, 300, false},
        {"rotated page", {jpegA, 400, 300, true, "/Rotate 90"}, 200, false},
        {"crop box", {jpegA, 400, 300, true, "/CropBox [0 0 100 100]"}, 200, false},
        {"text over the picture", {jpegA, 400, 300, true, "", drawing + " BT /F1 12 Tf (x) Tj ET"}, 200, false},
        {"picture not over the whole page", {jpegA, 400, 300, true, "", "q 100 0 0 108 0 0 cm /Im0 Do Q"}, 200, false},
        {"flipped picture", {jpegA, 400, 300, true, "", "q 144 0 0 -108 0 108 cm /Im0 Do Q"}, 200, false},
        {"damaged compressed content", {jpegA, 400, 300, true, "", "not deflated", "/Filter /FlateDecode"}, 200, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string pdf = test::MakeScanPdf({c.picture}, c.dpi);
        // Pages are numbered from 1, and the last argument is the rendering resolution the picture
        // must match.
        const auto found = FindScanJpeg(AsBytes(pdf), 1, 200);
        ASSERT_EQ(found.has_value(), c.direct);
        const std::string& jpeg = c.picture.jpeg;
        if (found) {
            // A found page gives back exactly the JPEG bytes embedded in the file, not a
            // re-encoding.
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(found->data()), found->size()), jpeg);
        }
        // Either way the page loads at 200 dpi; decoded directly, its pixels
        // are exactly the picture's.
        auto page = RenderPdfPage(AsBytes(pdf), 1, LoadOptions{.grey = true});
        ASSERT_TRUE(page) << page.error().detail;
        auto picture = DecodeImage(AsBytes(jpeg), LoadOptions{.grey = true});
        ASSERT_TRUE(picture);
        if (c.direct) {
            EXPECT_TRUE(SamePixels(*page, *picture));
        }
    }
    // Pages and the trees they hang in: the right picture of each page, the
    // page beyond the last none; encrypted files and garbage none.
    const std::string two = test::MakeScanPdf({{jpegA, 400, 300, true}, {jpegB, 300, 400, false}});
    const auto second = FindScanJpeg(AsBytes(two), 2, 200);
    ASSERT_TRUE(second);
    // The size identifies the second page's picture rather than the first's.
    EXPECT_EQ(second->size(), jpegB.size());
    EXPECT_FALSE(FindScanJpeg(AsBytes(two), 3, 200));
    // Page 0 gives nothing, because numbering starts at 1.
    EXPECT_FALSE(FindScanJpeg(AsBytes(two), 0, 200));
    // Any encryption reference rules out direct reading, even though the picture is present.
    const std::string locked = test::MakeScanPdf({{jpegA, 400, 300, true}}, 200, "/Encrypt 99 0 R");
    EXPECT_FALSE(FindScanJpeg(AsBytes(locked), 1, 200));
    // The cuts drop the second half, only the tail, or all but the header; each must give nothing
    // rather than a crash.
    for (std::size_t cut : {two.size() / 2, two.size() - 40, std::size_t{10}})
        EXPECT_FALSE(FindScanJpeg(AsBytes(two.substr(0, cut)), 1, 200)) << cut;
    // The cross-reference offset points far beyond the data and must be refused.
    EXPECT_FALSE(FindScanJpeg(AsBytes("%PDF-1.4\nstartxref\n999999999\n%%EOF"), 1, 200));
    // A page tree whose node lists itself twice as its kids ends, with no page
    // (the objects after it move, which does not matter here).
    std::string looping = test::MakeScanPdf({{jpegA, 400, 300, true}});
    // The 14 characters replaced are exactly "/Kids [3 0 R ]". The search must stop on the loop
    // instead of recursing forever.
    const std::size_t kids = looping.find("/Kids [3 0 R ]");
    ASSERT_NE(kids, std::string::npos);
    looping.replace(kids, 14, "/Kids [2 0 R 2 0 R]");
    EXPECT_FALSE(FindScanJpeg(AsBytes(looping), 1, 200));
}

// A page kept as a picture of its own: a scanned PDF page as its very JPEG
// bytes, any other page encoded as JPEG, never over an existing file.
TEST(PagePictures, PagesAreStoredAsJpegFilesOfTheirOwn)
{
    test::TempDir dir;
    // Stored page pictures go into this folder, which must exist first.
    const fs::path pictures = dir / "Bmp";
    fs::create_directories(pictures);
    const Image a = Pattern(400, 300, 1, PixelFormat::Grey8);
    const std::string jpeg = JpegOf(a);
    // The second page carries the same picture but is rotated, so it cannot be copied byte for
    // byte and must be rendered.
    test::WriteFile(dir / "scan.pdf", test::MakeScanPdf({{jpeg, 400, 300, true}, {jpeg, 400, 300, true, "/Rotate 180"}}));
    test::WriteFile(dir / "scan.tif", test::MakeTiff({&a}));

    auto first = StorePagePicture(CardPageName(dir / "scan.pdf", 1), pictures);
    ASSERT_TRUE(first) << first.error().detail;
    // The name is the document's stem, then "-p", then the page number, with a ".jpg" extension.
    EXPECT_EQ(first->filename(), "scan-p1.jpg");
    // The scanned PDF page is stored as its original JPEG bytes, unchanged.
    EXPECT_EQ(test::ReadFile(*first), jpeg);

    auto turned = StorePagePicture(CardPageName(dir / "scan.pdf", 2), pictures);
    ASSERT_TRUE(turned) << turned.error().detail;
    EXPECT_EQ(turned->filename(), "scan-p2.jpg");
    auto rendered = LoadImage(*turned);
    ASSERT_TRUE(rendered);
    // Turning the page 180 degrees keeps its 400-pixel width.
    EXPECT_EQ(rendered->width(), 400);

    auto tiff = StorePagePicture(CardPageName(dir / "scan.tif", 1), pictures);
    ASSERT_TRUE(tiff) << tiff.error().detail;
    // A taken name gets "-2", and later "-3", before the extension, so an existing file is never
    // overwritten.
    EXPECT_EQ(tiff->filename(), "scan-p1-2.jpg") << "the PDF's page 1 has the name already";
    auto back = LoadImage(*tiff, LoadOptions{.grey = true});
    ASSERT_TRUE(back);
    EXPECT_EQ(back->width(), 400);

    auto again = StorePagePicture(CardPageName(dir / "scan.pdf", 1), pictures);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->filename(), "scan-p1-3.jpg");
    // Storing the same page again writes a new numbered file and leaves the first one as it was.
    EXPECT_EQ(test::ReadFile(*first), jpeg) << "the older picture is kept";
    // A plain file name is refused, and so is a page past the document's end.
    EXPECT_FALSE(StorePagePicture(dir / "scan.pdf", pictures)) << "not a page name";
    EXPECT_FALSE(StorePagePicture(CardPageName(dir / "scan.pdf", 7), pictures));
}

// The name of a set's copy of a page: fixed by the set and the page alone,
// safe as a file name, and apart for same-named documents in other folders.
TEST(PagePictures, CopyNamesComeFromTheSetAndThePage)
{
    // The copy name is the lower-cased set name, the stem with spaces turned into underscores,
    // "-p" and the page, a 16-character tag and ".jpg".
    const std::string name = PageCopyName("Class3", "/scans/week 2.pdf#3");
    EXPECT_EQ(name.rfind("class3-week_2-p3-", 0), 0u) << name;
    EXPECT_EQ(name.size(), std::string("class3-week_2-p3-").size() + 16 + 4) << name;
    EXPECT_EQ(name.substr(name.size() - 4), ".jpg");
    // The set name's case does not change the name, while the folder, set or page each do.
    EXPECT_EQ(PageCopyName("CLASS3", "/scans/week 2.pdf#3"), name) << "set names are matched without case";
    EXPECT_NE(PageCopyName("Class3", "/other/week 2.pdf#3"), name);
    EXPECT_NE(PageCopyName("Class4", "/scans/week 2.pdf#3"), name);
    EXPECT_NE(PageCopyName("Class3", "/scans/week 2.pdf#4"), name);
    // A name with no page, or with page 0, gives an empty string.
    EXPECT_EQ(PageCopyName("Class3", "/scans/week 2.pdf"), "") << "not a page name";
    EXPECT_EQ(PageCopyName("Class3", "/scans/week 2.pdf#0"), "");

    // Chinese stays readable; separators, dots and control characters do not
    // reach the name, and a long name is cut well below the 255-byte limit.
    const std::string chinese = PageCopyName("三年级", "/扫描/第一次.pdf#2");
    EXPECT_EQ(chinese.rfind("三年级-第一次-p2-", 0), 0u) << chinese;
    // The only forbidden character left in the result is the dot of ".jpg", so the space in "a b"
    // is replaced too.
    const std::string odd = PageCopyName("a b", std::string("/x/..\\:*?\"<>|\n\t\xFF.tif#1"));
    EXPECT_EQ(odd.find_first_of("/\\:*?\"<>|\n\t. "), odd.size() - 4) << odd;
    // The 240 "S" characters come out lower case. The 200-character stem is shortened, and page
    // 65535 is still accepted.
    const std::string longName = PageCopyName(std::string(240, 'S'), "/x/" + std::string(200, 'f') + ".pdf#65535");
    EXPECT_LE(longName.size(), 200u);
    // Only lower-case "s", "f", hyphens, the "p", digits, hex letters and ".jpg" may appear in the
    // long name.
    EXPECT_EQ(longName.find_first_not_of("sf-p0123456789abcdef.jpg"), std::string::npos) << longName;

    // Every copy is known by its set's prefix, and only a file of that form.
    const std::string prefix = PageCopyPrefix("Class3");
    EXPECT_EQ(prefix, "class3-");
    // A stem that itself contains "-p9" is still recognised, so the page and tag are matched from
    // the end.
    for (const std::string& copy : {name, PageCopyName("class3", "/x/a-p9.tif#12")})
        EXPECT_TRUE(IsPageCopyName(copy, prefix)) << copy;
    EXPECT_TRUE(IsPageCopyName(chinese, PageCopyPrefix("三年级")));
    EXPECT_TRUE(IsPageCopyName(longName, PageCopyPrefix(std::string(240, 'S'))));
    // The tag is the 16 characters just before ".jpg".
    const std::string hash = name.substr(name.size() - 20, 16);
    // These are refused: another set, a plain photo, a wrong extension, a missing or non-numeric
    // page, a 15-character tag, a missing hyphen before the tag and an empty remainder.
    for (const std::string& other : {PageCopyName("Class4", "/scans/week 2.pdf#3"), std::string("class3-photo.jpg"),
                                     "class3-week_2-p3-" + hash + ".png", "class3-week_2-p-" + hash + ".jpg",
                                     "class3-week_2-pX-" + hash + ".jpg", "class3-week_2-p3-" + hash.substr(1) + ".jpg",
                                     "class3-week_2-p3" + hash + "0.jpg", std::string("class3-.jpg")})
        EXPECT_FALSE(IsPageCopyName(other, prefix)) << other;
}

// Files that hold no card: each is one unreadable card named by the file
// itself, with the reason in its failure.
TEST(PdfPages, FilesThatCannotBeReadSayWhy)
{
    test::TempDir dir;
    const Image a = Pattern(100, 80, 1, PixelFormat::Grey8);
    const std::string good = test::MakeScanPdf({{JpegOf(a), 100, 80, true}});
    // The security dictionary is filled with placeholder hex strings, which is enough to mark the
    // file as encrypted.
    const std::string encrypt =
        "/Encrypt << /Filter /Standard /V 1 /R 2 /P -44 /O <" + std::string(64, 'a') + "> /U <" + std::string(64, 'b')
        + "> >> /ID [<0123456789abcdef0123456789abcdef> <0123456789abcdef0123456789abcdef>]";
    struct Case {
        const char* name;
        std::string bytes;
        FailureCode code;
        const char* says;
    };
    // Each case expects a failure code and a word in the detail. Only the encrypted file counts as
    // Unsupported; the rest count as BadFormat.
    const Case cases[] = {
        {"garbage.pdf", "%PDF-1.4\nthis is not a PDF at all", FailureCode::BadFormat, "damaged"},
        {"empty.pdf", "", FailureCode::BadFormat, "empty"},
        {"truncated.pdf", good.substr(0, 40), FailureCode::BadFormat, "damaged"},
        {"locked.pdf", test::MakeScanPdf({{JpegOf(a), 100, 80, true}}, 200, encrypt), FailureCode::Unsupported,
         "encrypted"},
        {"nothing.pdf", test::MakeScanPdf({}), FailureCode::BadFormat, "no pages"},
        {"notes.tif", std::string("II*\0 broken", 11), FailureCode::BadFormat, "TIFF"},
        {"letter.pdf", "Dear parents, ...", FailureCode::BadFormat, "not a JPEG"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::WriteFile(dir / c.name, c.bytes);
        const auto pages = ExpandCardPages(dir / c.name);
        // An unreadable document expands to the file itself as its single card, instead of
        // vanishing from the list.
        ASSERT_EQ(pages.size(), 1u);
        EXPECT_EQ(pages[0], dir / c.name);
        auto loaded = LoadImage(pages[0]);
        ASSERT_FALSE(loaded);
        EXPECT_EQ(loaded.error().code, c.code);
        EXPECT_NE(loaded.error().detail.find(c.says), std::string::npos) << loaded.error().detail;
        // The detail must also name the file, so the unreadable card can be traced back to its
        // source.
        EXPECT_NE(loaded.error().detail.find(c.name), std::string::npos) << loaded.error().detail;
    }
}

// In this listing the JPEG comes before the bitmap, and document pages follow in name order.
TEST(CardFolders, DocumentPagesFollowTheJpegAndBitmapFilesInNameOrder)
{
    test::TempDir dir;
    const Image a = Pattern(60, 40, 1, PixelFormat::Grey8);
    const std::string pdf = test::MakeScanPdf({{JpegOf(a), 60, 40, true}, {JpegOf(a), 60, 40, true}});
    test::WriteFile(dir / "b.pdf", pdf);
    test::WriteFile(dir / "A.tiff", test::MakeTiff({&a}));
    test::WriteFile(dir / "c.PDF", "%PDF-1.4 broken");
    test::WriteFile(dir / "z.jpg", JpegOf(a));
    // The bitmap holds only two bytes but is still listed, so listing by name does not decode the
    // file.
    test::WriteFile(dir / "y.bmp", "BM");
    test::WriteFile(dir / "notes.txt", "x");
    std::vector<std::string> names;
    // Relative names keep the expected list independent of the temporary folder.
    for (const fs::path& image : ListCardImages(dir.path()))
        names.push_back(image.lexically_relative(dir.path()).string());
    // The text file is left out, the upper-case extensions are accepted, and the broken "c.PDF" is
    // listed as the file itself.
    EXPECT_EQ(names, (std::vector<std::string>{"z.jpg", "y.bmp", "A.tiff#1", "b.pdf#1", "b.pdf#2", "c.PDF"}));
}

} // namespace
} // namespace tallyon

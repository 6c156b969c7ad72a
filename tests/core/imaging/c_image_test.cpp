/*
 * Tests cImage, a picture buffer of 1, 4, 8 or 24 bits per pixel whose rows are stored bottom-up
 * and padded to whole 32-bit words, with a grey-ramp colour table at the lower depths. The tests
 * cover sizing, creation and refusal, copying from Image and ImageView with depth conversion,
 * rotation, mirroring, greyscale, resampling, painting with raster operations, colour-table
 * copying, and the area filter ResampleArea. Distinct and Pattern build fixtures through
 * CopyStdPicture, and ExpectSamePicture compares a buffer with a reference view pixel by pixel
 * through colourAt. Failed operations are expected to return false or an empty result rather than
 * throw.
 */
#include <gtest/gtest.h>

#include "imaging/area_resample.h"
#include "imaging/c_image.h"
#include "test_images.h"

namespace tallyon {
namespace {

// Compares the three channels only, so two colours match when red, green and blue are all equal.
bool Same(Rgb a, Rgb b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

// A 24-bit buffer whose every pixel has its own colour.
cImage Distinct(int width, int height)
{
    Image picture(width, height, PixelFormat::Rgb24);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = picture.row(y) + 3 * x;
            // Red follows x and green follows y, so colours stay distinct while 10 * x + 1 and 10
            // * y + 2 stay below 256; pixel (2, 1), for example, is 21, 12, 5.
            p[0] = static_cast<std::uint8_t>(10 * x + 1);
            p[1] = static_cast<std::uint8_t>(10 * y + 2);
            p[2] = static_cast<std::uint8_t>(x * y + 3);
        }
    cImage image;
    // EXPECT rather than ASSERT because gtest's ASSERT macros only work in functions returning
    // void, and this helper returns the image.
    EXPECT_TRUE(image.CopyStdPicture(picture));
    return image;
}

// A buffer of the given depth filled with a pattern of indices.
cImage Pattern(int width, int height, int bits)
{
    cImage image;
    // Create fixes the depth and grey ramp first, so the grey copy below is mapped onto that ramp
    // at the given depth.
    EXPECT_TRUE(image.Create(width, height, bits));
    Image picture(width, height, PixelFormat::Grey8);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.row(y)[x] = static_cast<std::uint8_t>(((x * 7 + y * 3) % (1 << bits)) * 255 / ((1 << bits) - 1));
    EXPECT_TRUE(image.CopyStdPicture(picture, bits));
    return image;
}

// A failed ASSERT returns only from this helper, so the calling test carries on; the message names
// the case and pixel.
void ExpectSamePicture(const cImage& image, const ImageView& expected, const char* what)
{
    ASSERT_EQ(image.Width(), expected.width()) << what;
    ASSERT_EQ(image.Height(), expected.height()) << what;
    for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x)
            ASSERT_TRUE(Same(image.colourAt(x, y), expected.colour(x, y))) << what << " at " << x << "," << y;
}

TEST(cImage, BytesPerScanLineFollowsTheTable)
{
    // Each row is padded to whole 32-bit words: 24 bits at width 5 is 15 bytes, rounded up to 16;
    // 1 bit at width 33 is 33 bits, rounded up to 64 bits or 8 bytes.
    struct Case { int bits, width, expected; };
    const Case kCases[] = {
        {1, 1, 4},  {1, 32, 4},  {1, 33, 8},  {1, 64, 8},  {1, 65, 12},
        {4, 1, 4},  {4, 8, 4},   {4, 9, 8},   {4, 17, 12},
        {8, 1, 4},  {8, 4, 4},   {8, 5, 8},   {8, 1001, 1004},
        {24, 1, 4}, {24, 4, 12}, {24, 5, 16}, {24, 7, 24},
    };
    for (const Case& c : kCases) {
        cImage image;
        ASSERT_TRUE(image.Create(c.width, 3, c.bits));
        EXPECT_EQ(image.BytesPerScanLine(), c.expected) << c.bits << " bits, width " << c.width;
        // The free function must agree with the value a created buffer reports.
        EXPECT_EQ(BytesPerScanLineOf(c.width, c.bits), c.expected);
        EXPECT_EQ(image.BitCount(), c.bits);
    }
}

TEST(cImage, CreateMakesAGreyRampAndRefusesOtherDepthsAndSizes)
{
    struct Ramp { int bits; std::vector<int> entries; };
    // Entries are grey levels, and the index is recovered as v / step: at 4 bits the step is 17,
    // so 119 must be entry 7.
    const Ramp kRamps[] = {{1, {0, 255}}, {4, {0, 17, 34, 119, 136, 238, 255}}, {8, {0, 1, 127, 128, 254, 255}}};
    for (const Ramp& r : kRamps) {
        cImage image;
        ASSERT_TRUE(image.Create(2, 2, r.bits));
        ASSERT_EQ(image.colourCount(), 1 << r.bits);
        const RgbQuad last = image.colourTable()[image.colourCount() - 1];
        EXPECT_EQ(last, (RgbQuad{255, 255, 255, 0}));
        const int step = 255 / ((1 << r.bits) - 1);
        for (int v : r.entries)
            EXPECT_EQ(image.colourTable()[v / step], (RgbQuad{std::uint8_t(v), std::uint8_t(v), std::uint8_t(v), 0}));
    }
    cImage image;
    ASSERT_TRUE(image.Create(4, 4, 24));
    struct Bad { int width, height, bits; };
    // Refused are depths other than 1, 4, 8 and 24, zero or negative sizes, and the two oversized
    // buffers.
    const Bad kBad[] = {{4, 4, 0}, {4, 4, 2}, {4, 4, 16}, {4, 4, 32}, {0, 4, 8}, {4, -1, 8}, {40000, 1, 8}, {20000, 20000, 1}};
    for (const Bad& b : kBad) {
        // The same image, which held a 4 x 4 24-bit buffer, is reused, so each refusal must drop
        // whatever was there before: no bits, no view, empty.
        EXPECT_FALSE(image.Create(b.width, b.height, b.bits)) << b.width << "x" << b.height << "x" << b.bits;
        EXPECT_TRUE(image.isEmpty());
        EXPECT_EQ(image.DIBitsPtr(), nullptr);
        EXPECT_TRUE(image.hDC().isNull());
    }
}

TEST(cImage, RowsAreStoredBottomUpLikeADib)
{
    const cImage image = Distinct(3, 2);
    const std::uint8_t* bottom = image.DIBitsPtr();
    // In a two-row picture, row 1 is the bottom row and is therefore stored first; within a pixel,
    // blue comes first and red third.
    const Rgb lowerLeft = image.colourAt(0, 1);
    EXPECT_EQ(bottom[0], lowerLeft.b);
    EXPECT_EQ(bottom[2], lowerLeft.r);
    // The next stored row is the top row, row 0; pixel 2 starts at byte 6, with green one byte
    // later.
    const std::uint8_t* top = bottom + image.BytesPerScanLine();
    EXPECT_EQ(top[3 * 2 + 1], image.colourAt(2, 0).g);
}

TEST(cImage, CopyStdPictureKeepsOrConvertsTheDepth)
{
    const Image colour = test::SmoothColour(9, 5);
    const Image grey = Image::CopyOf(colour.view(), PixelFormat::Grey8);
    const Image bgra = Image::CopyOf(colour.view(), PixelFormat::Bgra32);
    struct Case { const char* name; const Image* picture; int bits; int expectedBits; };
    const Case kCases[] = {
        {"colour at its own depth", &colour, 0, 24},
        {"32-bit colour becomes 24", &bgra, 0, 24},
        {"grey at its own depth", &grey, 0, 8},
        {"grey widened to 24", &grey, 24, 24},
    };
    for (const Case& c : kCases) {
        cImage image;
        ASSERT_TRUE(image.CopyStdPicture(*c.picture, c.bits)) << c.name;
        EXPECT_EQ(image.BitCount(), c.expectedBits) << c.name;
        ExpectSamePicture(image, c.picture->view(), c.name);
        // An infinite PSNR means the hDC view reproduces the source exactly.
        EXPECT_EQ(test::Psnr(image.hDC(), c.picture->view()), INFINITY) << c.name;
    }
    // Into fewer bits every colour takes the nearest grey of the ramp, which
    // is the one nearest the mean of R, G and B.
    Image few(4, 1, PixelFormat::Rgb24);
    const std::uint8_t pixels[] = {255, 0, 0, 10, 20, 31, 127, 128, 128, 100, 100, 100};
    std::copy(std::begin(pixels), std::end(pixels), few.data());
    struct Depth { int bits; int expected[4]; };
    // Pixel 0 has mean 85, which is on both the 8-bit ramp and the 4-bit ramp (5 * 17). Pixel 2
    // has mean 127.67, giving 128, then 136 at 4 bits and white at 1 bit. Pixel 3 at 100 goes to
    // 102 (6 * 17).
    const Depth kDepths[] = {{8, {85, 20, 128, 100}}, {4, {85, 17, 136, 102}}, {1, {0, 0, 255, 0}}};
    for (const Depth& d : kDepths) {
        cImage image;
        ASSERT_TRUE(image.CopyStdPicture(few, d.bits));
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(image.colourAt(x, 0).g, d.expected[x]) << d.bits << " bits, pixel " << x;
    }
    cImage image;
    // An empty picture and an unsupported depth are both refused.
    EXPECT_FALSE(image.CopyStdPicture(Image()));
    EXPECT_FALSE(image.CopyStdPicture(colour, 16));
}

TEST(cImage, CopyHdcTakesARectangleAndLeavesWhatIsOutsideBlack)
{
    const Image colour = test::SmoothColour(10, 8);
    cImage image;
    // Reads a 4 x 3 rectangle whose upper-left corner is source (7, -1); column 3 (source x = 10)
    // and row 0 (source y = -1) fall outside the 10 x 8 source and stay black.
    ASSERT_TRUE(image.CopyHDC(colour.view(), 4, 3, 0, 7, -1));
    EXPECT_EQ(image.BitCount(), 24);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) {
            const bool inside = x + 7 < 10 && y - 1 >= 0;
            const Rgb want = inside ? colour.view().colour(x + 7, y - 1) : Rgb{};
            EXPECT_TRUE(Same(image.colourAt(x, y), want)) << x << "," << y;
        }
    const Image grey = Image::CopyOf(colour.view(), PixelFormat::Grey8);
    // A grey source yields an 8-bit buffer when no depth is asked for.
    ASSERT_TRUE(image.CopyHDC(grey.view(), 10, 8));
    EXPECT_EQ(image.BitCount(), 8);
    EXPECT_EQ(test::Psnr(image.hDC(), grey.view()), INFINITY);
}

TEST(cImage, RotateFollowsTheCornerTable)
{
    // Where the source's upper-left, upper-right and lower-left pixels land
    // (W = 3, H = 2): the corner points of the table, as pixels.
    struct Pos { int x, y; };
    struct Case { int degrees; int width, height; Pos upperLeft, upperRight, lowerLeft; };
    // Positive angles turn counter-clockwise: after 90 the source's upper-left pixel is at the
    // lower-left. Negative angles and angles above 360 reduce to the same quarter turns, so -90
    // behaves as 270 and 450 as 90.
    const Case kCases[] = {
        {90, 2, 3, {0, 2}, {0, 0}, {1, 2}},
        {180, 3, 2, {2, 1}, {0, 1}, {2, 0}},
        {270, 2, 3, {1, 0}, {1, 2}, {0, 0}},
        {-90, 2, 3, {1, 0}, {1, 2}, {0, 0}},
        {450, 2, 3, {0, 2}, {0, 0}, {1, 2}},
        {-180, 3, 2, {2, 1}, {0, 1}, {2, 0}},
    };
    const cImage source = Distinct(3, 2);
    for (const Case& c : kCases) {
        auto turned = source.Rotate(c.degrees);
        ASSERT_TRUE(turned) << c.degrees;
        ASSERT_EQ(turned->Width(), c.width) << c.degrees;
        ASSERT_EQ(turned->Height(), c.height) << c.degrees;
        EXPECT_TRUE(Same(turned->colourAt(c.upperLeft.x, c.upperLeft.y), source.colourAt(0, 0))) << c.degrees;
        EXPECT_TRUE(Same(turned->colourAt(c.upperRight.x, c.upperRight.y), source.colourAt(2, 0))) << c.degrees;
        EXPECT_TRUE(Same(turned->colourAt(c.lowerLeft.x, c.lowerLeft.y), source.colourAt(0, 1))) << c.degrees;
    }
    // Whole turns and angles that are not quarter turns give no result, and so does an empty
    // source.
    for (int degrees : {0, 360, -360, 45, 91, 1})
        EXPECT_FALSE(source.Rotate(degrees)) << degrees;
    EXPECT_FALSE(cImage().Rotate(90));
}

TEST(cImage, TurnsAndMirrorsWholePicturesAtEveryDepth)
{
    for (int bits : {1, 4, 8, 24}) {
        SCOPED_TRACE(bits);
        const cImage image = bits == 24 ? Distinct(13, 5) : Pattern(13, 5, bits); // odd width: packed bits
        // The expanded copy serves as the reference, so packed 1- and 4-bit rows are checked
        // against plain pixels.
        const Image expanded = image.toImage();
        const ImageView view = expanded.view();
        // A counter-clockwise quarter is the view's clockwise three quarters.
        ExpectSamePicture(*image.Rotate(90), view.rotated(270), "90");
        ExpectSamePicture(*image.Rotate(180), view.rotated(180), "180");
        ExpectSamePicture(*image.Rotate(270), view.rotated(90), "270");
        // Mirror(true) swaps rows top to bottom, and Mirror(false) swaps columns left to right.
        const cImage upsideDown = *image.Mirror(true);
        const cImage sideways = *image.Mirror(false);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 13; ++x) {
                ASSERT_TRUE(Same(upsideDown.colourAt(x, y), image.colourAt(x, 4 - y)));
                ASSERT_TRUE(Same(sideways.colourAt(x, y), image.colourAt(12 - x, y)));
            }
        EXPECT_EQ(upsideDown.BitCount(), bits);
    }
}

TEST(cImage, GreyscaleResampleAndPaint)
{
    const cImage colour = Distinct(6, 4);
    auto grey = colour.Greyscale();
    ASSERT_TRUE(grey);
    EXPECT_EQ(grey->BitCount(), 8);
    const Rgb c = colour.colourAt(5, 3);
    // Grey is the mean of the channels, rounded: pixel (5, 3) is 51, 32, 18, giving (101 + 1) / 3
    // = 34.
    EXPECT_EQ(grey->colourAt(5, 3).r, (c.r + c.g + c.b + 1) / 3);

    // 6 x 4 -> 3 x 2 averages 2 x 2 blocks; the same size copies.
    auto half = colour.Resample(3, 2);
    ASSERT_TRUE(half);
    EXPECT_EQ(half->BitCount(), 24);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            int sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += colour.colourAt(2 * x + k % 2, 2 * y + k / 2).r;
            // Half a level of tolerance lets the block mean round either way.
            EXPECT_NEAR(half->colourAt(x, y).r, sum / 4.0, 0.5) << x << "," << y;
        }
    ExpectSamePicture(*colour.Resample(6, 4), colour.toImage().view(), "same size");
    auto greyHalf = grey->Resample(3, 2);
    ASSERT_TRUE(greyHalf);
    EXPECT_EQ(greyHalf->BitCount(), 8);
    // A zero target size gives no result.
    EXPECT_FALSE(colour.Resample(0, 2));

    // Paint at an offset, clipped; XOR twice restores the destination.
    cImage canvas;
    ASSERT_TRUE(canvas.Create(5, 5, 24));
    // At offset (2, -1), source row 0 lands above the canvas and is clipped. Canvas (2, 0) takes
    // source (0, 1), and column 1 keeps the black left by Create.
    ASSERT_TRUE(colour.PaintHDC(canvas, 2, -1));
    EXPECT_TRUE(Same(canvas.colourAt(2, 0), colour.colourAt(0, 1)));
    EXPECT_TRUE(Same(canvas.colourAt(4, 2), colour.colourAt(2, 3)));
    EXPECT_TRUE(Same(canvas.colourAt(1, 0), Rgb{}));
    const Image before = canvas.toImage();
    // SrcInvert XORs the source in, so a second identical paint cancels the first.
    ASSERT_TRUE(colour.PaintHDC(canvas, 1, 1, RasterOp::SrcInvert));
    ASSERT_TRUE(colour.PaintHDC(canvas, 1, 1, RasterOp::SrcInvert));
    ExpectSamePicture(canvas, before.view(), "xor twice");
    // Into a grey buffer each colour takes the nearest grey.
    cImage greyCanvas;
    ASSERT_TRUE(greyCanvas.Create(6, 4, 8));
    ASSERT_TRUE(colour.PaintHDC(greyCanvas, 0, 0));
    // Painting into an 8-bit buffer must give exactly what Greyscale gives.
    ExpectSamePicture(greyCanvas, grey->toImage().view(), "paint into grey");
    EXPECT_FALSE(cImage().PaintHDC(canvas, 0, 0));
}

TEST(cImage, CopyPalletHdcCopiesColourTables)
{
    cImage source;
    ASSERT_TRUE(source.Create(2, 2, 8));
    // RgbQuad holds blue, green, red, so this entry is pure red.
    source.setColour(0, RgbQuad{0, 0, 255, 0});
    cImage target;
    ASSERT_TRUE(target.Create(2, 2, 4));
    // An 8-bit table into a 4-bit buffer copies only the first 16 entries, so entry 15 stays the
    // source's ramp grey 15.
    ASSERT_TRUE(target.CopyPalletHDC(source));
    EXPECT_EQ(target.colourTable()[0], (RgbQuad{0, 0, 255, 0}));
    EXPECT_EQ(target.colourTable()[15], (RgbQuad{15, 15, 15, 0})) << "16 of the source's 256 entries";
    // Pixels created as zero index entry 0, which is now red.
    EXPECT_TRUE(Same(target.colourAt(1, 1), Rgb{255, 0, 0}));
    EXPECT_TRUE(target.hDC().isNull()) << "a colour table other than the grey ramp has no grey view";
    cImage colour;
    ASSERT_TRUE(colour.Create(2, 2, 24));
    // A 24-bit buffer has no colour table, so the copy is refused whichever side it is on.
    EXPECT_FALSE(target.CopyPalletHDC(colour));
    EXPECT_FALSE(colour.CopyPalletHDC(source));
}

TEST(ResampleArea, WeighsEachSourcePixelByTheAreaItCovers)
{
    struct Case { std::vector<std::uint8_t> source; int width; std::vector<std::uint8_t> expected; };
    const Case kCases[] = {
        {{0, 90, 180}, 2, {30, 150}},            // 3 -> 2: thirds of the middle pixel
        {{10, 20, 30, 40}, 2, {15, 35}},         // 2:1
        {{0, 100}, 4, {0, 0, 100, 100}},         // enlarging repeats
        {{0, 100}, 3, {0, 50, 100}},             // and blends the seam
        {{7, 8, 9}, 3, {7, 8, 9}},               // same size copies
        {{0, 255, 255, 255, 0, 0}, 1, {128}},    // one pixel: the mean, rounded
    };
    for (const Case& c : kCases) {
        const int n = static_cast<int>(c.source.size());
        // A view over the bytes with a stride of n makes one row; the column view below uses a
        // stride of 1, so each row is a single byte.
        const ImageView row(c.source.data(), n, 1, PixelFormat::Grey8, n);
        const Image out = ResampleArea(row, c.width, 1);
        ASSERT_EQ(out.format(), PixelFormat::Grey8);
        for (int x = 0; x < c.width; ++x)
            EXPECT_EQ(out.row(0)[x], c.expected[static_cast<std::size_t>(x)]) << n << " -> " << c.width << " at " << x;
        // The same along a column.
        const ImageView column(c.source.data(), 1, n, PixelFormat::Grey8, 1);
        const Image down = ResampleArea(column, 1, c.width);
        for (int y = 0; y < c.width; ++y)
            EXPECT_EQ(down.row(y)[0], c.expected[static_cast<std::size_t>(y)]);
    }
    // Over a source extended by repeating its last pixel.
    struct Extended { std::vector<std::uint8_t> source; int extent, width; std::vector<std::uint8_t> expected; };
    const Extended kExtended[] = {
        {{10, 20, 30}, 4, 2, {15, 30}},
        {{10, 20, 30}, 4, 1, {23}},
        {{10, 20, 30}, 6, 2, {20, 30}},
    };
    for (const Extended& c : kExtended) {
        const int n = static_cast<int>(c.source.size());
        // The Bgr24 copy runs the same numbers through the colour path, which is checked on green.
        const Image colour = Image::CopyOf(ImageView(c.source.data(), n, 1, PixelFormat::Grey8, n), PixelFormat::Bgr24);
        for (const ImageView& view : {ImageView(c.source.data(), n, 1, PixelFormat::Grey8, n), colour.view()}) {
            const Image out = ResampleArea(view, c.width, 1, c.extent, 1);
            for (int x = 0; x < c.width; ++x)
                EXPECT_EQ(out.view().colour(x, 0).g, c.expected[static_cast<std::size_t>(x)]) << n << " as " << c.extent << " -> " << c.width;
        }
        const ImageView column(c.source.data(), 1, n, PixelFormat::Grey8, 1);
        const Image down = ResampleArea(column, 1, c.width, 1, c.extent);
        for (int y = 0; y < c.width; ++y)
            EXPECT_EQ(down.row(y)[0], c.expected[static_cast<std::size_t>(y)]);
    }
    // The 2:1 shortcut and the general filter agree, odd sizes included.
    const Image picture = test::SmoothColour(17, 11);
    // A 17 x 11 picture as an 18 x 12 extent is exactly 2:1 and takes the shortcut, while a height
    // of 13 forces the general filter on the same data.
    const Image halved = ResampleArea(picture.view(), 9, 6, 18, 12);
    const Image general = ResampleArea(picture.view(), 9, 6, 18, 13); // not 2:1 vertically
    EXPECT_EQ(halved.width(), 9);
    EXPECT_GT(test::Psnr(halved.view(), general.view()), 30.0);
    for (int x = 0; x < 9; ++x) {
        int sum = 0;
        for (int k = 0; k < 4; ++k)
            sum += picture.view().colour(std::min(2 * x + k % 2, 16), 10).r;
        EXPECT_EQ(halved.view().colour(x, 5).r, (sum + 2) / 4) << x;
    }
}

} // namespace
} // namespace tallyon

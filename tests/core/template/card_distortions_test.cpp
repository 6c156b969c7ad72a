#include "support/card_distortions.h"

#include <cstring>

#include <gtest/gtest.h>

namespace tallyon::test {
namespace {

// A white page 200 x 300 with a black square at (40..60, 50..70).
Image Page()
{
    Image image(200, 300, PixelFormat::Grey8);
    std::memset(image.data(), 255, image.byteCount());
    for (int y = 50; y < 70; ++y)
        for (int x = 40; x < 60; ++x)
            image.row(y)[x] = 0;
    return image;
}

int Grey(const Image& image, int x, int y) { return image.view().grey(x, y); }

TEST(CardDistortions, EachDoesWhatItSays)
{
    const Image page = Page();

    const Image rotated = Rotate(page, 10.0, 200);
    EXPECT_EQ(rotated.width(), 200);
    EXPECT_EQ(Grey(rotated, 0, 0), 200);     // a corner came in from outside
    EXPECT_EQ(Grey(rotated, 100, 150), 255); // the centre stays

    const Image turned = Turn(page, 90);
    EXPECT_EQ(turned.width(), 300);
    EXPECT_EQ(turned.height(), 200);
    EXPECT_EQ(Grey(turned, 300 - 1 - 60, 50), 0); // old (50, 60) is new (299 - 60, 50)

    const Image camera = Perspective(page, 0.2, Side::Top, 90);
    EXPECT_EQ(camera.width(), 200);
    EXPECT_EQ(Grey(camera, 2, 2), 90);               // the desk
    EXPECT_EQ(Grey(camera, 100, 150), 255);          // the page
    EXPECT_EQ(Grey(camera, 16, 260), 255);           // near side: full width
    EXPECT_EQ(Grey(camera, 16, 34), 90);             // far side: shorter
    const Image leftFar = Perspective(page, 0.2, Side::Left, 90);
    EXPECT_EQ(leftFar.width(), 200);
    EXPECT_EQ(Grey(leftFar, 25, 22), 90);
    EXPECT_EQ(Grey(leftFar, 175, 22), 255);

    const Image bowed = Bend(page, 20.0, BowKind::Bow);
    EXPECT_EQ(Grey(bowed, 50, 60), 255);      // the square moved down ...
    EXPECT_EQ(Grey(bowed, 50, 60 + 15), 0);   // ... by 4 t (1 - t) x 20 = 15 at x = 50
    const Image curled = Bend(page, 20.0, BowKind::Curl);
    EXPECT_EQ(Grey(curled, 50, 60), 0);       // little movement near the top
    // Near the bottom the row shrinks about the centre by 1 - 2 x 20 t^2 / 200
    // (0.81 at y = 290): a bar at the left edge moves inward, one at the
    // centre stays, and nothing between them is cut out.
    Image bars(200, 300, PixelFormat::Grey8);
    std::memset(bars.data(), 255, bars.byteCount());
    for (int y = 280; y < 300; ++y)
        for (int x = 0; x < 200; ++x)
            bars.row(y)[x] = (x >= 10 && x < 15) || (x >= 96 && x < 104) || (x >= 150 && x < 155) ? 0 : 255;
    const Image curledBars = Bend(bars, 20.0, BowKind::Curl);
    EXPECT_EQ(Grey(curledBars, 12, 290), 255);
    EXPECT_EQ(Grey(curledBars, 28, 290), 0);  // 100 + (12 - 100) x 0.81
    EXPECT_EQ(Grey(curledBars, 100, 290), 0);
    EXPECT_EQ(Grey(curledBars, 142, 290), 0); // 100 + (152 - 100) x 0.81

    const Image blurred = Blur(page, 2.0);
    EXPECT_GT(Grey(blurred, 40, 60), 60);
    EXPECT_LT(Grey(blurred, 40, 60), 200);
    EXPECT_EQ(Grey(blurred, 50, 60), 0);

    const Image noisy = AddNoise(page, 8.0, 7);
    EXPECT_EQ(std::memcmp(noisy.data(), AddNoise(page, 8.0, 7).data(), noisy.byteCount()), 0);
    EXPECT_NE(std::memcmp(noisy.data(), AddNoise(page, 8.0, 8).data(), noisy.byteCount()), 0);

    const Image dim = UnevenLight(page, 0.4);
    EXPECT_GT(Grey(dim, 60, 90), 230);
    EXPECT_NEAR(Grey(dim, 199, 299), 255 * 0.6, 8);

    const Image jpeg = JpegRoundTrip(page, 75);
    EXPECT_EQ(jpeg.width(), 200);
    EXPECT_EQ(jpeg.format(), PixelFormat::Grey8);
    EXPECT_LT(Grey(jpeg, 50, 60), 20);
    EXPECT_GT(Grey(jpeg, 150, 200), 235);

    const Image noted = AddStrayText(page, Side::Left, 8.0);
    int darkLeft = 0, darkRight = 0;
    for (int y = 140; y < 160; ++y)
        for (int x = 0; x < 200; ++x)
            (x < 100 ? darkLeft : darkRight) += Grey(noted, x, y) < 128;
    EXPECT_GT(darkLeft, 20);
    EXPECT_EQ(darkRight, 0);
    for (int x = 0; x < 100; ++x) {
        const bool dark = Grey(noted, x, 150) < 128;
        EXPECT_TRUE(!dark || (x >= 100 - 45 - 1 && x <= 100 - 15 + 1)) << x;
    }
}

} // namespace
} // namespace tallyon::test

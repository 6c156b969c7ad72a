/*
 * Checks how pictures are named and saved. Camera and scanner names come from the hour and minute
 * of a clock reading and the card number. SaveChain tries the platform JPEG encoder, then the own
 * JPEG encoder, then a 24-bit BMP, and once the platform encoder fails the chain skips it for
 * later pictures. Each step asks the clock afresh, and a name already on disk gets a -2, -3 suffix
 * instead of being replaced.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "imaging/image_loader.h"
#include "imaging/image_saving.h"
#include "support/test_support.h"
#include "test_images.h"

namespace tallyon {
namespace {

namespace fs = std::filesystem;

// Always fails, so a chain can be driven to its later steps.
Result<std::vector<std::uint8_t>> Failing(const ImageView&, int)
{
    return MakeFailure(FailureCode::Other, "encoder unavailable");
}

// Whether a JPEG file carries the own encoder's comment.
bool WrittenByOwnEncoder(const fs::path& file)
{
    // The own encoder writes a fixed comment into its files; the platform encoder's files lack it.
    return test::ReadFile(file).find("Tallyon JPEG encoder") != std::string::npos;
}

// The component bytes of the SOF0 segment: id, H << 4 | V, table per component.
std::string FrameComponents(const fs::path& file)
{
    const std::string bytes = test::ReadFile(file);
    const std::size_t sof = bytes.find("\xFF\xC0");
    // No SOF0 marker gives an empty string.
    if (sof == std::string::npos)
        return {};
    // The component count comes 9 bytes after the marker, past the length, precision, height and
    // width; each component then takes 3 bytes.
    const int count = static_cast<std::uint8_t>(bytes[sof + 9]);
    return bytes.substr(sof + 10, static_cast<std::size_t>(3 * count));
}

TEST(ImageNames, FollowTheClockRule)
{
    struct Case { int hour, minute, number; const char* camera; const char* scanner; };
    // The cases show the rule: a two-digit hour followed by minute * 10000 + number in decimal.
    // For 14:05 and card 3 that is 14 then 50003. At minute 0 only the number remains, as in 143.
    // At 0:59, card 10000 carries into 600000, giving 00600000.
    const Case kCases[] = {
        {14, 5, 3, "1450003.jpg", "1450003.BMP"},
        {14, 0, 3, "143.jpg", "143.BMP"},          // minute 0: the bare card number
        {14, 7, 5, "1470005.jpg", "1470005.BMP"},
        {14, 7, 6, "1470006.jpg", "1470006.BMP"},
        {9, 0, 12, "0912.jpg", "0912.BMP"},
        {0, 59, 10000, "00600000.jpg", "00600000.BMP"},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(CameraImageName({c.hour, c.minute}, c.number), c.camera);
        EXPECT_EQ(ScannerImageName({c.hour, c.minute}, c.number), c.scanner);
    }
}

TEST(SaveChain, FallsBackToTheOwnEncoderForTheRestOfTheRun)
{
    test::TempDir dir;
    const Image picture = test::SmoothColour(48, 32);
    int platformCalls = 0;
    // The platform encoder is counted and always fails; it must be asked for quality 75.
    SaveChain chain(
        [&](const ImageView& view, int quality) {
            ++platformCalls;
            EXPECT_EQ(quality, 75);
            return Failing(view, quality);
        },
        EncodeJpegOwn);
    const Clock clock = [] { return ClockReading{14, 5}; };
    for (int card = 1; card <= 3; ++card) {
        auto saved = chain.SaveCameraPicture(picture.view(), dir.path(), card, clock);
        ASSERT_TRUE(saved) << saved.error().detail;
        EXPECT_EQ(saved->filename(), CameraImageName({14, 5}, card));
        EXPECT_TRUE(WrittenByOwnEncoder(*saved));
        auto loaded = LoadImage(*saved);
        ASSERT_TRUE(loaded) << loaded.error().detail;
        EXPECT_GT(test::Psnr(picture.view(), loaded->view()), 30.0);
        // Once set, the failed flag stays set for every later card.
        EXPECT_TRUE(chain.platformEncoderFailed());
    }
    EXPECT_EQ(platformCalls, 1) << "the platform encoder is not tried again";
    // The own encoder's file is a JFIF file sampled 2x2, 1x1, 1x1.
    const fs::path first = dir / "1450001.jpg";
    // Bytes 6 to 10 hold the APP0 identifier, after the start-of-image marker, the APP0 marker and
    // its length.
    EXPECT_EQ(test::ReadFile(first).substr(6, 5), std::string("JFIF\0", 5));
    // Component 1 samples 2x2 with table 0; components 2 and 3 sample 1x1 with table 1.
    EXPECT_EQ(FrameComponents(first), std::string("\x01\x22\x00\x02\x11\x01\x03\x11\x01", 9));
}

TEST(SaveChain, UsesThePlatformEncoderWhileItWorks)
{
    test::TempDir dir;
    const Image picture = test::SmoothColour(40, 30);
    SaveChain chain;
    for (int card = 1; card <= 2; ++card) {
        auto saved = chain.SaveCameraPicture(picture.view(), dir.path(), card, [] { return ClockReading{8, 30}; });
        ASSERT_TRUE(saved) << saved.error().detail;
        EXPECT_FALSE(WrittenByOwnEncoder(*saved));
        // The platform encoder must produce the same sampling layout.
        EXPECT_EQ(FrameComponents(*saved), std::string("\x01\x22\x00\x02\x11\x01\x03\x11\x01", 9));
        EXPECT_TRUE(LoadImage(*saved));
    }
    EXPECT_FALSE(chain.platformEncoderFailed());
}

TEST(SaveChain, WritesABitmapWhenBothEncodersFailAndReportsOnlyItsFailure)
{
    test::TempDir dir;
    const Image picture = test::SmoothColour(9, 7);
    SaveChain chain(Failing, Failing);
    auto saved = chain.SaveCameraPicture(picture.view(), dir.path(), 4, [] { return ClockReading{23, 59}; });
    ASSERT_TRUE(saved) << saved.error().detail;
    // 23:59 with card 4 gives 23 followed by 590004.
    EXPECT_EQ(saved->filename(), "23590004.BMP");
    auto loaded = LoadImage(*saved);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(test::Psnr(picture.view(), loaded->view()), INFINITY);

    // Both JPEG steps fail as before, so the reported failure is the bitmap's write into the
    // missing folder.
    auto nowhere = chain.SaveCameraPicture(picture.view(), dir / "missing", 5, [] { return ClockReading{23, 59}; });
    ASSERT_FALSE(nowhere);
    EXPECT_EQ(nowhere.error().code, FailureCode::WriteFailed);
}

TEST(SaveChain, AsksTheClockAgainForEveryStep)
{
    test::TempDir dir;
    const Image picture = test::SmoothColour(16, 16);
    int minute = 10;
    SaveChain chain(Failing, EncodeJpegOwn);
    auto saved = chain.SaveCameraPicture(picture.view(), dir.path(), 2, [&] { return ClockReading{12, minute++}; });
    ASSERT_TRUE(saved);
    // The platform step fails before it needs a name; the own step reads 12:10.
    EXPECT_EQ(saved->filename(), "12100002.jpg");
    SaveChain broken(Failing, Failing);
    auto bitmap = broken.SaveCameraPicture(picture.view(), dir.path(), 2, [&] { return ClockReading{12, minute++}; });
    ASSERT_TRUE(bitmap);
    // Neither failing encoder read the clock, so the bitmap step gets the next reading, 12:11.
    EXPECT_EQ(bitmap->filename(), "12110002.BMP");
}

TEST(SaveChain, NeverReplacesAnOlderPictureOfTheSameName)
{
    test::TempDir dir;
    const Image picture = test::SmoothColour(16, 12);
    test::WriteFile(dir / "1450003.jpg", "yesterday's card");
    test::WriteFile(dir / "1450003-2.jpg", "another old card");
    const Clock clock = [] { return ClockReading{14, 5}; };
    struct Case { const char* name; SaveChain chain; const char* expected; };
    // Each chain is new, yet the suffixes continue from the disk. 1450003.jpg and -2 are taken, so
    // the platform encoder writes -3 and the own encoder -4. The bitmaps have their own extension,
    // so the first takes the bare name and the next gets -2.
    Case kCases[] = {
        {"platform encoder", SaveChain(), "1450003-3.jpg"},
        {"own encoder", SaveChain(Failing, EncodeJpegOwn), "1450003-4.jpg"},
        {"bitmap", SaveChain(Failing, Failing), "1450003.BMP"},
        {"bitmap again", SaveChain(Failing, Failing), "1450003-2.BMP"},
    };
    for (Case& c : kCases) {
        auto saved = c.chain.SaveCameraPicture(picture.view(), dir.path(), 3, clock);
        ASSERT_TRUE(saved) << c.name << ": " << saved.error().detail;
        EXPECT_EQ(saved->filename(), c.expected) << c.name;
        EXPECT_TRUE(LoadImage(*saved)) << c.name;
    }
    EXPECT_EQ(test::ReadFile(dir / "1450003.jpg"), "yesterday's card");
    EXPECT_EQ(test::ReadFile(dir / "1450003-2.jpg"), "another old card");

    // A scanned page from an earlier day keeps its file too.
    test::WriteFile(dir / "1470005.BMP", "old page");
    auto page = SaveScannedPage(picture.view(), dir.path(), {14, 7}, 5);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->filename(), "1470005-2.BMP");
    EXPECT_EQ(test::ReadFile(dir / "1470005.BMP"), "old page");
    // Two old cards, four saves, the old page and the new page make 8.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), {}), 8) << "no temporary files left";
}

TEST(SaveJpeg, PlatformReplacesOwnRefusesATakenName)
{
    test::TempDir dir;
    const Image picture = test::SmoothColour(16, 16);
    test::WriteFile(dir / "a.jpg", "old");
    // The platform saver overwrites an existing file.
    ASSERT_TRUE(SaveJpegPlatform(picture.view(), dir / "a.jpg", 75));
    EXPECT_TRUE(LoadImage(dir / "a.jpg"));
    test::WriteFile(dir / "b.jpg", "old");
    auto own = SaveJpegOwn(picture.view(), dir / "b.jpg", 75);
    ASSERT_FALSE(own) << "the taken name is reported, not passed off as saved";
    // The own saver refuses the taken name with InvalidName and keeps the old contents.
    EXPECT_EQ(own.error().code, FailureCode::InvalidName);
    EXPECT_EQ(test::ReadFile(dir / "b.jpg"), "old");
    ASSERT_TRUE(SaveJpegOwn(picture.view(), dir / "c.jpg", 75));
    EXPECT_TRUE(WrittenByOwnEncoder(dir / "c.jpg"));
    auto failed = SaveJpegPlatform(ImageView(), dir / "d.jpg", 75);
    ASSERT_FALSE(failed);
    // rfind from position 0 checks that the reason starts with a fixed prefix.
    EXPECT_EQ(failed.error().detail.rfind("不能保存这个图像：", 0), 0u) << failed.error().detail;
}

} // namespace
} // namespace tallyon

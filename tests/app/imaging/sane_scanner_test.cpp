/*
 * Runs SaneScanner against SANE's "test" backend, configured through files in a private
 * configuration folder. TestBackend rewrites those files before each scanner is made, and each
 * scanner starts SANE afresh and reads them. Cases cover pixel formats, transfer modes, the
 * feeder, device choice and its memory in sys.cho, missing devices and failing reads. The last
 * test goes through GradeScannedPages with a real workbench. Between configurations a test calls
 * finish() or lets the scanner go out of scope, so the next scanner starts SANE again with the new
 * files.
 */
#include "imaging/sane_scanner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "core/grading/bench_fixture.h"
#include "grading/scanner_grading.h"
#include "imaging/image_saving.h"
#include "shell/ini.h"
#include "shell/settings.h"
#include "support/test_support.h"

namespace tallyon::app {
namespace {

// A private SANE configuration that enables only the "test" backend, whose
// virtual devices need no hardware. SANE keeps the configuration folder it
// found first for the whole process, so the folder is made once and only the
// files in it change; SANE reads them again whenever it starts, and every
// scanner object starts SANE afresh when none is running.
const std::filesystem::path& SaneConfigFolder()
{
    // A function-local static, so the folder lives for the whole process and is made only on the
    // first call.
    static const test::TempDir folder;
    // The environment variable is set before any scanner starts SANE, and only once, because SANE
    // keeps the first folder it finds.
    static const bool pointed = setenv("SANE_CONFIG_DIR", folder.path().c_str(), 1) == 0;
    (void)pointed;
    return folder.path();
}

class TestBackend {
public:
    explicit TestBackend(const std::string& options, bool enabled = true)
    {
        const std::filesystem::path& folder = SaneConfigFolder();
        // With enabled false, dll.conf holds only a comment, so SANE loads no backend and finds no
        // device.
        test::WriteFile(folder / "dll.conf", enabled ? "test\n" : "# no backends\n");
        // Two virtual devices, scanning at 50 dpi a page whose bottom-right corner is at 80 × 100
        // mm. The caller's options are appended last.
        test::WriteFile(folder / "test.conf",
                        "number_of_devices 2\n"
                        "resolution 50.0\n"
                        "br_x 80.0\nbr_y 100.0\n"
                        + options);
    }
};

SaneScanner MakeScanner(const std::filesystem::path& settings = {})
{
    // The device picker always answers with the last device offered, which is "test:1" here. The
    // final callback always answers false.
    return SaneScanner(
        settings, [](const std::vector<SaneDevice>& devices, const std::string&) { return devices.back().name; },
        [] { return false; });
}

// 80 x 100 mm at 50 dpi.
constexpr int kPageWidth = 157;
// 80 mm at 50 dpi is about 157.5 pixels and 100 mm about 196.9, which the scanner delivers as 157
// × 196.
constexpr int kPageHeight = 196;

TEST(SaneScanner, ReadsEveryKindOfFrame)
{
    struct Case {
        const char* name;
        const char* options;
        PixelFormat format;
        std::uint8_t firstSample; // of the top-left pixel
    };
    const Case kCases[] = {
        {"grey 8 bit black", "mode Gray\ndepth 8\ntest-picture \"Solid black\"\n", PixelFormat::Grey8, 0},
        {"grey 8 bit white", "mode Gray\ndepth 8\ntest-picture \"Solid white\"\n", PixelFormat::Grey8, 255},
        {"grey 1 bit black", "mode Gray\ndepth 1\ntest-picture \"Solid black\"\n", PixelFormat::Grey8, 0},
        {"grey 16 bit white", "mode Gray\ndepth 16\ntest-picture \"Solid white\"\n", PixelFormat::Grey8, 255},
        {"colour white", "mode Color\ndepth 8\ntest-picture \"Solid white\"\n", PixelFormat::Rgb24, 255},
        {"colour three passes", "mode Color\ndepth 8\nthree-pass true\ntest-picture \"Solid white\"\n",
         PixelFormat::Rgb24, 255},
        {"colour 16 bit black", "mode Color\ndepth 16\ntest-picture \"Solid black\"\n", PixelFormat::Rgb24, 0},
    };
    // Each case writes its own configuration and makes a new scanner, so SANE reads the new files.
    for (const Case& c : kCases) {
        TestBackend backend(c.options);
        SaneScanner scanner = MakeScanner();
        const std::optional<Image> page = scanner.acquirePage();
        ASSERT_TRUE(page) << c.name << ": " << scanner.lastProblem();
        EXPECT_EQ(page->width(), kPageWidth) << c.name;
        EXPECT_EQ(page->height(), kPageHeight) << c.name;
        EXPECT_EQ(page->format(), c.format) << c.name;
        const Image& image = *page;
        // Points at the first byte of the bottom-right pixel; the solid pictures must match at
        // both corners.
        const std::uint8_t* last = image.row(image.height() - 1) + (image.width() - 1) * BytesPerPixel(image.format());
        EXPECT_EQ(image.row(0)[0], c.firstSample) << c.name;
        EXPECT_EQ(*last, c.firstSample) << c.name;
        // Stops this scanner before the next case rewrites the configuration.
        scanner.finish();
    }
}

Image ScanOnePage(const std::string& options)
{
    TestBackend backend(options);
    SaneScanner scanner = MakeScanner();
    std::optional<Image> page = scanner.acquirePage();
    EXPECT_TRUE(page) << options << scanner.lastProblem();
    // A failed scan yields a null image, which SamePixels never counts as equal.
    return page ? std::move(*page) : Image();
}

bool SamePixels(const Image& a, const Image& b)
{
    // A null first image is never equal, so two failed scans cannot pass as the same picture.
    return !a.isNull() && a.width() == b.width() && a.height() == b.height() && a.format() == b.format()
        && std::equal(a.data(), a.data() + a.byteCount(), b.data());
}

TEST(SaneScanner, EveryWayOfSendingAPatternGivesTheSamePicture)
{
    // (The colour pattern differs between depths; the grid does not.)
    const std::string pattern = "mode Color\ntest-picture \"Color pattern\"\n";
    const Image onePass = ScanOnePage(pattern + "depth 8\n");
    // Three-pass transfer, in either colour order, and reads limited to 7 bytes at a time must all
    // rebuild exactly the one-pass picture.
    EXPECT_TRUE(SamePixels(onePass, ScanOnePage(pattern + "depth 8\nthree-pass true\n")));
    EXPECT_TRUE(SamePixels(onePass, ScanOnePage(pattern + "depth 8\nthree-pass true\nthree-pass-order BGR\n")));
    EXPECT_TRUE(SamePixels(onePass, ScanOnePage(pattern + "depth 8\nread-limit true\nread-limit-size 7\n")));

    const std::string grid = "mode Gray\ntest-picture \"Grid\"\n";
    const Image grey = ScanOnePage(grid + "depth 8\n");
    // The grid must come out the same at 16-bit and 1-bit depth as at 8-bit depth, once converted
    // to Grey8.
    EXPECT_TRUE(SamePixels(grey, ScanOnePage(grid + "depth 16\n")));
    EXPECT_TRUE(SamePixels(grey, ScanOnePage(grid + "depth 1\n")));
}

TEST(SaneScanner, AHandScannerSendsLinesUntilThePageEnds)
{
    // A hand scanner does not say the page height in advance, so lines are read until the backend
    // ends the page.
    TestBackend backend("mode Gray\ndepth 8\nhand-scanner true\ntest-picture \"Grid\"\n");
    SaneScanner scanner = MakeScanner();
    const std::optional<Image> page = scanner.acquirePage();
    ASSERT_TRUE(page) << scanner.lastProblem();
    EXPECT_GT(page->width(), 0);
    EXPECT_GT(page->height(), 0);
}

TEST(SaneScanner, TheFeederDeliversPagesUntilItIsEmpty)
{
    TestBackend backend("mode Gray\ndepth 8\n");
    SaneScanner scanner = MakeScanner();
    int pages = 0;
    while (scanner.acquirePage()) {
        EXPECT_TRUE(scanner.usesFeeder());
        ++pages;
        // The cap of 20 stops the loop if the feeder never runs empty.
        ASSERT_LE(pages, 20) << "the feeder never ran empty";
    }
    EXPECT_EQ(pages, 10); // the test device's feeder holds ten sheets
    EXPECT_EQ(scanner.lastProblem(), "the document feeder is empty");
}

TEST(SaneScanner, ChoosesTheSourceAndRemembersIt)
{
    TestBackend backend("");
    test::TempDir dir;
    const std::filesystem::path settings = dir / "sys.cho";
    test::WriteFile(settings, "[USER]\r\nZIDONGBAOFEN=1\r\n");

    // The settings file already holds another key, so the test can check that saving the device
    // keeps it.
    SaneScanner scanner = MakeScanner(settings);
    const auto devices = scanner.devices();
    ASSERT_TRUE(devices);
    ASSERT_EQ(devices->size(), 2u);
    EXPECT_EQ(devices->front().name, "test:0");

    // The picker chooses the last device, test:1, and the choice is written under
    // kScannerDeviceKey.
    ASSERT_TRUE(scanner.chooseSource());
    EXPECT_EQ(scanner.deviceName(), "test:1");
    EXPECT_EQ(ReadSettingText(settings, kScannerDeviceKey), "test:1");
    EXPECT_EQ(ReadKey("USER", "ZIDONGBAOFEN", settings), "1");

    // A later run finds the choice in the settings file.
    SaneScanner later(settings, nullptr, nullptr);
    EXPECT_EQ(later.deviceName(), "test:1");

    // Cancelling keeps the earlier choice.
    SaneScanner cancelling(settings, [](const auto&, const std::string&) { return std::nullopt; }, nullptr);
    ASSERT_TRUE(cancelling.chooseSource());
    EXPECT_EQ(cancelling.deviceName(), "test:1");
}

TEST(SaneScanner, WithoutADeviceThereIsNoPageAndAClearMessage)
{
    TestBackend backend("", false);
    SaneScanner scanner = MakeScanner();
    const Result<void> chosen = scanner.chooseSource();
    ASSERT_FALSE(chosen);
    // With no device the error carries a language key, so the caller can show it in the interface
    // language.
    EXPECT_EQ(chosen.error().languageKey, "XUYAOTUXIANGSHURUSHEBEI");
    EXPECT_FALSE(scanner.acquirePage());
    EXPECT_FALSE(scanner.lastProblem().empty());

    // Naming a device that does not exist still gives no page.
    scanner.setDeviceName("test:7");
    EXPECT_FALSE(scanner.acquirePage());
}

// A device that fails while it sends a page (unplugged, jammed, switched off):
// no page, a reason, and the next acquisition returns at once as well.
TEST(SaneScanner, ADeviceFailingInThePageGivesNoPage)
{
    // Each status is injected as the read result while the page is being sent.
    for (const char* status : {"SANE_STATUS_IO_ERROR", "SANE_STATUS_JAMMED", "SANE_STATUS_COVER_OPEN",
                               "SANE_STATUS_NO_DOCS", "SANE_STATUS_EOF"}) {
        SCOPED_TRACE(status);
        TestBackend backend(std::string("mode Gray\ndepth 8\nread-status-code \"") + status + "\"\n");
        SaneScanner scanner = MakeScanner();
        EXPECT_FALSE(scanner.acquirePage());
        EXPECT_FALSE(scanner.lastProblem().empty());
        // The second acquisition also fails at once, without a page.
        EXPECT_FALSE(scanner.acquirePage());
        scanner.finish();
    }
}

TEST(SaneScanner, GradingPagesThatAreNotCardsStopsAtTheFirst)
{
    // The test device's pages are plain pictures, not answer cards: the first
    // page is acquired, cannot be read, is not stored, and the run ends there.
    TestBackend backend("mode Color\ndepth 8\ntest-picture \"Color pattern\"\n");
    test::DataDir data;
    test::WriteFile(data / "ShiJuan/k.CHO", test::QuizKeyText(3, {"1", "2", "3"}));
    test::ScriptedPrompter prompter;
    Workbench bench(data.folder(), test::TestStatusTexts());
    bench.initialiseFileLists("1", "-1", prompter);
    ASSERT_TRUE(bench.hasTemplate());

    SaneScanner scanner = MakeScanner();
    // Scanned pages would be saved under Bmp at a fixed 09:00, named by row.
    const PictureStore store = [&](const ImageView& page, int row) {
        return SaveScannedPage(page, data / "Bmp", ClockReading{9, 0}, row);
    };
    int shown = 0;
    // The first callback counts pages shown; no second callback is given.
    const ScanSummary summary = GradeScannedPages(bench, scanner, prompter, store,
                                                  ScanCallbacks{[&](const Image&) { ++shown; }, nullptr});
    EXPECT_EQ(summary.pagesAcquired, 1);
    EXPECT_EQ(shown, 1);
    // The unreadable page ends the run after one page, with the check-card-or-device message,
    // nothing listed and nothing stored.
    EXPECT_TRUE(summary.unreadablePage);
    EXPECT_EQ(prompter.calls, std::vector<std::string>{"message:QINGJIANCHADATIKAHUOTUXIANGSHURUSHEBEI"});
    EXPECT_EQ(bench.gradingList().rowCount(), 0);
    EXPECT_TRUE(std::filesystem::is_empty(data / "Bmp"));
}

} // namespace
} // namespace tallyon::app

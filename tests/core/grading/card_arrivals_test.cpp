// Files arriving in a watched folder: handed over once each, only when they
// have stopped changing and read completely, in folder-run order.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "grading/card_arrivals.h"
#include "imaging/image_loader.h"
#include "support/page_documents.h"
#include "support/test_support.h"

namespace tallyon {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string Jpeg()
{
    Image image(64, 48, PixelFormat::Grey8);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            image.row(y)[x] = static_cast<std::uint8_t>(x * 4);
    auto bytes = EncodeJpegPlatform(image.view(), 80);
    EXPECT_TRUE(bytes);
    return std::string(bytes->begin(), bytes->end());
}

void Append(const fs::path& file, const std::string& bytes)
{
    std::ofstream out(file, std::ios::binary | std::ios::app);
    out << bytes;
}

std::vector<std::string> Names(const std::vector<fs::path>& files)
{
    std::vector<std::string> names;
    for (const fs::path& file : files)
        names.push_back(file.filename().string());
    return names;
}

class CardArrivalsTest : public ::testing::Test {
protected:
    test::TempDir m_dir;
    ArrivalClock::time_point m_now = ArrivalClock::now();
    CardArrivals m_arrivals{ArrivalOptions{1000ms, 20000ms}};

    void write(const std::string& name, const std::string& bytes)
    {
        Append(m_dir / name, bytes);
        m_arrivals.noteChange(m_dir / name, m_now);
    }
    std::vector<std::string> after(std::chrono::milliseconds wait)
    {
        m_now += wait;
        return Names(m_arrivals.takeReady(m_now));
    }
};

TEST_F(CardArrivalsTest, AFileWrittenInPiecesWithLongPausesIsTakenOnceWhenComplete)
{
    const std::string jpeg = Jpeg();
    const std::size_t third = jpeg.size() / 3;
    write("a.jpg", jpeg.substr(0, third));
    EXPECT_TRUE(after(500ms).empty()) << "still inside the settle time";
    // The writer pauses longer than the settle time: the file is unchanged but
    // has no end-of-image marker yet.
    EXPECT_TRUE(after(3000ms).empty());
    write("a.jpg", jpeg.substr(third, third));
    EXPECT_TRUE(after(5000ms).empty());
    write("a.jpg", jpeg.substr(2 * third));
    EXPECT_TRUE(after(200ms).empty()) << "complete, but not yet settled";
    EXPECT_EQ(after(1000ms), std::vector<std::string>{"a.jpg"});
    // Each name once, even when it is touched again.
    m_arrivals.noteChange(m_dir / "a.jpg", m_now);
    EXPECT_TRUE(after(5000ms).empty());
    EXPECT_EQ(m_arrivals.pendingCount(), 0u);
}

TEST_F(CardArrivalsTest, ChangesSeenOnlyByPollingStillRestartTheSettleTime)
{
    // No event for the second piece: the size change found by takeReady
    // counts as a change all the same.
    const std::string jpeg = Jpeg();
    write("b.jpg", jpeg.substr(0, jpeg.size() - 2));
    EXPECT_TRUE(after(900ms).empty());
    Append(m_dir / "b.jpg", jpeg.substr(jpeg.size() - 2));
    EXPECT_TRUE(after(900ms).empty());
    EXPECT_TRUE(after(500ms).empty()) << "1400 ms since the first piece, 500 since the change was seen";
    EXPECT_EQ(after(600ms), std::vector<std::string>{"b.jpg"});
}

TEST_F(CardArrivalsTest, IncompleteFilesOfEveryKindWaitAndAreGivenUpOnAtLast)
{
    const Image page(40, 30, PixelFormat::Grey8);
    const std::string pdf = test::MakeScanPdf({{Jpeg(), 64, 48, true}, {Jpeg(), 64, 48, true}});
    const std::string tiff = test::MakeTiff({&page, &page});
    write("c.pdf", pdf.substr(0, pdf.size() - 30));          // no "%%EOF" yet
    write("d.tif", tiff.substr(0, tiff.size() - 200));       // the last directory cut off
    write("e.bmp", std::string("BM\x40\x00\x00\x00", 6));    // declares 64 bytes
    write("f.jpg", "\xFF\xD8\xFF\xE0 and not more");
    write("notes.txt", "ignored");
    EXPECT_TRUE(after(5000ms).empty());
    write("c.pdf", pdf.substr(pdf.size() - 30));
    EXPECT_TRUE(after(900ms).empty());
    EXPECT_EQ(after(200ms), (std::vector<std::string>{"c.pdf#1", "c.pdf#2"}));
    EXPECT_EQ(m_arrivals.pendingCount(), 3u);
    // Unchanged for the give-up time: handed over to be reported unreadable,
    // in folder-run order (the TIFF's first page is whole, so it is listed).
    EXPECT_EQ(after(15000ms), (std::vector<std::string>{"f.jpg", "e.bmp", "d.tif#1"}));
}

TEST_F(CardArrivalsTest, TheFolderAtTheStartComesInFolderRunOrderAndVanishedFilesAreForgotten)
{
    const std::string jpeg = Jpeg();
    test::WriteFile(m_dir / "z.jpg", jpeg);
    test::WriteFile(m_dir / "b.pdf", test::MakeScanPdf({{jpeg, 64, 48, true}}));
    test::WriteFile(m_dir / "m.JPG", jpeg);
    test::WriteFile(m_dir / "gone.jpg", jpeg);
    test::WriteFile(m_dir / "page.BMP", std::string("BM\x06\x00\x00\x00", 6));
    m_arrivals.noteFolder(m_dir.path(), m_now);
    fs::remove(m_dir / "gone.jpg");
    EXPECT_EQ(after(1000ms), (std::vector<std::string>{"m.JPG", "z.jpg", "page.BMP", "b.pdf#1"}));
    EXPECT_EQ(m_arrivals.pendingCount(), 0u);
}

} // namespace
} // namespace tallyon

/*
 * Checks that FileFrameSource picks the picture files of a folder by extension and sorts them by
 * name, then plays them as frames. In OnGrab mode each grab moves to the next file and may wrap;
 * in OnStep mode the frame changes only on step(). A file that fails to decode gives a null frame.
 */
#include "imaging/file_frame_source.h"

#include <gtest/gtest.h>

#include "imaging/image_loader.h"
#include "support/test_support.h"

namespace tallyon {
namespace {

// A one-pixel-high picture whose grey tells which file it came from.
void WriteShade(const std::filesystem::path& file, std::uint8_t grey)
{
    Image image(4, 1, PixelFormat::Grey8);
    std::fill_n(image.row(0), 4, grey);
    ASSERT_TRUE(SaveBmp24(image.view(), file));
}

// -1 stands for a null frame, so missing frames fit into the same list of ints as grey values.
int Shade(const Image& image) { return image.isNull() ? -1 : image.view().grey(0, 0); }

TEST(FileFrameSource, PlaysTheFilesOfAFolderInNameOrder)
{
    test::TempDir dir;
    WriteShade(dir / "b.BMP", 20);
    WriteShade(dir / "a.bmp", 10);
    WriteShade(dir / "c.bmp", 30);
    test::WriteFile(dir / "notes.txt", "not a picture");
    test::WriteFile(dir / "d.png", "broken");

    // notes.txt is left out, but d.png counts despite its content, so files are chosen by name,
    // not by content.
    const auto files = FileFrameSource::PictureFiles(dir.path());
    ASSERT_EQ(files.size(), 4u);
    EXPECT_EQ(files[0].filename(), "a.bmp");
    EXPECT_EQ(files[3].filename(), "d.png");

    struct Case {
        const char* name;
        FileFrameSource::Advance advance;
        bool loop;
        std::vector<int> shades; // of successive grabs; -1 = no frame
    };
    // The fourth grab reaches the broken d.png and gives -1; without looping the fifth stays past
    // the end, and with looping it wraps to a.bmp's 10.
    const Case kCases[] = {
        {"every grab advances, the last stays", FileFrameSource::Advance::OnGrab, false, {10, 20, 30, -1, -1}},
        {"every grab advances, looping", FileFrameSource::Advance::OnGrab, true, {10, 20, 30, -1, 10}},
    };
    for (const Case& c : kCases) {
        FileFrameSource source(files, c.advance, c.loop);
        std::vector<int> shades;
        for (std::size_t i = 0; i < c.shades.size(); ++i)
            shades.push_back(Shade(source.grab()));
        EXPECT_EQ(shades, c.shades) << c.name;
    }

    FileFrameSource stepped(files, FileFrameSource::Advance::OnStep);
    EXPECT_EQ(Shade(stepped.grab()), 10);
    EXPECT_EQ(Shade(stepped.grab()), 10);
    stepped.step();
    EXPECT_EQ(Shade(stepped.grab()), 20);
    EXPECT_EQ(stepped.currentFile().filename(), "b.BMP");
}

TEST(FileFrameSource, NoFilesGiveNoFrame)
{
    FileFrameSource none({});
    EXPECT_TRUE(none.grab().isNull());
    none.step();
    // A missing folder gives an empty list, not a failure.
    EXPECT_TRUE(FileFrameSource::PictureFiles("/nonexistent/tallyon").empty());
}

} // namespace
} // namespace tallyon

// Multi-page PDF and TIFF scans read and graded by the batch tool: a stack of
// rendered cards gives, page by page, what the same cards give as separate
// image files, under the page names "FILE#N".

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <thread>
#include <string>
#include <vector>

#include <sys/wait.h>

#include <gtest/gtest.h>

#include "core/grading/bench_fixture.h"
#include "grading/results_set.h"
#include "imaging/card_pages.h"
#include "imaging/image_loader.h"
#include "imaging/page_pictures.h"
#include "recognition/card_reading.h"
#include "shell/data_folder.h"
#include "support/page_documents.h"
#include "support/test_support.h"
#include "template/card_renderer.h"
#include "template/card_template.h"

namespace tallyon {
namespace {

namespace fs = std::filesystem;

// status stays -1 unless the tool exited normally; lines holds stdout split at newlines.
struct BatchRun {
    int status = -1;
    std::vector<std::string> lines;
};

BatchRun RunBatch(const test::TempDir& dir, const std::string& arguments)
{
    const fs::path program = test::BinaryDir() / "bin" / "tallyon-batch";
    // Only stdout is kept; stderr goes to /dev/null.
    const std::string command = "'" + program.string() + "' " + arguments + " >'" + (dir / "out.txt").string()
                                + "' 2>/dev/null";
    const int raw = std::system(command.c_str());
    BatchRun run;
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    const std::string text = test::ReadFile(dir / "out.txt");
    std::size_t start = 0;
    // Only text ended by a newline becomes a line, so a last line without one is dropped.
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        run.lines.push_back(text.substr(start, end - start));
    return run;
}

std::string Quoted(const fs::path& path) { return "'" + path.string() + "'"; }

// `line` with the image name `from` replaced by `to`.
std::string Renamed(std::string line, const std::string& from, const std::string& to)
{
    // Looks for the name with its quotes, so a name that is part of a longer one does not match;
    // only the first match is replaced.
    const std::size_t at = line.find("\"" + from + "\"");
    // at + 1 skips the opening quote; a line without the name comes back unchanged.
    if (at != std::string::npos)
        line.replace(at + 1, from.size(), to);
    return line;
}

// Four cards of the shipped Quiz20 template, rendered at the scanners' 200 dpi
// and stored as JPEG files; the same JPEG data makes up the PDF's pages, and
// their decoded pixels the TIFF's.
class CardPagesCommand : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Quiz20 comes from the source tree's install folder.
        auto quiz = LoadCardTemplateFile(test::SourceDir() / "install/DaTiKa/Quiz20.DTK");
        ASSERT_TRUE(quiz);
        fs::create_directories(m_dir / "cards");
        // Exam numbers 20260001 to 20260004; "34" marks two options and "" leaves a question
        // blank.
        const CardMarks marks[] = {
            {"20260001", {"1", "2", "34", "", "1"}, {}},
            {"20260002", {"4", "", "3"}, {}},
            {"20260003", {"2", "13", "", "4", "4"}, {}},
            {"20260004", {"3", "3", "3"}, {}},
        };
        std::vector<test::PdfPicture> pictures;
        std::vector<Image> decoded;
        RenderOptions options;
        options.dpi = 200;
        for (std::size_t i = 0; i < std::size(marks); ++i) {
            const Image card = RenderCard(*quiz, marks[i], options);
            auto jpeg = EncodeJpegPlatform(card.view(), 85);
            ASSERT_TRUE(jpeg);
            // Names 01.jpg to 04.jpg sort in page order; the leading "0" holds only up to nine
            // cards.
            const std::string name = "0" + std::to_string(i + 1) + ".jpg";
            m_images.push_back(m_dir / "cards" / name);
            test::WriteFile(m_images.back(), std::string(jpeg->begin(), jpeg->end()));
            // The PDF page holds the very JPEG bytes written to the separate file.
            pictures.push_back({std::string(jpeg->begin(), jpeg->end()), card.width(), card.height(), true});
            // The TIFF gets the grey pixels decoded back from the JPEG, so its pages match what
            // the separate files load as.
            auto back = LoadImage(m_images.back(), LoadOptions{.grey = true});
            ASSERT_TRUE(back);
            decoded.push_back(std::move(*back));
        }
        test::WriteFile(m_dir / "stack.pdf", test::MakeScanPdf(pictures));
        // Pointers into decoded, which is not changed after this, so they stay valid for MakeTiff.
        std::vector<const Image*> pages;
        for (const Image& image : decoded)
            pages.push_back(&image);
        test::WriteFile(m_dir / "stack.tif", test::MakeTiff(pages));
    }

    // Every path quoted and followed by a space, ready to end a command.
    std::string separateFiles() const
    {
        std::string list;
        for (const fs::path& image : m_images)
            list += Quoted(image) + " ";
        return list;
    }

    test::TempDir m_dir;
    std::vector<fs::path> m_images;
};

TEST_F(CardPagesCommand, PdfAndTiffPagesReadAsTheSeparateImages)
{
    // Two jobs read at once; the output must still come in input order for the comparison below.
    const std::string read = "read --template Quiz20 --data " + Quoted(test::SourceDir() / "install") + " --jobs 2 ";
    const BatchRun separate = RunBatch(m_dir, read + separateFiles());
    ASSERT_EQ(separate.status, 0);
    ASSERT_EQ(separate.lines.size(), 4u);
    for (const char* stack : {"stack.pdf", "stack.tif"}) {
        SCOPED_TRACE(stack);
        const BatchRun pages = RunBatch(m_dir, read + Quoted(m_dir / stack));
        ASSERT_EQ(pages.status, 0);
        ASSERT_EQ(pages.lines.size(), 4u);
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_NE(separate.lines[i].find("\"status\": \"ok\""), std::string::npos) << separate.lines[i];
            const std::string page = (m_dir / stack).string() + "#" + std::to_string(i + 1);
            // A page's line must equal its separate file's line but for the image name, e.g.
            // ".../stack.pdf#2" for 02.jpg.
            EXPECT_EQ(pages.lines[i], Renamed(separate.lines[i], m_images[i].string(), page));
        }
    }
}

TEST_F(CardPagesCommand, GradingAFolderNamesThePagesInTheSavedSet)
{
    const fs::path data = m_dir / "data";
    fs::create_directories(data);
    // A data folder of its own, with the shipped templates, a language file and the empty key,
    // list and results folders.
    fs::copy(test::SourceDir() / "install/DaTiKa", data / "DaTiKa");
    fs::copy_file(test::SourceDir() / "install/Language.en.txt", data / "Language.txt");
    for (const char* folder : {"ShiJuan", "MingCe", "ChengJi"})
        fs::create_directories(data / folder);
    // A key of three questions, two points each; only those three answers are graded.
    test::WriteFile(data / "ShiJuan/quiz.CHO",
                    "[main]\r\nDATIKALEIXINGXUHAO=2\r\nZONGTS= 3\r\nMARK= 2\r\n[DATA]\r\n1DA=1\r\n2DA=2\r\n3DA=34\r\n");
    // A folder with one JPEG, the PDF stack and a damaged PDF: the JPEG first,
    // then the PDFs in name order; the damaged one is one unreadable card.
    const fs::path folder = m_dir / "inbox";
    fs::create_directories(folder);
    // z.jpg is the fourth card.
    fs::copy_file(m_images[3], folder / "z.jpg");
    fs::copy_file(m_dir / "stack.pdf", folder / "b.pdf");
    // Starts like a PDF but ends early, so it is read as damaged.
    test::WriteFile(folder / "a.pdf", "%PDF-1.4\ncut off in the middle of the scan");
    const BatchRun run = RunBatch(m_dir, "grade --key quiz --save scans --data " + Quoted(data) + " " + Quoted(folder));
    ASSERT_EQ(run.status, 0);
    ASSERT_EQ(run.lines.size(), 6u);
    // The JPEG comes first despite its name, then the PDFs in name order, each page of b.pdf as
    // its own card.
    const std::string expected[] = {"z.jpg", "a.pdf", "b.pdf#1", "b.pdf#2", "b.pdf#3", "b.pdf#4"};
    for (std::size_t i = 0; i < 6; ++i)
        EXPECT_EQ(run.lines[i].rfind("{\"image\": \"" + (folder / expected[i]).string() + "\", ", 0), 0u)
            << run.lines[i];
    EXPECT_NE(run.lines[1].find("\"status\": \"unreadable\", \"reason\": \"" + (folder / "a.pdf").string()
                                + ": the PDF is damaged"),
              std::string::npos)
        << run.lines[1];
    // Card 1 was marked for five questions, but only the key's three answers appear.
    EXPECT_NE(run.lines[2].find("\"exam_number\": \"20260001\", \"answers\": [\"1\", \"2\", \"34\"]"),
              std::string::npos)
        << run.lines[2];

    MergedResults merged;
    AnswerKey key;
    AnswerMatrix answers;
    ScoreMatrix scores;
    GradingList list;
    // The saved set read back from disk, not from the tool's output.
    LoadResultsSet(ResultsPaths(DataFolder(data), "scans"), ResultsTables{merged, key, answers, scores, list, StatusTexts{}});
    // The damaged PDF keeps its row, giving six.
    ASSERT_EQ(list.rowCount(), 6);
    std::vector<std::string> images;
    for (int row = 1; row <= 6; ++row)
        images.push_back(list.card(row).image);
    EXPECT_NE(std::find(images.begin(), images.end(), (folder / "b.pdf#3").string()), images.end());
    // The page names are stored in the set's .JAN file.
    EXPECT_NE(test::ReadFile(data / "ChengJi/scans.JAN").find("b.pdf#4"), std::string::npos);

    // The save kept each page as its own JPEG in the picture folder (a scanned
    // page as its very bytes); the damaged PDF and the JPEG file need none.
    for (int page = 1; page <= 4; ++page)
        EXPECT_EQ(test::ReadFile(data / "Bmp" / PageCopyName("scans", CardPageName(folder / "b.pdf", page))),
                  test::ReadFile(m_images[static_cast<std::size_t>(page - 1)]))
            << page;
    // Exactly four copies: one per PDF page, none for z.jpg or a.pdf.
    EXPECT_EQ(std::distance(fs::directory_iterator(data / "Bmp"), fs::directory_iterator()), 4);

    // With the PDF gone, the set loaded again shows its cards from the copies,
    // and they read as the cards they are.
    fs::remove(folder / "b.pdf");
    test::ScriptedPrompter prompter;
    // With b.pdf removed, the pictures can only come from the copies in the picture folder.
    Workbench bench(DataFolder(data), test::TestStatusTexts());
    bench.initialiseFileLists("-1", "-1", prompter);
    ASSERT_TRUE(bench.selectResultsFile(1, prompter));
    auto quiz = LoadCardTemplateFile(test::SourceDir() / "install/DaTiKa/Quiz20.DTK");
    ASSERT_TRUE(quiz);
    for (int page = 1; page <= 4; ++page) {
        const fs::path name = CardPageName(folder / "b.pdf", page);
        const auto shown = bench.loadCardPicture(name, LoadOptions{.grey = true});
        ASSERT_TRUE(shown) << name;
        const auto original = LoadImage(m_images[static_cast<std::size_t>(page - 1)], LoadOptions{.grey = true});
        ASSERT_TRUE(original);
        EXPECT_EQ(shown->width(), original->width());
        EXPECT_EQ(shown->height(), original->height());
        const CardReading reading = ReadCard(shown->view(), *quiz, ReadOptions{});
        // Page 1 reads as 20260001, page 4 as 20260004.
        EXPECT_EQ(reading.examNumber, "2026000" + std::to_string(page)) << name;
        // The overlay of a card read from the PDF places its cells on the copy
        // as on the page itself.
        const CardReading first = ReadCard(original->view(), *quiz, ReadOptions{});
        // One geometry, from reading the original page, is applied to both images, so any
        // difference in centres comes from the images alone.
        const CardGeometry geometry = GeometryOf(first, ReadOptions{});
        const std::vector<CellCentre> onCopy = CellCentresOf(shown->view(), *quiz, geometry);
        const std::vector<CellCentre> onPage = CellCentresOf(original->view(), *quiz, geometry);
        ASSERT_FALSE(onCopy.empty());
        ASSERT_EQ(onCopy.size(), onPage.size());
        for (std::size_t i = 0; i < onCopy.size(); ++i)
            EXPECT_TRUE(onCopy[i].centre.x == onPage[i].centre.x && onCopy[i].centre.y == onPage[i].centre.y) << i;
    }
}

// A save that cannot keep the pages' pictures writes the set and says which
// pages have none, and the run fails.
TEST_F(CardPagesCommand, ASaveThatCannotKeepThePagesSaysSo)
{
    const fs::path data = m_dir / "data";
    fs::create_directories(data);
    fs::copy(test::SourceDir() / "install/DaTiKa", data / "DaTiKa");
    for (const char* folder : {"ShiJuan", "MingCe", "ChengJi"})
        fs::create_directories(data / folder);
    // A plain file named Bmp, so the picture folder cannot be created.
    test::WriteFile(data / "Bmp", "a file where the picture folder should be");
    test::WriteFile(data / "ShiJuan/quiz.CHO",
                    "[main]\r\nDATIKALEIXINGXUHAO=2\r\nZONGTS= 3\r\nMARK= 2\r\n[DATA]\r\n1DA=1\r\n2DA=2\r\n3DA=34\r\n");
    // stderr is kept to check the message; stdout is dropped.
    const std::string command = Quoted(test::BinaryDir() / "bin" / "tallyon-batch") + " grade --key quiz --save tif --data "
                                + Quoted(data) + " " + Quoted(m_dir / "stack.tif") + " >/dev/null 2>"
                                + Quoted(m_dir / "err.txt");
    const int raw = std::system(command.c_str());
    // The run must exit normally with a non-zero status.
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) != 0);
    const std::string errors = test::ReadFile(m_dir / "err.txt");
    EXPECT_NE(errors.find("the results set 'tif' was saved, but these pages have no copy of their picture"),
              std::string::npos)
        << errors;
    // Each of the TIFF's four pages is named, followed by ": ".
    for (int page = 1; page <= 4; ++page)
        EXPECT_NE(errors.find(CardPageName(m_dir / "stack.tif", page).string() + ": "), std::string::npos) << errors;
    // The set itself was still written, with the TIFF's page names.
    EXPECT_NE(test::ReadFile(data / "ChengJi/tif.JAN").find("stack.tif#4"), std::string::npos);
}

// A scanner writing into a watched folder slowly, in pieces, with pauses
// longer than the time a file must stay unchanged: every card is read once,
// and only when complete.
TEST_F(CardPagesCommand, WatchedFolderReadsFilesCopiedInSlowlyOnceWhenComplete)
{
    const fs::path data = m_dir / "data";
    fs::create_directories(data);
    fs::copy(test::SourceDir() / "install/DaTiKa", data / "DaTiKa");
    for (const char* folder : {"ShiJuan", "MingCe", "ChengJi"})
        fs::create_directories(data / folder);
    test::WriteFile(data / "ShiJuan/quiz.CHO",
                    "[main]\r\nDATIKALEIXINGXUHAO=2\r\nZONGTS= 3\r\nMARK= 2\r\n[DATA]\r\n1DA=1\r\n2DA=2\r\n3DA=34\r\n");
    const fs::path inbox = m_dir / "inbox";
    fs::create_directories(inbox);
    // Present before the watch starts, so it must be read first.
    fs::copy_file(m_images[1], inbox / "early.jpg"); // there before the watch starts

    BatchRun run;
    // RunBatch blocks until the tool exits, so it runs on its own thread while this one copies;
    // the tool has to end by itself for join to return.
    std::thread watcher([&] {
        run = RunBatch(m_dir, "grade --key quiz --save watched --settle 0.2 --idle-exit 2.5 --data " + Quoted(data)
                                  + " --watch " + Quoted(inbox));
    });
    // Lets the watch start and read early.jpg before any copy begins.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    // Writes in `pieces` flushed parts with a 450 ms pause after each, longer than the 0.2 s
    // settle time, so a half-written file stays unchanged long enough to be picked up early.
    const auto copySlowly = [&](const fs::path& from, const std::string& name, int pieces) {
        const std::string bytes = test::ReadFile(from);
        std::ofstream out(inbox / name, std::ios::binary);
        // The + 1 keeps the piece size above zero for tiny files and holds the writes to at most
        // `pieces`: 1000 bytes in 3 pieces gives 334, 334 and 332.
        const std::size_t piece = bytes.size() / static_cast<std::size_t>(pieces) + 1;
        for (std::size_t at = 0; at < bytes.size(); at += piece) {
            out.write(bytes.data() + at, static_cast<std::streamsize>(std::min(piece, bytes.size() - at)));
            out.flush();
            std::this_thread::sleep_for(std::chrono::milliseconds(450));
        }
    };
    copySlowly(m_images[0], "late.jpg", 3);
    copySlowly(m_dir / "stack.pdf", "stack.pdf", 4);
    copySlowly(m_dir / "stack.tif", "stack.tif", 4);
    watcher.join();

    ASSERT_EQ(run.status, 0);
    std::map<std::string, int> seen;
    for (const std::string& line : run.lines) {
        // Every line must be a good read; a file read before it was complete would not give this
        // status.
        EXPECT_NE(line.find("\"status\": \"ok\""), std::string::npos) << line;
        const std::size_t start = line.find(inbox.string());
        ASSERT_NE(start, std::string::npos) << line;
        const std::size_t end = line.find('"', start);
        // The name after the inbox folder and its separator, up to the closing quote: "late.jpg"
        // or "stack.pdf#3".
        ++seen[line.substr(start + inbox.string().size() + 1, end - start - inbox.string().size() - 1)];
    }
    // Each file or page exactly once: a second reading of a growing file would count 2.
    const std::map<std::string, int> expected = {
        {"early.jpg", 1},   {"late.jpg", 1},    {"stack.pdf#1", 1}, {"stack.pdf#2", 1}, {"stack.pdf#3", 1},
        {"stack.pdf#4", 1}, {"stack.tif#1", 1}, {"stack.tif#2", 1}, {"stack.tif#3", 1}, {"stack.tif#4", 1}};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(run.lines.front().find("early.jpg") != std::string::npos, true) << "the folder's files come first";

    // The set saved after the last batch holds every card.
    MergedResults merged;
    AnswerKey key;
    AnswerMatrix answers;
    ScoreMatrix scores;
    GradingList list;
    LoadResultsSet(ResultsPaths(DataFolder(data), "watched"), ResultsTables{merged, key, answers, scores, list, StatusTexts{}});
    // Ten cards: two JPEG files and four pages in each stack.
    EXPECT_EQ(list.rowCount(), 10);
}

} // namespace
} // namespace tallyon

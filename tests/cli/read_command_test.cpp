// Smoke tests of "tallyon-batch read": cards rendered from a shipped template
// are read by the program as a user would run it.

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "imaging/image_loader.h"
#include "support/pencil_traces.h"
#include "support/test_support.h"
#include "../core/recognition/synthetic_card.h"
#include "template/card_layout.h"
#include "template/card_renderer.h"
#include "template/card_template.h"

namespace tallyon {
namespace {

namespace fs = std::filesystem;

struct ReadRun {
    int status = -1;
    std::string output;
};

// Runs tallyon-batch with `arguments` (already quoted) and captures stdout.
ReadRun RunBatch(const std::string& arguments)
{
    const fs::path program = test::BinaryDir() / "bin" / "tallyon-batch";
    // Single quotes keep a program path with spaces as one shell word. Stderr is discarded so
    // `output` holds stdout alone, which lets the usage-error test expect an empty string even
    // when the tool prints messages.
    const std::string command = "'" + program.string() + "' " + arguments + " 2>/dev/null";
    ReadRun run;
    FILE* pipe = popen(command.c_str(), "r");
    // If the shell cannot be started, the run keeps status -1 and empty output, so every status
    // check in the tests fails.
    if (!pipe)
        return run;
    char buffer[4096];
    // Reads until fread returns 0, at end of stream or on error, and appends exactly n bytes each
    // time, so output is not cut at a NUL.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        run.output.append(buffer, n);
    const int raw = pclose(pipe);
    // pclose returns a wait status, not the exit code. A child ended by a signal maps to -1, so it
    // can never pass for the statuses 0, 1 or 2 the tests expect.
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return run;
}

std::string Quoted(const fs::path& path) { return "'" + path.string() + "'"; }

// Points the tool at the source tree's install folder, where the template named Quiz20 lives as
// DaTiKa/Quiz20.DTK.
std::string DataOption() { return "--data " + Quoted(test::SourceDir() / "install"); }

// The doubt fields of a card read cleanly.
const std::string kCleanDoubt =
    ", \"quality\": 1.00, \"review\": false, \"doubtful\": {\"exam_number\": [], \"answers\": [], \"items\": []}";

// SetUp builds one folder holding three images and a text file, and keeps broken.png outside it. A
// failed ASSERT here skips the test body.
class ReadCommand : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto loaded = LoadCardTemplateFile(test::SourceDir() / "install" / "DaTiKa" / "Quiz20.DTK");
        ASSERT_TRUE(loaded);
        m_template = *loaded;
        // The folder holds 001.png, 002.JPG, 003.png and notes.txt; the tests expect lines for the
        // three images only, in this name order.
        fs::create_directory(m_dir / "cards");
        RenderOptions options;
        options.dpi = 150;
        // An empty answer string leaves question 2 unmarked. The item marks are one-based: {1} and
        // {8} in the first item come out as labels[0] + labels[7], and {2} in the second as
        // subjects[1].
        CardMarks first{"20261234", {"1", "", "24", "3"}, {{{1}, {8}}, {{2}}}};
        ASSERT_TRUE(SavePng(RenderCard(m_template, first, options).view(), m_dir / "cards" / "001.png"));
        CardMarks second{"87654321", {"4", "13"}, {{{10}, {1}}, {{5}}}};
        // The second card is turned upside down, saved as JPEG at quality 75 and given an
        // upper-case extension, yet it must still read as ok.
        auto jpeg = EncodeJpegPlatform(RenderCard(m_template, second, options).view().rotated(180), 75);
        ASSERT_TRUE(jpeg);
        test::WriteFile(m_dir / "cards" / "002.JPG", std::string(jpeg->begin(), jpeg->end()));
        // All-white page with no marks; the tool reports it as "unreadable".
        Image blank(400, 560, PixelFormat::Grey8);
        std::fill(blank.data(), blank.data() + blank.byteCount(), std::uint8_t{255});
        ASSERT_TRUE(SavePng(blank.view(), m_dir / "cards" / "003.png"));
        test::WriteFile(m_dir / "cards" / "notes.txt", "not a card");
        // Starts like a PNG file but holds no image; given on the command line, it still yields an
        // "unreadable" line.
        test::WriteFile(m_dir / "broken.png", "\x89PNG but not really");
    }

    // The JSON line of a card read right: 20 answers, two items.
    std::string OkLine(const std::string& image, const std::string& exam, const std::vector<std::string>& answers,
                       const std::string& items)
    {
        // Builds the exact expected line. Answers past the end of `answers` are written as "", so
        // {"4", "13"} becomes "4", "13" followed by 18 empty strings for the 20 questions.
        std::string line = "{\"image\": \"" + image + "\", \"status\": \"ok\", \"exam_number\": \"" + exam
            + "\", \"answers\": [";
        for (int q = 0; q < m_template.questions; ++q)
            line += std::string(q ? ", " : "") + "\"" + (q < static_cast<int>(answers.size()) ? answers[q] : "") + "\"";
        return line + "], \"items\": [" + items + "]" + kCleanDoubt + "}";
    }

    test::TempDir m_dir;
    CardTemplate m_template;
};

TEST_F(ReadCommand, PrintsOneJsonLinePerImageInInputOrderForAnyNumberOfThreads)
{
    const std::string folder = (m_dir / "cards").string();
    const std::string broken = (m_dir / "broken.png").string();
    // The folder comes before broken.png, and the expected lines follow that argument order,
    // whatever the job count.
    const ReadRun run = RunBatch("read --template Quiz20 " + DataOption() + " --jobs 2 " + Quoted(folder) + " "
                                 + Quoted(broken));
    ASSERT_EQ(run.status, 0) << run.output;

    std::vector<std::string> lines;
    // Only text ending in '\n' counts as a line, so a final line without a newline would be
    // dropped and the size check would fail.
    for (std::size_t start = 0, end; (end = run.output.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(run.output.substr(start, end - start));
    // Three images from the folder plus broken.png; notes.txt must give no line.
    ASSERT_EQ(lines.size(), 4u) << run.output;
    const auto& labels = m_template.items[0].labels; // the class code: two fields of digits
    const auto& subjects = m_template.items[1].labels;
    EXPECT_EQ(lines[0], OkLine(folder + "/001.png", "20261234", {"1", "", "24", "3"},
                               "\"" + labels[0] + labels[7] + "\", \"" + subjects[1] + "\""));
    EXPECT_EQ(lines[1], OkLine(folder + "/002.JPG", "87654321", {"4", "13"},
                               "\"" + labels[9] + labels[0] + "\", \"" + subjects[4] + "\""));
    // rfind at position 0 is a prefix check, so the wording of the reason is not pinned.
    EXPECT_EQ(lines[2].rfind("{\"image\": \"" + folder + "/003.png\", \"status\": \"unreadable\", \"reason\": \"", 0), 0u)
        << lines[2];
    EXPECT_EQ(lines[3].rfind("{\"image\": \"" + broken + "\", \"status\": \"unreadable\", \"reason\": \"", 0), 0u)
        << lines[3];

    // One thread and the exact grid give the same lines for these cards.
    EXPECT_EQ(RunBatch("read --template Quiz20 " + DataOption() + " --jobs 1 " + Quoted(folder) + " " + Quoted(broken))
                  .output,
              run.output);
    // A template given by its file path needs no --data option.
    const std::string byPath = Quoted(test::SourceDir() / "install" / "DaTiKa" / "Quiz20.DTK");
    EXPECT_EQ(RunBatch("read --grid exact --template " + byPath + " " + Quoted(folder) + " " + Quoted(broken)).output,
              run.output);
}

// The synthetic test card (tests/core/recognition/synthetic_card.h) as a
// template file.
std::string SyntheticTemplateText()
{
    // Template for the synthetic card, kept byte for byte in step with synthetic_card.h.
    std::string text = "[MAIN]\nADD_IN=1\nBIAOTOUHANGSHU=1\nSHUIPINGDANYUANGESHU=14\nCHUIZHIDANYUANGESHU=12\n"
                       "KAOHAOWEISHU=3\nMEITIXUANXIANGSHU=4\nKAOHAOFANGXIANG=CHUIZHI\nDAANFANGXIANG=0\n"
                       "DAANCHUSHIZHI=0\nDTK_ZONGTISHU=10\n[KAOHAOWEIZHI]\n1X=2\n1Y=1\n2X=3\n2Y=1\n3X=4\n3Y=1\n"
                       "[DAANWEIZHI]\n";
    // Places question q at X=7, Y=q, so question 1 is on row 1 and question 10 on row 10.
    for (int q = 1; q <= 10; ++q)
        text += std::to_string(q) + "X=7\n" + std::to_string(q) + "Y=" + std::to_string(q) + "\n";
    text += "[ADD_IN_1]\nNAME=Group\nFIELDS=1\nEVALUATION2=1\noption=5\naspect=1\n1X=12\n1Y=2\n"
            "1=1\n2=2\n3=3\n4=4\n5=5\n";
    return text;
}

// A card without an orientation block (no corner strictly darkest) is read in
// the orientation of the card before it, whatever the number of threads.
TEST_F(ReadCommand, ACardWithoutItsBlockTakesTheOrientationOfTheCardBefore)
{
    test::WriteFile(m_dir / "Synthetic.DTK", SyntheticTemplateText());
    // Exam number 407, the first three questions marked, and option 3 in the single item, which
    // the expected line shows as "3".
    const auto marks = test::SyntheticMarks("407", {"1", "", "24"}, {3});
    test::SyntheticLayout layout;
    fs::create_directory(m_dir / "turned");
    // This first card keeps its block, so its upside-down orientation can be detected.
    ASSERT_TRUE(SavePng(test::DrawSyntheticCard(layout, marks).view().rotated(180), m_dir / "turned" / "1.png"));
    // With blockSize 0 the second card has no block. It must come after 1.png in name order so
    // that it takes that card's orientation, even when two jobs read both cards at once.
    layout.blockSize = 0;
    ASSERT_TRUE(SavePng(test::DrawSyntheticCard(layout, marks).view().rotated(180), m_dir / "turned" / "2.png"));

    const std::string arguments = "read --template " + Quoted(m_dir / "Synthetic.DTK") + " --jobs ";
    const std::string folder = " " + Quoted(m_dir / "turned");
    const ReadRun one = RunBatch(arguments + "1" + folder);
    const ReadRun two = RunBatch(arguments + "2" + folder);
    EXPECT_EQ(one.output, two.output);
    // Only the first three of the ten answers are marked. Both cards must give this same reading,
    // so only the image path differs between the two lines.
    const std::string reading = "\"status\": \"ok\", \"exam_number\": \"407\", \"answers\": [\"1\", \"\", \"24\", \"\", "
                                "\"\", \"\", \"\", \"\", \"\", \"\"], \"items\": [\"3\"]"
        + kCleanDoubt + "}";
    const std::string folderText = (m_dir / "turned").string();
    EXPECT_EQ(one.output, "{\"image\": \"" + folderText + "/1.png\", " + reading + "\n{\"image\": \"" + folderText
                              + "/2.png\", " + reading + "\n");
}

// A card with a faint mark and an erased one, and a card of another type:
// each is read, and its line says what to check.
TEST_F(ReadCommand, DoubtfulPlacesAndACardOfAnotherTypeAreFlagged)
{
    RenderOptions options;
    options.dpi = 150;
    CardMarks marks{"20261234", {"1", "", "24", "3"}, {{{1}, {8}}, {{2}}}};
    Image card = RenderCard(m_template, marks, options);
    // A faint mark on question 2 (option B), an erased mark beside the mark of
    // question 4 (option A), and exam-number digit 3 left faint.
    marks.examNumber[2] = ' ';
    // Exam-number digit 3 is blanked so that only the faint trace added below stands in its place.
    card = RenderCard(m_template, marks, options);
    // Cells are zero-based: question index 1, option 1 is question 2, option B; question index 3,
    // option 0 is question 4, option A. The output lists doubtful places one-based, as [2, 4] and
    // [3].
    test::AddPencilTraces(card, m_template,
                          {{AnswerOptionCell(m_template, 1, 1), 0.35, test::TraceKind::FaintMark},
                           {AnswerOptionCell(m_template, 3, 0), 0.25, test::TraceKind::ErasedMark},
                           {*ExamDigitCell(m_template, 2, 6), 0.4, test::TraceKind::FaintMark}},
                          options.dpi);
    ASSERT_TRUE(SavePng(card.view(), m_dir / "faint.png"));
    // A card of another template, read below with --template Quiz20.
    auto other = LoadCardTemplateFile(test::SourceDir() / "install" / "DaTiKa" / "Exam50.DTK");
    ASSERT_TRUE(other);
    ASSERT_TRUE(SavePng(RenderCard(*other, CardMarks{"11223344", {"1", "2", "3", "4"}, {}}, options).view(),
                        m_dir / "exam50.png"));

    const ReadRun run = RunBatch("read --template Quiz20 " + DataOption() + " " + Quoted(m_dir / "faint.png") + " "
                                 + Quoted(m_dir / "exam50.png"));
    ASSERT_EQ(run.status, 0);
    // The first line belongs to faint.png; everything after it, including its newline, is taken as
    // the Exam50 card's line.
    const std::size_t end = run.output.find('\n');
    ASSERT_NE(end, std::string::npos) << run.output;
    const std::string faint = run.output.substr(0, end), foreign = run.output.substr(end + 1);
    EXPECT_NE(faint.find(", \"review\": true, \"doubtful\": {\"exam_number\": [3], \"answers\": [2, 4], "
                         "\"items\": []}}"),
              std::string::npos)
        << faint;
    // A card of another type is still read with status ok, but it is marked for review and given a
    // reason.
    EXPECT_NE(foreign.find("\"status\": \"ok\""), std::string::npos) << foreign;
    EXPECT_NE(foreign.find("\"review\": true"), std::string::npos) << foreign;
    EXPECT_NE(foreign.find("\"reason\": \"does not look like a card of template Quiz20\"}"), std::string::npos)
        << foreign;
}

TEST_F(ReadCommand, UsageErrorsAndAMissingTemplate)
{
    const std::string card = Quoted(m_dir / "cards" / "001.png");
    struct Case { const char* name; std::string arguments; int status; };
    // Status 2 marks a malformed command line. Status 1 marks a template that cannot be found,
    // including a name that contains a path.
    const Case kCases[] = {
        {"no template", "read " + card, 2},
        {"no images", "read --template Quiz20", 2},
        {"bad grid", "read --template Quiz20 --grid curved " + card, 2},
        {"zero jobs", "read --template Quiz20 --jobs 0 " + card, 2},
        {"jobs not a number", "read --template Quiz20 --jobs 2x " + card, 2},
        {"unknown option", "read --template Quiz20 --fast " + card, 2},
        {"missing template", "read --template NoSuchCard " + DataOption() + " " + card, 1},
        {"template name with a path", "read --template ../DaTiKa/Quiz20 " + DataOption() + " " + card, 1},
    };
    for (const Case& c : kCases) {
        const ReadRun run = RunBatch(c.arguments);
        EXPECT_EQ(run.status, c.status) << c.name;
        // Messages go to stderr, which RunBatch discards, so a failing run must print nothing on
        // stdout.
        EXPECT_EQ(run.output, "") << c.name;
    }
}

} // namespace
} // namespace tallyon

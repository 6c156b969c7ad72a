// Smoke tests of "tallyon-batch grade": rendered cards graded as a user would
// run the tool, its JSON lines, its table and the results set it saves.

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "common/files.h"
#include "grading/results_set.h"
#include "imaging/image_loader.h"
#include "shell/data_folder.h"
#include "support/test_support.h"
#include "template/card_renderer.h"
#include "support/list_text.h"

namespace tallyon {
namespace {

namespace fs = std::filesystem;

struct BatchRun {
    int status;
    std::string output;
    std::string errors;
};

BatchRun RunBatch(const test::TempDir& dir, const std::string& arguments)
{
    const fs::path program = test::BinaryDir() / "bin" / "tallyon-batch";
    const std::string command = "'" + program.string() + "' " + arguments + " >'" + (dir / "stdout.txt").string()
                                + "' 2>'" + (dir / "stderr.txt").string() + "'";
    const int raw = std::system(command.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, test::ReadFile(dir / "stdout.txt"), test::ReadFile(dir / "stderr.txt")};
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

// A data folder with the shipped templates and language files, a key for
// Quiz20 (3 questions, 2 points each) and a roster.
struct GradeData {
    test::TempDir dir;
    fs::path data = dir / "data";

    GradeData()
    {
        fs::create_directories(data);
        fs::copy(test::SourceDir() / "install/DaTiKa", data / "DaTiKa");
        fs::copy_file(test::SourceDir() / "install/Language.en.txt", data / "Language.txt");
        for (const char* folder : {"ShiJuan", "MingCe", "ChengJi", "cards"})
            fs::create_directories(data / folder);
        test::WriteFile(data / "ShiJuan/quiz.CHO",
                        "[main]\r\nDATIKALEIXINGXUHAO=2\r\nZONGTS= 3\r\nMARK= 2\r\n[DATA]\r\n1DA=1\r\n2DA=2\r\n3DA=34\r\n");
        test::WriteFile(data / "MingCe/class.TXT", "\"20260001\",\"Li \"\"Jr\"\"\",\"1\",\"\"\r\n");
        auto quiz = LoadCardTemplate(data, "Quiz20");
        EXPECT_TRUE(quiz);
        card(*quiz, "20260001", {"1", "2", "34"}, "b.jpg");
        card(*quiz, "20260002", {"1", "", "3"}, "a \"quoted\".jpg");
        test::WriteFile(data / "cards/c.jpg", "broken");
    }

    void card(const CardTemplate& quiz, std::string examNumber, std::vector<std::string> answers, const std::string& name)
    {
        CardMarks marks;
        marks.examNumber = std::move(examNumber);
        marks.answers = std::move(answers);
        RenderOptions options;
        options.dpi = 120;
        const Image page = RenderCard(quiz, marks, options);
        auto jpeg = EncodeJpegPlatform(page.view(), 90);
        ASSERT_TRUE(jpeg);
        ASSERT_TRUE(WriteFileAtomic(data / "cards" / name,
                                    std::string_view(reinterpret_cast<const char*>(jpeg->data()), jpeg->size())));
    }

    std::string options() const { return "--data '" + data.string() + "' "; }
};

TEST(GradeCommand, PrintsOneJsonLinePerCardAndSavesTheSet)
{
    GradeData g;
    const BatchRun run = RunBatch(g.dir, "grade --key quiz --roster class --jobs 2 --save run1 " + g.options() + "'"
                                             + (g.data / "cards").string() + "'");
    ASSERT_EQ(run.status, 0) << run.errors;
    const auto lines = Lines(run.output);
    ASSERT_EQ(lines.size(), 3u) << run.output;
    const std::string cards = (g.data / "cards").string();
    EXPECT_EQ(lines[0], "{\"image\": \"" + cards + "/a \\\"quoted\\\".jpg\", \"status\": \"ok\", \"exam_number\": "
                        "\"20260002\", \"answers\": [\"1\", \"\", \"3\"], \"items\": [\"\", \"\"], \"score\": 2, "
                        "\"status_text\": \"Normal\"}");
    EXPECT_NE(lines[1].find("\"exam_number\": \"20260001\", \"answers\": [\"1\", \"2\", \"34\"]"), std::string::npos);
    EXPECT_NE(lines[1].find("\"score\": 6,"), std::string::npos);
    EXPECT_NE(lines[2].find("\"status\": \"unreadable\", \"reason\": \""), std::string::npos) << lines[2];
    EXPECT_NE(lines[2].find("\"status_text\": \"Not recognised\""), std::string::npos) << lines[2];

    // The saved set holds the cards and the roster's names, as the program opens it.
    MergedResults merged;
    AnswerKey key;
    AnswerMatrix answers;
    ScoreMatrix scores;
    GradingList list;
    LoadResultsSet(ResultsPaths(DataFolder(g.data), "run1"), ResultsTables{merged, key, answers, scores, list, test::TestStatusTexts()});
    EXPECT_EQ(list.rowCount(), 3);
    EXPECT_EQ(key.questionCount, 3);
    ASSERT_EQ(merged.rowCount(), 2);
    EXPECT_EQ(merged.cell(1, kMergedName), "Li \"Jr\"");
    EXPECT_EQ(merged.cell(1, kMergedTotal), "7");
    EXPECT_EQ(merged.cell(1, kMergedRank), "1");
    EXPECT_EQ(answers.at(2, 3), "34");
}

TEST(GradeCommand, OutputIsTheSameForAnyNumberOfJobs)
{
    GradeData g;
    const std::string cards = "'" + (g.data / "cards").string() + "'";
    const BatchRun one = RunBatch(g.dir, "grade --key quiz --jobs 1 " + g.options() + cards);
    ASSERT_EQ(one.status, 0) << one.errors;
    for (const char* jobs : {"2", "4"})
        EXPECT_EQ(RunBatch(g.dir, "grade --key quiz --jobs " + std::string(jobs) + " " + g.options() + cards).output,
                  one.output)
            << jobs << " jobs";
}

// A set saved with one shipped language file shows the same statuses with the
// other, through "show", both ways round; a status of no known language is
// reported, never taken for another.
TEST(ShowCommand, StatusesSurviveAChangeOfLanguage)
{
    struct Case { const char* name; const char* savedWith; const char* shownWith; const char* normal; const char* unreadable; };
    const Case kCases[] = {
        {"Chinese to English", "Language.txt", "Language.en.txt", "Normal", "Not recognised"},
        {"English to Chinese", "Language.en.txt", "Language.txt", "正常", "无法识别"},
    };
    for (const Case& c : kCases) {
        GradeData g;
        fs::copy_file(test::SourceDir() / "install" / c.savedWith, g.data / "Language.txt",
                      fs::copy_options::overwrite_existing);
        ASSERT_EQ(RunBatch(g.dir, "grade --key quiz --save run1 " + g.options() + "'" + (g.data / "cards").string()
                                      + "'").status,
                  0);
        fs::copy_file(test::SourceDir() / "install" / c.shownWith, g.data / "Language.txt",
                      fs::copy_options::overwrite_existing);
        const BatchRun run = RunBatch(g.dir, "show --results run1 " + g.options());
        ASSERT_EQ(run.status, 0) << c.name << ": " << run.errors;
        const auto lines = Lines(run.output);
        ASSERT_EQ(lines.size(), 3u) << c.name << ": " << run.output;
        // The folder run reads a, b, c; the status sort puts the unreadable c first.
        EXPECT_EQ(lines[0].substr(0, 9), "{\"row\": 1") << c.name;
        EXPECT_NE(lines[0].find("\"status\": \"normal\", \"status_text\": \"" + std::string(c.normal) + "\""),
                  std::string::npos)
            << c.name << ": " << lines[0];
        EXPECT_NE(lines[0].find("\"answers\": [\"1\", \"\", \"3\"], \"items\": [], \"score\": 2}"), std::string::npos)
            << c.name << ": " << lines[0];
        EXPECT_NE(lines[2].find("\"status\": \"unreadable\", \"status_text\": \"" + std::string(c.unreadable) + "\""),
                  std::string::npos)
            << c.name << ": " << lines[2];
        EXPECT_NE(lines[2].find("\"score\": null"), std::string::npos) << c.name << ": " << lines[2];
        EXPECT_EQ(run.errors, "") << c.name;
    }

    GradeData g;
    ASSERT_EQ(RunBatch(g.dir, "grade --key quiz --save run1 " + g.options() + "'" + (g.data / "cards").string() + "'")
                  .status,
              0);
    const fs::path list = g.data / "ChengJi/run1.JAN";
    std::string text = test::ReadFile(list);
    text.replace(text.find("\"Normal\""), 8, "\"Checked\"");
    test::WriteFile(list, text);
    const BatchRun run = RunBatch(g.dir, "show --results run1 " + g.options());
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_NE(run.output.find("\"status\": \"unrecognised\", \"status_text\": \"Checked\""), std::string::npos)
        << run.output;
    EXPECT_NE(run.errors.find("the status 'Checked' is not known"), std::string::npos) << run.errors;
}

TEST(GradeCommand, TableOfRanksAndStatistics)
{
    GradeData g;
    const BatchRun run = RunBatch(g.dir, "grade --key quiz.CHO --roster class --format table " + g.options() + "'"
                                             + (g.data / "cards/b.jpg").string() + "' '"
                                             + (g.data / "cards/a \"quoted\".jpg").string() + "'");
    ASSERT_EQ(run.status, 0) << run.errors;
    const auto lines = Lines(run.output);
    ASSERT_GE(lines.size(), 4u) << run.output;
    EXPECT_EQ(lines[0], "Rank  Exam number  Name     Total score  Score  Additional score");
    EXPECT_EQ(lines[1], "1     20260001     Li \"Jr\"            7      6                 1");
    EXPECT_EQ(lines[2].substr(0, 19), "2     20260002     ");
    EXPECT_NE(run.output.find("\nAverage           4.5\n"), std::string::npos) << run.output;
    // The band in the language file's wording.
    EXPECT_NE(run.output.find("\n  0 to under 10   2\n"), std::string::npos) << run.output;
}

// With Chinese headers (two columns each on a terminal) the columns still line
// up: every line of the table takes the same display width.
TEST(GradeCommand, TableAlignsChineseByDisplayWidth)
{
    GradeData g;
    fs::copy_file(test::SourceDir() / "install/Language.txt", g.data / "Language.txt",
                  fs::copy_options::overwrite_existing);
    const BatchRun run = RunBatch(g.dir, "grade --key quiz.CHO --roster class --format table " + g.options() + "'"
                                             + (g.data / "cards/b.jpg").string() + "' '"
                                             + (g.data / "cards/a \"quoted\".jpg").string() + "'");
    ASSERT_EQ(run.status, 0) << run.errors;
    const auto lines = Lines(run.output);
    ASSERT_GE(lines.size(), 4u) << run.output;
    const auto width = [](const std::string& line) {
        std::size_t columns = 0;
        for (std::size_t i = 0; i < line.size();) {
            const auto byte = static_cast<unsigned char>(line[i]);
            const std::size_t length = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
            columns += length == 3 ? 2 : 1; // the table's CJK texts
            i += length;
        }
        return columns;
    };
    EXPECT_NE(lines[0].find("考号"), std::string::npos) << run.output;
    EXPECT_EQ(width(lines[1]), width(lines[0])) << run.output;
    EXPECT_EQ(width(lines[2]), width(lines[0])) << run.output;
    // Exam numbers start below the header's second column.
    EXPECT_EQ(width(lines[0].substr(0, lines[0].find("考号"))), width(lines[1].substr(0, lines[1].find("20260001"))));
    EXPECT_NE(run.output.find("0 ≤ 分数 < 10"), std::string::npos) << run.output;
}

TEST(GradeCommand, BadInputGivesAClearMessage)
{
    GradeData g;
    struct Case { const char* name; std::string arguments; int status; const char* message; };
    const Case kCases[] = {
        {"no key", "grade " + g.options() + "x.jpg", 2, "--key is required"},
        {"no images", "grade --key quiz " + g.options(), 2, "no image file or folder"},
        {"bad jobs", "grade --key quiz --jobs 0 " + g.options() + "x.jpg", 2, "--jobs"},
        {"bad format", "grade --key quiz --format csv " + g.options() + "x.jpg", 2, "--format"},
        {"missing image", "grade --key quiz " + g.options() + "'" + (g.data / "none.jpg").string() + "'", 1,
         "no such image"},
        {"unknown key", "grade --key other " + g.options() + "'" + (g.data / "cards").string() + "'", 1,
         "no answer key 'other'"},
        {"unknown roster", "grade --key quiz --roster none " + g.options() + "'" + (g.data / "cards").string() + "'", 1,
         "no roster 'none'"},
        {"bad set name", "grade --key quiz --save a/b " + g.options() + "'" + (g.data / "cards").string() + "'", 1,
         "was not saved"},
    };
    for (const Case& c : kCases) {
        const BatchRun run = RunBatch(g.dir, c.arguments);
        EXPECT_EQ(run.status, c.status) << c.name << ": " << run.errors;
        EXPECT_NE(run.errors.find(c.message), std::string::npos) << c.name << ": " << run.errors;
    }
}

} // namespace
} // namespace tallyon

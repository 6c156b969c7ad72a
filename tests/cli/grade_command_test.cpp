// Smoke tests of "tallyon-batch grade": rendered cards graded as a user would
// run the tool, its JSON lines, its table and the results set it saves.

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "common/files.h"
#include "core/grading/bench_fixture.h"
#include "grading/results_set.h"
#include "imaging/image_loader.h"
#include "shell/data_folder.h"
#include "shell/single_instance.h"
#include "support/test_support.h"
#include "template/card_renderer.h"
#include "support/list_text.h"

namespace tallyon {
namespace {

namespace fs = std::filesystem;

// The exit code of one run of the batch tool and the full text it wrote to each stream.
struct BatchRun {
    int status;
    std::string output;
    std::string errors;
};

// arguments is inserted into the command unquoted, so callers quote any path in it themselves. The
// program path and the two output files are single-quoted here.
BatchRun RunBatch(const test::TempDir& dir, const std::string& arguments)
{
    const fs::path program = test::BinaryDir() / "bin" / "tallyon-batch";
    const std::string command = "'" + program.string() + "' " + arguments + " >'" + (dir / "stdout.txt").string()
                                + "' 2>'" + (dir / "stderr.txt").string() + "'";
    const int raw = std::system(command.c_str());
    // Both output files are overwritten by each run. The exit code is -1 if the tool was ended by
    // a signal.
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, test::ReadFile(dir / "stdout.txt"), test::ReadFile(dir / "stderr.txt")};
}

// Splits on '\n' and drops anything after the last newline: "a\nb\n" gives {"a", "b"}, and "a\nb"
// gives only {"a"}. Empty text gives no lines.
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
    // Declared before data, so dir exists when data is built from it.
    test::TempDir dir;
    fs::path data = dir / "data";

    // Each GradeData lives in its own temporary folder, so tests never share saved sets or locks.
    GradeData()
    {
        fs::create_directories(data);
        fs::copy(test::SourceDir() / "install/DaTiKa", data / "DaTiKa");
        // The English language file makes the status texts English, such as "Not on roster" and
        // "Not recognised".
        fs::copy_file(test::SourceDir() / "install/Language.en.txt", data / "Language.txt");
        for (const char* folder : {"ShiJuan", "MingCe", "ChengJi", "cards"})
            fs::create_directories(data / folder);
        // The key for Quiz20 has three questions worth 2 points each, with correct answers 1, 2
        // and 34.
        test::WriteFile(data / "ShiJuan/quiz.CHO",
                        "[main]\r\nDATIKALEIXINGXUHAO=2\r\nZONGTS= 3\r\nMARK= 2\r\n[DATA]\r\n1DA=1\r\n2DA=2\r\n3DA=34\r\n");
        // One examinee, 20260001, whose name Li "Jr" has quotes doubled in the CSV, and whose
        // additional score is 1.
        test::WriteFile(data / "MingCe/class.TXT", "\"20260001\",\"Li \"\"Jr\"\"\",\"1\",\"\"\r\n");
        auto quiz = LoadCardTemplate(data, "Quiz20");
        EXPECT_TRUE(quiz);
        // Card b.jpg answers all three questions correctly: 3 × 2 = 6 points, plus the roster's 1
        // gives a total of 7.
        card(*quiz, "20260001", {"1", "2", "34"}, "b.jpg");
        // The second card's only correct answer is question 1, scoring 2. Its exam number is not
        // on the roster, and its file name holds a space and double quotes.
        card(*quiz, "20260002", {"1", "", "3"}, "a \"quoted\".jpg");
        // A file named .jpg that holds no picture, so it must be graded as unreadable.
        test::WriteFile(data / "cards/c.jpg", "broken");
    }

    // Renders the card at 120 dpi, encodes it as a JPEG of quality 90 and writes it atomically
    // into cards. A failed ASSERT returns from this function only, but it is still recorded as a
    // failure.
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

    // Ends with a space so callers can append the next argument directly.
    std::string options() const { return "--data '" + data.string() + "' "; }
};

TEST(GradeCommand, PrintsOneJsonLinePerCardAndSavesTheSet)
{
    GradeData g;
    // With two jobs, the output must still come in file order: a, b, c.
    const BatchRun run = RunBatch(g.dir, "grade --key quiz --roster class --jobs 2 --save run1 " + g.options() + "'"
                                             + (g.data / "cards").string() + "'");
    ASSERT_EQ(run.status, 0) << run.errors;
    const auto lines = Lines(run.output);
    // One line per image, the unreadable one included.
    ASSERT_EQ(lines.size(), 3u) << run.output;
    const std::string cards = (g.data / "cards").string();
    // The path's quotes are escaped in the JSON. The card scores 2, and its status text says its
    // exam number is not on the roster.
    EXPECT_EQ(lines[0], "{\"image\": \"" + cards + "/a \\\"quoted\\\".jpg\", \"status\": \"ok\", \"exam_number\": "
                        "\"20260002\", \"answers\": [\"1\", \"\", \"3\"], \"items\": [\"\", \"\"], \"quality\": 1.00, "
                        "\"review\": false, \"doubtful\": {\"exam_number\": [], \"answers\": [], \"items\": []}, "
                        "\"score\": 2, \"status_text\": \"Not on roster\"}")
        << "the roster lists 20260001 only";
    EXPECT_NE(lines[1].find("\"exam_number\": \"20260001\", \"answers\": [\"1\", \"2\", \"34\"]"), std::string::npos);
    // The comma after 6 keeps the match from succeeding on a longer number.
    EXPECT_NE(lines[1].find("\"score\": 6,"), std::string::npos);
    // An unreadable card carries a reason instead of a reading.
    EXPECT_NE(lines[2].find("\"status\": \"unreadable\", \"reason\": \""), std::string::npos) << lines[2];
    EXPECT_NE(lines[2].find("\"status_text\": \"Not recognised\""), std::string::npos) << lines[2];

    // The saved set holds the cards and the roster's names, as the program opens it.
    MergedResults merged;
    AnswerKey key;
    AnswerMatrix answers;
    ScoreMatrix scores;
    GradingList list;
    // The set is loaded as the desktop program would, from the files saved under the name "run1".
    LoadResultsSet(ResultsPaths(DataFolder(g.data), "run1"), ResultsTables{merged, key, answers, scores, list, test::TestStatusTexts()});
    // The grading list keeps all three cards, the unreadable one too, while the merged table has
    // two rows.
    EXPECT_EQ(list.rowCount(), 3);
    EXPECT_EQ(key.questionCount, 3);
    ASSERT_EQ(merged.rowCount(), 2);
    // Row 1 is the roster's examinee, named from the roster.
    EXPECT_EQ(merged.cell(1, kMergedName), "Li \"Jr\"");
    // The total is the card's score of 6 plus the roster's additional score of 1, which ranks
    // first.
    EXPECT_EQ(merged.cell(1, kMergedTotal), "7");
    EXPECT_EQ(merged.cell(1, kMergedRank), "1");
    // Row 2 of the answer matrix is b.jpg's card, whose third answer was read as 34.
    EXPECT_EQ(answers.at(2, 3), "34");
}

// The lines are compared in full, so neither their order nor their content may depend on how the
// cards are shared among workers.
TEST(GradeCommand, OutputIsTheSameForAnyNumberOfJobs)
{
    GradeData g;
    const std::string cards = "'" + (g.data / "cards").string() + "'";
    // One job gives the reference output. It has no --save, so the runs below do not touch a saved
    // set.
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
    // The language file the set is saved with, the one it is shown with, and the status texts
    // expected in the second language.
    struct Case { const char* name; const char* savedWith; const char* shownWith; const char* normal; const char* unreadable; };
    const Case kCases[] = {
        {"Chinese to English", "Language.txt", "Language.en.txt", "Normal", "Not recognised"},
        {"English to Chinese", "Language.en.txt", "Language.txt", "正常", "无法识别"},
    };
    for (const Case& c : kCases) {
        // A fresh data folder for each case, so the second case never sees the first one's set.
        GradeData g;
        // The saving language file replaces the English one before grading.
        fs::copy_file(test::SourceDir() / "install" / c.savedWith, g.data / "Language.txt",
                      fs::copy_options::overwrite_existing);
        ASSERT_EQ(RunBatch(g.dir, "grade --key quiz --save run1 " + g.options() + "'" + (g.data / "cards").string()
                                      + "'").status,
                  0);
        // The language file is swapped after saving, so "show" must translate the stored statuses.
        fs::copy_file(test::SourceDir() / "install" / c.shownWith, g.data / "Language.txt",
                      fs::copy_options::overwrite_existing);
        const BatchRun run = RunBatch(g.dir, "show --results run1 " + g.options());
        ASSERT_EQ(run.status, 0) << c.name << ": " << run.errors;
        const auto lines = Lines(run.output);
        ASSERT_EQ(lines.size(), 3u) << c.name << ": " << run.output;
        // The folder run reads a, b, c; the status sort puts the unreadable c first.
        EXPECT_EQ(lines[0].substr(0, 9), "{\"row\": 1") << c.name;
        // "status" is the same word in every language. Only status_text follows the language file
        // in use.
        EXPECT_NE(lines[0].find("\"status\": \"normal\", \"status_text\": \"" + std::string(c.normal) + "\""),
                  std::string::npos)
            << c.name << ": " << lines[0];
        // The unreadable card has no score. This card, 20260002, scores 2 with empty items.
        EXPECT_NE(lines[0].find("\"answers\": [\"1\", \"\", \"3\"], \"items\": [], \"score\": 2}"), std::string::npos)
            << c.name << ": " << lines[0];
        EXPECT_NE(lines[2].find("\"status\": \"unreadable\", \"status_text\": \"" + std::string(c.unreadable) + "\""),
                  std::string::npos)
            << c.name << ": " << lines[2];
        // An unreadable card has no score, so "score" is JSON null.
        EXPECT_NE(lines[2].find("\"score\": null"), std::string::npos) << c.name << ": " << lines[2];
        // A status known in either shipped language is translated without any warning.
        EXPECT_EQ(run.errors, "") << c.name;
    }

    // A set saved with the English file, whose list stores the status text "Normal".
    GradeData g;
    ASSERT_EQ(RunBatch(g.dir, "grade --key quiz --save run1 " + g.options() + "'" + (g.data / "cards").string() + "'")
                  .status,
              0);
    // A set of an older version (no commit record) whose status is in a
    // language the program does not ship.
    fs::remove(g.data / "ChengJi/run1.SET");
    // The .JAN file holds the grading list's status texts.
    const fs::path list = g.data / "ChengJi/run1.JAN";
    std::string text = test::ReadFile(list);
    // The replaced text is the quoted "Normal", 8 characters including both quotes, and it becomes
    // "Checked" in quotes.
    text.replace(text.find("\"Normal\""), 8, "\"Checked\"");
    test::WriteFile(list, text);
    const BatchRun run = RunBatch(g.dir, "show --results run1 " + g.options());
    ASSERT_EQ(run.status, 0) << run.errors;
    // The unknown text is kept as it was stored, and its status is "unrecognised" rather than a
    // guess.
    EXPECT_NE(run.output.find("\"status\": \"unrecognised\", \"status_text\": \"Checked\""), std::string::npos)
        << run.output;
    // The warning goes to the error output while the run still succeeds.
    EXPECT_NE(run.errors.find("the status 'Checked' is not known"), std::string::npos) << run.errors;
}

// A set corrected by hand in the desktop program: "show" lists each card's
// corrections and its review state.
TEST(ShowCommand, ListsCorrectionsAndReviewState)
{
    GradeData g;
    ASSERT_EQ(RunBatch(g.dir, "grade --key quiz --save run1 " + g.options() + "'" + (g.data / "cards").string() + "'")
                  .status,
              0);
    {
        test::ScriptedPrompter prompter;
        // The workbench reads the same English language file as the batch tool.
        Workbench bench(DataFolder(g.data), LoadStatusTexts(LanguageTable(g.data / "Language.txt")));
        bench.initialiseFileLists("-1", "-1", prompter);
        ASSERT_TRUE(bench.selectResultsFile(1, prompter));
        // A fixed clock makes the correction times in the output predictable.
        bench.setCorrectionClock([] { return std::string("2026-12-13T14:20:05Z"); });
        // Row 1 is the card of 20260002 (answers 1, blank, 3).
        ASSERT_TRUE(bench.correctAnswer(1, 2, "b"));
        ASSERT_TRUE(bench.correctAnswer(1, 3, "dc"));
        ASSERT_TRUE(bench.saveResultsNamed("run1"));
    }
    const BatchRun run = RunBatch(g.dir, "show --results run1 " + g.options());
    ASSERT_EQ(run.status, 0) << run.errors;
    const auto lines = Lines(run.output);
    ASSERT_EQ(lines.size(), 3u) << run.output;
    // Each correction records its place, the answer as read, the corrected answer and the clock's
    // time.
    EXPECT_NE(lines[0].find("\"status\": \"corrected\", \"status_text\": \"Corrected by hand\", \"exam_number\": "
                            "\"20260002\", \"review\": \"none\", \"corrections\": [{\"place\": \"q2\", \"read\": \"\", "
                            "\"corrected\": \"2\", \"time\": \"2026-12-13T14:20:05Z\"}, {\"place\": \"q3\", "
                            "\"read\": \"3\", \"corrected\": \"34\", \"time\": \"2026-12-13T14:20:05Z\"}], "
                            "\"answers\": [\"1\", \"2\", \"34\"], \"items\": [], \"score\": 6}"),
              std::string::npos)
        << lines[0];
    // An untouched card lists no corrections.
    EXPECT_NE(lines[1].find("\"review\": \"none\", \"corrections\": [], \"answers\""), std::string::npos) << lines[1];
    EXPECT_NE(lines[2].find("\"status\": \"unreadable\""), std::string::npos) << lines[2];
    // The unreadable card's review state is "not_measured".
    EXPECT_NE(lines[2].find("\"review\": \"not_measured\", \"corrections\": []"), std::string::npos) << lines[2];
}

TEST(GradeCommand, TableOfRanksAndStatistics)
{
    GradeData g;
    // The key is given with its extension, and only two images are named, so the unreadable c.jpg
    // is not in the table.
    const BatchRun run = RunBatch(g.dir, "grade --key quiz.CHO --roster class --format table " + g.options() + "'"
                                             + (g.data / "cards/b.jpg").string() + "' '"
                                             + (g.data / "cards/a \"quoted\".jpg").string() + "'");
    ASSERT_EQ(run.status, 0) << run.errors;
    const auto lines = Lines(run.output);
    ASSERT_GE(lines.size(), 4u) << run.output;
    // Column headers in the English language file's wording.
    EXPECT_EQ(lines[0], "Rank  Exam number  Name     Total score  Score  Additional score");
    // Li "Jr" ranks first with a total of 7: 6 from the card plus 1 additional.
    EXPECT_EQ(lines[1], "1     20260001     Li \"Jr\"            7      6                 1");
    // Only the start of row 2 is checked. 20260002 has no roster entry, so it has no name.
    EXPECT_EQ(lines[2].substr(0, 19), "2     20260002     ");
    // The average total is (7 + 2) / 2 = 4.5.
    EXPECT_NE(run.output.find("\nAverage           4.5\n"), std::string::npos) << run.output;
    // The band in the language file's wording.
    EXPECT_NE(run.output.find("\n  0 to under 10   2\n"), std::string::npos) << run.output;
}

// With Chinese headers (two columns each on a terminal) the columns still line
// up: every line of the table takes the same display width.
TEST(GradeCommand, TableAlignsChineseByDisplayWidth)
{
    // The Chinese language file replaces the English one, giving Chinese headers.
    GradeData g;
    fs::copy_file(test::SourceDir() / "install/Language.txt", g.data / "Language.txt",
                  fs::copy_options::overwrite_existing);
    const BatchRun run = RunBatch(g.dir, "grade --key quiz.CHO --roster class --format table " + g.options() + "'"
                                             + (g.data / "cards/b.jpg").string() + "' '"
                                             + (g.data / "cards/a \"quoted\".jpg").string() + "'");
    ASSERT_EQ(run.status, 0) << run.errors;
    const auto lines = Lines(run.output);
    ASSERT_GE(lines.size(), 4u) << run.output;
    // Counts display columns from UTF-8 lead bytes: below 0x80 is one byte, below 0xE0 two, below
    // 0xF0 three, otherwise four. Three-byte characters count two columns, so "考号" is 4 columns
    // wide.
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
    // Each data row must be exactly as wide as the header.
    EXPECT_EQ(width(lines[1]), width(lines[0])) << run.output;
    EXPECT_EQ(width(lines[2]), width(lines[0])) << run.output;
    // Exam numbers start below the header's second column.
    EXPECT_EQ(width(lines[0].substr(0, lines[0].find("考号"))), width(lines[1].substr(0, lines[1].find("20260001"))));
    // The band caption is in the Chinese file's wording, with the ≤ sign.
    EXPECT_NE(run.output.find("0 ≤ 分数 < 10"), std::string::npos) << run.output;
}

// Status 2 is for options that are missing or malformed. Status 1 is for names or files that do
// not exist.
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
        // Checked before the run starts.
        {"bad set name", "grade --key quiz --save a/b " + g.options() + "'" + (g.data / "cards").string() + "'", 2,
         "--save needs a plain name"},
    };
    for (const Case& c : kCases) {
        const BatchRun run = RunBatch(g.dir, c.arguments);
        EXPECT_EQ(run.status, c.status) << c.name << ": " << run.errors;
        EXPECT_NE(run.errors.find(c.message), std::string::npos) << c.name << ": " << run.errors;
    }
}

// Options read the same way in every command, and checked before anything is
// read or written.
TEST(BatchOptions, AreCheckedBeforeTheRun)
{
    GradeData g;
    const std::string cards = "'" + (g.data / "cards").string() + "'";
    // 240 bytes goes over the 200-byte limit named in the expected message.
    const std::string longName(240, 'n');
    // The explicit length of 11 (3 bytes, "garbage" and 1 more byte) keeps the leading NUL byte,
    // which a plain C-string constructor would stop at.
    test::WriteFile(g.data / "ShiJuan/garbage.CHO", std::string("\x00\x01\x02garbage\xff", 11));
    // A roster whose additional score is "NaN", which must be rejected rather than taken as a
    // number.
    test::WriteFile(g.data / "MingCe/nan.TXT", "\"20260001\",\"Li\",\"NaN\",\"\"\r\n");
    struct Case { const char* name; std::string arguments; int status; std::string message; };
    // Each case must fail at the option or input check, with its status and message. Nothing may
    // be saved.
    const Case kCases[] = {
        {"a value that is an option", "read --template --data '" + g.data.string() + "' x.jpg", 2,
         "'--template' needs a value, not the option '--data'"},
        {"grade: a value that is an option", "grade --key --roster class " + g.options() + cards, 2,
         "'--key' needs a value, not the option '--roster'"},
        {"export: a value that is an option", "export --results --xlsx out.xlsx " + g.options(), 2,
         "'--results' needs a value, not the option '--xlsx'"},
        {"read: a single-dash argument", "read --template Quiz20 -x " + g.options(), 2, "unknown option '-x'"},
        {"grade: a single-dash argument", "grade --key quiz -x " + g.options() + cards, 2, "unknown option '-x'"},
        {"a data folder that does not exist", "grade --key quiz --data '" + (g.dir / "none").string() + "' " + cards,
         1, "the data folder does not exist"},
        {"read: a data folder that does not exist",
         "read --template Quiz20 --data '" + (g.dir / "none").string() + "' x.jpg", 1, "the data folder does not exist"},
        {"a set name of 240 bytes", "grade --key quiz --save " + longName + " " + g.options() + cards, 2,
         "--save needs a plain name of at most 200 bytes"},
        {"a key that is no key", "grade --key garbage " + g.options() + cards, 1,
         "the answer key cannot be used: " + (g.data / "ShiJuan/garbage.CHO").string() + ": holds binary data"},
        {"a roster with NaN", "grade --key quiz --roster nan " + g.options() + cards, 1,
         "the roster cannot be used: " + (g.data / "MingCe/nan.TXT").string()
             + ": row 1, additional score 'NaN' is not a number"},
        {"a set name that is not UTF-8", "grade --key quiz --save \"$(printf '\\377\\376')\" " + g.options() + cards, 2,
         "--save needs a plain name"},
    };
    for (const Case& c : kCases) {
        const BatchRun run = RunBatch(g.dir, c.arguments);
        EXPECT_EQ(run.status, c.status) << c.name << ": " << run.errors;
        EXPECT_NE(run.errors.find(c.message), std::string::npos) << c.name << ": " << run.errors;
    }
    // No case has written a results set into ChengJi.
    EXPECT_TRUE(fs::is_empty(g.data / "ChengJi"));
}

// "--" ends the options: a file whose name starts with a dash is graded.
TEST(BatchOptions, DoubleDashEndsTheOptions)
{
    GradeData g;
    // A copy of b.jpg whose name begins with a dash.
    fs::copy_file(g.data / "cards/b.jpg", g.dir / "-b.jpg");
    const fs::path program = test::BinaryDir() / "bin" / "tallyon-batch";
    // The command first changes into the folder, so "-b.jpg" is a bare relative name that only the
    // "--" before it keeps from being read as an option.
    const std::string command = "cd '" + g.dir.path().string() + "' && '" + program.string() + "' grade --key quiz "
                                + g.options() + "-- -b.jpg >out.txt 2>err.txt";
    const int raw = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 0) << test::ReadFile(g.dir / "err.txt");
    // The dashed file was graded as b.jpg's card.
    EXPECT_NE(test::ReadFile(g.dir / "out.txt").find("\"exam_number\": \"20260001\""), std::string::npos);
}

// A run that grades no card never replaces a saved set.
TEST(BatchOptions, AnEmptyRunKeepsTheSavedSet)
{
    GradeData g;
    ASSERT_EQ(RunBatch(g.dir, "grade --key quiz --save run1 " + g.options() + "'" + (g.data / "cards").string() + "'")
                  .status,
              0);
    // The saved list's content, compared after the failed run.
    const std::string saved = test::ReadFile(g.data / "ChengJi/run1.JAN");
    fs::create_directories(g.dir / "empty");
    // An empty folder gives no card to grade.
    const BatchRun run =
        RunBatch(g.dir, "grade --key quiz --save run1 " + g.options() + "'" + (g.dir / "empty").string() + "'");
    // Status 1, with the set's file unchanged byte for byte.
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.errors.find("no card image to grade; the results set 'run1' was not saved"), std::string::npos)
        << run.errors;
    EXPECT_EQ(test::ReadFile(g.data / "ChengJi/run1.JAN"), saved);
}

// A saving run takes the data folder's lock, the desktop program's: while
// another holds it, the run waits, and saves once it is free.
TEST(BatchOptions, ASaveWaitsForTheDataFolderLock)
{
    GradeData g;
    // The lock is held on the heap so the other thread can release it by resetting the pointer.
    auto held = std::make_unique<InstanceLock>(InstanceLock::Acquire(g.data));
    ASSERT_EQ(held->state(), InstanceLock::State::Acquired);
    // The lock is released after 1.5 s, while the batch run is waiting on it.
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        held.reset();
    });
    const auto start = std::chrono::steady_clock::now();
    const BatchRun run =
        RunBatch(g.dir, "grade --key quiz --save run1 " + g.options() + "'" + (g.data / "cards/b.jpg").string() + "'");
    // Measured around the whole run, so the wait for the lock is included.
    const auto waited = std::chrono::steady_clock::now() - start;
    // The thread is joined before any check, so it never outlives the lock or the data folder it
    // refers to.
    release.join();
    EXPECT_EQ(run.status, 0) << run.errors;
    // 1400 ms leaves 100 ms of slack below the 1500 ms sleep for timer differences, while still
    // showing the run waited.
    EXPECT_GE(waited, std::chrono::milliseconds(1400));
    // The set is saved once the lock is free.
    EXPECT_TRUE(fs::exists(g.data / "ChengJi/run1.SET"));
}

// An export never replaces a pipe, a device or a data file.
TEST(BatchOptions, ExportRefusesTargetsThatAreNoExportFile)
{
    GradeData g;
    ASSERT_EQ(RunBatch(g.dir, "grade --key quiz --save run1 " + g.options() + "'" + (g.data / "cards").string() + "'")
                  .status,
              0);
    // A named pipe, read-write for the owner only, that the export must not open or replace.
    ASSERT_EQ(::mkfifo((g.dir / "pipe").c_str(), 0600), 0);
    // The .xlsx extension alone cannot make this target acceptable, because the link leads to a
    // device.
    fs::create_symlink("/dev/null", g.dir / "null.xlsx");
    // The set's own key copy before the runs, compared after them.
    const std::string cho = test::ReadFile(g.data / "ChengJi/run1.CHO");
    struct Case { const char* name; fs::path target; const char* message; };
    const Case kCases[] = {
        {"a pipe", g.dir / "pipe", "is not a regular file"},
        {"a link to a device", g.dir / "null.xlsx", "is not a regular file"},
        {"the set's own key copy", g.data / "ChengJi/run1.CHO", "never replaces a .CHO data file"},
        {"a roster", g.data / "MingCe/class.TXT", "never replaces a .TXT data file"},
    };
    for (const Case& c : kCases) {
        // Each target fails with status 1 and a message naming why.
        const BatchRun run = RunBatch(g.dir, "export --results run1 " + g.options() + "--xlsx '" + c.target.string() + "'");
        EXPECT_EQ(run.status, 1) << c.name;
        EXPECT_NE(run.errors.find(c.message), std::string::npos) << c.name << ": " << run.errors;
    }
    // The pipe is still a FIFO, so it was not replaced by a regular file.
    struct stat info {};
    ASSERT_EQ(::stat((g.dir / "pipe").c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    // The link is still a link, and the key copy is unchanged.
    EXPECT_TRUE(fs::is_symlink(g.dir / "null.xlsx"));
    EXPECT_EQ(test::ReadFile(g.data / "ChengJi/run1.CHO"), cho);
}

} // namespace
} // namespace tallyon

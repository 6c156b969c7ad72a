// "tallyon-batch analyse" and "tallyon-batch regrade" on a saved results set
// of a generated class with one key entry wrong, their JSON read back with
// python3's json module and compared with the same computation in process.

#include <cmath>
#include <cstdlib>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/text.h"
#include "core/grading/bench_fixture.h"
#include "grading/statistics_inputs.h"

namespace tallyon {
namespace {

namespace fs = std::filesystem;
using namespace tallyon::test;

// Matches the twenty questions of the Quiz20 card; Analyse expects one head line plus this many
// question lines.
constexpr int kQuestions = 20;
// Counted from 1, so vectors indexed by question use kWrongQuestion - 1.
constexpr int kWrongQuestion = 4;

// Single quotes make the shell pass a path with spaces as one word.
std::string Quoted(const fs::path& path) { return "'" + path.string() + "'"; }

// status is the command's exit code, or -1 when the shell did not exit normally.
struct ShellRun {
    int status;
    std::string out;
    std::string err;
};

ShellRun Shell(const std::string& command, const fs::path& scratch)
{
    // Both streams go to fixed files in the scratch folder, so each call overwrites the last one's
    // output; they are read back straight away in the return below.
    const int raw = std::system((command + " >" + Quoted(scratch / "out.txt") + " 2>" + Quoted(scratch / "err.txt")).c_str());
    // A run ended by a signal gives -1, which no test expects, so it fails as a wrong status.
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadFile(scratch / "out.txt"), ReadFile(scratch / "err.txt")};
}

// The batch tool built into the build folder's bin, quoted for the shell.
std::string Batch() { return Quoted(BinaryDir() / "bin" / "tallyon-batch"); }

// Splits text into lines, then each line at tabs; getline drops the final newline, so no empty row
// is added at the end.
std::vector<std::vector<std::string>> Rows(const std::string& text)
{
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::vector<std::string> fields;
        std::size_t start = 0;
        // Each tab closes one field; the text after the last tab is pushed below, so "a\tb" gives
        // two fields and "a\t" gives "a" and an empty field.
        for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
            fields.push_back(line.substr(start, tab - start));
        fields.push_back(line.substr(start));
        rows.push_back(fields);
    }
    return rows;
}

// A number printed by python (repr, or "None") against one computed here.
void ExpectNumber(const std::string& text, const std::optional<double>& expected, const std::string& what)
{
    // No expected value means the JSON held null, which python's repr prints as None.
    if (!expected) {
        EXPECT_EQ(text, "None") << what;
        return;
    }
    // Stops here rather than letting std::stod throw on "None".
    ASSERT_NE(text, "None") << what;
    EXPECT_NEAR(std::stod(text), *expected, 1e-12) << what;
}

// 120 examinees of normal ability on the Quiz20 card, two points a question;
// question 4 is keyed with a distractor instead of its right answer.
class AnalyseRegrade : public ::testing::Test {
protected:
    // The fixed seed makes the class the same on every run, so the question-4-only suspect check
    // below holds for this data.
    void SetUp() override
    {
        // GTEST_SKIP in SetUp skips the test body too.
        if (Shell("/usr/bin/python3 -c 'import json'", scratch.path()).status != 0)
            GTEST_SKIP() << "python3 is needed";
        std::mt19937 random(8086);
        std::normal_distribution<double> ability(0.0, 1.0);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        for (int q = 0; q < kQuestions; ++q) {
            // Each right answer is an option from 1 to 4; difficulty lies in [-1.2, 1.2).
            right.push_back(static_cast<int>(random() % 4) + 1);
            difficulty.push_back(-1.2 + 2.4 * unit(random));
        }
        std::vector<std::string> key;
        for (int q = 0; q < kQuestions; ++q)
            key.push_back(std::to_string(q + 1 == kWrongQuestion ? right[q] % 4 + 1 : right[q]));
        // Two points a question, which is why every analysed question reports full_score 2.
        WriteFile(data / "ShiJuan/quiz.CHO", QuizKeyText(kQuestions, key, 2));
        bench.initialiseFileLists("1", "0", prompter);
        std::vector<std::string> fixed = key;
        // fixed.CHO differs from quiz.CHO only at question 4, so regrading with it changes only
        // scores that involved that question.
        fixed[kWrongQuestion - 1] = std::to_string(right[kWrongQuestion - 1]);
        WriteFile(data / "ShiJuan/fixed.CHO", QuizKeyText(kQuestions, fixed, 2));

        std::vector<fs::path> files;
        // 120 examinees with exam numbers 30000001 to 30000120.
        for (int i = 0; i < 120; ++i) {
            const double theta = ability(random);
            FakeCard card;
            card.examNumber = std::to_string(30000001 + i);
            for (int q = 0; q < kQuestions; ++q) {
                // Logistic chance of a right answer: theta 0 against difficulty 0 gives 0.5; theta
                // 1 against difficulty 0 gives 1/(1+e^-1.7), about 0.85.
                const double p = 1.0 / (1.0 + std::exp(-1.7 * (theta - difficulty[static_cast<std::size_t>(q)])));
                const int r = right[static_cast<std::size_t>(q)];
                const double other = unit(random);
                // The wrong option lies 1, 2 or 3 steps past the right one (chances 0.5, 0.3,
                // 0.2), wrapping, so it never equals r; r 4 with one step gives 1.
                const int wrong = (r - 1 + (other < 0.5 ? 1 : other < 0.8 ? 2 : 3)) % 4 + 1;
                // Every answer is one option, so the analysis reports no blank or multiple
                // answers.
                card.answers.push_back(std::to_string(unit(random) < p ? r : wrong));
            }
            const std::string name = card.examNumber + ".jpg";
            // fake.cards is keyed by the same file name, so the card's answers are stored under
            // its image name.
            WriteFile(data / ("cards/" + name), "image");
            fake.cards[name] = card;
            files.push_back(data / ("cards/" + name));
        }
        // The graded class is saved as the set "class", the one the batch commands open from disk.
        bench.gradeFiles(files);
        bench.enterResultsArea();
        ASSERT_TRUE(bench.saveResultsNamed("class"));
    }

    ShellRun Run(const std::string& command)
    {
        // --data goes after the command, so every option in `command` comes before it.
        return Shell(Batch() + " " + command + " --data " + Quoted(data.path()), scratch.path());
    }

    // Python's reading of the analyse output: a head line, then one line per question.
    ShellRun Analyse()
    {
        // repr prints strings quoted ('kr20'), null as None, and the sorted option keys as a list;
        // the flags are joined with commas and then quoted as one string.
        const std::string script =
            "import json,sys\n"
            "d=json.load(sys.stdin)\n"
            "r=d['reliability']\n"
            "print('\\t'.join(map(repr,[d['examinees'],r['kind'],r['value'],d['sem'],d['mean'],d['sd'],d['median'],"
            "d['q1'],d['q3']])))\n"
            "for q in d['questions']:\n"
            "  o=q['options']\n"
            "  print('\\t'.join(map(repr,[q['question'],q['key'],q['full_score'],q['p'],q['item_rest'],q['d'],"
            "q['suspect_option'],','.join(q['flags']),sorted(o),o['A']['all'],o['A']['upper'],o['A']['pbis'],"
            "q['blank'],q['multi']])))\n";
        WriteFile(scratch / "read.py", script);
        // stderr is dropped, and the status is python's, the pipeline's last command, so bad batch
        // output shows as python failing to parse it.
        return Shell(Batch() + " analyse --results class --data " + Quoted(data.path()) + " 2>/dev/null | /usr/bin/python3 "
                         + Quoted(scratch / "read.py"),
                     scratch.path());
    }

    // Members are built in declaration order, and bench uses data and fake, so those two must stay
    // declared before it.
    DataDir data;
    FakeReader fake;
    Workbench bench{data.folder(), TestStatusTexts(), fake.reader()};
    ScriptedPrompter prompter;
    TempDir scratch;
    std::vector<int> right;
    std::vector<double> difficulty;
};

std::string Unquote(const std::string& text)
{
    // Strips repr's quotes ("'A'" gives "A"); text not starting with a quote, such as None, is
    // returned as it is.
    return text.size() >= 2 && text.front() == '\'' ? text.substr(1, text.size() - 2) : text;
}

TEST_F(AnalyseRegrade, AnalyseFlagsTheWrongKeyAndAgreesWithTheCore)
{
    const ShellRun run = Analyse();
    ASSERT_EQ(run.status, 0) << run.err;
    const auto rows = Rows(run.out);
    ASSERT_EQ(rows.size(), 1u + kQuestions) << run.out;
    // The core's statistics for the same set, computed in process, against which python's reading
    // is checked.
    const TestStatistics t = WorkbenchItemStatistics(bench);
    const auto& head = rows[0];
    EXPECT_EQ(head[0], "120");
    EXPECT_EQ(head[1], "'kr20'");
    ExpectNumber(head[2], t.reliability, "kr20");
    ExpectNumber(head[3], t.sem, "sem");
    ExpectNumber(head[4], t.mean, "mean");
    ExpectNumber(head[5], t.sd, "sd");
    ExpectNumber(head[6], t.median, "median");
    ExpectNumber(head[7], t.q1, "q1");
    ExpectNumber(head[8], t.q3, "q3");
    for (int q = 1; q <= kQuestions; ++q) {
        const auto& row = rows[static_cast<std::size_t>(q)];
        const QuestionStatistics& s = t.questions[static_cast<std::size_t>(q - 1)];
        const std::string at = "question " + std::to_string(q);
        EXPECT_EQ(row[0], std::to_string(q));
        // The key is compared as letters.
        EXPECT_EQ(Unquote(row[1]), OptionLetters(s.key)) << at;
        EXPECT_EQ(row[2], "2") << at;
        ExpectNumber(row[3], s.difficulty, at + " p");
        ExpectNumber(row[4], s.itemRest, at + " item-rest");
        ExpectNumber(row[5], s.discrimination, at + " D");
        // The card has four options, so each question lists A to D.
        EXPECT_EQ(row[8], "['A', 'B', 'C', 'D']") << "the card's four options";
        EXPECT_EQ(row[9], std::to_string(s.options[0].all)) << at;
        EXPECT_EQ(row[10], std::to_string(s.options[0].upper)) << at;
        ExpectNumber(row[11], s.options[0].pointBiserial, at + " A pbis");
        EXPECT_EQ(row[12], "0");
        EXPECT_EQ(row[13], "0");
        // key_suspect is looked for inside the comma-joined flag string.
        const bool suspect = Unquote(row[7]).find("key_suspect") != std::string::npos;
        EXPECT_EQ(suspect, q == kWrongQuestion) << at << ": " << row[7];
        // The suspect option is the letter of the true answer: right 2 gives 'B'.
        if (q == kWrongQuestion)
            EXPECT_EQ(row[6], "'" + std::string(1, static_cast<char>('A' + right[q - 1] - 1)) + "'");
        else
            EXPECT_EQ(row[6], "None") << at;
    }
}

TEST_F(AnalyseRegrade, RegradePreviewIsWhatApplyingSaves)
{
    // What the program itself would preview for the fixed key.
    AnswerKey fixed = bench.answerKey();
    // Starts from the bench's key and loads the fixed one over it, as the program would for a
    // preview.
    LoadAnswerKey(data / "ShiJuan/fixed.CHO", fixed);
    const RegradePreview expected = PreviewWorkbenchRegrade(bench, fixed);
    // Without changes the row comparison below would pass with nothing checked.
    ASSERT_FALSE(expected.changes.empty());

    // The regrade output is read one JSON object per line; totals go through repr so ExpectNumber
    // can parse them, bands are printed as they are.
    const std::string script =
        "import json,sys\n"
        "for line in sys.stdin:\n"
        "  d=json.loads(line)\n"
        "  o,n=d['old'],d['new']\n"
        "  print('\\t'.join([d['exam_number'],repr(o['total']),str(o['rank']),o['band'],repr(n['total']),"
        "str(n['rank']),n['band']]))\n";
    WriteFile(scratch / "lines.py", script);
    const ShellRun preview = Shell(Batch() + " regrade --results class.CHO --key fixed --data " + Quoted(data.path())
                                       + " 2>/dev/null | /usr/bin/python3 " + Quoted(scratch / "lines.py"),
                                   scratch.path());
    ASSERT_EQ(preview.status, 0) << preview.err;
    const auto rows = Rows(preview.out);
    // Lines come in the order of expected.changes; each is compared field by field.
    ASSERT_EQ(rows.size(), expected.changes.size());
    std::map<std::string, RegradeValues> after;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const RegradeChange& c = expected.changes[i];
        EXPECT_EQ(rows[i][0], c.examNumber);
        ExpectNumber(rows[i][1], c.before.total, "old total");
        EXPECT_EQ(rows[i][2], std::to_string(c.before.rank));
        EXPECT_EQ(rows[i][3], c.before.band);
        ExpectNumber(rows[i][4], c.after.total, "new total");
        EXPECT_EQ(rows[i][5], std::to_string(c.after.rank));
        EXPECT_EQ(rows[i][6], c.after.band);
        // Kept by exam number to check the set once it is saved and loaded again.
        after[c.examNumber] = c.after;
    }

    // Applied and saved, the set holds exactly the previewed values.
    const ShellRun applied = Run("regrade --results class --key fixed --apply");
    ASSERT_EQ(applied.status, 0) << applied.err;
    // A new Workbench reads the set from disk, so the checks see what --apply saved, not the first
    // bench's memory.
    Workbench reloaded(data.folder(), TestStatusTexts(), fake.reader());
    reloaded.initialiseFileLists("-1", "-1", prompter);
    int entry = -1;
    for (int i = 1; i < reloaded.resultsFiles().count(); ++i)
        if (EqualsIgnoreCase(reloaded.resultsFiles().entry(i), "class.CHO"))
            entry = i;
    // entry stays -1 if class.CHO was not listed, which fails here before any selection.
    ASSERT_GT(entry, 0);
    reloaded.selectResultsFile(entry, prompter);
    // The key saved with the set now holds the true answer at question 4.
    EXPECT_EQ(reloaded.answerKey().answer(kWrongQuestion), std::to_string(right[kWrongQuestion - 1]));
    int seen = 0;
    // Rows are counted from 1; examinees whose values did not change have no entry in `after` and
    // are skipped.
    for (int r = 1; r <= reloaded.results().rowCount(); ++r) {
        const auto found = after.find(Trim(reloaded.results().cell(r, kMergedExamNumber)));
        if (found == after.end())
            continue;
        ++seen;
        EXPECT_EQ(ParseNumber(reloaded.results().cell(r, kMergedTotal)), *found->second.total);
        EXPECT_EQ(Trim(reloaded.results().cell(r, kMergedRank)), std::to_string(found->second.rank));
    }
    // Every changed examinee was found in the reloaded results.
    EXPECT_EQ(seen, static_cast<int>(after.size()));
    // Against the key it now holds, the set previews no change and no suspect.
    EXPECT_EQ(Run("regrade --results class --key fixed").out, "");
    // With the fixed key applied, the analysis of the saved set flags no question.
    const ShellRun again = Analyse();
    EXPECT_EQ(again.out.find("key_suspect"), std::string::npos) << again.out;
}

TEST_F(AnalyseRegrade, BadArguments)
{
    // Status 2 is expected for malformed command lines, 1 for a named set or key that does not
    // exist.
    struct Case { std::string command; int status; const char* message; };
    const Case kCases[] = {
        {"analyse", 2, "--results is required"},
        {"analyse --results nosuch", 1, "no results set 'nosuch'"},
        {"regrade --results class", 2, "--key is required"},
        {"regrade --results class --key nosuch", 1, "no answer key 'nosuch'"},
        {"regrade --results class --key fixed --bogus 1", 2, "unknown option"},
    };
    for (const Case& c : kCases) {
        // Run adds --data, so only the named results set or key is missing.
        const ShellRun run = Run(c.command);
        EXPECT_EQ(run.status, c.status) << c.command;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.command << ": " << run.err;
    }
}

} // namespace
} // namespace tallyon

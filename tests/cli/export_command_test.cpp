// "tallyon-batch export": the reports of a saved results set, written by the
// batch tool and read back with openpyxl and python-docx.

#include <cstdlib>
#include <map>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "core/reports/report_bench.h"

namespace tallyon {
namespace {

namespace fs = std::filesystem;

// Wraps a path in single quotes for the shell.
std::string Quoted(const fs::path& path) { return "'" + path.string() + "'"; }

// The exit code of a shell command and what it wrote to standard output.
struct ShellRun {
    int status;
    std::string out;
};

// Both output streams are redirected into files in scratch, which each call overwrites. Callers
// that need the error text read stderr.txt straight after the call.
ShellRun Shell(const std::string& command, const fs::path& scratch)
{
    const fs::path out = scratch / "stdout.txt";
    const int raw = std::system((command + " >" + Quoted(out) + " 2>" + Quoted(scratch / "stderr.txt")).c_str());
    // The exit code is -1 when the command was ended by a signal, so it never equals an expected
    // status.
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, test::ReadFile(out)};
}

// The batch tool as built, taken from the build directory's bin folder.
std::string Batch() { return Quoted(test::BinaryDir() / "bin" / "tallyon-batch"); }

// The values of an office file as the independent reader sees them.
std::map<std::string, std::string> Dump(const fs::path& file, const fs::path& scratch)
{
    // The Python script prints one line per value, and a failing script fails the test with its
    // error output.
    const ShellRun run = Shell("/usr/bin/python3 " + Quoted(test::SourceDir() / "tests/cli/dump_office.py") + " " + Quoted(file),
                          scratch);
    EXPECT_EQ(run.status, 0) << test::ReadFile(scratch / "stderr.txt");
    std::map<std::string, std::string> values;
    std::istringstream lines(run.out);
    std::string line;
    // A line starting "P\t" is a paragraph, and all paragraphs are appended under the key "P", one
    // per line. Any other line is split at its first tab only, so "1!B2\ts\tclass3" maps "1!B2" to
    // "s\tclass3".
    while (std::getline(lines, line)) {
        const std::size_t tab = line.find('\t');
        if (line.rfind("P\t", 0) == 0)
            values["P"] += line.substr(2) + "\n";
        else
            values[line.substr(0, tab)] = line.substr(tab + 1);
    }
    return values;
}

// Each test starts from a bench whose results set "class3" is saved to disk, with the roster and
// key files removed afterwards.
class ExportCommand : public ::testing::Test {
protected:
    // GTEST_SKIP here also skips the test body. The check needs scratch, which is constructed
    // before SetUp runs.
    void SetUp() override
    {
        if (Shell("/usr/bin/python3 -c 'import openpyxl, docx'", scratch.path()).status != 0)
            GTEST_SKIP() << "python3-openpyxl and python3-docx are needed";
        // The report templates must be in the data folder before any export can fill them.
        b.installTemplates();
        ASSERT_TRUE(b.bench.saveResultsNamed("class3"));
        // The saved set is all the batch tool gets: no roster, no key list position.
        fs::remove(b.data / "MingCe/class.TXT");
        fs::remove(b.data / "ShiJuan/quiz.CHO");
    }

    // Every export reads the saved set "class3" from the bench's data folder. Its streams go to
    // scratch, replacing any earlier run's.
    ShellRun Export(const std::string& options)
    {
        return Shell(Batch() + " export --results class3 --data " + Quoted(b.data.path()) + " " + options, scratch.path());
    }

    test::ReportBench b;
    test::TempDir scratch;
};

TEST_F(ExportCommand, WritesTheSetExactlyAsItWasSaved)
{
    const fs::path workbook = scratch / "class3.xlsx";
    // A fixed --date keeps cell B3 of the first sheet predictable.
    const ShellRun run = Export("--xlsx " + Quoted(workbook) + " --docx 1,2,3,4 --out-dir " + Quoted(scratch.path())
                           + " --date 2025-06-30");
    ASSERT_EQ(run.status, 0) << test::ReadFile(scratch / "stderr.txt");
    // The tool prints the names of the documents it writes, so a name found here shows the file
    // was reported.
    EXPECT_NE(run.out.find("class3 - Examinee results.docx"), std::string::npos) << run.out;

    auto cells = Dump(workbook, scratch.path());
    // Each value starts with the cell type the reader reports: "s" for text, "n" for a number.
    // "03" stays text, so its leading zero is kept.
    const std::map<std::string, std::string> kExpected = {
        {"1!B2", "s\tclass3"},   {"1!B3", "s\t2025-06-30"}, {"1!A6", "s\t2024001"}, {"1!B6", "s\tAlice"},
        {"1!C6", "n\t5"},        {"1!F6", "n\t2"},          {"1!G5", "s\tClass"},   {"1!G6", "s\t03"},
        {"1!B8", "s\tChen"},     {"1!C8", "n\t5"},          {"1!F8", "n\t5"},       {"1!A9", "s\t2024009"},
        {"1!D7", "n\t4"},        {"4!E5", "s\tNo.3"},       {"4!C7", "s\t12"},      {"4!F6", "s\t03"},
        {"5!D7", "s\t 1A. 1B. 2C."},                        {"7!A7", "s\t2024003 Chen"},
        {"2!B9", "n\t4"},        {"2!D6", "s\t0 <= And < 10"},
    };
    // Each operator[] lookup inserts an empty entry for a cell that is absent, so a missing cell
    // fails as an empty string.
    for (const auto& [cell, value] : kExpected)
        EXPECT_EQ(cells[cell], value) << cell;
    // This count works only because "1!B9" is not a key in kExpected, whose lookups above may have
    // inserted entries.
    EXPECT_EQ(cells.count("1!B9"), 0u) << "the card without a roster entry has no name";

    auto results = Dump(scratch / "class3 - Examinee results.docx", scratch.path());
    // Every paragraph of the document is joined under "P", so this finds the set's name anywhere
    // in the body text.
    EXPECT_NE(results["P"].find("class3"), std::string::npos);
    EXPECT_EQ(results["T1R3C2"], "Bob");
    EXPECT_EQ(results["T1R4C6"], "5");
    // No sixth row exists in the first table.
    EXPECT_EQ(results.count("T1R6C1"), 0u);
    auto wrong = Dump(scratch / "class3 - Wrong answers by examinee.docx", scratch.path());
    // The wrong answers are read as one string per examinee, "1AB.2C.3." for the first row.
    EXPECT_EQ(wrong["T1R3C4"], "1AB.2C.3.");
    EXPECT_EQ(wrong["T1R4C4"], "1.2.3.");
}

TEST_F(ExportCommand, BandWidthOfTheDocumentAndNumberedNames)
{
    // Both exports write to the same folder. The second finds the name taken and writes "(2)", so
    // the narrow document is the unnumbered one.
    ASSERT_EQ(Export("--docx 3 --out-dir " + Quoted(scratch.path()) + " --band-width 2").status, 0);
    // With no --band-width, the bands are 10 wide, as checked in "wide" below.
    ASSERT_EQ(Export("--docx 3 --out-dir " + Quoted(scratch.path())).status, 0);
    auto narrow = Dump(scratch / "class3 - Score statistics.docx", scratch.path());
    // With a width of 2, the bands run 0–2, 2–4, 4–6. The third band, 4 to under 6, holds two
    // examinees.
    EXPECT_EQ(narrow["T2R2C1"], "0 <= AND <2");
    EXPECT_EQ(narrow["T2R4C1"], "4 <= AND <6");
    EXPECT_EQ(narrow["T2R4C2"], "2");
    auto wide = Dump(scratch / "class3 - Score statistics (2).docx", scratch.path());
    // All four totals (5, 0, 5, 1) fall below 10, so the first band of the default width holds 4.
    EXPECT_EQ(wide["T2R2C1"], "0 <= AND <10");
    EXPECT_EQ(wide["T2R2C2"], "4");
}

TEST_F(ExportCommand, BadArgumentsGiveAClearMessage)
{
    // Status 2 means the options themselves are wrong. Status 1 means they parse but the run
    // cannot be done. message is a part of the error text.
    struct Case { std::string options; int status; const char* message; };
    const Case kCases[] = {
        {"", 2, "give --xlsx"},
        {"--docx 1,5 --out-dir " + Quoted(scratch.path()), 2, "table numbers"},
        {"--docx 1", 2, "--out-dir"},
        {"--docx 1 --out-dir " + Quoted(scratch / "missing"), 1, "does not exist"},
        {"--band-width 0 --docx 3 --out-dir " + Quoted(scratch.path()), 2, "--band-width"},
        {"--xlsx " + Quoted(scratch / "no/such/dir/x.xlsx"), 1, "x.xlsx"},
    };
    // stderr.txt is overwritten by each run, so each check sees only its own case's message.
    for (const Case& c : kCases) {
        const ShellRun run = Export(c.options);
        EXPECT_EQ(run.status, c.status) << c.options;
        EXPECT_NE(test::ReadFile(scratch / "stderr.txt").find(c.message), std::string::npos)
            << c.options << ": " << test::ReadFile(scratch / "stderr.txt");
    }
    // An unknown set name is a run-time failure, status 1, reported with the name in quotes.
    const ShellRun unknown = Shell(Batch() + " export --results nosuch --xlsx x.xlsx --data " + Quoted(b.data.path()),
                              scratch.path());
    EXPECT_EQ(unknown.status, 1);
    EXPECT_NE(test::ReadFile(scratch / "stderr.txt").find("no results set 'nosuch'"), std::string::npos);
}

} // namespace
} // namespace tallyon

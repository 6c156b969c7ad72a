// The CSV exports read back by Python's csv module: quoting, Chinese names,
// numbers, the byte-order mark and the column layout.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "reports/csv_export.h"
#include "reports/report_captions.h"
#include "support/test_support.h"

namespace tallyon {
namespace {

namespace fs = std::filesystem;

// The records of a CSV file as Python's csv module reads it (strict mode, the
// byte-order mark taken off by the utf-8-sig codec). Empty when the file does
// not start with the mark or does not parse.
std::vector<std::vector<std::string>> ReadBack(const fs::path& file, const test::TempDir& dir)
{
    // The script rejects a file without the UTF-8 byte-order mark and parses it in strict mode. It
    // writes fields separated by \x1e and ends each record with \x1d, characters no test field
    // contains, so commas, quotes and line breaks inside fields come back unchanged.
    const fs::path script = dir / "read.py";
    test::WriteFile(script,
                    "import csv, sys\n"
                    "raw = open(sys.argv[1], 'rb').read()\n"
                    "assert raw.startswith(b'\\xef\\xbb\\xbf'), 'no byte-order mark'\n"
                    "with open(sys.argv[1], newline='', encoding='utf-8-sig') as f:\n"
                    "    rows = list(csv.reader(f, strict=True))\n"
                    "out = open(sys.argv[2], 'w', encoding='utf-8', newline='')\n"
                    "for row in rows:\n"
                    "    out.write('\\x1e'.join(row) + '\\x1d')\n");
    const fs::path out = dir / "rows.txt";
    // Paths are wrapped in single quotes for the shell, and Python's error output goes to
    // python.txt so it can be shown in the failure.
    const std::string command = "/usr/bin/python3 '" + script.string() + "' '" + file.string() + "' '" + out.string()
                                + "' 2>'" + (dir / "python.txt").string() + "'";
    // A non-zero exit, from a missing mark or a strict-mode parse error, fails the test and yields
    // no records.
    if (std::system(command.c_str()) != 0) {
        ADD_FAILURE() << test::ReadFile(dir / "python.txt");
        return {};
    }
    std::vector<std::vector<std::string>> rows;
    const std::string text = test::ReadFile(out);
    std::size_t start = 0;
    // Each \x1d closes one record, and each \x1e inside it separates two fields. The text after
    // the last separator is the final field, so a record with no separator still gives one field.
    for (std::size_t end; (end = text.find('\x1d', start)) != std::string::npos; start = end + 1) {
        std::vector<std::string> row;
        const std::string record = text.substr(start, end - start);
        std::size_t from = 0;
        for (std::size_t to; (to = record.find('\x1e', from)) != std::string::npos; from = to + 1)
            row.push_back(record.substr(from, to - from));
        row.push_back(record.substr(from));
        rows.push_back(row);
    }
    return rows;
}

// Every examinee gets a card score equal to the total and the single item value "03". hasCard is
// set only when answers are given, which makes the third examinee cardless.
ReportExaminee Examinee(std::string exam, std::string name, std::string total, std::string rank,
                        std::vector<std::string> answers, std::vector<float> scores)
{
    ReportExaminee e;
    e.examNumber = std::move(exam);
    e.name = std::move(name);
    e.total = std::move(total);
    e.rank = std::move(rank);
    e.cardScore = e.total;
    e.items = {"03"};
    e.hasCard = !answers.empty();
    e.answers = AnswerRow(answers);
    e.scores = std::move(scores);
    return e;
}

ReportData ClassReport()
{
    ReportData data;
    data.captions = EnglishReportCaptions();
    // A caption holding a comma and quotes checks that header cells are quoted as well.
    data.captions.name = "Name, given \"first\"";
    data.itemNames = {"Class"};
    data.questions.resize(3);
    // These values exercise quoting and number normalising: names with a comma and quotes, Chinese
    // text, an embedded line break or nothing at all, and totals with leading spaces or a bare
    // decimal point.
    data.examinees = {
        Examinee("2024001", "Li, \"Jr\"", " 7.5", "1", {"1", "24", ""}, {2.5f, 5.0f, 0.0f}),
        Examinee("2024002", "王小明", " .5", "2", {"13", "", "7"}, {0.5f, 0.0f, 0.0f}),
        Examinee("2024003", "Anne\nMarie", "-.25", "3", {}, {}),
        Examinee("2024004", "", "", "", {"1", "1", "1"}, {1.0f, 1.0f, 1.0f}),
    };
    // The padded additional score must come back as "12" in the sixth column of this examinee's
    // record.
    data.examinees[1].additionalScore = "  12";
    return data;
}

TEST(CsvExport, ResultsReadBackFieldForField)
{
    test::TempDir dir;
    const fs::path file = dir / "results.csv";
    ASSERT_TRUE(WriteResultsCsv(ClassReport(), file));
    const auto rows = ReadBack(file, dir);
    // One header record plus one record per examinee.
    ASSERT_EQ(rows.size(), 5u);
    // Seven fixed columns, then one answer column and one score column per question: 7 + 3 + 3 =
    // 13.
    const std::vector<std::string> header = {
        "Exam no.", "Name, given \"first\"", "Total", "Rank", "Score", "Additional", "Class",
        "No. 1 Answer", "No. 2 Answer", "No. 3 Answer", "No. 1 Score", "No. 2 Score", "No. 3 Score"};
    EXPECT_EQ(rows[0], header);
    // The scores 5.0 and 0.0 come out as "5" and "0", and the total " 7.5" loses its space.
    EXPECT_EQ(rows[1], (std::vector<std::string>{"2024001", "Li, \"Jr\"", "7.5", "1", "7.5", "", "03", "1", "24", "",
                                                 "2.5", "5", "0"}));
    EXPECT_EQ(rows[2], (std::vector<std::string>{"2024002", "王小明", "0.5", "2", "0.5", "12", "03", "13", "", "7",
                                                 "0.5", "0", "0"}));
    EXPECT_EQ(rows[3], (std::vector<std::string>{"2024003", "Anne\nMarie", "-0.25", "3", "-0.25", "", "03", "", "", "",
                                                 "", "", ""}))
        << "an examinee without a card has empty answers and scores";
    // An empty name and an empty total stay empty fields rather than becoming 0.
    EXPECT_EQ(rows[4][1], "");
    EXPECT_EQ(rows[4][2], "");
    // Records end in CR LF, also the last one; a field's own line break stays LF.
    const std::string bytes = test::ReadFile(file);
    EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
    // The surrounding quotes show that a line break inside a field forces quoting.
    EXPECT_NE(bytes.find("\"Anne\nMarie\""), std::string::npos);
}

TEST(CsvExport, GradebookHasTheIdentifierAndTheTotal)
{
    test::TempDir dir;
    ReportData data = ClassReport();
    // Chinese captions must survive in the header, and the fourth examinee's empty total stays an
    // empty field.
    data.captions.examNumber = "考号";
    data.captions.total = "总成绩";
    const fs::path file = dir / "gradebook.csv";
    ASSERT_TRUE(WriteGradebookCsv(data, file));
    const auto rows = ReadBack(file, dir);
    const std::vector<std::vector<std::string>> expected = {
        {"考号", "总成绩"}, {"2024001", "7.5"}, {"2024002", "0.5"}, {"2024003", "-0.25"}, {"2024004", ""}};
    EXPECT_EQ(rows, expected);
}

// Text that a spreadsheet would run as a formula gets a single quote before
// it; numbers, negative ones too, and text that is a plain number do not.
TEST(CsvExport, TextThatLooksLikeAFormulaIsWrittenAsText)
{
    test::TempDir dir;
    ReportData data = ClassReport();
    data.captions.name = "=Name";
    data.itemNames = {"@Class"};
    data.examinees[0].name = "=HYPERLINK(\"http://x\",\"y\")";
    data.examinees[0].items = {"-1+2"};
    data.examinees[1].name = "+cmd|' /C calc'!A0";
    data.examinees[1].additionalScore = "-3";
    data.examinees[2].name = "-12";
    data.examinees[2].examNumber = "@SUM(A1)";
    // A leading tab or carriage return also counts as a formula start, while the total "-2.5" must
    // still come out without a quote.
    data.examinees[3].name = "\tTab";
    data.examinees[3].examNumber = "\rCR";
    data.examinees[3].total = "-2.5";
    const fs::path file = dir / "results.csv";
    ASSERT_TRUE(WriteResultsCsv(data, file));
    const auto rows = ReadBack(file, dir);
    ASSERT_EQ(rows.size(), 5u);
    // Record index is examinee index plus one because of the header, so examinees[2] is checked in
    // rows[3].
    EXPECT_EQ(rows[0][1], "'=Name");
    EXPECT_EQ(rows[0][6], "'@Class");
    EXPECT_EQ(rows[1][1], "'=HYPERLINK(\"http://x\",\"y\")");
    EXPECT_EQ(rows[1][6], "'-1+2");
    EXPECT_EQ(rows[2][1], "'+cmd|' /C calc'!A0");
    EXPECT_EQ(rows[2][5], "-3") << "a number stays a number";
    EXPECT_EQ(rows[3][0], "'@SUM(A1)");
    EXPECT_EQ(rows[3][1], "-12") << "text that is a plain number";
    EXPECT_EQ(rows[3][2], "-0.25");
    EXPECT_EQ(rows[4][0], "'\rCR");
    EXPECT_EQ(rows[4][1], "'\tTab");
    EXPECT_EQ(rows[4][2], "-2.5");

    ASSERT_TRUE(WriteGradebookCsv(data, file));
    const auto grades = ReadBack(file, dir);
    ASSERT_EQ(grades.size(), 5u);
    // The gradebook applies the same prefixing to its identifier column and leaves the totals as
    // numbers.
    EXPECT_EQ(grades[3], (std::vector<std::string>{"'@SUM(A1)", "-0.25"}));
    EXPECT_EQ(grades[4], (std::vector<std::string>{"'\rCR", "-2.5"}));
}

TEST(CsvExport, FieldsAreQuotedOnlyWhenTheyMustBe)
{
    struct Case { const char* in; const char* out; };
    // A comma, a double quote or a carriage return forces quoting, and inner quotes are doubled.
    // Spaces and non-ASCII text are left as they are.
    const Case cases[] = {{"plain", "plain"}, {"", ""},          {"a,b", "\"a,b\""}, {"say \"hi\"", "\"say \"\"hi\"\"\""},
                          {"a\rb", "\"a\rb\""}, {" padded ", " padded "}, {"名字", "名字"}};
    for (const Case& c : cases)
        EXPECT_EQ(CsvField(c.in), c.out) << c.in;
    // CsvNumber trims spaces, adds the leading zero that a bare decimal point lacks, and turns a
    // blank into an empty field.
    EXPECT_EQ(CsvNumber(" 85"), "85");
    EXPECT_EQ(CsvNumber(" .5"), "0.5");
    EXPECT_EQ(CsvNumber("-.5"), "-0.5");
    EXPECT_EQ(CsvNumber("  "), "");
}

} // namespace
} // namespace tallyon

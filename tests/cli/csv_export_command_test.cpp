// "tallyon-batch export --csv / --gradebook": the CSV files of a saved results
// set, with the captions of the data folder's language file, read back by
// Python's csv module.

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/reports/report_bench.h"

namespace tallyon {
namespace {

namespace fs = std::filesystem;

std::string Quoted(const fs::path& path) { return "'" + path.string() + "'"; }

// Python's reading of a CSV file: one line per record, fields joined by " | ".
// The rows come in the merged table's order as the saved set holds it.
std::string ReadBack(const fs::path& file, const fs::path& scratch)
{
    const fs::path out = scratch / "rows.txt";
    const std::string command =
        "/usr/bin/python3 -c \"import csv,sys\n"
        "f = open(sys.argv[1], newline='', encoding='utf-8-sig')\n"
        "o = open(sys.argv[2], 'w', encoding='utf-8')\n"
        "for row in csv.reader(f, strict=True): o.write(' | '.join(row) + '\\n')\" "
        + Quoted(file) + " " + Quoted(out);
    EXPECT_EQ(std::system(command.c_str()), 0);
    return test::ReadFile(out);
}

TEST(CsvExportCommand, ResultsAndGradebookWithTheLanguagesCaptions)
{
    test::ReportBench b;
    fs::copy_file(test::SourceDir() / "install/Language.txt", b.data / "Language.txt",
                  fs::copy_options::overwrite_existing);
    test::WriteFile(b.data / "MingCe/class.TXT", "\"2024001\",\"王小明\",\"2\"\r\n\"2024002\",\"Li, \"\"Jr\"\"\",\"\"\r\n"
                                                 "\"2024003\",\"陈\",\"5\"\r\n");
    b.bench.rosters().selectFile(1, b.prompter);
    b.bench.enterResultsArea();
    ASSERT_TRUE(b.bench.saveResultsNamed("class3"));
    test::TempDir scratch;
    const std::string command = Quoted(test::BinaryDir() / "bin" / "tallyon-batch") + " export --results class3 --data "
                                + Quoted(b.data.path()) + " --csv " + Quoted(scratch / "class3.csv") + " --gradebook "
                                + Quoted(scratch / "grades.csv") + " >/dev/null 2>" + Quoted(scratch / "err.txt");
    ASSERT_EQ(std::system(command.c_str()), 0) << test::ReadFile(scratch / "err.txt");

    EXPECT_EQ(ReadBack(scratch / "class3.csv", scratch.path()),
              "考号 | 姓名 | 总成绩 | 名次 | 成绩 | 附加成绩 | Class | Subject | 题号 1 答案 | 题号 2 答案 | "
              "题号 3 答案 | 题号 1 成绩 | 题号 2 成绩 | 题号 3 成绩\n"
              "2024001 | 王小明 | 5 | 1 | 3 | 2 | 03 | B | 1 | 2 | 34 | 1 | 1 | 1\n"
              "2024002 | Li, \"Jr\" | 0 | 4 | 0 |  | 07 | A | 12 | 3 |  | 0 | 0 | 0\n"
              "2024003 | 陈 | 5 | 1 |  | 5 |  |  |  |  |  |  |  | \n"
              "2024009 |  | 1 | 3 | 1 |  |  |  | 1 |  |  | 1 | 0 | 0\n");
    EXPECT_EQ(ReadBack(scratch / "grades.csv", scratch.path()),
              "考号 | 总成绩\n2024001 | 5\n2024002 | 0\n2024003 | 5\n2024009 | 1\n");
}

} // namespace
} // namespace tallyon

// Writes the large report (large_report.h) of N examinees and Q questions
// through the streaming export, for check_large_workbook.py:
//   large_workbook_writer OUTPUT.xlsx N Q

#include <cstdio>
#include <cstdlib>

#include "large_report.h"
#include "reports/spreadsheet_export.h"
#include "support/test_support.h"

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fputs("usage: large_workbook_writer OUTPUT.xlsx EXAMINEES QUESTIONS\n", stderr);
        return 2;
    }
    using namespace tallyon;
    const std::string templateBytes = test::ReadFile(test::SourceDir() / "install" / "sys" / "Score.xltx");
    const ReportData data = test::LargeReport(std::atoi(argv[2]), std::atoi(argv[3]));
    if (auto written = WriteScoreWorkbook(templateBytes, data, argv[1]); !written) {
        std::fprintf(stderr, "%s\n", written.error().detail.c_str());
        return 1;
    }
    return 0;
}

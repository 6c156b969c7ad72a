// libFuzzer target: the office-file parts the exports read from templates,
// on arbitrary bytes. The first byte picks the reader: a worksheet, a
// document body, or a whole package filled as a workbook and a document.
// Besides not crashing, a part that parsed and was filled must parse again.

#include <cstddef>
#include <cstdint>
#include <string>

#include "reports/document_export.h"
#include "reports/ooxml_package.h"
#include "reports/spreadsheet_export.h"
#include "reports/word_document.h"
#include "reports/worksheet.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 3) {
    case 0: {
        auto sheet = tallyon::Worksheet::Parse(bytes);
        if (!sheet)
            return 0;
        sheet->setPrototypeRow(6);
        sheet->setText(2, 2, "a&b<c>");
        sheet->setNumber(7, 30, 1.5);
        sheet->setText(6, 1, std::string("\xFF\x01", 2));
        if (!tallyon::Worksheet::Parse(sheet->serialize()))
            __builtin_trap();
        break;
    }
    case 1: {
        auto doc = tallyon::WordDocument::Parse(bytes);
        if (!doc)
            return 0;
        doc->replaceText("[PAPER_NAME]", "x&y");
        doc->insertRowsBelow(1, 2, 3);
        doc->setCellText(1, 2, 1, "line\nnext");
        doc->removeRow(1, 1);
        if (!tallyon::WordDocument::Parse(doc->serialize()))
            __builtin_trap();
        break;
    }
    default: {
        tallyon::ReportData report;
        report.title = "fuzz";
        report.questions.resize(3);
        report.examinees.resize(2);
        report.statistics.bandCounts = {1, 0, 1};
        (void)tallyon::FillScoreWorkbook(bytes, report);
        (void)tallyon::FillScoreDocument(1 + data[0] % 4, bytes, report, 10);
        break;
    }
    }
    return 0;
}

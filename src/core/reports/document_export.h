#pragma once
// The document export: four report documents, each filled from its template
// and returned as the bytes of a normal document (.docx).
//
//  1  examinee results: table 1, one row per examinee from row 2: exam number,
//     name, total score, rank, card score, additional score
//  2  wrong answers: table 1, exam number, name, total score and the list of
//     wrong questions ("3AB.7C.12.")
//  3  score analysis: table 1 column 2, rows 2..12 the statistics, rows 13..18
//     the percentages; table 2 the score bands recounted with the dialog's
//     band width, band i in row i + 2 (label, count). When nobody sat, only
//     rows 2..12 are written.
//  4  paper analysis: table 1, one row per question from row 2: number,
//     answer letters, score value, score rate, percentages of A..G
// Every document gets the paper name in place of "[PAPER_NAME]", the report's
// name in place of "[REPORT_NAME]", the date in place of "[DATE]" and the
// heading of the band table in place of "[BANDS_HEADING]". Rows are
// added by copying the template's first data row, so they keep its look.

#include <array>
#include <string>
#include <string_view>

#include "common/result.h"
#include "reports/report_data.h"

namespace tallyon {

constexpr int kReportDocuments = 4;

inline constexpr std::string_view kPaperNamePlaceholder = "[PAPER_NAME]";
inline constexpr std::string_view kReportNamePlaceholder = "[REPORT_NAME]";
inline constexpr std::string_view kDatePlaceholder = "[DATE]";
inline constexpr std::string_view kBandsHeadingPlaceholder = "[BANDS_HEADING]";

// The template has room for this many bands (0..20) before rows are added.
constexpr int kTemplateBandRows = 21;

// Fills document template `document` (1..4). `bandWidth` is the width the
// score bands of document 3 are counted with (below 1 counts as 1). BadFormat
// (detail says why) when the template is not a document or lacks the tables.
Result<std::string> FillScoreDocument(int document, std::string_view templateBytes, const ReportData& data,
                                      int bandWidth);

} // namespace tallyon

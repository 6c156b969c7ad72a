#pragma once
// A large report for the streaming export's benchmark and read-back test:
// `examinees` examinees of `questions` questions, built from simple formulas
// that check_large_workbook.py repeats to know every cell:
//   exam number  "2026" followed by the examinee number i (1-based) in 5 digits
//   name         "Examinee i"; total = card score = the number of right answers;
//                rank i; additional score "" ; items "Class i mod 7", "S"
//   answer q     "" when (i + q) mod 11 = 0, "24" when (i + q) mod 13 = 0,
//                otherwise the digit 1 + (i * 7 + q * 3) mod 5
//   key q        the digit 1 + (q * 7) mod 5; score 1 when the answer equals it
// Every tenth examinee has no card.

#include "reports/report_data.h"

namespace tallyon::test {

ReportData LargeReport(int examinees, int questions);

} // namespace tallyon::test

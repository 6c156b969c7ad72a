#pragma once
// The texts the reports compose from the tables: wrong-answer lists, score-band
// labels, the paper name of a file-list entry, and the score bands recounted
// with another band width.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "reports/report_data.h"

namespace tallyon {

// An answer is wrong when the numeric value of its digits differs from that of
// the key's digits (a blank answer reads as 0, so it is wrong wherever the key
// is not blank).
bool IsWrongAnswer(std::string_view answer, std::string_view key);

// The spreadsheet's list of wrongly marked options of an examinee: for each
// wrong question, for each option digit 1..7 marked (ascending), the question
// number in the general number format (leading blank), the letter and ".":
// " 3A. 3C. 7B.". A question left blank adds nothing; no card gives "".
std::string SpreadsheetWrongList(const ReportData& data, const ReportExaminee& examinee);

// The document's list of wrong questions: the question number, the marked
// letters and ".", joined without separators: "3AB.7C.12." (12 left blank).
// An examinee without a card has every question blank.
std::string DocumentWrongList(const ReportData& data, const ReportExaminee& examinee);

// The score value a report shows for a question: the key's value, or the
// default question score. The spreadsheet replaces a value whose number is 0,
// the document a blank value.
double SpreadsheetScoreValue(const ReportData& data, const ReportQuestion& question);
std::string DocumentScoreValue(const ReportData& data, const ReportQuestion& question);

// Band labels. Spreadsheet: lower limit as digits, " <= And <", upper limit in
// the general number format ("60 <= And < 70"). Document: "60 <= AND <70".
std::string SpreadsheetBandLabel(int band, int bandWidth);
std::string DocumentBandLabel(int band, int bandWidth);

// Counts the examinees' totals into bands of `bandWidth` (at least 1): a blank
// total is skipped, band = floor(total / width), a band above 1000 counts
// in the highest band so far, a negative total counts in no band. The
// result has an entry for every band 0..highest (at least one entry).
std::vector<int> CountBands(const std::vector<ReportExaminee>& examinees, int bandWidth);

// The band width the document dialog takes from its box: a value below 1
// becomes 10, anything else is rounded to the nearest integer (halves to the
// even neighbour) and kept within 16 bits. "0", "" and "abc" give 10; "7.5" 8.
std::int16_t CommitBandWidth(std::string_view text);

// The paper name of a file-list entry: its text up to the first ".CHO"
// (letter case ignored), or the whole text when it has none.
std::string PaperNameOfEntry(std::string_view entry);

// A number as the documents show it: the general conversion without the
// leading blank (85, 72.5, 66.6666666666667).
std::string ReportNumber(double value);

} // namespace tallyon

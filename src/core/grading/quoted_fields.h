#pragma once
// Comma-separated lines of the record files (rosters, the grading list and the
// merged table of a results set):
//   "field 1","field 2",...<CR><LF>
// A field is enclosed in double quotes; a double quote inside a field is written
// as two double quotes. Files written by older installations never hold a quote
// inside a field, so they read exactly as before.
//
// Reading is tolerant: a quoted field runs to its closing quote (two quotes
// inside read as one, and it may span a line end), an unquoted field runs to the
// next comma or line end and is trimmed of blanks, blanks before a field are
// skipped. A record ends at CR LF, LF or CR outside quotes.

#include <string>
#include <string_view>
#include <vector>

namespace tallyon {

// `field` in double quotes, inner quotes doubled.
void AppendQuoted(std::string& out, std::string_view field);

// One record: every field quoted, separated by commas, ending in CR LF.
void AppendQuotedRecord(std::string& out, const std::vector<std::string_view>& fields);

// Splits text into records of fields. A final line end does not start another
// record; an empty line in the middle is a record with one empty field.
std::vector<std::vector<std::string>> ParseRecords(std::string_view text);

} // namespace tallyon

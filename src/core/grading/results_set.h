#pragma once
// A results set: the work of one grading pass, kept as five files with a common
// base name B in the data folder's "ChengJi" folder:
//   B.CHO  the answer key (answer-key file format, edited in place)
//   B.txt  merged results table, one line per merged row: 19 quoted fields
//   B.DAN  answers matrix, one line per row: 500 answers separated by commas
//   B.FEN  score matrix, one line per row: 500 numbers in the general number
//          format (" 2", " .5") separated by commas
//   B.JAN  grading list, one line per card: 19 quoted fields
// B.DAN and B.FEN hold max(N, G) lines (N merged rows, G cards), so every graded
// card keeps its answers and scores; a reader reads them to the end of file, so
// older files of N lines read as before. Text is UTF-8 (files that are not valid
// UTF-8 are read as GB18030); lines end in CR LF; every file is written
// crash-safely.

#include <filesystem>
#include <string>
#include <string_view>

#include "common/result.h"
#include "grading/answer_key.h"
#include "grading/card_matrices.h"
#include "grading/grading_list.h"
#include "grading/merged_results.h"
#include "shell/data_folder.h"

namespace tallyon {

// The five files of a set, by extension as the system names them.
struct ResultsSetPaths {
    std::filesystem::path key, merged, answers, scores, list; // .CHO .txt .DAN .FEN .JAN
};
// The paths of set `base` in the data folder's "ChengJi" folder, each matched
// without regard to case against the files that exist.
ResultsSetPaths ResultsPaths(const DataFolder& data, std::string_view base);

// The base name of a results list entry: its text up to the first ".CHO"
// (letter case ignored); the whole text when there is none.
std::string ResultsBaseName(std::string_view entry);

// The tables a set holds, and the status texts of the current language: the
// grading list is written in them, and read back from them or from the texts of
// any shipped language.
struct ResultsTables {
    MergedResults& merged;
    AnswerKey& key;
    AnswerMatrix& answers;
    ScoreMatrix& scores;
    GradingList& list;
    StatusTexts statusTexts;
};

// Writes the five files in the order B.txt, B.CHO, B.DAN, B.FEN, B.JAN, as one
// save: all are written before any old file is replaced, so a failure (WriteFailed
// with the file name) leaves the old set as it was.
Result<void> SaveResultsSet(const ResultsSetPaths& paths, const ResultsTables& tables);

// Reads the set: the merged table (its rows replace the table), the key (its
// reader's rules), the matrices (rows 1..lines of each file, at most the
// grading list's kMaxGradingRows; cells of short lines keep their values;
// scores beyond the float range read as the largest float of their sign), the
// grading list (a status text of no known language becomes
// GradingStatus::Unrecognised and keeps its text). Missing files read as empty.
// Returns whether the key's questions were read (the score matrix was
// re-created before the matrices were read).
KeyReadOutcome LoadResultsSet(const ResultsSetPaths& paths, const ResultsTables& tables);

// Text forms of the record files (exposed for tests and tools).
std::string FormatAnswerLines(const AnswerMatrix& answers, int rows);
std::string FormatScoreLines(const ScoreMatrix& scores, int rows);
int ParseAnswerLines(std::string_view text, AnswerMatrix& answers);
int ParseScoreLines(std::string_view text, ScoreMatrix& scores);

} // namespace tallyon

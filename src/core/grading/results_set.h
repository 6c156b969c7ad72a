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
// crash-safely, and the five are committed as one (SaveResultsSet) through a
// sixth file, the commit record B.SET, which older versions ignore.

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
    std::filesystem::path review;                             // .REV, kept by newer versions only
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

// Saves the set as one commit, so that a load sees the old set or the new one,
// never a mix, whatever moment the save is stopped at (a kill, a full disk):
//  1. each new member (B.txt, B.CHO, B.DAN, B.FEN, B.JAN) is written and
//     flushed under a staged name beside the set (".B.DAN.g7");
//  2. the commit record B.SET, naming every member with its size and checksum
//     and a generation number, replaces the old record: this is the commit;
//  3. the staged files are renamed over the members.
// A failure before step 2 (WriteFailed with the member's name) removes what
// was staged and leaves the old set. A save first finishes a commit an earlier
// save left after step 2 and removes leftover staged and temporary files of
// the set. A member that exists and is not a regular file, or is a symbolic
// link out of the data folder, is refused before anything is written.
// Writers of one data folder must hold its lock (shell/single_instance.h):
// two saves of one set at once would share staged names.
Result<void> SaveResultsSet(const ResultsSetPaths& paths, const ResultsTables& tables);

// Longest base name of a set that can be saved (InvalidName beyond it).
inline constexpr std::size_t kMaxResultsSetName = 200;

// Finishes a commit an interrupted save left (renames the staged members the
// record names over the members) and removes leftover staged and temporary
// files of the set. For writers only, under the data folder's lock.
Result<void> CompleteResultsSetCommit(const ResultsSetPaths& paths);

// Reads the set: the merged table (its rows replace the table), the key (its
// reader's rules), the matrices (rows 1..lines of each file, at most the
// grading list's kMaxGradingRows; cells of short lines keep their values;
// scores beyond the float range read as the largest float of their sign), the
// grading list (a status text of no known language becomes
// GradingStatus::Unrecognised and keeps its text). Missing files read as empty.
// Returns whether the key's questions were read (the score matrix was
// re-created before the matrices were read).
KeyReadOutcome LoadResultsSet(const ResultsSetPaths& paths, const ResultsTables& tables);

// LoadResultsSet with the set checked first; a refused set changes no table.
// Changes no file. Each member is taken as the last commit left it: when the
// commit record B.SET exists, a member that does not match it is read from its
// staged copy when that matches (the save stopped before its renames). Refused
// (BadFormat, detail: the file and what is wrong; ReadFailed / TooLarge from
// the reader):
//  - a missing member, a member that matches neither the record nor a staged
//    copy while others match it (the record is ignored when none of B.txt,
//    B.DAN, B.FEN, B.JAN matches it: the whole set was saved since by a
//    version that keeps no record), a damaged record;
//  - a member that is binary or UTF-16 without a byte-order mark, or is not a
//    regular file, or exceeds the size limit of its kind;
//  - a B.DAN or B.FEN line without exactly 500 fields, a score that is not a
//    finite number within the single-precision range;
//  - B.DAN and B.FEN of different line counts, or a line count that is
//    neither N (older versions) nor max(N, G);
//  - more rows than the tables can hold.
Result<KeyReadOutcome> LoadResultsSetChecked(const ResultsSetPaths& paths, const ResultsTables& tables);

// Text forms of the record files (exposed for tests and tools).
std::string FormatAnswerLines(const AnswerMatrix& answers, int rows);
std::string FormatScoreLines(const ScoreMatrix& scores, int rows);
int ParseAnswerLines(std::string_view text, AnswerMatrix& answers);
int ParseScoreLines(std::string_view text, ScoreMatrix& scores);

} // namespace tallyon

#pragma once
// The answer key of one exam: the correct options and the score value of every
// question, the grading standard, the default question score, the grade
// thresholds and the band width of the score-band statistics.
//
// Kept as an INI file "<name>.CHO" in the data folder's "ShiJuan" folder (and a
// copy with every results set). Section "main":
//   DATIKALEIXINGXUHAO  template position (0-based), integer text
//   DATIKALEIXING       template name (read only when it starts with a positive
//                       number, see ReadAnswerKey)
//   PINGFENBIAOZHUN     grading standard     ZONGTS  question count Q
//   MARK                default question score
//   GRADE_A..GRADE_D    excellent, good, medium, pass limits
//   FENSHUDUANJIANGE    band width
// Numbers other than the template position are written in the general number
// format (" 50", " 2.5", " .5"). Section "DATA": for each question q = 1..Q the
// keys qDA (answer), qZ (score value as typed), qDFL (score rate) and qA..qG
// (percentage of examinees who marked that option), written in that order.
// Writing edits the existing file in place: entries of questions above Q, left
// from a longer version of the key, stay in the file and are never read.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "shell/ini.h"

namespace tallyon {

// The most questions a key (and a card) can hold.
constexpr int kMaxQuestions = 500;

// Band width used when a key holds none or a value that rounds below 1.
constexpr std::int16_t kDefaultBandWidth = 10;

// The grading standards (stored as 0, 1, 2; any other stored value scores
// nothing and is kept as it is).
enum class GradingStandard : std::int16_t {
    AllOrNothing = 0,
    Proportional = 1,
    PerOption = 2,
};

// Text slots of a question record. Slots 3..10 are statistics written by the
// item analysis; slot 11 moves with its question but is never stored.
enum KeySlot : int {
    kAnswerSlot = 1,     // correct option digits in ascending order ("13" = A and C); "" = none
    kScoreTextSlot = 2,  // score value as typed; "" = the default question score applies
    kScoreRateSlot = 3,  // score rate in percent
    kOptionASlot = 4,    // percentage of examinees who marked A; B..G follow in 5..10
    kSpareSlot = 11,
};
constexpr int kFirstSlot = 1;
constexpr int kLastSlot = 11;

struct AnswerKey {
    std::int16_t templatePosition = 0; // 0-based position in the template list
    std::string templateName;          // name of the key's card template, without extension
    std::int16_t standard = 0;         // GradingStandard value (kept as stored)
    std::int16_t questionCount = 0;    // Q, 0..kMaxQuestions
    double defaultScore = 0.0;         // score value of a question whose slot 2 is blank
    std::array<double, 4> thresholds{}; // excellent, good, medium, pass limits
    std::int16_t bandWidth = kDefaultBandWidth; // at least 1

    AnswerKey();

    // Slot `slot` (1..11) of question `question` (1..kMaxQuestions). Records
    // above Q keep whatever they held (a shorter key read over a longer one).
    const std::string& slot(int question, int slot) const;
    void setSlot(int question, int slot, std::string text);
    const std::string& answer(int question) const { return slot(question, kAnswerSlot); }

    // The score value of a question: the numeric value of slot 2 when it is
    // non-zero or slot 2 contains the character "0" anywhere; otherwise the
    // default question score. "" -> default, "0" -> 0, "abc" -> default.
    double scoreValue(int question) const;
    // The paper's full marks: the score values of questions 1..Q added up.
    double totalScore() const;

    // Inserts an empty question after row `afterRow` (0 inserts a new question
    // 1). False, and nothing changes, when Q is already kMaxQuestions.
    bool insertQuestion(int afterRow);
    // Deletes questions first..first+count-1 (clamped to 1..Q); later questions
    // move up.
    void deleteQuestions(int first, int count);
    // Swap question `row` with its neighbour. False when there is none.
    bool moveUp(int row);
    bool moveDown(int row);
    // Toggles option `option` (1..7) in the answer of `question`; the answer
    // becomes the digits of the marked options in ascending order.
    void toggleOption(int question, int option);
    // True when the answer of `question` holds the digit of `option` (1..7).
    bool hasOption(int question, int option) const;

private:
    struct Record {
        std::array<std::string, kLastSlot + 1> texts; // slots 1..11; 0 unused
    };
    // Question q at index q; index 0 unused, kMaxQuestions + 1 records.
    std::vector<Record> m_records;
};

// What reading a key file found besides the key's own fields.
struct KeyReadOutcome {
    bool questionsRead = false; // Q > 0: the question records were read (callers
                                // re-create the score matrix)
    std::string templateName;   // "DATIKALEIXING" when its numeric value is
                                // positive (the caller loads that template and,
                                // when it loads, stores the name); else ""
    std::string storedTemplateName; // "DATIKALEIXING" trimmed, whatever it starts
                                    // with ("" in keys that store no name)
    std::optional<Failure> refused; // LoadAnswerKey: the file is no answer key
                                    // (CheckAnswerKey); the key was not changed
};

// Reads a key file into `key`:
//  - "DATIKALEIXINGXUHAO" sets the template position only when above 0;
//  - "PINGFENBIAOZHUN", "ZONGTS", "MARK", "GRADE_A".."GRADE_D",
//    "FENSHUDUANJIANGE" are read in that order, missing entries as 0; integers
//    round half to even; a band width below 1 becomes 10;
//  - Q is kept within 0..kMaxQuestions (a damaged count cannot index past the
//    records); with Q > 0 the ten entries of questions 1..Q are read, trimmed;
//    with Q = 0 the records stay as they were.
KeyReadOutcome ReadAnswerKey(const IniDocument& file, AnswerKey& key);

// Writes every field and the ten entries of questions 1..Q into `file`, editing
// it in place (entries above Q stay).
void WriteAnswerKey(const AnswerKey& key, IniDocument& file);

// Why the document cannot be an answer key a person or the system wrote, or
// nothing: no entry of section "main" at all (an empty, binary or foreign
// file); "NaN" or "inf" in a number; a grading standard other than 0..2; more
// than 500 questions; a question score ("MARK", "qZ") below 0 or above
// kMaxQuestionScore; a threshold beyond +-1e9; a band width above 32767.
// Missing entries are fine: they read as their defaults. BadFormat, detail
// naming `file` and what is wrong.
std::optional<Failure> CheckAnswerKey(const IniDocument& document, const std::filesystem::path& file);

// Highest score value of one question: 500 of them keep halves exact in the
// single-precision score matrix.
inline constexpr double kMaxQuestionScore = 10000;

// Reads the key file at `file` (a missing file reads as an empty document: every
// field 0, band width 10, Q = 0 so the questions stay). A file that is not
// text (binary, UTF-16 without a byte-order mark), is not a regular file or
// fails CheckAnswerKey changes nothing and is reported in `refused`. UTF-16
// with a byte-order mark is read.
KeyReadOutcome LoadAnswerKey(const std::filesystem::path& file, AnswerKey& key);

// Loads the existing file (if any), writes the key into it and saves it
// crash-safely. WriteFailed when the folder is missing or the write fails.
Result<void> SaveAnswerKey(const AnswerKey& key, const std::filesystem::path& file);

} // namespace tallyon

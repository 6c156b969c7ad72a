#pragma once
// What the spreadsheet and document exports print: a plain copy of the merged
// results table, the answers and scores of each examinee's card, the answer key
// with its item analysis, and the statistics. The exports read nothing else, so
// tests build one by hand and the app and the batch tool fill one from the
// workbench (report_from_workbench.h).
//
// Numbering: examinees are in merged-table order (row i of the table is
// examinees[i - 1]); questions are numbered 1..Q and stored at index q - 1.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "grading/graded_card.h"
#include "reports/statistics_captions.h"

namespace tallyon {

// The answers of one card, question by question, stored in one string so ten
// thousand examinees of 500 questions stay small. An answer is the text of the
// answers matrix: the marked option digits ("13" = options 1 and 3), "" when
// nothing was marked.
class AnswerRow {
public:
    AnswerRow() = default;
    explicit AnswerRow(const std::vector<std::string>& answers);

    void append(std::string_view answer);
    // The answer to question q (1-based); "" beyond the stored questions.
    std::string_view at(int question) const;
    int size() const { return static_cast<int>(m_ends.size()); }

private:
    std::string m_text;
    std::vector<std::uint32_t> m_ends; // end of answer i in m_text
};

struct ReportExaminee {
    // Merged-table columns 1..6 as the table holds them (text).
    std::string examNumber;
    std::string name;
    std::string total;
    std::string rank;
    std::string cardScore;
    std::string additionalScore;
    std::vector<std::string> items; // additional items 1..D (merged columns 7..6+D)

    // The card merged into this row; an examinee without a card has blank
    // answers and zero scores.
    bool hasCard = false;
    AnswerRow answers;          // by question, when hasCard
    std::vector<float> scores;  // by question (index q - 1), when hasCard
    // The card's hand corrections that changed a value, oldest first.
    std::vector<HandCorrection> corrections;

    std::string_view answer(int question) const;
    float score(int question) const;
};

struct ReportQuestion {
    std::string answer;      // the key's answer digits ("13"), "" when blank
    std::string scoreValue;  // the key's score value text; blank means the default score
    std::string scoreRate;   // item analysis: whole percent who answered exactly right
    std::array<std::string, 7> optionPercents; // whole percent who marked A..G
};

struct ReportStatistics {
    double count = 0;      // number who sat
    double sum = 0;        // sum of their totals
    double average = 0;    // sum / count, 0 when nobody sat
    double highest = 0;
    double lowest = 0;
    double excellent = 0;
    double good = 0;
    double medium = 0;
    double passBand = 0;
    double fail = 0;
    double passTotal = 0;  // count - fail
    int bandWidth = 10;    // at least 1
    std::vector<int> bandCounts; // band 0..highest band index (at least one entry)
};

// Captions of the reports in the user's language (report_captions.h fills them
// from the language file). An empty caption keeps the template's own text.
struct ReportCaptions {
    // Column captions.
    std::string examNumber, name, total, rank, score, additionalScore;
    std::string questionNumber, answer, scoreValue, scoreRate;
    std::string wrongAnswers, statistic, value, scoreBand, count;
    // Sheet and document headings; the sheet's caption for the paper name and the date.
    std::string resultsHeading, statisticsHeading, questionsHeading, answersHeading;
    std::string wrongAnswersHeading, scoresHeading, wrongByQuestionHeading;
    std::string paper, date;
    // Statistics rows: average .. pass total, then the six percentages.
    std::array<std::string, 17> statisticsRows;
    std::string bandsHeading;
    // The "Question statistics" sheet.
    StatisticsCaptions statistics = LoadStatisticsCaptions(nullptr);
};

struct ReportData {
    std::string title;  // the paper name: "B2" of every sheet, "[PAPER_NAME]" of every document
    std::string date;   // the export date as shown ("2025-06-30")
    std::vector<std::string> itemNames; // names of the additional items 1..D
    std::vector<ReportExaminee> examinees;
    std::vector<ReportQuestion> questions;
    double defaultQuestionScore = 0;
    ReportStatistics statistics;
    ReportCaptions captions;

    int questionCount() const { return static_cast<int>(questions.size()); }
    int itemCount() const { return static_cast<int>(itemNames.size()); }
};

} // namespace tallyon

/*
 * Builds the hand-made ReportData scenarios that the export tests and the fixture writer fill into
 * the templates. Question and Examinee set the text fields of one entry. GiveCard marks an
 * examinee as having sat and attaches their answers and per-question scores. Each scenario
 * function assembles title, captions, questions, examinees and statistics by hand. The statistics
 * are literals, not computed, so they must be kept in step with the examinee totals whenever
 * either changes.
 */
#include "report_fixtures.h"

#include <array>

#include "reports/report_captions.h"

namespace tallyon::test {
namespace {

// percents must hold exactly seven entries; they move into optionPercents unchanged.
ReportQuestion Question(const char* answer, const char* scoreValue, const char* rate,
                        std::array<std::string, 7> percents)
{
    ReportQuestion question;
    question.answer = answer;
    question.scoreValue = scoreValue;
    question.scoreRate = rate;
    question.optionPercents = std::move(percents);
    return question;
}

ReportExaminee Examinee(const char* number, const char* name, const char* total, const char* rank, const char* card,
                        const char* additional)
{
    ReportExaminee examinee;
    examinee.examNumber = number;
    examinee.name = name;
    examinee.total = total;
    examinee.rank = rank;
    examinee.cardScore = card;
    examinee.additionalScore = additional;
    return examinee;
}

// Answers pass through AnswerRow. Scores must line up with the questions in order, one float per
// question.
void GiveCard(ReportExaminee& examinee, const std::vector<std::string>& answers, std::vector<float> scores)
{
    examinee.hasCard = true;
    examinee.answers = AnswerRow(answers);
    examinee.scores = std::move(scores);
}

ReportData Basic()
{
    ReportData data;
    data.title = "class3";
    data.date = "2025-06-30";
    data.captions = EnglishReportCaptions();
    // Questions with a blank or "0" score value fall back to this default of 2 in the spreadsheet
    // form, as the score-value test checks.
    data.defaultQuestionScore = 2;
    // The fourth question has a blank key and blank figures, which exercises the blank-key case of
    // the wrong-answer lists.
    data.questions = {
        Question("1", "", "66", {"100", "33", "0", "0", "0", "0", "0"}),
        Question("23", "3", "33", {"0", "33", "66", "0", "0", "0", "0"}),
        Question("4", "0", "33", {"0", "0", "0", "33", "0", "0", "0"}),
        Question("", "", "", {"", "", "", "", "", "", ""}),
    };
    ReportExaminee alice = Examinee("2024001", "Alice", "95", "1", "93", "2");
    GiveCard(alice, {"1", "23", "4", ""}, {2, 3, 2, 0});
    ReportExaminee bob = Examinee("2024002", "Bob", "38.5", "2", "38.5", "");
    GiveCard(bob, {"12", "3", "", "2"}, {0, 1.5f, 0, 0});
    // Chen has no card, no total and no additional score, but still has a rank.
    ReportExaminee chen = Examinee("2024003", "Chen", "", "3", "", "");
    data.examinees = {alice, bob, chen};

    ReportStatistics& s = data.statistics;
    // Count, sum and extremes cover only the two examinees with totals: 95 + 38.5 = 133.5, and the
    // average is 66.75. With width 10, bandCounts has one in band 3 (Bob's 38.5) and one in band 9
    // (Alice's 95).
    s.count = 2;
    s.sum = 133.5;
    s.average = 66.75;
    s.highest = 95;
    s.lowest = 38.5;
    s.excellent = 1;
    s.fail = 1;
    s.passTotal = 1;
    s.bandWidth = 10;
    s.bandCounts = {0, 0, 0, 1, 0, 0, 0, 0, 0, 1};
    return data;
}

ReportData WithItems()
{
    ReportData data = Basic();
    data.title = "math";
    data.itemNames = {"Class", "Subject"};
    data.examinees[0].items = {"01", "B"};
    data.examinees[1].items = {"12", "A"};
    data.examinees[1].total = "99.5";
    // With width 4, Alice's 95 falls in band 23 (95/4 = 23.75) and Bob's 99.5 in band 24 (99.5/4 =
    // 24.875), so 25 bands are needed.
    data.statistics.bandWidth = 4;
    data.statistics.bandCounts.assign(25, 0);
    data.statistics.bandCounts[23] = 1;
    data.statistics.bandCounts[24] = 1;
    return data;
}

ReportData Nobody()
{
    ReportData data = Basic();
    data.title = "nobody";
    for (ReportExaminee& examinee : data.examinees) {
        examinee.total.clear();
        examinee.hasCard = false;
    }
    data.statistics = ReportStatistics{};
    // Even with nobody scored there is one band, matching CountBands, which returns {0} when no
    // examinee has a total.
    data.statistics.bandCounts = {0};
    return data;
}

ReportData Class()
{
    ReportData data;
    data.title = "Class 7 (final)";
    data.date = "2025-06-30";
    data.captions = EnglishReportCaptions();
    data.defaultQuestionScore = 4;
    for (int q = 1; q <= 25; ++q)
        data.questions.push_back(Question(q % 2 ? "1" : "24", "", "50", {"50", "50", "0", "50", "0", "0", "0"}));
    for (int i = 1; i <= 40; ++i) {
        // Numbers are "30" plus the index padded to two digits, so examinee 1 gets "3001" and
        // examinee 40 gets "3040".
        const std::string number = "30" + std::string(i < 10 ? "0" : "") + std::to_string(i);
        const std::string name = "Student " + std::to_string(i);
        const std::string total = std::to_string(100 - i);
        ReportExaminee examinee = Examinee(number.c_str(), name.c_str(), total.c_str(), std::to_string(i).c_str(),
                                           total.c_str(), "");
        std::vector<std::string> answers;
        std::vector<float> scores;
        for (int q = 1; q <= 25; ++q) {
            // Each examinee gets exactly one question wrong, question i % 25 + 1: examinee 1
            // misses question 2 and examinee 25 misses question 1. The missed question scores 0
            // and the rest score 4. Odd questions are keyed "1" and even ones "24".
            answers.push_back(q == i % 25 + 1 ? "3" : (q % 2 ? "1" : "24"));
            scores.push_back(q == i % 25 + 1 ? 0.0f : 4.0f);
        }
        GiveCard(examinee, answers, scores);
        data.examinees.push_back(examinee);
    }
    data.statistics.count = 40;
    data.statistics.bandWidth = 10;
    // Totals run from 99 down to 60. With width 10 that gives one total in band 6 (60) and ten in
    // each of bands 7, 8 and 9.
    data.statistics.bandCounts = {0, 0, 0, 0, 0, 0, 1, 10, 10, 10};
    return data;
}

ReportData Empty()
{
    ReportData data;
    data.title = "empty";
    data.date = "2025-06-30";
    data.captions = EnglishReportCaptions();
    data.statistics.bandCounts = {0};
    return data;
}

} // namespace

// Tests take front() as the basic scenario, so order matters. The third value is the document band
// width; "items" uses 4 to match its statistics.
std::vector<ReportScenario> ReportScenarios()
{
    return {
        {"basic", Basic(), 10},
        {"items", WithItems(), 4},
        {"nobody", Nobody(), 10},
        {"class", Class(), 10},
        {"empty", Empty(), 10},
    };
}

} // namespace tallyon::test

/*
 * Builds the report that large_report.h describes purely from index arithmetic, so
 * check_large_workbook.py can recompute every cell.
 */
#include "large_report.h"

#include <cstdio>

#include "reports/report_captions.h"

namespace tallyon::test {

ReportData LargeReport(int examinees, int questions)
{
    ReportData data;
    data.title = "large";
    data.date = "2025-06-30";
    data.captions = EnglishReportCaptions();
    data.defaultQuestionScore = 1;
    data.itemNames = {"Class", "Subject"};
    for (int q = 1; q <= questions; ++q) {
        ReportQuestion question;
        // Key digits run from 1 to 5: q = 1 gives 1 + 7 % 5 = 3, and q = 2 gives 1 + 14 % 5 = 5.
        question.answer = std::to_string(1 + (q * 7) % 5);
        question.scoreRate = std::to_string(q % 100);
        for (int option = 0; option < 7; ++option)
            question.optionPercents[static_cast<std::size_t>(option)] = std::to_string((q + option) % 100);
        data.questions.push_back(std::move(question));
    }
    data.examinees.reserve(static_cast<std::size_t>(examinees));
    for (int i = 1; i <= examinees; ++i) {
        ReportExaminee e;
        char number[16];
        std::snprintf(number, sizeof number, "2026%05d", i);
        e.examNumber = number;
        e.name = "Examinee " + std::to_string(i);
        e.rank = std::to_string(i);
        e.items = {"Class " + std::to_string(i % 7), "S"};
        int right = 0;
        // Every tenth examinee has no card, so no answers or scores, and a total of "0".
        if (i % 10 != 0) {
            e.hasCard = true;
            e.scores.reserve(static_cast<std::size_t>(questions));
            for (int q = 1; q <= questions; ++q) {
                std::string answer;
                // Blank is tested first, so when i + q is a multiple of both 11 and 13, such as
                // 143, the answer is blank.
                if ((i + q) % 11 == 0)
                    answer = "";
                else if ((i + q) % 13 == 0)
                    answer = "24";
                else
                    answer = std::to_string(1 + (i * 7 + q * 3) % 5);
                const bool ok = answer == data.questions[static_cast<std::size_t>(q - 1)].answer;
                right += ok;
                e.answers.append(answer);
                e.scores.push_back(ok ? 1.0f : 0.0f);
            }
        }
        e.total = std::to_string(right);
        e.cardScore = e.total;
        data.examinees.push_back(std::move(e));
    }
    data.statistics.count = examinees;
    // A single band holds every examinee.
    data.statistics.bandCounts = {examinees};
    return data;
}

} // namespace tallyon::test

/*
 * Grades generated answer sheets into a workbench in two passes. The first pass fixes, for each
 * question, the answer the examinees aim at and a difficulty. The second pass draws each
 * examinee's ability and answers, scores them with ScoreCard and appends the card. The analysis
 * pass then runs over the whole class. A single mt19937 seeded from `seed` makes every draw, so
 * the same seed, key and template always give the same class.
 */
#include "generated_class.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <string>

#include "grading/scoring.h"

namespace tallyon::test {

GeneratedClassResult GradeGeneratedClass(Workbench& bench, int examinees, const std::vector<int>& miskeyed,
                                         unsigned seed, long long firstExamNumber)
{
    const AnswerKey& key = bench.answerKey();
    // Clamped to 2..7, so the modular option arithmetic below always has at least two options to
    // cycle through.
    const int options = std::clamp<int>(bench.cardTemplate().options, 2, 7);
    // Without a template, at most 500 questions are generated.
    const int questions = std::min<int>(key.questionCount, bench.hasTemplate() ? bench.cardTemplate().questions : 500);
    std::mt19937 random(seed);
    std::normal_distribution<double> ability(0.6, 1.0);
    std::uniform_real_distribution<double> unit(0.0, 1.0);

    // The answer the examinees take as right: the key's, except on the
    // miskeyed questions, where it is the option before the key's.
    GeneratedClassResult result;
    // Both vectors are indexed by question number, so element 0 stays unused.
    std::vector<std::string> right(static_cast<std::size_t>(questions) + 1);
    std::vector<double> difficulty(static_cast<std::size_t>(questions) + 1);
    for (int q = 1; q <= questions; ++q) {
        std::string answer = key.answer(q);
        if (answer.empty())
            answer = "1";
        if (std::find(miskeyed.begin(), miskeyed.end(), q) != miskeyed.end()) {
            // The key is then the distractor that draws most wrong answers.
            const int option = (answer[0] - '1' + options - 1) % options + 1;
            answer = std::to_string(option);
            result.trueOptions.push_back(option);
        }
        right[static_cast<std::size_t>(q)] = answer;
        // Each difficulty is uniform in [-2.0, 0.8), so the mean ability of 0.6 lies above most
        // questions.
        difficulty[static_cast<std::size_t>(q)] = -2.0 + 2.8 * unit(random);
    }

    for (int i = 0; i < examinees; ++i) {
        const double theta = ability(random);
        ScoredReading card;
        card.reading.success = true;
        card.reading.examNumber = std::to_string(firstExamNumber + i);
        for (int q = 1; q <= questions; ++q) {
            const std::string& truth = right[static_cast<std::size_t>(q)];
            // Logistic with slope 1.7: for example, theta 0.6 against difficulty 0.6 gives p =
            // 0.5, and theta 1.6 gives about 0.85.
            const double p = 1.0 / (1.0 + std::exp(-1.7 * (theta - difficulty[static_cast<std::size_t>(q)])));
            std::string answer;
            if (unit(random) < p) {
                answer = truth;
            } else if (unit(random) > 0.04) {
                const double pick = unit(random);
                // Step 1 is taken 55% of the time, step 2 30% and step 3 15%. With four options
                // and truth "4", step 1 gives (3 + 1) % 4 + 1 = 1.
                const int step = pick < 0.55 ? 1 : pick < 0.85 ? 2 : 3;
                answer = std::to_string((truth[0] - '1' + step) % options + 1);
            }
            card.reading.answers.push_back(answer);
        }
        card.scores = ScoreCard(key, card.reading.answers, options);
        bench.appendGradedCard("generated-" + std::to_string(i + 1) + ".jpg", card);
    }
    bench.runAnalysisPass();
    return result;
}

} // namespace tallyon::test

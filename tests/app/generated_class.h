#pragma once
// A class of examinees for the question-statistics view and its screenshots:
// cards graded into a workbench from generated answers, without images. Each
// examinee has a normal ability and answers each question right with the
// logistic probability of ability against the question's difficulty; a wrong
// answer is one of the other options (the nearest one most often), a few are
// blank. On the questions in `miskeyed` the key holds a distractor: the right
// answer the examinees aim at is another option, so the strong examinees
// "get it wrong" together.

#include <vector>

#include "grading/workbench.h"

namespace tallyon::test {

struct GeneratedClassResult {
    // The option (1..N) the examinees took as right on each miskeyed question.
    std::vector<int> trueOptions;
};

// Grades `examinees` cards under the workbench's current key and template,
// exam numbers from `firstExamNumber` on, and runs the analysis pass.
GeneratedClassResult GradeGeneratedClass(Workbench& bench, int examinees, const std::vector<int>& miskeyed,
                                         unsigned seed, long long firstExamNumber = 20250001);

} // namespace tallyon::test

// Item statistics against values worked out by hand, against a second
// computation from plain sums, and the key check on a generated class.

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "grading/card_matrices.h"
#include "grading/item_statistics.h"

namespace tallyon {
namespace {

constexpr double kEps = 1e-9;

std::uint8_t Mask(const std::string& digits) { return static_cast<std::uint8_t>(CanonicalOptionMask(digits)); }

// Six examinees, four questions of one point, all or nothing. Keys A, B, C, A.
//
//   exam  answers        scores    total
//   101   A  B  C  A     1 1 1 1   4
//   102   A  B  C  B     1 1 1 0   3
//   103   A  B  D  A     1 1 0 1   3
//   104   A  C  C  -     1 0 1 0   2
//   105   A  -  D  AB    1 0 0 0   1
//   106   B  D  D  B     0 0 0 0   0
//
// N = 6: groups of floor(0.27 x 6 + 0.5) = 2. Upper 101, 102 (102 before 103
// on the tie at 3), lower 106, 105. Totals: mean 13/6, variance 65/36.
std::vector<ItemExaminee> HandClass()
{
    const char* answers[6][4] = {{"1", "2", "3", "1"}, {"1", "2", "3", "2"}, {"1", "2", "4", "1"},
                                 {"1", "3", "3", ""},  {"1", "", "4", "12"}, {"2", "4", "4", "2"}};
    const double scores[6][4] = {{1, 1, 1, 1}, {1, 1, 1, 0}, {1, 1, 0, 1}, {1, 0, 1, 0}, {1, 0, 0, 0}, {0, 0, 0, 0}};
    std::vector<ItemExaminee> examinees;
    // Listed out of order: the statistics may not depend on it.
    for (int i : {3, 0, 5, 2, 1, 4}) {
        ItemExaminee e;
        e.examNumber = std::to_string(101 + i);
        for (int q = 0; q < 4; ++q) {
            e.scores.push_back(scores[i][q]);
            e.marks.push_back(Mask(answers[i][q]));
            e.cardScore += scores[i][q];
        }
        examinees.push_back(e);
    }
    return examinees;
}

ItemKey HandKey() { return ItemKey{{"1", "2", "3", "1"}, {1, 1, 1, 1}}; }

void ExpectOptional(const std::optional<double>& actual, std::optional<double> expected, const std::string& what)
{
    ASSERT_EQ(actual.has_value(), expected.has_value()) << what;
    if (expected) {
        EXPECT_NEAR(*actual, *expected, kEps) << what;
    }
}

TEST(ItemStatistics, TestFiguresOfTheHandWorkedClass)
{
    const TestStatistics t = ComputeItemStatistics(HandClass(), HandKey());
    EXPECT_EQ(t.examinees, 6);
    EXPECT_EQ(t.groupSize, 2);
    EXPECT_NEAR(t.mean, 13.0 / 6, kEps);
    EXPECT_NEAR(t.variance, 65.0 / 36, kEps);
    EXPECT_NEAR(t.sd, std::sqrt(65.0) / 6, kEps);
    // Sorted totals 0 1 2 3 3 4: median between positions 2 and 3; Q1 at 1.25, Q3 at 3.75.
    EXPECT_NEAR(t.median, 2.5, kEps);
    EXPECT_NEAR(t.q1, 1.25, kEps);
    EXPECT_NEAR(t.q3, 3.0, kEps);
    // Right/wrong: KR-20 = 4/3 x (1 - sum p(1-p) / 65/36), sum p(1-p) =
    // 5/36 + 1/4 + 1/4 + 2/9 = 31/36, so KR-20 = 4/3 x 34/65 = 136/195.
    EXPECT_EQ(t.reliabilityKind, ReliabilityKind::Kr20);
    ExpectOptional(t.reliability, 136.0 / 195, "KR-20");
    ExpectOptional(t.sem, std::sqrt(65.0) / 6 * std::sqrt(59.0 / 195), "SEM");
}

TEST(ItemStatistics, QuestionFiguresOfTheHandWorkedClass)
{
    const TestStatistics t = ComputeItemStatistics(HandClass(), HandKey());
    ASSERT_EQ(t.questions.size(), 4u);
    struct Option { int all, upper, lower; std::optional<double> pbis; };
    struct Case {
        int question;
        double p, d;
        std::optional<double> itemRest;
        Option a, b, c, d4;
        int blank, multi;
    };
    const std::optional<double> none;
    // Item-rest correlations, cov / sqrt(var x var) over the population:
    //  Q1 rest 3 2 2 1 0 0: (2/9) / sqrt(5/36 x 11/9)  = 4 / sqrt(55)
    //  Q2 rest 3 2 2 2 1 0: (1/3) / sqrt(1/4 x 8/9)    = 1 / sqrt(2)
    //  Q3 rest 3 2 3 1 1 0: (1/6) / sqrt(1/4 x 11/9)   = 1 / sqrt(11)
    //  Q4 rest 3 3 2 2 1 0: (2/9) / sqrt(2/9 x 41/36)  = 4 / sqrt(82)
    // Option point-biserials against the same rest scores, e.g. Q2 option C
    // (only 104, rest 2): (1/18) / sqrt(5/36 x 8/9) = 1 / sqrt(40).
    const Case kCases[] = {
        {1, 5.0 / 6, 0.5, 4 / std::sqrt(55.0), {5, 2, 1, 4 / std::sqrt(55.0)}, {1, 0, 1, -4 / std::sqrt(55.0)},
         {0, 0, 0, none}, {0, 0, 0, none}, 0, 0},
        {2, 0.5, 1.0, 1 / std::sqrt(2.0), {0, 0, 0, none}, {3, 2, 0, 1 / std::sqrt(2.0)},
         {1, 0, 0, 1 / std::sqrt(40.0)}, {1, 0, 1, -5 / std::sqrt(40.0)}, 1, 0},
        {3, 0.5, 1.0, 1 / std::sqrt(11.0), {0, 0, 0, none}, {0, 0, 0, none}, {3, 2, 0, 1 / std::sqrt(11.0)},
         {3, 0, 2, -1 / std::sqrt(11.0)}, 0, 0},
        {4, 1.0 / 3, 0.5, 4 / std::sqrt(82.0), {3, 1, 1, 1 / std::sqrt(41.0)}, {3, 1, 2, -3 / std::sqrt(41.0)},
         {0, 0, 0, none}, {0, 0, 0, none}, 1, 1},
    };
    for (const Case& c : kCases) {
        const QuestionStatistics& q = t.questions[static_cast<std::size_t>(c.question - 1)];
        const std::string at = "question " + std::to_string(c.question);
        EXPECT_EQ(q.question, c.question);
        ExpectOptional(q.difficulty, c.p, at + " p");
        ExpectOptional(q.discrimination, c.d, at + " D");
        ExpectOptional(q.itemRest, c.itemRest, at + " item-rest");
        const Option options[] = {c.a, c.b, c.c, c.d4};
        for (int k = 0; k < 4; ++k) {
            const OptionStatistics& o = q.options[static_cast<std::size_t>(k)];
            const std::string which = at + " option " + std::string(1, static_cast<char>('A' + k));
            EXPECT_EQ(o.all, options[k].all) << which;
            EXPECT_EQ(o.upper, options[k].upper) << which;
            EXPECT_EQ(o.lower, options[k].lower) << which;
            ExpectOptional(o.pointBiserial, options[k].pbis, which + " pbis");
        }
        for (int k = 4; k < kItemOptions; ++k)
            EXPECT_EQ(q.options[static_cast<std::size_t>(k)].all, 0);
        EXPECT_EQ(q.blank, c.blank) << at;
        EXPECT_EQ(q.multi, c.multi) << at;
        EXPECT_FALSE(q.has(ItemFlag::KeySuspect)) << at;
    }
    // Advice: nothing is too easy (5/6 <= 0.95) or too hard; Q3's item-rest
    // correlation 0.30 discriminates.
    for (const QuestionStatistics& q : t.questions)
        EXPECT_TRUE(q.flags.empty()) << q.question;
}

TEST(ItemStatistics, ConstantQuestionsHaveNoCorrelationAndSmallClassesNoNaN)
{
    // Everybody right on question 1, nobody on question 2.
    std::vector<ItemExaminee> examinees;
    for (int i = 0; i < 4; ++i)
        examinees.push_back({std::to_string(i + 1), {1, 0, double(i % 2)}, {Mask("1"), Mask("3"), Mask(i % 2 ? "2" : "4")},
                             1.0 + (i % 2)});
    const TestStatistics t = ComputeItemStatistics(examinees, ItemKey{{"1", "2", "2"}, {1, 1, 1}});
    EXPECT_FALSE(t.questions[0].itemRest.has_value());
    EXPECT_FALSE(t.questions[1].itemRest.has_value());
    EXPECT_TRUE(t.questions[0].has(ItemFlag::TooEasy));
    EXPECT_TRUE(t.questions[1].has(ItemFlag::TooHard));
    EXPECT_FALSE(t.questions[0].has(ItemFlag::DoesNotDiscriminate)) << "no correlation is no evidence";
    EXPECT_FALSE(t.questions[0].options[0].pointBiserial.has_value()) << "everybody chose A";
    EXPECT_FALSE(t.questions[1].options[2].pointBiserial.has_value()) << "everybody chose C";
    // Question 3 is the whole variance of the totals: the rest is constant.
    EXPECT_FALSE(t.questions[2].itemRest.has_value());

    // One examinee, one question: groups of one, no variance, no reliability.
    const TestStatistics one = ComputeItemStatistics({{"7", {2}, {Mask("1")}, 2}}, ItemKey{{"1"}, {2}});
    EXPECT_EQ(one.groupSize, 1);
    EXPECT_FALSE(one.reliability.has_value());
    EXPECT_FALSE(one.sem.has_value());
    ExpectOptional(one.questions[0].discrimination, 0.0, "D");
    // Nobody sat.
    const TestStatistics empty = ComputeItemStatistics({}, ItemKey{{"1"}, {2}});
    EXPECT_EQ(empty.examinees, 0);
    EXPECT_FALSE(empty.questions[0].difficulty.has_value());
    EXPECT_EQ(empty.mean, 0.0);
}

// --- a second computation from plain sums, on a larger class ---------------

// r from the raw sums: (n Sxy - Sx Sy) / sqrt((n Sxx - Sx^2)(n Syy - Sy^2)).
std::optional<double> SumsCorrelation(const std::vector<double>& x, const std::vector<double>& y)
{
    double n = double(x.size()), sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        sx += x[i];
        sy += y[i];
        sxx += x[i] * x[i];
        syy += y[i] * y[i];
        sxy += x[i] * y[i];
    }
    const double vx = n * sxx - sx * sx, vy = n * syy - sy * sy;
    if (vx <= 1e-9 || vy <= 1e-9)
        return std::nullopt;
    return (n * sxy - sx * sy) / std::sqrt(vx * vy);
}

double SumsVariance(const std::vector<double>& x)
{
    double s = 0, ss = 0;
    for (double v : x) {
        s += v;
        ss += v * v;
    }
    const double n = double(x.size());
    return ss / n - (s / n) * (s / n);
}

TEST(ItemStatistics, AgreesWithASecondComputationOnALargerClass)
{
    // 97 examinees, 9 questions of 3 points with per-option style partial
    // credit (0, 1, 2 or 3): alpha, not KR-20.
    std::mt19937 random(20240611);
    std::uniform_int_distribution<int> option(0, 3), credit(0, 3), extra(0, 9);
    const int n = 97, questions = 9;
    std::vector<ItemExaminee> examinees;
    for (int i = 0; i < n; ++i) {
        ItemExaminee e;
        e.examNumber = std::to_string(5000 - i);
        for (int q = 0; q < questions; ++q) {
            std::uint8_t mask = static_cast<std::uint8_t>(1u << option(random));
            if (extra(random) == 0)
                mask |= static_cast<std::uint8_t>(1u << option(random));
            if (extra(random) == 1)
                mask = 0;
            e.marks.push_back(mask);
            e.scores.push_back(credit(random));
            e.cardScore += e.scores.back();
        }
        examinees.push_back(e);
    }
    ItemKey key;
    for (int q = 0; q < questions; ++q) {
        key.answers.push_back(std::to_string(q % 4 + 1));
        key.fullScores.push_back(3);
    }
    const TestStatistics t = ComputeItemStatistics(examinees, key);

    std::vector<double> totals;
    for (const ItemExaminee& e : examinees)
        totals.push_back(e.cardScore);
    const double totalVariance = SumsVariance(totals);
    EXPECT_EQ(t.groupSize, 26); // floor(26.19 + 0.5)
    EXPECT_NEAR(t.variance, totalVariance, 1e-9);
    EXPECT_EQ(t.reliabilityKind, ReliabilityKind::Alpha);
    double itemVariances = 0;
    for (int q = 0; q < questions; ++q) {
        std::vector<double> scores, rest;
        for (const ItemExaminee& e : examinees) {
            scores.push_back(e.scores[q]);
            rest.push_back(e.cardScore - e.scores[q]);
        }
        itemVariances += SumsVariance(scores);
        const QuestionStatistics& s = t.questions[static_cast<std::size_t>(q)];
        ExpectOptional(s.itemRest, SumsCorrelation(scores, rest), "item-rest " + std::to_string(q + 1));
        double sum = 0;
        for (double v : scores)
            sum += v;
        ExpectOptional(s.difficulty, sum / n / 3, "p");
        int blank = 0, multi = 0;
        for (int k = 0; k < kItemOptions; ++k) {
            std::vector<double> chose;
            int all = 0;
            for (const ItemExaminee& e : examinees) {
                chose.push_back((e.marks[q] >> k) & 1 ? 1.0 : 0.0);
                all += (e.marks[q] >> k) & 1;
            }
            EXPECT_EQ(s.options[static_cast<std::size_t>(k)].all, all);
            ExpectOptional(s.options[static_cast<std::size_t>(k)].pointBiserial, SumsCorrelation(chose, rest),
                           "pbis " + std::to_string(q + 1) + "/" + std::to_string(k));
        }
        for (const ItemExaminee& e : examinees) {
            blank += e.marks[q] == 0;
            multi += (e.marks[q] & (e.marks[q] - 1)) != 0;
        }
        EXPECT_EQ(s.blank, blank);
        EXPECT_EQ(s.multi, multi);
    }
    const double alpha = questions / (questions - 1.0) * (1 - itemVariances / totalVariance);
    ExpectOptional(t.reliability, alpha, "alpha");
    ExpectOptional(t.sem, std::sqrt(totalVariance * (1 - alpha)), "sem");
}

TEST(ItemStatistics, GroupsAreTakenByTotalThenExamNumber)
{
    std::vector<ItemExaminee> examinees = {{"10", {}, {}, 5}, {"9", {}, {}, 5}, {"2", {}, {}, 7}, {"011", {}, {}, 5}};
    const std::vector<std::size_t> order = GroupOrder(examinees);
    EXPECT_EQ(order, (std::vector<std::size_t>{2, 1, 0, 3}));
}

// --- the key check on a generated class --------------------------------------

struct GeneratedClass {
    std::vector<std::vector<int>> choices; // examinee, question: chosen option 0..3, -1 blank
    std::vector<int> correct;              // the true answer of each question
};

// Examinees of normal ability answer each of `questions` four-option questions
// right with the logistic probability of their ability against the question's
// difficulty; a wrong answer is one of the three other options, weighted so
// that the distractors draw unevenly, or now and then blank.
GeneratedClass Generate(int examinees, int questions, unsigned seed)
{
    std::mt19937 random(seed);
    std::normal_distribution<double> ability(0.0, 1.0);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    GeneratedClass c;
    for (int q = 0; q < questions; ++q)
        c.correct.push_back(static_cast<int>(random() % 4));
    std::vector<double> difficulty;
    for (int q = 0; q < questions; ++q)
        difficulty.push_back(-1.5 + 3.0 * unit(random));
    for (int i = 0; i < examinees; ++i) {
        const double theta = ability(random);
        std::vector<int> row;
        for (int q = 0; q < questions; ++q) {
            const double right = 1.0 / (1.0 + std::exp(-1.7 * (theta - difficulty[static_cast<std::size_t>(q)])));
            const double draw = unit(random);
            if (draw < right) {
                row.push_back(c.correct[static_cast<std::size_t>(q)]);
            } else if (unit(random) < 0.05) {
                row.push_back(-1);
            } else {
                const double pick = unit(random);
                const int offset = pick < 0.5 ? 1 : pick < 0.8 ? 2 : 3;
                row.push_back((c.correct[static_cast<std::size_t>(q)] + offset) % 4);
            }
        }
        c.choices.push_back(row);
    }
    return c;
}

std::vector<ItemExaminee> Score(const GeneratedClass& c, const std::vector<int>& key)
{
    std::vector<ItemExaminee> examinees;
    for (std::size_t i = 0; i < c.choices.size(); ++i) {
        ItemExaminee e;
        e.examNumber = std::to_string(2024000 + i);
        for (std::size_t q = 0; q < key.size(); ++q) {
            const int choice = c.choices[i][q];
            e.marks.push_back(choice < 0 ? 0 : static_cast<std::uint8_t>(1u << choice));
            e.scores.push_back(choice == key[q] ? 2.0 : 0.0);
            e.cardScore += e.scores.back();
        }
        examinees.push_back(e);
    }
    return examinees;
}

ItemKey KeyOf(const std::vector<int>& key)
{
    ItemKey k;
    for (int option : key) {
        k.answers.push_back(std::to_string(option + 1));
        k.fullScores.push_back(2);
    }
    return k;
}

TEST(ItemStatistics, TwoWrongKeyEntriesAreFlaggedWithTheOptionTheStrongChose)
{
    for (unsigned seed : {7u, 1234u, 99991u}) {
        const GeneratedClass c = Generate(180, 30, seed);
        // The right key flags nothing.
        const TestStatistics right = ComputeItemStatistics(Score(c, c.correct), KeyOf(c.correct));
        for (const QuestionStatistics& q : right.questions)
            EXPECT_FALSE(q.has(ItemFlag::KeySuspect)) << "seed " << seed << " question " << q.question;

        // Questions 6 and 19 keyed with the distractor that draws most wrong answers.
        std::vector<int> wrong = c.correct;
        for (int q : {5, 18})
            wrong[static_cast<std::size_t>(q)] = (c.correct[static_cast<std::size_t>(q)] + 1) % 4;
        const TestStatistics t = ComputeItemStatistics(Score(c, wrong), KeyOf(wrong));
        for (const QuestionStatistics& q : t.questions) {
            const bool planted = q.question == 6 || q.question == 19;
            EXPECT_EQ(q.has(ItemFlag::KeySuspect), planted) << "seed " << seed << " question " << q.question;
            if (planted) {
                ASSERT_TRUE(q.suspectOption.has_value());
                EXPECT_EQ(*q.suspectOption, c.correct[static_cast<std::size_t>(q.question - 1)] + 1)
                    << "seed " << seed << " question " << q.question;
            } else {
                EXPECT_FALSE(q.suspectOption.has_value());
            }
        }
    }
}

} // namespace
} // namespace tallyon

#pragma once
// Item statistics of a graded class: how hard each question was, how well it
// separates strong from weak examinees, how each option drew them, how reliable
// the whole test is, and whether a key entry looks wrong.
//
// Pure functions over plain inputs: one record per examinee who sat (a card
// linked), holding the question scores under the key's grading standard, the
// option masks of the answers and the card score. The card score is the total
// of these statistics (the sum of the question scores, no additional score).
//
// Conventions:
//  - questions are numbered 1..Q and stored at index q - 1;
//  - every variance and standard deviation is taken over the population
//    (divided by N), also inside KR-20 and alpha;
//  - every correlation is Pearson's product-moment correlation over the
//    examinees who sat; it is empty (JSON null) when either side has no
//    variance (everybody or nobody right, everybody or nobody chose), never NaN.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tallyon {

// Options A..G of a question.
constexpr int kItemOptions = 7;

// Share of N in each of the upper and lower groups: n = floor(0.27 N + 0.5),
// at least 1 (the classic 27 % groups of the upper-lower index).
constexpr double kGroupShare = 0.27;

// Key check and advice thresholds.
constexpr double kSuspectItemRest = -0.1;       // item-rest correlation below this ...
constexpr double kSuspectOptionPbis = 0.2;      // ... and another option's point-biserial above this ...
constexpr double kSuspectUpperShare = 0.30;     // ... chosen by at least this share of the upper group
constexpr double kTooEasy = 0.95;               // p above this
constexpr double kTooHard = 0.2;                // p below this
constexpr double kLowDiscrimination = 0.15;     // item-rest correlation below this

// One examinee who sat.
struct ItemExaminee {
    std::string examNumber;
    std::vector<double> scores;       // score of question q at index q - 1
    std::vector<std::uint8_t> marks;  // option mask of the answer to q (bit k-1 = option k marked)
    double cardScore = 0.0;           // the total of these statistics
};

// The key as the statistics need it.
struct ItemKey {
    std::vector<std::string> answers;  // key answer digits of question q ("13"), index q - 1
    std::vector<double> fullScores;    // score value of question q, index q - 1
};

struct OptionStatistics {
    int all = 0;    // examinees who marked the option (several marks count for each)
    int upper = 0;  // of them in the upper group
    int lower = 0;  // of them in the lower group
    // Option point-biserial: Pearson's r of (chose 1 / did not choose 0)
    // against the rest score (card score minus this question's score).
    std::optional<double> pointBiserial;
};

enum class ItemFlag {
    KeySuspect,          // "key_suspect": the strong examinees agree on another option
    TooEasy,             // "too_easy": p > 0.95
    TooHard,             // "too_hard": p < 0.2
    DoesNotDiscriminate, // "does_not_discriminate": item-rest correlation below 0.15
};

// The flag's name in files and the batch tool's output ("key_suspect").
const char* ItemFlagName(ItemFlag flag);

struct QuestionStatistics {
    int question = 0;
    std::string key;          // key answer digits
    double fullScore = 0.0;
    // Difficulty p = mean score / full score; empty when the full score is 0.
    std::optional<double> difficulty;
    // Item-rest correlation: Pearson's r of the question score against the
    // rest score (card score minus the question score).
    std::optional<double> itemRest;
    // Upper-lower discrimination index D = (mean score of the upper group -
    // mean score of the lower group) / full score; empty when the full score is 0.
    std::optional<double> discrimination;
    std::array<OptionStatistics, kItemOptions> options{};
    int blank = 0;  // no mark
    int multi = 0;  // two marks or more
    std::vector<ItemFlag> flags;
    std::optional<int> suspectOption;  // 1..7 (A..G) when flagged key suspect

    bool has(ItemFlag flag) const;
};

enum class ReliabilityKind { Kr20, Alpha };

struct TestStatistics {
    int examinees = 0;   // N
    int groupSize = 0;   // n of the upper and lower groups
    // KR-20 when every question is scored right or wrong (each score is 0 or
    // the full score), otherwise Cronbach's alpha.
    ReliabilityKind reliabilityKind = ReliabilityKind::Kr20;
    std::optional<double> reliability;  // empty with fewer than 2 questions or no variance of totals
    std::optional<double> sem;          // standard error of measurement sd x sqrt(1 - reliability)
    double mean = 0.0;
    double variance = 0.0;  // population variance of the card scores
    double sd = 0.0;        // its square root
    double median = 0.0;
    double q1 = 0.0;        // quartiles: linear interpolation between order statistics
    double q3 = 0.0;        //   at position f x (N - 1) of the ascending totals
    std::vector<QuestionStatistics> questions;
};

// Statistics of `examinees` under `key`. Each examinee's scores and marks are
// read for questions 1..Q of the key; missing entries count as 0 / no mark.
TestStatistics ComputeItemStatistics(const std::vector<ItemExaminee>& examinees, const ItemKey& key);

// The examinees in the order the upper and lower groups are taken from: card
// score descending, then exam number ascending (digit strings by value).
// Returns indices into `examinees`.
std::vector<std::size_t> GroupOrder(const std::vector<ItemExaminee>& examinees);

// Pearson's product-moment correlation r = cov(x, y) / (sd(x) sd(y)); empty
// when the lengths differ, fewer than two values, or either side is constant.
std::optional<double> PearsonCorrelation(const std::vector<double>& x, const std::vector<double>& y);

// The value at fraction f (0..1) of the ascending values, by linear
// interpolation at position f x (N - 1); 0 for no values.
double Quantile(std::vector<double> values, double fraction);

} // namespace tallyon

/*
 * Computes classical test and item statistics from each examinee's card score, question scores and
 * marked-option masks: the test's moments and quartiles, upper and lower groups, each question's
 * difficulty, discrimination and correlations, its warning flags, and the test's reliability.
 * ComputeItemStatistics drives it all, ranking examinees with GroupOrder, taking moments with
 * PopulationMoments and correlating through PearsonCorrelation, which gives no value for
 * near-constant data as IsConstant judges it. Score, mark and key vectors shorter than the
 * question count read as 0 through At and MaskAt.
 */
#include "grading/item_statistics.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "common/text.h"

namespace tallyon {

namespace {

// A variance this small relative to the values is rounding noise of a
// constant: the correlation has no meaning there.
constexpr double kConstantTolerance = 1e-12;

double At(const std::vector<double>& values, std::size_t index)
{
    // An index past the end reads 0, so a question missing from an examinee's scores counts as
    // scored 0.
    return index < values.size() ? values[index] : 0.0;
}

std::uint8_t MaskAt(const std::vector<std::uint8_t>& masks, std::size_t index)
{
    return index < masks.size() ? masks[index] : std::uint8_t{0};
}

int MarkCount(std::uint8_t mask)
{
    int count = 0;
    // Only the low kItemOptions bits are counted.
    for (int k = 0; k < kItemOptions; ++k)
        count += (mask >> k) & 1;
    return count;
}

// Population mean and variance (divided by N).
struct Moments {
    double mean = 0.0;
    double variance = 0.0;
};

Moments PopulationMoments(const std::vector<double>& values)
{
    Moments m;
    // No values gives mean 0 and variance 0.
    if (values.empty())
        return m;
    const double n = static_cast<double>(values.size());
    m.mean = std::accumulate(values.begin(), values.end(), 0.0) / n;
    double squares = 0.0;
    for (double v : values)
        squares += (v - m.mean) * (v - m.mean);
    // Dividing by N rather than N-1 matches the covariance in PearsonCorrelation, so the factor
    // cancels in r.
    m.variance = squares / n;
    return m;
}

bool IsConstant(const Moments& m)
{
    // The bound is relative: for mean 0 it is 1e-12, for mean 10 it is 1.01e-10.
    return m.variance <= kConstantTolerance * (m.mean * m.mean + 1.0);
}

// Exam numbers of digits compare by value ("9" before "10"); others as text.
bool ExamNumberLess(const std::string& a, const std::string& b)
{
    const std::string x = Trim(a), y = Trim(b);
    const auto digits = [](const std::string& s) {
        return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    if (digits(x) && digits(y)) {
        // Leading zeros are skipped; an all-zero string such as "000" becomes empty through the
        // min with its size.
        const std::size_t xs = std::min(x.find_first_not_of('0'), x.size());
        const std::size_t ys = std::min(y.find_first_not_of('0'), y.size());
        const std::string_view xv = std::string_view(x).substr(xs), yv = std::string_view(y).substr(ys);
        // A shorter digit string is the smaller value: "9" sorts before "10" on lengths 1 and 2.
        if (xv.size() != yv.size())
            return xv.size() < yv.size();
        if (xv != yv)
            return xv < yv;
    }
    // Equal values such as "007" and "7" fall through to plain text order, where "007" comes
    // first; any non-digit number compares as text.
    return x < y;
}

// Right/wrong scoring: every score of every question is 0 or its full score.
bool ScoredRightWrong(const std::vector<ItemExaminee>& examinees, const ItemKey& key, std::size_t questions)
{
    // A score of 0 always passes; any other score must be within 1e-6 of the full score, and no
    // examinees at all counts as right/wrong.
    for (std::size_t q = 0; q < questions; ++q) {
        const double full = At(key.fullScores, q);
        for (const ItemExaminee& e : examinees) {
            const double s = At(e.scores, q);
            if (s != 0.0 && std::abs(s - full) > 1e-6)
                return false;
        }
    }
    return true;
}

} // namespace

const char* ItemFlagName(ItemFlag flag)
{
    switch (flag) {
    case ItemFlag::KeySuspect: return "key_suspect";
    case ItemFlag::TooEasy: return "too_easy";
    case ItemFlag::TooHard: return "too_hard";
    case ItemFlag::DoesNotDiscriminate: return "does_not_discriminate";
    }
    // A value outside the enum gives empty text.
    return "";
}

bool QuestionStatistics::has(ItemFlag flag) const
{
    return std::find(flags.begin(), flags.end(), flag) != flags.end();
}

std::optional<double> PearsonCorrelation(const std::vector<double>& x, const std::vector<double>& y)
{
    // Mismatched sizes or fewer than two pairs give no correlation.
    if (x.size() != y.size() || x.size() < 2)
        return std::nullopt;
    const Moments mx = PopulationMoments(x), my = PopulationMoments(y);
    if (IsConstant(mx) || IsConstant(my))
        return std::nullopt;
    double covariance = 0.0;
    for (std::size_t i = 0; i < x.size(); ++i)
        covariance += (x[i] - mx.mean) * (y[i] - my.mean);
    covariance /= static_cast<double>(x.size());
    // The clamp keeps rounding from pushing r just past plus or minus 1.
    const double r = covariance / std::sqrt(mx.variance * my.variance);
    return std::clamp(r, -1.0, 1.0);
}

double Quantile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    // Linear interpolation at fraction x (N-1): for 1, 2, 3, 4 the 0.25 quantile sits at position
    // 0.75 and gives 1.75, the median at 1.5 gives 2.5.
    const double position = std::clamp(fraction, 0.0, 1.0) * static_cast<double>(values.size() - 1);
    const std::size_t below = static_cast<std::size_t>(std::floor(position));
    // At fraction 1 the position is the last index, so the upper neighbour is clamped onto it.
    const std::size_t above = std::min(below + 1, values.size() - 1);
    const double weight = position - static_cast<double>(below);
    return values[below] + (values[above] - values[below]) * weight;
}

std::vector<std::size_t> GroupOrder(const std::vector<ItemExaminee>& examinees)
{
    std::vector<std::size_t> order(examinees.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Highest card score first, ties by exam number ascending; the stable sort keeps input order
    // for exact ties.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const ItemExaminee& x = examinees[a];
        const ItemExaminee& y = examinees[b];
        if (x.cardScore != y.cardScore)
            return x.cardScore > y.cardScore;
        return ExamNumberLess(x.examNumber, y.examNumber);
    });
    return order;
}

TestStatistics ComputeItemStatistics(const std::vector<ItemExaminee>& examinees, const ItemKey& key)
{
    TestStatistics test;
    const std::size_t n = examinees.size();
    // The longer of the two key vectors sets the question count; a missing answer gives a blank
    // key and a missing full score 0.
    const std::size_t questions = std::max(key.answers.size(), key.fullScores.size());
    test.examinees = static_cast<int>(n);

    // Totals: the card scores.
    std::vector<double> totals(n);
    for (std::size_t i = 0; i < n; ++i)
        totals[i] = examinees[i].cardScore;
    const Moments totalMoments = PopulationMoments(totals);
    test.mean = totalMoments.mean;
    test.variance = totalMoments.variance;
    test.sd = std::sqrt(totalMoments.variance);
    test.median = Quantile(totals, 0.5);
    test.q1 = Quantile(totals, 0.25);
    test.q3 = Quantile(totals, 0.75);

    // Upper and lower groups: n = floor(0.27 N + 0.5), at least 1, from the
    // two ends of the examinees by card score descending, exam number ascending.
    const std::vector<std::size_t> order = GroupOrder(examinees);
    // With 10 examinees 2.7 + 0.5 floors to 3; with 1 examinee the floor is 0 and the minimum
    // makes it 1. No examinees gives 0.
    const std::size_t groupSize =
        n == 0 ? 0 : std::max<std::size_t>(1, static_cast<std::size_t>(std::floor(kGroupShare * static_cast<double>(n) + 0.5)));
    test.groupSize = static_cast<int>(groupSize);
    std::vector<char> inUpper(n, 0), inLower(n, 0);
    // When twice the group size exceeds N the groups overlap; a single examinee is in both.
    for (std::size_t i = 0; i < groupSize && i < n; ++i) {
        inUpper[order[i]] = 1;
        inLower[order[n - 1 - i]] = 1;
    }

    double itemVariances = 0.0;
    std::vector<double> scores(n), rest(n), chose(n);
    for (std::size_t q = 0; q < questions; ++q) {
        QuestionStatistics item;
        item.question = static_cast<int>(q + 1);
        item.key = q < key.answers.size() ? Trim(key.answers[q]) : std::string();
        item.fullScore = At(key.fullScores, q);

        double upperSum = 0.0, lowerSum = 0.0;
        for (std::size_t i = 0; i < n; ++i) {
            scores[i] = At(examinees[i].scores, q);
            // The rest score leaves this question out, so the item is not correlated with its own
            // share of the total.
            rest[i] = totals[i] - scores[i];
            if (inUpper[i])
                upperSum += scores[i];
            if (inLower[i])
                lowerSum += scores[i];
            const std::uint8_t mask = MaskAt(examinees[i].marks, q);
            const int marks = MarkCount(mask);
            if (marks == 0)
                ++item.blank;
            else if (marks > 1)
                ++item.multi;
            for (int k = 0; k < kItemOptions; ++k) {
                if (!(mask & (1u << k)))
                    continue;
                OptionStatistics& option = item.options[static_cast<std::size_t>(k)];
                ++option.all;
                // The 0/1 group flags add straight into the option's upper and lower counts.
                option.upper += inUpper[i];
                option.lower += inLower[i];
            }
        }
        const Moments itemMoments = PopulationMoments(scores);
        // Summed for Cronbach's alpha; replaced below when the test is scored right or wrong.
        itemVariances += itemMoments.variance;

        // With no examinees or a full score of 0, difficulty and discrimination stay unset, which
        // also keeps the too-easy and too-hard flags off.
        if (n > 0 && item.fullScore != 0.0) {
            // p = mean score / full score.
            item.difficulty = itemMoments.mean / item.fullScore;
            // D = (upper mean - lower mean) / full score.
            const double groups = static_cast<double>(groupSize);
            // Group size 3, upper sum 3, lower sum 1 and full score 1 give (1 - 0.333) / 1 =
            // 0.667.
            item.discrimination = (upperSum / groups - lowerSum / groups) / item.fullScore;
        }
        // Item-rest correlation: r(score, card score - score).
        item.itemRest = PearsonCorrelation(scores, rest);
        // Option point-biserial: r(chose, rest score).
        for (int k = 0; k < kItemOptions; ++k) {
            for (std::size_t i = 0; i < n; ++i)
                chose[i] = (MaskAt(examinees[i].marks, q) >> k) & 1u ? 1.0 : 0.0;
            item.options[static_cast<std::size_t>(k)].pointBiserial = PearsonCorrelation(chose, rest);
        }

        // Key check: the question works against the rest of the test while one
        // option outside the key draws the strong examinees.
        if (item.itemRest && *item.itemRest < kSuspectItemRest) {
            int best = -1;
            for (int k = 0; k < kItemOptions; ++k) {
                // Options whose digit appears in the key text are never suspects.
                if (item.key.find(static_cast<char>('1' + k)) != std::string::npos)
                    continue;
                const OptionStatistics& option = item.options[static_cast<std::size_t>(k)];
                // A strong option needs a point-biserial above the threshold and at least
                // kSuspectUpperShare of the upper group choosing it.
                const bool strong = option.pointBiserial && *option.pointBiserial > kSuspectOptionPbis
                                    && static_cast<double>(option.upper)
                                           >= kSuspectUpperShare * static_cast<double>(groupSize);
                if (!strong)
                    continue;
                const OptionStatistics* current = best < 0 ? nullptr : &item.options[static_cast<std::size_t>(best)];
                // The option chosen by most of the upper group wins, then the higher
                // point-biserial; a full tie keeps the earlier option.
                if (!current || option.upper > current->upper
                    || (option.upper == current->upper && *option.pointBiserial > *current->pointBiserial))
                    best = k;
            }
            if (best >= 0) {
                item.flags.push_back(ItemFlag::KeySuspect);
                // Stored 1-based, so option A is 1.
                item.suspectOption = best + 1;
            }
        }
        // Each flag is tested on its own, so a question can carry a key warning and a difficulty
        // or discrimination flag together.
        if (item.difficulty && *item.difficulty > kTooEasy)
            item.flags.push_back(ItemFlag::TooEasy);
        if (item.difficulty && *item.difficulty < kTooHard)
            item.flags.push_back(ItemFlag::TooHard);
        if (item.itemRest && *item.itemRest < kLowDiscrimination)
            item.flags.push_back(ItemFlag::DoesNotDiscriminate);
        test.questions.push_back(std::move(item));
    }

    // Reliability. Cronbach's alpha = k / (k - 1) x (1 - sum of the question
    // variances / variance of the totals). KR-20 is the same formula for
    // questions scored right or wrong, where a question's variance is
    // v^2 x p x (1 - p) (v its full score, p its difficulty).
    test.reliabilityKind = ScoredRightWrong(examinees, key, questions) ? ReliabilityKind::Kr20 : ReliabilityKind::Alpha;
    if (test.reliabilityKind == ReliabilityKind::Kr20) {
        // KR-20 rebuilds each variance from difficulty: full score 1 with p 0.8 gives 0.16;
        // questions without a difficulty add nothing.
        itemVariances = 0.0;
        for (const QuestionStatistics& item : test.questions)
            if (item.difficulty)
                itemVariances += item.fullScore * item.fullScore * *item.difficulty * (1.0 - *item.difficulty);
    }
    const double k = static_cast<double>(questions);
    // At least two questions keep k - 1 nonzero, and totals that are not constant keep the divisor
    // nonzero; otherwise reliability and SEM stay unset.
    if (questions >= 2 && n > 0 && !IsConstant(totalMoments)) {
        test.reliability = k / (k - 1.0) * (1.0 - itemVariances / totalMoments.variance);
        // Standard error of measurement: sd x sqrt(1 - reliability).
        test.sem = test.sd * std::sqrt(std::max(0.0, 1.0 - *test.reliability));
    }
    return test;
}

} // namespace tallyon

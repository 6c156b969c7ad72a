// The regrade preview against what applying the changed key produces, on a
// generated class graded through the workbench.

#include <functional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bench_fixture.h"
#include "common/text.h"
#include "grading/regrade_preview.h"
#include "grading/statistics_inputs.h"

namespace tallyon {
namespace {

using namespace tallyon::test;

constexpr int kQuestions = 20;

// A class of 40 on the Quiz20 card: five points a question, limits 90/80/70/60,
// a roster of 36 (some with additional scores, one without a card) and five
// cards of examinees not on the roster. Answers are drawn so that about
// three in four are right, with some blanks and double marks.
struct RegradeClass {
    DataDir data;
    FakeReader fake;
    Workbench bench{data.folder(), TestStatusTexts(), fake.reader()};
    ScriptedPrompter prompter;
    std::vector<std::string> key;

    RegradeClass()
    {
        std::mt19937 random(424242);
        for (int q = 0; q < kQuestions; ++q)
            key.push_back(std::to_string(random() % 4 + 1));
        WriteFile(data / "ShiJuan/quiz.CHO", QuizKeyText(kQuestions, key, 5));
        std::string roster;
        for (int i = 0; i < 36; ++i)
            roster += "\"" + std::to_string(20250001 + i) + "\",\"Examinee " + std::to_string(i) + "\",\""
                      + (i % 7 == 0 ? "3" : "") + "\"\r\n";
        WriteFile(data / "MingCe/class.TXT", roster);
        bench.initialiseFileLists("1", "1", prompter);

        std::vector<std::filesystem::path> files;
        for (int i = 0; i < 40; ++i) {
            if (i == 11)
                continue;  // on the roster, no card
            const std::string exam = std::to_string(20250001 + i);
            FakeCard card;
            card.examNumber = exam;
            for (int q = 0; q < kQuestions; ++q) {
                const unsigned draw = random() % 20;
                std::string answer = draw < 15 ? key[static_cast<std::size_t>(q)] : std::to_string(random() % 4 + 1);
                if (draw == 19)
                    answer.clear();
                if (draw == 18)
                    answer = "12";
                card.answers.push_back(answer);
            }
            const std::string name = exam + ".jpg";
            WriteFile(data / ("cards/" + name), "image");
            fake.cards[name] = card;
            files.push_back(data / ("cards/" + name));
        }
        bench.gradeFiles(files);
        bench.enterResultsArea();
    }
};

struct Row {
    std::string total, rank;
};

std::vector<Row> Table(const Workbench& bench)
{
    std::vector<Row> rows;
    for (int r = 1; r <= bench.results().rowCount(); ++r)
        rows.push_back({Trim(bench.results().cell(r, kMergedTotal)), Trim(bench.results().cell(r, kMergedRank))});
    return rows;
}

std::string TotalText(const std::optional<double>& total) { return total ? Trim(FormatNumber(*total)) : std::string(); }

TEST(RegradePreview, MatchesWhatApplyingProduces)
{
    struct Case {
        const char* name;
        std::function<void(AnswerKey&)> change;
    };
    const Case kCases[] = {
        {"two key entries", [](AnswerKey& k) {
             k.setSlot(3, kAnswerSlot, k.answer(3) == "1" ? "2" : "1");
             k.setSlot(9, kAnswerSlot, "12");
         }},
        {"a score value", [](AnswerKey& k) { k.setSlot(5, kScoreTextSlot, "10"); }},
        {"the grading standard", [](AnswerKey& k) { k.standard = static_cast<std::int16_t>(GradingStandard::PerOption); }},
        {"the grade limits", [](AnswerKey& k) { k.thresholds = {85, 75, 65, 50}; }},
        {"nothing", [](AnswerKey&) {}},
    };
    for (const Case& c : kCases) {
        RegradeClass f;
        const int reads = f.fake.totalReads();
        AnswerKey changed = f.bench.answerKey();
        c.change(changed);
        const std::vector<Row> before = Table(f.bench);
        const RegradePreview preview = PreviewWorkbenchRegrade(f.bench, changed);

        f.bench.applyRegrade(changed);
        EXPECT_EQ(f.fake.totalReads(), reads) << c.name << ": no image is read again";
        const std::vector<Row> after = Table(f.bench);
        ASSERT_EQ(after.size(), before.size()) << c.name;

        int totals = 0, ranks = 0, bands = 0;
        std::vector<bool> listed(after.size(), false);
        for (const RegradeChange& change : preview.changes) {
            const std::size_t i = change.index;
            listed[i] = true;
            EXPECT_EQ(change.examNumber, Trim(f.bench.results().cell(static_cast<int>(i) + 1, kMergedExamNumber)));
            EXPECT_EQ(TotalText(change.before.total), before[i].total) << c.name << " row " << i + 1;
            EXPECT_EQ(std::to_string(change.before.rank), before[i].rank) << c.name << " row " << i + 1;
            EXPECT_EQ(TotalText(change.after.total), after[i].total) << c.name << " row " << i + 1;
            EXPECT_EQ(std::to_string(change.after.rank), after[i].rank) << c.name << " row " << i + 1;
            const auto total = after[i].total.empty() ? std::optional<double>() : ParseNumber(after[i].total);
            EXPECT_EQ(change.after.band, GradeBand(total, changed.thresholds)) << c.name;
            totals += before[i].total != after[i].total;
            ranks += before[i].rank != after[i].rank;
            bands += change.before.band != change.after.band;
        }
        for (std::size_t i = 0; i < after.size(); ++i) {
            if (listed[i])
                continue;
            EXPECT_EQ(after[i].total, before[i].total) << c.name << " row " << i + 1 << " changed unlisted";
            EXPECT_EQ(after[i].rank, before[i].rank) << c.name << " row " << i + 1 << " changed unlisted";
        }
        EXPECT_EQ(preview.totals, totals) << c.name;
        EXPECT_EQ(preview.ranks, ranks) << c.name;
        EXPECT_EQ(preview.bands, bands) << c.name;
        if (std::string(c.name) == "nothing")
            EXPECT_TRUE(preview.changes.empty());
        else
            EXPECT_FALSE(preview.changes.empty()) << c.name;
        if (std::string(c.name) == "the grade limits") {
            EXPECT_EQ(preview.totals, 0);
            EXPECT_GT(preview.bands, 0);
        }
        // Applied, the same key previews no change.
        EXPECT_TRUE(PreviewWorkbenchRegrade(f.bench, changed).changes.empty()) << c.name;
    }
}

TEST(RegradePreview, BandsAndRescoredCards)
{
    const std::array<double, 4> limits{90, 80, 70, 60};
    EXPECT_EQ(GradeBand(90, limits), "A");
    EXPECT_EQ(GradeBand(89.5, limits), "B");
    EXPECT_EQ(GradeBand(60, limits), "D");
    EXPECT_EQ(GradeBand(59.9, limits), "E");
    EXPECT_EQ(GradeBand(std::nullopt, limits), "");

    // Proportional credit from stored answers, only the questions the template reads.
    AnswerKey key;
    key.questionCount = 3;
    key.defaultScore = 3;
    key.standard = static_cast<std::int16_t>(GradingStandard::Proportional);
    key.setSlot(1, kAnswerSlot, "134");
    key.setSlot(2, kAnswerSlot, "2");
    key.setSlot(3, kAnswerSlot, "1");
    const CardScores card = RescoreAnswers(key, {"13", "2", "1"}, 4, 2);
    EXPECT_DOUBLE_EQ(card.card, 5.0);  // 2 + 3, question 3 not read
    ASSERT_EQ(card.cells.size(), 2u);
}

} // namespace
} // namespace tallyon

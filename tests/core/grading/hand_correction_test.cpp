// Hand corrections of readings, the review queue and the roster rows without a
// card, through the workbench with a fake card reader.

#include <gtest/gtest.h>

#include "core/grading/bench_fixture.h"
#include "grading/hand_correction.h"
#include "grading/statistics_inputs.h"
#include "grading/review_file.h"
#include "grading/review_place.h"
#include "grading/review_queue.h"
#include "template/card_renderer.h"
#include "support/list_text.h"
#include "support/review_doubt.h"

namespace tallyon {
namespace {

using test::FakeCard;
using test::ScriptedPrompter;
using Calls = std::vector<std::string>;

constexpr const char* kTime = "2026-12-13T14:20:05Z";

// Three questions, answer "1" each, one point each, limits 90/80/70/60 (in
// points: nobody reaches them) unless `limits` says otherwise; roster 1001 Li
// (additional 1), 1002 Wang, 1003 Zhao (no card, additional 5), 1004 Ma.
struct Bench {
    test::DataDir data;
    test::FakeReader fake;
    Workbench bench{data.folder(), test::TestStatusTexts(), fake.reader()};
    ScriptedPrompter prompter;

    explicit Bench(const std::string& limits = {})
    {
        std::string key = test::QuizKeyText(3, {"1", "1", "1"});
        if (!limits.empty()) {
            const std::string old = "GRADE_A= 90\r\nGRADE_B= 80\r\nGRADE_C= 70\r\nGRADE_D= 60";
            key.replace(key.find(old), old.size(), limits);
        }
        test::WriteFile(data / "ShiJuan/k.CHO", key);
        test::WriteFile(data / "MingCe/class.TXT", "\"1001\",\"Li\",\"1\",\"\"\r\n\"1002\",\"Wang\",\"\",\"\"\r\n"
                                                   "\"1003\",\"Zhao\",\"5\",\"\"\r\n\"1004\",\"Ma\",\"\",\"\"\r\n");
        bench.initialiseFileLists("1", "1", prompter);
        bench.setCorrectionClock([] { return std::string(kTime); });
    }

    std::filesystem::path card(const std::string& name, FakeCard card, CardDoubt doubt = {})
    {
        const auto file = data / ("cards/" + name);
        test::WriteFile(file, "image");
        fake.cards[name] = std::move(card);
        fake.doubts[name] = std::move(doubt);
        return file;
    }
    std::vector<std::string> column(int column) const
    {
        std::vector<std::string> cells;
        for (int row = 1; row <= bench.gradingList().rowCount(); ++row)
            cells.push_back(test::ListCell(bench, row, column));
        return cells;
    }
    // Merged row of an exam number: total, rank.
    std::vector<std::string> result(const std::string& examNumber) const
    {
        const MergedResults& r = bench.results();
        for (int row = 1; row <= r.rowCount(); ++row)
            if (r.cell(row, kMergedExamNumber) == examNumber)
                return {r.cell(row, kMergedTotal), r.cell(row, kMergedRank)};
        return {};
    }
};

FakeCard Card(std::string examNumber, std::vector<std::string> answers = {"1", "2", ""})
{
    FakeCard card;
    card.examNumber = std::move(examNumber);
    card.answers = std::move(answers);
    return card;
}

TEST(HandCorrection, TypedAnswers)
{
    struct Case {
        const char* typed;
        int options;
        std::optional<std::string> digits;
    };
    const Case kCases[] = {
        {"a", 4, "1"},    {"CA", 4, "13"},   {"c a,c", 4, "13"}, {"", 4, ""},        {"  ", 4, ""},
        {"31", 4, "13"},  {"E", 4, {}},      {"g", 7, "7"},      {"H", 7, {}},       {"a-b", 4, {}},
        {"8", 7, {}},     {"0", 7, {}},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(AnswerFromTyped(c.typed, c.options), c.digits) << '"' << c.typed << '"';

    for (int place : {kExamNumberPlace, kWholeCardPlace, 1, 500, kCardScorePlace, ItemPlace(1), ItemPlace(16)})
        EXPECT_EQ(PlaceFromCode(PlaceCode(place)), place);
    EXPECT_EQ(PlaceCode(kCardScorePlace), "card_score");
    EXPECT_EQ(PlaceCode(ItemPlace(3)), "item3");
    for (const char* code : {"q0", "q", "q1x", "Q1", "exam", "", "item0", "item17", "item", "card_scores"})
        EXPECT_FALSE(PlaceFromCode(code)) << code;
    EXPECT_EQ(CorrectionTimeNow().size(), std::string_view(kTime).size());
}

TEST(HandCorrection, NewStatusesRoundTripThroughTheirTexts)
{
    const StatusTexts current = test::TestStatusTexts();
    for (const char* text : {"已人工修正", "Corrected by hand", "YIXIUZHENG", "Corrected"})
        EXPECT_EQ(StatusFromText(text, current), GradingStatus::Corrected) << text;
    for (const char* text : {"名册中无此考号", "Not on roster", "BUZAIMINGCE"})
        EXPECT_EQ(StatusFromText(text, current), GradingStatus::NotOnRoster) << text;
    GradedCard card;
    for (GradingStatus status : {GradingStatus::Corrected, GradingStatus::NotOnRoster}) {
        card.status = status;
        EXPECT_EQ(StatusFromText(StatusText(card, current), current), status);
    }
}

// A corrected answer changes the answer, the question's score, the card score,
// the results and the statistics at once; the card is marked corrected and the
// correction is recorded with what was read.
TEST(HandCorrection, ACorrectedAnswerIsScoredAndTheResultsFollow)
{
    Bench b;
    b.bench.gradeFiles({b.card("a.jpg", Card("1001", {"1", "2", ""})), b.card("b.jpg", Card("1002", {"1", "1", "1"}))});
    b.bench.enterResultsArea();
    EXPECT_EQ(b.result("1001"), (std::vector<std::string>{"2", "3"}));
    EXPECT_EQ(b.bench.statistics().sum, 10);

    ASSERT_TRUE(b.bench.correctAnswer(1, 2, "a"));
    EXPECT_EQ(b.bench.answers().at(1, 2), "1");
    EXPECT_EQ(b.bench.scores().at(1, 2), 1.0f);
    EXPECT_EQ(b.column(kCardScoreColumn), (std::vector<std::string>{" 2", " 3"}));
    EXPECT_EQ(b.column(kStatusColumn), (std::vector<std::string>{"Corrected", "Normal"}));
    EXPECT_EQ(b.result("1001"), (std::vector<std::string>{"3", "2"})) << "ties with Wang";
    EXPECT_EQ(b.result("1002"), (std::vector<std::string>{"3", "2"}));
    EXPECT_EQ(b.bench.statistics().sum, 11);
    EXPECT_TRUE(b.bench.resultsModified());
    EXPECT_EQ(b.bench.gradingList().card(1).corrections,
              (std::vector<HandCorrection>{{2, "2", "1", kTime}}));
    EXPECT_EQ(b.bench.examineeAnswers(1)[1].letters, "A");

    // Refused: letters the card has no option for, a question beyond the key,
    // a card not read. Nothing changes.
    FakeCard bad;
    bad.ok = false;
    b.bench.gradeFiles({b.card("x.jpg", bad)});
    EXPECT_FALSE(b.bench.correctAnswer(1, 2, "H"));
    EXPECT_FALSE(b.bench.correctAnswer(1, 4, "A"));
    EXPECT_FALSE(b.bench.correctAnswer(3, 1, "A"));
    EXPECT_FALSE(b.bench.correctExamNumber(3, "1004"));
    EXPECT_EQ(b.bench.gradingList().card(1).corrections.size(), 1u);

    // Blank is an answer too; correcting back to what was read leaves the
    // card corrected (its audit says so) but scores it as read.
    ASSERT_TRUE(b.bench.correctAnswer(2, 3, ""));
    EXPECT_EQ(b.column(kCardScoreColumn)[1], " 2");
    ASSERT_TRUE(b.bench.correctAnswer(1, 2, "B"));
    EXPECT_EQ(b.column(kCardScoreColumn)[0], " 1");
    EXPECT_EQ(b.bench.gradingList().card(1).corrections.size(), 2u);
}

// Exam-number checks run again after every correction; with a roster in use,
// a number it does not list is flagged.
TEST(HandCorrection, ExamNumberChecksFollowEveryCorrection)
{
    Bench b;
    b.bench.gradeFiles({b.card("a.jpg", Card("1001")), b.card("b.jpg", Card("1001")), b.card("c.jpg", Card("9999")),
                        b.card("d.jpg", Card("0"))});
    EXPECT_EQ(b.column(kStatusColumn), (std::vector<std::string>{"Duplicate", "Duplicate", "Not on roster", "Illegal"}));

    ASSERT_TRUE(b.bench.correctExamNumber(2, "1002"));
    EXPECT_EQ(b.column(kStatusColumn), (std::vector<std::string>{"Normal", "Corrected", "Not on roster", "Illegal"}));
    ASSERT_TRUE(b.bench.correctExamNumber(3, " 1002 "));
    EXPECT_EQ(b.column(kStatusColumn), (std::vector<std::string>{"Normal", "Duplicate", "Duplicate", "Illegal"}));
    EXPECT_EQ(b.bench.gradingList().card(3).corrections,
              (std::vector<HandCorrection>{{kExamNumberPlace, "9999", "1002", kTime}}));
    EXPECT_FALSE(b.bench.correctExamNumber(3, "10\"04"));
    ASSERT_TRUE(b.bench.correctExamNumber(3, "1004"));
    ASSERT_TRUE(b.bench.correctExamNumber(4, "1003"));
    EXPECT_EQ(b.column(kStatusColumn), (std::vector<std::string>{"Normal", "Corrected", "Corrected", "Corrected"}));

    // A grid edit of the exam number is a correction too, checked against the
    // roster as well; committing the same number again records nothing.
    b.bench.setGradingCell(1, kExamNumberColumn, "2000");
    EXPECT_EQ(b.column(kStatusColumn)[0], "Not on roster");
    b.bench.setGradingCell(1, kExamNumberColumn, "2000");
    EXPECT_EQ(b.bench.gradingList().card(1).corrections,
              (std::vector<HandCorrection>{{kExamNumberPlace, "1001", "2000", kTime}}));
}

// A card score, an item or the exam number of an unreadable card typed in the
// grading grid is recorded like any correction: re-reading the card asks
// first, and a typed card score stands when the card is scored again.
TEST(HandCorrection, WhatIsTypedInTheGridIsKept)
{
    Bench b;
    FakeCard bad;
    bad.ok = false;
    b.bench.gradeFiles({b.card("a.jpg", Card("1001", {"1", "2", ""})), b.card("b.jpg", Card("1002", {"1", "2", ""})),
                        b.card("c.jpg", bad)});
    ASSERT_EQ(test::ListCell(b.bench, 1, kCardScoreColumn), " 1");

    b.bench.setGradingCell(1, kCardScoreColumn, "2.5");
    b.bench.setGradingCell(1, kCardScoreColumn, "2.5"); // the same again: nothing new
    b.bench.setGradingCell(1, kFirstItemColumn, "x");
    b.bench.setGradingCell(1, kExamNumberColumn, "10\"01"); // the records could not keep it
    EXPECT_EQ(b.bench.gradingList().card(1).corrections,
              (std::vector<HandCorrection>{{kCardScorePlace, "1", "2.5", kTime}, {ItemPlace(1), "", "x", kTime}}));
    EXPECT_EQ(b.column(kStatusColumn), (std::vector<std::string>{"Corrected", "Normal", "Unreadable"}));
    EXPECT_EQ(b.column(kExamNumberColumn)[0], "1001");

    // The typed score stands over an answer corrected afterwards and over a
    // new key; the other card follows the key, and the preview says so.
    ASSERT_TRUE(b.bench.correctAnswer(1, 2, "A"));
    EXPECT_EQ(b.bench.gradingList().card(1).score, 2.5);
    AnswerKey key = b.bench.answerKey();
    key.setSlot(2, kAnswerSlot, "2");
    const RegradePreview preview = PreviewWorkbenchRegrade(b.bench, key);
    ASSERT_EQ(preview.totals, 1);
    EXPECT_EQ(preview.changes.front().examNumber, "1002");
    b.bench.applyRegrade(key);
    EXPECT_EQ(b.bench.gradingList().card(1).score, 2.5);
    EXPECT_EQ(b.bench.gradingList().card(2).score, 2.0);

    // An unreadable card given its number and score by hand stays unreadable,
    // and continue asks before reading it again; No keeps what was typed.
    b.bench.setGradingCell(3, kExamNumberColumn, "1004");
    b.bench.setGradingCell(3, kCardScoreColumn, "3");
    EXPECT_EQ(b.bench.gradingList().card(3).corrections,
              (std::vector<HandCorrection>{{kExamNumberPlace, "", "1004", kTime}, {kCardScorePlace, "", "3", kTime}}));
    EXPECT_EQ(b.column(kStatusColumn)[2], "Unreadable");
    b.prompter.yesNo = {false};
    b.bench.continueGrading(b.prompter);
    EXPECT_EQ(b.prompter.calls, (Calls{"ask:SHIFOUFANGQIXIUZHENG", "notice:YUEJUANCHULIWANBI"}));
    EXPECT_EQ(b.fake.readsOf("c.jpg"), 1);
    EXPECT_EQ(test::ListCell(b.bench, 3, kCardScoreColumn), " 3");
    b.bench.enterResultsArea();
    EXPECT_EQ(b.result("1004"), (std::vector<std::string>{"3", "3"})) << "after Zhao (5) and Li (2.5 + 1)";
}

// A loaded set's roster is its examinees: a card that was not on the roster
// is none of them, so the next check still finds it missing.
TEST(HandCorrection, NotOnRosterSurvivesASavedSet)
{
    Bench b;
    b.bench.gradeFiles({b.card("a.jpg", Card("1001")), b.card("c.jpg", Card("9999"))});
    b.bench.enterResultsArea();
    ASSERT_TRUE(b.bench.saveResultsNamed("set"));

    Workbench other(b.data.folder(), test::TestStatusTexts(), b.fake.reader());
    other.initialiseFileLists("-1", "-1", b.prompter);
    ASSERT_TRUE(other.selectResultsFile(other.resultsFiles().count() - 1, b.prompter));
    EXPECT_EQ(other.roster().rowCount(), 4);
    other.checkExamNumbers();
    EXPECT_EQ(test::ListCell(other, 2, kStatusColumn), "Not on roster");
    EXPECT_EQ(other.results().rowCount(), b.bench.results().rowCount());
}

TEST(HandCorrection, ReadingACorrectedCardAgainAsksFirst)
{
    Bench b;
    b.bench.gradeFiles({b.card("a.jpg", Card("1001", {"1", "2", ""})), b.card("b.jpg", Card("1002"))});
    ASSERT_TRUE(b.bench.correctAnswer(1, 2, "A"));

    b.prompter.yesNo = {false};
    b.bench.regradeSelected(1, b.prompter);
    EXPECT_EQ(b.prompter.calls, Calls{"ask:SHIFOUFANGQIXIUZHENG"});
    EXPECT_EQ(b.fake.readsOf("a.jpg"), 1) << "No keeps the card as it is";
    EXPECT_EQ(b.bench.answers().at(1, 2), "1");

    // Grade all again, No: the corrected card is left out of the run.
    b.prompter.calls.clear();
    b.prompter.yesNo = {false};
    b.bench.gradeAllAgain(b.prompter);
    EXPECT_EQ(b.prompter.calls, (Calls{"ask:SHIFOUFANGQIXIUZHENG", "notice:YUEJUANCHULIWANBI"}));
    EXPECT_EQ(b.fake.readsOf("a.jpg"), 1);
    EXPECT_EQ(b.fake.readsOf("b.jpg"), 2);

    b.prompter.calls.clear();
    b.prompter.yesNo = {true};
    b.bench.regradeSelected(1, b.prompter);
    EXPECT_EQ(b.fake.readsOf("a.jpg"), 2);
    EXPECT_EQ(b.bench.answers().at(1, 2), "2") << "the reading again";
    EXPECT_TRUE(b.bench.gradingList().card(1).corrections.empty());
    EXPECT_EQ(b.column(kStatusColumn)[0], "Normal");
    EXPECT_EQ(b.prompter.calls, (Calls{"ask:SHIFOUFANGQIXIUZHENG", "notice:YUEJUANCHULIWANBI"}));

    // Continue does not read corrected cards again, whatever their marks.
    ASSERT_TRUE(b.bench.correctAnswer(1, 3, "A"));
    b.prompter.calls.clear();
    b.bench.continueGrading(b.prompter);
    EXPECT_EQ(b.prompter.calls, Calls{"notice:YUEJUANCHULIWANBI"});
    EXPECT_EQ(b.fake.readsOf("a.jpg"), 2);
}

// The audit goes into the set's review file beside the doubts; save, load and
// save again give identical files, and the corrections come back.
TEST(HandCorrection, TheAuditRoundTripsThroughTheResultsSet)
{
    Bench b;
    b.bench.gradeFiles({b.card("a.jpg", Card("1001", {"1", "2", ""}), test::ReviewDoubt({2, 3}, 0.5)),
                        b.card("b.jpg", Card("1009"))});
    ASSERT_TRUE(b.bench.correctAnswer(1, 2, "a"));
    ASSERT_TRUE(b.bench.acceptReading(1, 3));
    ASSERT_TRUE(b.bench.correctExamNumber(2, "1002"));
    b.bench.setGradingCell(2, kCardScoreColumn, "");
    b.bench.enterResultsArea();
    const std::vector<HandCorrection> first = b.bench.gradingList().card(1).corrections;
    const std::vector<HandCorrection> second = b.bench.gradingList().card(2).corrections;

    ASSERT_TRUE(b.bench.saveResultsNamed("set"));
    const std::vector<std::string> extensions = {".CHO", ".txt", ".DAN", ".FEN", ".JAN", ".REV"};
    std::vector<std::string> saved;
    for (const std::string& extension : extensions)
        saved.push_back(test::ReadFile(b.data / ("ChengJi/set" + extension)));
    EXPECT_NE(saved[5].find("\"fix\",\"1\",\"q2\",\"2\",\"1\",\"2026-12-13T14:20:05Z\"\r\n"), std::string::npos);
    EXPECT_NE(saved[5].find("\"fix\",\"2\",\"exam_number\",\"1009\",\"1002\",\"2026-12-13T14:20:05Z\"\r\n"),
              std::string::npos);
    EXPECT_NE(saved[5].find("\"fix\",\"2\",\"card_score\",\"1\",\"\",\"2026-12-13T14:20:05Z\"\r\n"), std::string::npos);

    Workbench other(b.data.folder(), test::TestStatusTexts(), b.fake.reader());
    other.initialiseFileLists("-1", "-1", b.prompter);
    ASSERT_TRUE(other.selectResultsFile(other.resultsFiles().count() - 1, b.prompter));
    EXPECT_EQ(other.gradingList().card(1).corrections, first);
    EXPECT_EQ(other.gradingList().card(2).corrections, second);
    EXPECT_EQ(test::ListCell(other, 1, kStatusColumn), "Corrected");
    EXPECT_FALSE(other.gradingList().card(1).needsReview()) << "both doubtful places settled";
    ASSERT_TRUE(other.saveResultsNamed("set"));
    for (std::size_t i = 0; i < extensions.size(); ++i)
        EXPECT_EQ(test::ReadFile(b.data / ("ChengJi/set" + extensions[i])), saved[i]) << extensions[i];

    // A review file without fix records (an older save) loads no corrections;
    // fix records of rows the list lacks are passed over.
    GradingList list;
    list.appendRow("a.jpg");
    EXPECT_EQ(ParseReviewLines("TALLYON-REVIEW 1\r\n\"1\",\"1\",\"0\",\"none\",\"\",\"\",\"\",\"\"\r\n"
                               "\"fix\",\"2\",\"q1\",\"1\",\"2\",\"t\"\r\n\"fix\",\"1\",\"q0\",\"1\",\"2\",\"t\"\r\n",
                               list),
              1);
    EXPECT_TRUE(list.card(1).corrections.empty());
}

TEST(ReviewQueue, OrderTable)
{
    // Limits 10 and 6; candidates: row, score, can lose, can gain, quality.
    const std::vector<ReviewCandidate> candidates = {
        {1, 8, 1, 1, 0.9},   // 7..9: crosses nothing, swing 1
        {2, 9, 0, 1, 0.9},   // 9..10: reaches 10
        {3, 6, 1, 0, 0.95},  // 5..6: falls below 6
        {4, 3, 0, 2, 0.2},   // 3..5: crosses nothing, swing 2
        {5, 8, 0, 1, 0.3},   // like 1, lower quality
        {6, 7, 1, 2, 0.5},   // 6..9: stays above 6, swing 2
        {7, 9, 0, 0.5, 0.1}, // 9..9.5: stays below 10
        {8, 8, 0, 0, 0.4},   // nothing moves (an exam-number doubt)
    };
    std::vector<int> rows;
    for (const ReviewQueueEntry& e : OrderReviewQueue(candidates, {10, 6}))
        rows.push_back(e.row);
    EXPECT_EQ(rows, (std::vector<int>{2, 3, 4, 6, 5, 1, 7, 8}));
    const auto first = OrderReviewQueue(candidates, {10, 6}).front();
    EXPECT_TRUE(first.crossesLimit);
    EXPECT_EQ(first.swing, 1);
}

// The queue of the workbench: open places only, the additional score counts
// toward the limits, and accepting or correcting every place takes a card out.
TEST(ReviewQueue, BuiltFromTheCardsDoubts)
{
    Bench b("GRADE_A= 4\r\nGRADE_B= 3.5\r\nGRADE_C= 3.5\r\nGRADE_D= 2");
    b.bench.gradeFiles({
        b.card("a.jpg", Card("1001", {"1", "1", ""}), test::ReviewDoubt({3}, 0.9)),      // 2 + 1 additional: 3..4, reaches 4
        b.card("b.jpg", Card("1002", {"1", "1", "1"}), test::ReviewDoubt({1, 2}, 0.5)),  // 1..3: falls below 2, swing 2
        b.card("c.jpg", Card("1004", {"1", "", ""}), test::ReviewDoubt({}, 0.1, {2})),   // exam number only
        b.card("d.jpg", Card("1009", {"1", "1", "1"}), test::ReviewDoubt({3}, 0.2)),     // 2..3: stays at or above 2
        b.card("e.jpg", Card("1003")),
    });
    std::vector<int> rows;
    for (const ReviewQueueEntry& e : b.bench.reviewQueue())
        rows.push_back(e.row);
    EXPECT_EQ(rows, (std::vector<int>{2, 1, 4, 3}));
    EXPECT_EQ(ReviewStateCode(b.bench.gradingList().card(5)), "none");
    EXPECT_EQ(ReviewStateCode(b.bench.gradingList().card(2)), "pending");

    // Settling question 1 of card b leaves question 2 alone, which cannot
    // pull it below 2 points: b falls behind a, and behind d by quality.
    ASSERT_TRUE(b.bench.acceptReading(2, 1));
    EXPECT_FALSE(b.bench.acceptReading(2, 1)) << "already settled";
    EXPECT_FALSE(b.bench.acceptReading(2, 3)) << "not a doubtful place";
    rows.clear();
    for (const ReviewQueueEntry& e : b.bench.reviewQueue())
        rows.push_back(e.row);
    EXPECT_EQ(rows, (std::vector<int>{1, 4, 2, 3}));
    ASSERT_TRUE(b.bench.correctAnswer(2, 2, "B"));
    ASSERT_TRUE(b.bench.acceptReading(3, kExamNumberPlace));
    rows.clear();
    for (const ReviewQueueEntry& e : b.bench.reviewQueue())
        rows.push_back(e.row);
    EXPECT_EQ(rows, (std::vector<int>{1, 4}));
    EXPECT_EQ(ReviewStateCode(b.bench.gradingList().card(2)), "reviewed");
    EXPECT_EQ(b.bench.grading().cardsToReview(), 2);
    EXPECT_EQ(test::ListCell(b.bench, 3, kStatusColumn), "Normal") << "an accepted reading corrects nothing";
}

// A roster examinee without a card but with an additional score counts as
// having sat; the results mark the row and the statistics say how many.
TEST(NoCard, RowsWithoutACardAreMarkedAndCounted)
{
    Bench b;
    b.bench.gradeFiles({b.card("a.jpg", Card("1001")), b.card("b.jpg", Card("1002"))});
    b.bench.enterResultsArea();
    const MergedResults& results = b.bench.results();
    std::vector<std::string> withoutCard;
    for (int row = 1; row <= results.rowCount(); ++row)
        if (results.withoutCard(row))
            withoutCard.push_back(results.cell(row, kMergedExamNumber));
    EXPECT_EQ(withoutCard, (std::vector<std::string>{"1003", "1004"}));
    EXPECT_EQ(b.bench.statistics().count, 3) << "Zhao sat with his additional score";
    EXPECT_EQ(b.bench.statistics().withoutCard, 1);
    const StatisticsCell cell = b.bench.resultsDesk().statisticsGrid(b.bench.answerKey().bandWidth)[24];
    EXPECT_EQ(cell.label.key, "QIZHONGWUDATIKA");
    EXPECT_EQ(cell.text, "1");
    LanguageTable language;
    EXPECT_EQ(StatisticsCellText(cell, language), "QIZHONGWUDATIKA 1");
}

// A place of a rendered card: its cells lie on the marks read, and the marked
// ones are dark on the card's own scale while the others are light.
TEST(ReviewPlace, CellsOfARenderedCard)
{
    test::DataDir data;
    auto quiz = LoadCardTemplate(data.path(), "Quiz20");
    ASSERT_TRUE(quiz);
    CardMarks marks;
    marks.examNumber = "20260417";
    marks.answers = {"1", "13", ""};
    RenderOptions options;
    options.dpi = 120;
    const Image page = RenderCard(*quiz, marks, options);
    ReadOptions read;
    const CardReading reading = ReadCard(page.view(), *quiz, read);
    ASSERT_TRUE(reading.success);
    const CellSamples samples = CellSamplesOf(page.view(), *quiz, GeometryOf(reading, read));
    ASSERT_FALSE(samples.centres.empty());

    const PlaceLook question = LookAtPlace(samples, *quiz, &reading.doubt, 2, reading.answers[1]);
    ASSERT_EQ(question.cells.size(), static_cast<std::size_t>(quiz->options));
    for (const PlaceCell& cell : question.cells) {
        const bool mark = cell.value == 1 || cell.value == 3;
        EXPECT_EQ(cell.marked, mark) << cell.value;
        EXPECT_EQ(cell.darkness > 0.7, mark) << cell.value << ": " << cell.darkness;
        EXPECT_LT(cell.darkness, mark ? 1.01 : 0.3) << cell.value;
    }
    EXPECT_GT(question.cellRadius, 2);
    EXPECT_GT(question.cells[1].x, question.cells[0].x) << "options run across";

    // Without a doubt naming digits, every digit's ten cells; the digits read
    // are marked.
    const PlaceLook exam = LookAtPlace(samples, *quiz, nullptr, kExamNumberPlace, reading.examNumber);
    EXPECT_EQ(exam.cells.size(), 10 * quiz->examPositions.size());
    std::string marked;
    for (const PlaceCell& cell : exam.cells)
        if (cell.marked)
            marked += static_cast<char>('0' + cell.value);
    EXPECT_EQ(marked, "20260417");
    EXPECT_TRUE(LookAtPlace(samples, *quiz, nullptr, kWholeCardPlace, "").cells.empty());
    EXPECT_TRUE(LookAtPlace(CellSamples{}, *quiz, nullptr, 2, "13").cells.empty());
}

} // namespace
} // namespace tallyon

// The content of the feedback sheets: grades, verdicts and wrong answers, and
// where a card's rows lie in its own picture.

#include <gtest/gtest.h>

#include "imaging/image_loader.h"
#include "reports/feedback_sheets.h"
#include "support/test_support.h"
#include "template/card_renderer.h"
#include "template/card_template.h"

namespace tallyon {
namespace {

namespace fs = std::filesystem;

TEST(FeedbackSheets, GradesVerdictsAndWrongAnswers)
{
    const std::array<double, 4> thresholds{90, 80, 70, 60};
    struct Case { const char* total; int grade; };
    const Case cases[] = {{"95", 0}, {" 90", 0}, {"89.5", 1}, {"70", 2}, {"60", 3}, {"59", 4}, {"-3", 4}, {"  ", -1}};
    for (const Case& c : cases)
        EXPECT_EQ(GradeIndex(c.total, thresholds), c.grade) << c.total;

    ReportData data;
    data.questions.resize(3);
    data.questions[0].answer = "1";
    data.questions[1].answer = "24";
    data.questions[2].answer = "3";
    ReportExaminee withCard;
    withCard.examNumber = " 2024001";
    withCard.name = "Li";
    withCard.total = " 85";
    withCard.rank = "2";
    withCard.hasCard = true;
    withCard.answers = AnswerRow({"1", "2", ""});
    ReportExaminee corrected = withCard;
    corrected.corrections = {{2, "24", "", "2026-12-13T14:20:05Z"},
                             {kExamNumberPlace, "2024009", "2024001", ""},
                             {kCardScorePlace, "85", "88", ""},
                             {ItemPlace(1), "A", "B", ""},
                             {ItemPlace(2), "", "7", ""}};
    data.itemNames = {"Form", ""};
    ReportExaminee without;
    without.examNumber = "2024002";
    data.examinees = {withCard, without, corrected};
    const FeedbackCaptions captions = EnglishFeedbackCaptions();
    const auto pages = BuildFeedbackPages(data, thresholds, captions);
    ASSERT_EQ(pages.size(), 3u);
    // Hand corrections as the sheet lists them.
    ASSERT_EQ(pages[2].corrections.size(), 5u);
    EXPECT_EQ(pages[2].corrections[0].what, "Question 2");
    EXPECT_EQ(pages[2].corrections[0].read, "BD");
    EXPECT_EQ(pages[2].corrections[0].corrected, "blank");
    EXPECT_EQ(pages[2].corrections[0].by, "2026-12-13 14:20 UTC");
    EXPECT_EQ(pages[2].corrections[1].what, "Exam number");
    EXPECT_EQ(pages[2].corrections[1].corrected, "2024001");
    EXPECT_EQ(pages[2].corrections[1].by, "");
    // Typed in the grading grid: the card score, an item by its name, one
    // without a name by its number.
    EXPECT_EQ(pages[2].corrections[2].what, "Card score");
    EXPECT_EQ(pages[2].corrections[2].corrected, "88");
    EXPECT_EQ(pages[2].corrections[3].what, "Form");
    EXPECT_EQ(pages[2].corrections[3].read, "A");
    EXPECT_EQ(pages[2].corrections[4].what, "Item 2");
    EXPECT_EQ(pages[0].examNumber, "2024001");
    EXPECT_EQ(pages[0].grade, "Good");
    ASSERT_EQ(pages[0].questions.size(), 3u);
    EXPECT_TRUE(pages[0].questions[0].right);
    ASSERT_EQ(pages[0].wrongAnswers.size(), 2u);
    EXPECT_EQ(pages[0].wrongAnswers[0].number, 2);
    EXPECT_EQ(pages[0].wrongAnswers[0].key, "24");
    EXPECT_EQ(pages[0].wrongAnswers[1].answer, "");
    EXPECT_EQ(pages[0].marks.answers, (std::vector<std::string>{"1", "2", ""}));
    EXPECT_TRUE(pages[0].corrections.empty());
    EXPECT_FALSE(pages[1].hasCard);
    EXPECT_TRUE(pages[1].questions.empty());
    EXPECT_EQ(pages[1].grade, "");
}

// A card's picture read again: each question's row from option A to the last
// option, upright or upside down, and nothing for a picture that does not read.
TEST(FeedbackSheets, RowsAreFoundInTheCardsPicture)
{
    test::TempDir dir;
    auto quiz = LoadCardTemplateFile(test::SourceDir() / "install/DaTiKa/Quiz20.DTK");
    ASSERT_TRUE(quiz);
    RenderOptions options;
    options.dpi = 150;
    const Image card = RenderCard(*quiz, CardMarks{"20260001", {"1", "2", "34"}, {}}, options);
    ASSERT_TRUE(SavePng(card.view(), dir / "upright.png"));
    ASSERT_TRUE(SavePng(card.view().rotated(180), dir / "turned.png"));
    test::WriteFile(dir / "blank.png", "not a picture");

    const auto upright = LocateCardRows(dir / "upright.png", *quiz, 3);
    ASSERT_TRUE(upright);
    EXPECT_EQ(upright->width, card.width());
    ASSERT_EQ(upright->rows.size(), 3u);
    const auto turned = LocateCardRows(dir / "turned.png", *quiz, 3);
    ASSERT_TRUE(turned);
    ASSERT_EQ(turned->rows.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        const auto& a = upright->rows[i];
        const auto& b = turned->rows[i];
        EXPECT_EQ(a.question, static_cast<int>(i) + 1);
        // The options run across the card; the turned picture mirrors them.
        EXPECT_GT(a.lastX, a.firstX + 10);
        EXPECT_NEAR(b.firstX, card.width() - 1 - a.firstX, 4);
        EXPECT_NEAR(b.firstY, card.height() - 1 - a.firstY, 4);
        if (i > 0) {
            EXPECT_GT(a.firstY, upright->rows[i - 1].firstY);
        }
    }
    EXPECT_FALSE(LocateCardRows(dir / "blank.png", *quiz, 3));
    EXPECT_FALSE(LocateCardRows(dir / "missing.png", *quiz, 3));
}

} // namespace
} // namespace tallyon

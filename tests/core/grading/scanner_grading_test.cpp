/*
 * Tests GradeScannedPages: pages come one at a time from a Scanner, each page is stored through
 * the given PictureStore, and each stored page is graded and appended to the bench's grading list.
 * FakeScanner yields card images rendered from the bench's template, and the store names each file
 * from the fixed clock and the list row. The tests show the loop stopping at the first page it
 * cannot read or store, prompting once in those cases and once when no page arrives, and calling
 * finish once per run.
 */
#include "grading/scanner_grading.h"

#include <gtest/gtest.h>

#include <deque>

#include "bench_fixture.h"
#include "imaging/image_loader.h"
#include "imaging/image_saving.h"
#include "template/card_renderer.h"
#include "support/list_text.h"

namespace tallyon {
namespace {

using test::ScriptedPrompter;

// A scanner that hands out prepared pages, then no more.
class FakeScanner : public Scanner {
public:
    // Pages are handed out front first, each moved out as it is taken.
    std::deque<Image> pages;
    // The number of finish calls; the tests expect one per run.
    int finished = 0;

    // Choosing a source always succeeds, so every run reaches acquirePage.
    Result<void> chooseSource() override { return {}; }
    std::optional<Image> acquirePage() override
    {
        if (pages.empty())
            return std::nullopt;
        Image page = std::move(pages.front());
        pages.pop_front();
        return page;
    }
    void finish() override { ++finished; }
};

// Answers of the key: question q's answer is option (q % 4) + 1.
std::vector<std::string> KeyAnswers()
{
    std::vector<std::string> answers;
    // Question 1's answer is "2", question 3's is "4" and question 4's is "1".
    for (int q = 1; q <= 20; ++q)
        answers.push_back(std::to_string(q % 4 + 1));
    return answers;
}

struct ScanBench {
    test::DataDir data;
    Workbench bench{data.folder(), test::TestStatusTexts()};
    ScriptedPrompter prompter;
    FakeScanner scanner;
    // 14:07 is the time used in the stored file names.
    ClockReading clock{14, 7};

    ScanBench()
    {
        test::WriteFile(data / "ShiJuan/k.CHO", test::QuizKeyText(20, KeyAnswers()));
        bench.initialiseFileLists("1", "-1", prompter);
        // page() renders through the bench's template, so the key must have set one up.
        EXPECT_TRUE(bench.hasTemplate());
    }

    // A scanned card: the exam number and the key's answers, the first
    // `wrong` of them marked wrongly.
    Image page(const std::string& examNumber, int wrong = 0) const
    {
        CardMarks marks;
        marks.examNumber = examNumber;
        marks.answers = KeyAnswers();
        for (int q = 0; q < wrong; ++q)
            marks.answers[static_cast<std::size_t>(q)] = marks.answers[static_cast<std::size_t>(q)] == "1" ? "2" : "1";
        RenderOptions options;
        options.dpi = 150;
        return RenderCard(bench.cardTemplate(), marks, options);
    }

    ScanSummary run(const std::filesystem::path& folder)
    {
        // Store through SaveScannedPage into `folder`, named from the clock and the list row the
        // page will take.
        const PictureStore store = [&](const ImageView& picture, int row) {
            return SaveScannedPage(picture, folder, clock, row);
        };
        return GradeScannedPages(bench, scanner, prompter, store);
    }
    ScanSummary run() { return run(data / "Bmp"); }

    std::vector<std::string> column(int column) const
    {
        std::vector<std::string> cells;
        for (int row = 1; row <= bench.gradingList().rowCount(); ++row)
            cells.push_back(column == kImageColumn
                                ? std::filesystem::path(test::ListCell(bench, row, column)).filename().string()
                                : test::ListCell(bench, row, column));
        return cells;
    }
};

TEST(ScannerGrading, AFeederOfGoodPagesListsEveryCardSilently)
{
    ScanBench b;
    b.scanner.pages.push_back(b.page("20240001"));
    b.scanner.pages.push_back(b.page("20240002", 3));
    b.scanner.pages.push_back(b.page("20240003", 20));

    const ScanSummary summary = b.run();
    EXPECT_EQ(summary.cardsAdded, 3);
    EXPECT_FALSE(summary.unreadablePage);
    EXPECT_TRUE(b.prompter.calls.empty());
    EXPECT_EQ(b.scanner.finished, 1);
    // 14:07, rows 1..3: the hour, then minute * 10000 + row.
    EXPECT_EQ(b.column(kImageColumn), (std::vector<std::string>{"1470001.BMP", "1470002.BMP", "1470003.BMP"}));
    EXPECT_EQ(b.column(kExamNumberColumn), (std::vector<std::string>{"20240001", "20240002", "20240003"}));
    // One point a question: 20, then 20 - 3, then 0.
    EXPECT_EQ(b.column(kCardScoreColumn), (std::vector<std::string>{" 20", " 17", " 0"}));
    EXPECT_EQ(b.column(kStatusColumn), (std::vector<std::string>{"Normal", "Normal", "Normal"}));
    for (const char* name : {"1470001.BMP", "1470002.BMP", "1470003.BMP"})
        EXPECT_TRUE(LoadImage(b.data / ("Bmp/" + std::string(name)))) << name;
}

TEST(ScannerGrading, EndsOnAPageThatCannotBeRead)
{
    ScanBench b;
    b.scanner.pages.push_back(b.page("20240001"));
    // An all-white page carries no marks to read.
    Image blank(600, 800, PixelFormat::Grey8);
    std::fill(blank.data(), blank.data() + blank.byteCount(), std::uint8_t{255});
    b.scanner.pages.push_back(std::move(blank));
    b.scanner.pages.push_back(b.page("20240003"));

    const ScanSummary summary = b.run();
    // Two pages are taken; the third stays in the queue because the loop ends at the blank one.
    EXPECT_EQ(summary.pagesAcquired, 2);
    EXPECT_EQ(summary.cardsAdded, 1);
    EXPECT_TRUE(summary.unreadablePage);
    EXPECT_EQ(b.prompter.calls, std::vector<std::string>{"message:QINGJIANCHADATIKAHUOTUXIANGSHURUSHEBEI"});
    EXPECT_EQ(b.column(kImageColumn), std::vector<std::string>{"1470001.BMP"});
    EXPECT_FALSE(std::filesystem::exists(b.data / "Bmp/1470002.BMP")); // the failed page is not stored
    EXPECT_EQ(b.scanner.pages.size(), 1u);                              // and the loop stopped there
    EXPECT_EQ(b.scanner.finished, 1);
}

TEST(ScannerGrading, NoPageAtAllAsksForADevice)
{
    ScanBench b;
    const ScanSummary summary = b.run();
    EXPECT_EQ(summary.pagesAcquired, 0);
    // With nothing in the queue, one message is shown and no row is listed.
    EXPECT_EQ(b.prompter.calls, std::vector<std::string>{"message:XUYAOTUXIANGSHURUSHEBEI|  "});
    EXPECT_EQ(b.bench.gradingList().rowCount(), 0);
}

TEST(ScannerGrading, NeverOverwritesAnOlderPageOfTheSameName)
{
    ScanBench b;
    // A file already holds the first name, so the new page gets the "-2" suffix and the old bytes
    // stay.
    test::WriteFile(b.data / "Bmp/1470001.BMP", "yesterday's page");
    b.scanner.pages.push_back(b.page("20240001"));
    b.run();
    EXPECT_EQ(b.column(kImageColumn), std::vector<std::string>{"1470001-2.BMP"});
    EXPECT_EQ(test::ReadFile(b.data / "Bmp/1470001.BMP"), "yesterday's page");
}

TEST(ScannerGrading, APageThatCannotBeStoredIsNotListed)
{
    ScanBench b;
    b.scanner.pages.push_back(b.page("20240001"));
    b.scanner.pages.push_back(b.page("20240002"));
    // The folder does not exist, so storing the first page fails. That page is not listed and the
    // second is never taken.
    b.run(b.data / "no-such-folder");
    ASSERT_EQ(b.prompter.calls.size(), 1u);
    // rfind(prefix, 0) == 0 checks that the message begins with the prefix, whatever detail
    // follows it.
    EXPECT_EQ(b.prompter.calls[0].rfind("message:BUNENGBAOCUNTUXIANG|\n", 0), 0u) << b.prompter.calls[0];
    EXPECT_EQ(b.bench.gradingList().rowCount(), 0);
    EXPECT_EQ(b.scanner.pages.size(), 1u);
}

} // namespace
} // namespace tallyon

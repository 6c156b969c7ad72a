// Grading runs of the workbench with a fake card reader: which rows are read,
// in what order, with which orientation, and what they record.

#include <optional>

#include <gtest/gtest.h>

#include "core/grading/bench_fixture.h"
#include "support/list_text.h"

namespace tallyon {
namespace {

using test::FakeCard;
using test::ScriptedPrompter;
using Calls = std::vector<std::string>;

// Test fixture whose members are declared so that the data folder and the fake reader exist before
// the Workbench that uses them.
struct Bench {
    test::DataDir data;
    test::FakeReader fake;
    Workbench bench{data.folder(), test::TestStatusTexts(), fake.reader()};
    ScriptedPrompter prompter;

    // A key of `questions` questions, all with answer "1", for the Quiz20 template.
    explicit Bench(int questions = 3)
    {
        // Writes key k.CHO and selects it at position 1, with no roster selected.
        test::WriteFile(data / "ShiJuan/k.CHO", test::QuizKeyText(questions, std::vector<std::string>(static_cast<std::size_t>(questions), "1")));
        bench.initialiseFileLists("1", "-1", prompter);
    }

    // An image file in the cards folder and what the fake reads from it.
    std::filesystem::path card(const std::string& name, FakeCard card)
    {
        // Writes a placeholder image and registers what the fake reads from it under the file
        // name.
        const auto file = data / ("cards/" + name);
        test::WriteFile(file, "image");
        fake.cards[name] = std::move(card);
        return file;
    }

    // Grid cells of one column for rows 1 to rowCount.
    std::vector<std::string> column(int column) const
    {
        std::vector<std::string> cells;
        for (int row = 1; row <= bench.gradingList().rowCount(); ++row)
            cells.push_back(test::ListCell(bench, row, column));
        return cells;
    }
    std::vector<std::string> fileNames() const
    {
        std::vector<std::string> names;
        // The image column holds full paths; only the file names are compared.
        for (const auto& path : column(kImageColumn))
            names.push_back(std::filesystem::path(path).filename().string());
        return names;
    }
};

// With the three-question key of all "1", the default answers "1", "2", "" score 1 point.
FakeCard Card(std::string examNumber, std::vector<std::string> answers = {"1", "2", ""})
{
    FakeCard card;
    card.examNumber = std::move(examNumber);
    card.answers = std::move(answers);
    return card;
}

TEST(GradingRuns, FolderTakesJpegsThenBitmaps)
{
    Bench b;
    // The .txt file is not read; JPEGs come first, sorted by name whatever the case of the
    // extension, then the bitmap.
    b.card("c.txt", Card("3"));
    b.card("b.bmp", Card("2"));
    b.card("a.JPG", Card("1"));
    b.card("d.Jpg", Card("4"));
    const RunSummary summary = b.bench.gradeFolder(b.data / "cards/", b.prompter);
    EXPECT_EQ(summary.read, 3);
    EXPECT_EQ(b.fileNames(), (std::vector<std::string>{"a.JPG", "d.Jpg", "b.bmp"}));
    EXPECT_EQ(b.column(kStatusColumn), (std::vector<std::string>{"Normal", "Normal", "Normal"}));
    EXPECT_EQ(b.column(kCardScoreColumn), (std::vector<std::string>{" 1", " 1", " 1"}));
    // Row 3 is b.bmp; its answer to question 2 is "2", and its question 1 score is 1.
    EXPECT_EQ(b.bench.answers().at(3, 2), "2");
    EXPECT_EQ(b.bench.scores().at(3, 1), 1.0f);
    // The folder is remembered without the trailing slash that was passed in.
    EXPECT_EQ(b.bench.lastFolder(), b.data / "cards");
    EXPECT_EQ(b.prompter.calls, Calls{"notice:YUEJUANCHULIWANBI"});
}

TEST(GradingRuns, OneFileThatCannotBeRead)
{
    Bench b;
    FakeCard bad;
    bad.ok = false;
    // An unreadable card shows a message and still gets a row with status Unreadable and empty
    // cells.
    b.bench.gradeImageFile(b.card("bad.jpg", bad), b.prompter);
    EXPECT_EQ(b.prompter.calls, Calls{"message:QINGJIANCHADATIKAHETUXIANGSHEBEIBINGCHONGXINSHURU"});
    EXPECT_EQ(b.column(kStatusColumn), std::vector<std::string>{"Unreadable"});
    EXPECT_EQ(b.column(kExamNumberColumn), std::vector<std::string>{""});
    EXPECT_EQ(b.column(kCardScoreColumn), std::vector<std::string>{""});

    b.prompter.calls.clear();
    FakeCard good = Card("1203");
    good.items = {"A", "7"};
    // A good card is appended as row 2, and its items fill grid columns 5 and 6.
    b.bench.gradeImageFile(b.card("good.jpg", good), b.prompter);
    EXPECT_EQ(b.prompter.calls, Calls{"notice:YUEJUANCHULIWANBI"});
    EXPECT_EQ(test::ListCell(b.bench, 2, 5), "A");
    EXPECT_EQ(test::ListCell(b.bench, 2, 6), "7");
    EXPECT_EQ(b.bench.currentRow(), 2);
    EXPECT_FALSE(b.bench.isNormal(1));
    EXPECT_TRUE(b.bench.isNormal(2));
}

TEST(GradingRuns, StopThenContinueReadsExactlyTheUnreadRows)
{
    for (int threads : {1, 3}) {
        Bench b;
        for (int i = 0; i < 10; ++i)
            b.card("card" + std::to_string(i) + ".jpg", Card(std::to_string(100 + i)));
        b.bench.setReadThreads(threads);
        std::stop_source stop;
        std::vector<std::pair<int, int>> progress;
        // The callback receives (done, total) and asks to stop after the third card.
        const RunSummary first = b.bench.gradeFolder(b.data / "cards", b.prompter, stop.get_token(), [&](int done, int total) {
            progress.emplace_back(done, total);
            if (done == 3)
                stop.request_stop();
        });
        EXPECT_TRUE(first.stopped);
        // Even with three threads, exactly three cards are recorded when the stop is asked after
        // the third.
        EXPECT_EQ(first.read, 3) << threads;
        // The run says it was stopped and how many cards it read.
        EXPECT_EQ(b.prompter.calls, Calls{"message:YUEJUANYIZHONGZHI| 3"}) << threads;
        EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{1, 10}, {2, 10}, {3, 10}}));
        EXPECT_EQ(b.bench.gradingList().rowCount(), 10);
        const auto statuses = b.column(kStatusColumn);
        // All ten rows exist already; the seven unread ones have an empty status.
        EXPECT_EQ(std::count(statuses.begin(), statuses.end(), ""), 7);

        const int readsBefore = b.fake.totalReads();
        progress.clear();
        const RunSummary rest = b.bench.continueGrading(b.prompter, {}, [&](int done, int total) {
            progress.emplace_back(done, total);
        });
        EXPECT_EQ(rest.read, 7) << threads;
        // The count resumes at 4 of 10 rather than starting over.
        EXPECT_EQ(progress.front(), (std::pair<int, int>{4, 10}));
        EXPECT_EQ(b.column(kStatusColumn), std::vector<std::string>(10, "Normal"));
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(b.fake.readsOf("card" + std::to_string(i) + ".jpg"), 1) << "read once: " << i;
        // The exact count of new reads is checked only with one thread.
        if (threads == 1) {
            EXPECT_EQ(b.fake.totalReads() - readsBefore, 7);
        }
    }
}

TEST(GradingRuns, AThrowingProgressCallbackEndsTheRunCleanly)
{
    Bench b;
    for (int i = 0; i < 8; ++i)
        b.card("card" + std::to_string(i) + ".jpg", Card(std::to_string(100 + i)));
    b.bench.setReadThreads(3);
    // The callback's exception leaves gradeFolder, but row 2, finished before it, keeps its status
    // while row 3 stays unread.
    EXPECT_THROW(b.bench.gradeFolder(b.data / "cards", b.prompter, {},
                                     [](int done, int) {
                                         if (done == 2)
                                             throw std::runtime_error("window closed");
                                     }),
                 std::runtime_error);
    EXPECT_EQ(test::ListCell(b.bench, 2, kStatusColumn), "Normal");
    EXPECT_EQ(test::ListCell(b.bench, 3, kStatusColumn), "");
}

TEST(GradingRuns, ResultsDoNotDependOnTheThreadCount)
{
    // Cards that decide their orientation and cards that carry the previous one;
    // the fake's exam number shows the orientation it was read with.
    const std::optional<Orientation> pattern[] = {
        std::nullopt, Orientation::UpsideDown, std::nullopt, std::nullopt, Orientation::Upright,
        std::nullopt, Orientation::UpsideDown, std::nullopt, Orientation::TopLeft, std::nullopt,
        std::nullopt, Orientation::UpsideDown,
    };
    std::vector<std::vector<std::string>> outcomes;
    for (int threads : {1, 2, 4}) {
        Bench b;
        for (std::size_t i = 0; i < std::size(pattern); ++i) {
            // Question 1's answer cycles through 1 to 4; question 2 is always "12".
            FakeCard card = Card(std::to_string(10 + i), {std::to_string(i % 4 + 1), "12"});
            card.own = pattern[i];
            // Card index 5 cannot be read.
            card.ok = i != 5;
            b.card("c" + std::to_string(10 + i) + ".jpg", card);
        }
        b.bench.setReadThreads(threads);
        b.bench.gradeFolder(b.data / "cards", b.prompter);
        // Grading everything again is included in the comparison of the three thread counts.
        b.bench.gradeAllAgain(b.prompter);
        std::vector<std::string> outcome = b.column(kExamNumberColumn);
        for (int row = 1; row <= b.bench.gradingList().rowCount(); ++row)
            outcome.push_back(b.bench.answers().at(row, 1) + "/" + test::ListCell(b.bench, row, kCardScoreColumn));
        // The last entry is the orientation carried after the runs.
        outcome.push_back(std::to_string(static_cast<int>(b.bench.carriedOrientation())));
        outcomes.push_back(outcome);
    }
    // Entry 2 is card "12", read after the upside-down card at index 1; its returned exam number
    // "129" shows that orientation.
    EXPECT_EQ(outcomes[0][2], "129") << "a card after an upside-down one carries that orientation";
    EXPECT_EQ(outcomes[1], outcomes[0]);
    EXPECT_EQ(outcomes[2], outcomes[0]);
}

TEST(GradingRuns, ExamNumberCheck)
{
    struct Case {
        const char* name;
        std::vector<std::string> examNumbers;
        std::vector<std::string> statuses;
    };
    // Duplicates compare exact text, so "12" and "012" differ; "0" is illegal, while "00" and the
    // empty number are Normal.
    const Case kCases[] = {
        {"two alike", {"1203", "1203", "1204"}, {"Duplicate", "Duplicate", "Normal"}},
        {"three alike", {"7", "8", "7", "7"}, {"Duplicate", "Normal", "Duplicate", "Duplicate"}},
        {"zero is illegal", {"0", "0", "", ""}, {"Illegal", "Illegal", "Normal", "Normal"}},
        {"value zero is no duplicate", {"00", "00"}, {"Normal", "Normal"}},
        {"exact text", {"12", "012"}, {"Normal", "Normal"}},
    };
    for (const Case& c : kCases) {
        Bench b;
        std::vector<std::filesystem::path> files;
        for (std::size_t i = 0; i < c.examNumbers.size(); ++i)
            files.push_back(b.card("c" + std::to_string(i) + ".jpg", Card(c.examNumbers[i])));
        b.bench.gradeFiles(files);
        EXPECT_EQ(b.column(kStatusColumn), c.statuses) << c.name;
    }

    // Correcting one of two duplicates: the next check resets both (the
    // corrected card says so).
    Bench b;
    b.bench.gradeFiles({b.card("a.jpg", Card("1203")), b.card("b.jpg", Card("1203"))});
    // Correcting the second card reruns the check: the other card returns to Normal and this one
    // shows Corrected.
    b.bench.setGradingCell(2, kExamNumberColumn, "1205");
    EXPECT_EQ(b.column(kStatusColumn), (std::vector<std::string>{"Normal", "Corrected"}));
    EXPECT_TRUE(b.bench.resultsModified());

    // An unreadable card keeps its status.
    FakeCard bad;
    bad.ok = false;
    // The new unreadable card keeps Unreadable instead of taking a check status.
    b.bench.gradeFiles({b.card("x.jpg", bad)});
    EXPECT_EQ(b.column(kStatusColumn)[2], "Unreadable");
}

TEST(GradingRuns, FindDeleteAndDeleteAll)
{
    Bench b;
    b.bench.gradeFiles({b.card("a.jpg", Card("1", {"1"})), b.card("b.jpg", Card("2", {"2"})),
                        b.card("c.jpg", Card("3", {"3"}))});
    // The first card in the order the grid shows.
    EXPECT_EQ(b.bench.findExamNumber("3", {1, 2, 3}, b.prompter), 3);
    b.bench.setGradingCell(1, kExamNumberColumn, "3");
    EXPECT_EQ(b.bench.findExamNumber("3", {3, 2, 1}, b.prompter), 3);
    EXPECT_EQ(b.bench.findExamNumber("3", {1, 2, 3}, b.prompter), 1);
    EXPECT_EQ(b.bench.findExamNumber("4", {1, 2, 3}, b.prompter), 0);
    EXPECT_EQ(b.prompter.calls, Calls{"notice:ZHAOBUDAOKAOHAO"});

    // Deleting row 2 of 3 moves row 3 with its answers and scores to row 2.
    b.prompter.calls.clear();
    b.prompter.yesNo = {true};
    const std::string image = test::ListCell(b.bench, 2, kImageColumn);
    // The question names the image path; Yes deletes the file from disk and moves row 3 up.
    b.bench.deleteSelectedCard(2, b.prompter);
    EXPECT_EQ(b.prompter.calls, (Calls{"ask:SHIFOUYAOSHANCHUTUXIANGWENJIAN|\n" + image, "notice:GAIDATIKAYISHANCHU"}));
    EXPECT_FALSE(std::filesystem::exists(image));
    EXPECT_EQ(b.fileNames(), (std::vector<std::string>{"a.jpg", "c.jpg"}));
    EXPECT_EQ(b.bench.answers().at(2, 1), "3");
    // Card c answered "3" against the key's "1", so its moved question 1 score is 0.
    EXPECT_EQ(b.bench.scores().at(2, 1), 0.0f);
    EXPECT_EQ(b.bench.scores().at(1, 1), 1.0f);
    EXPECT_EQ(b.bench.answers().at(3, 1), "");

    // The image editor gets an existing file only.
    EXPECT_TRUE(b.bench.editableImage(1));
    std::filesystem::remove(test::ListCell(b.bench, 1, kImageColumn));
    // With the image file gone, the editor gets nothing and regrading refuses with a message.
    EXPECT_FALSE(b.bench.editableImage(1));
    b.prompter.calls.clear();
    b.bench.regradeSelected(1, b.prompter);
    EXPECT_EQ(b.prompter.calls, Calls{"message:GAIDATIKAWENJIANBUCUNZAIWUFAYUEJUAN"});

    b.prompter.calls.clear();
    // Deleting all cards empties the list and the answers but keeps the images on disk and the
    // template's items.
    b.bench.deleteAllCards(b.prompter);
    EXPECT_EQ(b.prompter.calls, Calls{"notice:QUANBUDATIKAWENJIANYISHANCHU"});
    EXPECT_EQ(b.bench.gradingList().rowCount(), 0);
    EXPECT_EQ(b.bench.answers().at(1, 1), "");
    EXPECT_EQ(b.bench.additionalItemCount(), 2) << "the current template's items stay";
    EXPECT_TRUE(std::filesystem::exists(b.data / "cards/c.jpg")) << "images stay on disk";
    b.bench.continueGrading(b.prompter);
    // With no cards left, continuing shows a message instead of grading.
    EXPECT_EQ(b.prompter.calls.back(), "message:QINGXIANDAORUTUXIANG");
}

TEST(GradingRuns, OnlyQuestionsOfTheKeyAreReadAndScored)
{
    Bench b(2);
    // With a two-question key, the third answer is neither stored nor scored.
    b.bench.gradeFiles({b.card("a.jpg", Card("1", {"1", "1", "1"}))});
    EXPECT_EQ(b.bench.answers().at(1, 2), "1");
    EXPECT_EQ(b.bench.answers().at(1, 3), "");
    EXPECT_EQ(test::ListCell(b.bench, 1, kCardScoreColumn), " 2");
}

TEST(GradingRuns, ExamineeAnswersAgainstTheKey)
{
    Bench b;
    b.bench.gradeFiles({b.card("a.jpg", Card("1", {"1", "13", ""}))});
    const auto rows = b.bench.examineeAnswers(1);
    ASSERT_EQ(rows.size(), 3u);
    // Answer "13" is shown as letters "AC"; answers differing from the key "1", the blank one
    // included, are flagged.
    EXPECT_EQ(rows[1].letters, "AC");
    EXPECT_FALSE(rows[0].differs);
    EXPECT_TRUE(rows[1].differs);
    EXPECT_TRUE(rows[2].differs);
}

TEST(GradingListOrder, SortedRows)
{
    // Rows: status, exam number, score, item 1.
    struct Row {
        GradingStatus status;
        const char* exam;
        std::optional<double> score;
        const char* item;
    };
    const Row rows[] = {
        {GradingStatus::Normal, "b", 9, "x"},     {GradingStatus::DuplicateExamNumber, "B", 10, "y"},
        {GradingStatus::Unreadable, "a", {}, ""}, {GradingStatus::Normal, "10", -1, "x"},
        {GradingStatus::Corrected, "9", 2.5, "X"}, {GradingStatus::NotRead, "", {}, ""},
    };
    GradingList list;
    for (const Row& r : rows) {
        // appendRow returns the new row number, and card() gives that row's card for editing.
        GradedCard& card = list.card(list.appendRow("p"));
        card.status = r.status;
        card.examNumber = r.exam;
        card.score = r.score;
        card.items = {r.item};
    }
    struct Case {
        int column;
        bool descending;
        std::vector<int> order;
    };
    // Statuses sort NotRead, Unreadable, Normal, Corrected, Duplicate, and equal keys keep list
    // order in both directions; a missing score counts as 0; exam numbers and items sort by bytes;
    // column 0 gives list order.
    const Case kCases[] = {
        {kStatusColumn, false, {6, 3, 1, 4, 5, 2}}, // fixed status order, equal keys in list order
        {kStatusColumn, true, {2, 5, 1, 4, 3, 6}},
        {kCardScoreColumn, false, {4, 3, 6, 5, 1, 2}}, // numeric; none counts as 0
        {kExamNumberColumn, false, {6, 4, 5, 2, 3, 1}}, // bytes: digits, then capitals, then small letters
        {kFirstItemColumn, false, {3, 6, 5, 1, 4, 2}},
        {0, false, {1, 2, 3, 4, 5, 6}},                 // no such column: list order
    };
    for (const Case& c : kCases)
        EXPECT_EQ(SortedGradingRows(list, c.column, c.descending), c.order) << c.column << (c.descending ? " desc" : "");
}

} // namespace
} // namespace tallyon

namespace tallyon {
namespace {

// Stored columns 1 to kMergedStoredColumns of each results row, as text.
std::vector<std::vector<std::string>> MergedRows(const Workbench& bench)
{
    std::vector<std::vector<std::string>> rows;
    for (int r = 1; r <= bench.results().rowCount(); ++r) {
        std::vector<std::string> row;
        for (int c = 1; c <= kMergedStoredColumns; ++c)
            row.push_back(bench.results().cell(r, c));
        rows.push_back(row);
    }
    return rows;
}

TEST(ResultsSets, LoadingRebuildsTheTableThatWasSaved)
{
    Bench b(2);
    test::WriteFile(b.data / "MingCe/a.TXT", "\"1001\",\"Li\",\"5\",\"\"\r\n\"1002\",\"Wang\",\"\",\"\"\r\n");
    test::WriteFile(b.data / "MingCe/b.TXT", "\"1001\",\"Zhang\",\"0\",\"\"\r\n");
    b.bench.initialiseFileLists("1", "1", b.prompter);
    // Card 1001 answers "1", "2" for 1 point and card 1003 answers "1", "1" for 2 points; 1003 is
    // not on roster a.
    b.bench.gradeFiles({b.card("x.jpg", Card("1001", {"1", "2"})), b.card("y.jpg", Card("1003", {"1", "1"}))});

    // Reading a roster keeps the per-question scores of the cards graded.
    b.bench.rosters().selectFile(2, b.prompter);
    // Switching to roster b keeps card 1's question 1 score.
    EXPECT_EQ(b.bench.scores().at(1, 1), 1.0f);
    b.bench.rosters().selectFile(1, b.prompter);

    b.bench.enterResultsArea();
    const auto saved = MergedRows(b.bench);
    ASSERT_EQ(saved.size(), 3u);
    EXPECT_EQ(saved[0][1], "Li");
    // Li's total 6 is the card's 1 point plus the roster's additional 5.
    EXPECT_EQ(saved[0][2], "6");
    // Question 2 has a score rate of 50 because one of the two graded cards answered it as the key
    // does.
    EXPECT_EQ(b.bench.answerKey().slot(2, kScoreRateSlot), "50"); // 1 of the 2 who sat
    b.prompter.texts = {"set1"};
    b.bench.saveResults(b.prompter);
    ASSERT_EQ(b.bench.resultsFiles().entry(b.bench.resultsFiles().selected()), "set1.CHO");

    // Another class's roster in memory does not replace the names of the set.
    b.bench.rosters().selectFile(2, b.prompter);
    // Roster b is loaded and the cards are deleted, so reloading the set must rebuild everything
    // from its files.
    b.bench.deleteAllCards(b.prompter);
    b.bench.selectResultsFile(1, b.prompter);
    EXPECT_EQ(MergedRows(b.bench), saved);
    EXPECT_EQ(b.bench.gradingList().rowCount(), 2);
    // Loading the set takes the names from the set itself and leaves roster position 0 selected.
    EXPECT_EQ(b.bench.rosterListPosition(), 0);
    EXPECT_EQ(b.bench.roster().cell(1, kRosterName), "Li");
    // A freshly loaded set still counts as modified until saved.
    EXPECT_TRUE(b.bench.resultsModified());

    // Save again: the same five files.
    std::map<std::string, std::string> before;
    for (const char* ext : {".CHO", ".txt", ".DAN", ".FEN", ".JAN"})
        before[ext] = test::ReadFile(b.data / (std::string("ChengJi/set1") + ext));
    // Saving again rewrites the five files byte for byte.
    b.bench.saveResults(b.prompter);
    EXPECT_FALSE(b.bench.resultsModified());
    for (const auto& [ext, text] : before)
        EXPECT_EQ(test::ReadFile(b.data / ("ChengJi/set1" + ext)), text) << ext;
}

} // namespace
} // namespace tallyon

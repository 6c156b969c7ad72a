// The workbench's file lists and dialogues: keys, rosters, results sets, the
// hand-over key, the exit sequence.

#include <gtest/gtest.h>

#include "core/grading/bench_fixture.h"
#include "imaging/page_pictures.h"

namespace tallyon {
namespace {

using test::ScriptedPrompter;
using Calls = std::vector<std::string>;

// Members are built in declaration order, so data and fake must stay above bench, whose
// constructor takes the data folder and the fake's reader.
struct Bench {
    test::DataDir data;
    test::FakeReader fake;
    Workbench bench{data.folder(), test::TestStatusTexts(), fake.reader()};
    ScriptedPrompter prompter;

    // Positions are passed as text, and "-1" selects no entry; tests call this again to rebuild
    // the lists after writing files.
    void start(const char* keyPosition = "-1", const char* rosterPosition = "-1")
    {
        bench.initialiseFileLists(keyPosition, rosterPosition, prompter);
    }
};

// A key file is written before start, so position "1" selects it; entry 0 of each list is the
// "Blank document" placeholder.
TEST(WorkbenchKeys, SelectLoadsKeyAndItsTemplate)
{
    Bench b;
    test::WriteFile(b.data / "ShiJuan/quiz.CHO", test::QuizKeyText(3, {"1", "2", "34"}));
    b.start("1");
    EXPECT_EQ(b.bench.keys().files().entries(), (std::vector<std::string>{"Blank document", "quiz.CHO"}));
    EXPECT_EQ(b.bench.templateNames(), (std::vector<std::string>{"Exam50", "Quiz20"}));
    EXPECT_EQ(b.bench.keyListPosition(), 1);
    EXPECT_EQ(b.bench.answerKey().questionCount, 3);
    ASSERT_TRUE(b.bench.hasTemplate());
    EXPECT_EQ(b.bench.cardTemplate().name, "Quiz20");
    EXPECT_EQ(b.bench.templatePosition(), 1);
    EXPECT_EQ(b.bench.additionalItemCount(), 2) << "the remembered key's template keeps its items";
    EXPECT_FALSE(b.bench.keys().modified());
    // Loading a remembered key asks nothing and leaves it unmodified.
    EXPECT_TRUE(b.prompter.calls.empty());

    // Entry 0 keeps the key in memory; a remembered position beyond the list selects nothing.
    b.bench.keys().selectFile(0, b.prompter);
    EXPECT_EQ(b.bench.answerKey().questionCount, 3);
    // Position 7 lies beyond the two-entry list, so the rebuilt list selects nothing.
    b.start("7");
    EXPECT_EQ(b.bench.keyListPosition(), -1);
}

TEST(WorkbenchKeys, AKeyNamingAListedTemplateRestoresIt)
{
    // The first template of the list has position 0, which the position rule
    // never takes; a key that names its template restores it anyway. A key
    // without a name keeps the position rule (the template stays).
    Bench b;
    std::string exam = test::QuizKeyText(2, {"1", "2"});
    // Replaces the 20-character position setting with position 0 plus a stored template name; the
    // lower-case "exam50" still restores the template listed as "Exam50".
    exam.replace(exam.find("DATIKALEIXINGXUHAO=1"), 20, "DATIKALEIXINGXUHAO=0\r\nDATIKALEIXING=exam50");
    test::WriteFile(b.data / "ShiJuan/exam.CHO", exam);
    std::string old = test::QuizKeyText(2, {"1", "2"});
    // Same position 0 but with an empty template name.
    old.replace(old.find("DATIKALEIXINGXUHAO=1"), 20, "DATIKALEIXINGXUHAO=0\r\nDATIKALEIXING=");
    test::WriteFile(b.data / "ShiJuan/old.CHO", old);
    test::WriteFile(b.data / "ShiJuan/quiz.CHO", test::QuizKeyText(3, {"1", "2", "34"}));
    b.start();
    ASSERT_EQ(b.bench.keys().files().entries(), (std::vector<std::string>{"Blank document", "exam.CHO", "old.CHO", "quiz.CHO"}));

    // Selecting quiz.CHO first makes Quiz20 current, so the later checks show whether a key
    // changes it.
    b.bench.keys().selectFile(3, b.prompter);
    EXPECT_EQ(b.bench.cardTemplate().name, "Quiz20");
    b.bench.keys().selectFile(1, b.prompter);
    EXPECT_EQ(b.bench.cardTemplate().name, "Exam50");
    EXPECT_EQ(b.bench.templatePosition(), 0);
    EXPECT_EQ(b.bench.answerKey().templatePosition, 0);

    // Quiz20 is made current again before old.CHO, so the check below shows that an empty name
    // with position 0 leaves the template unchanged.
    b.bench.keys().selectFile(3, b.prompter);
    b.bench.keys().selectFile(2, b.prompter);
    EXPECT_EQ(b.bench.cardTemplate().name, "Quiz20") << "no stored name: a position of 0 is not taken";
}

// Choosing another key or roster while the current one has unsaved edits asks
// first, naming the file: Cancel keeps the edits and the selection, No drops
// them and leaves the file as it was, Yes saves them.
TEST(WorkbenchKeys, ChoosingAnotherFileWithUnsavedEditsAsksFirst)
{
    // moves: the selection passes to entry 2; saved: the file on disk has changed.
    struct Case { const char* name; PromptAnswer answer; bool moves; bool saved; };
    const Case kCases[] = {
        {"cancel", PromptAnswer::Cancel, false, false},
        {"no", PromptAnswer::No, true, false},
        {"yes", PromptAnswer::Yes, true, true},
    };
    for (const Case& c : kCases) {
        Bench b;
        test::WriteFile(b.data / "ShiJuan/a.CHO", test::QuizKeyText(2, {"1", "2"}));
        test::WriteFile(b.data / "ShiJuan/b.CHO", test::QuizKeyText(3, {"1", "2", "3"}));
        test::WriteFile(b.data / "MingCe/one.TXT", "\"0001\",\"Li\",\"\",\"\"\r\n");
        test::WriteFile(b.data / "MingCe/two.TXT", "\"0002\",\"Wang\",\"\",\"\"\r\n");
        b.start("1", "1");
        const std::string keyBefore = test::ReadFile(b.data / "ShiJuan/a.CHO");
        const std::string rosterBefore = test::ReadFile(b.data / "MingCe/one.TXT");
        // Both the key and the roster get an unsaved edit before the switch.
        b.bench.keys().toggleOption(1, 3);
        b.bench.rosters().setCell(1, 2, "Zhao");
        // The scripted prompter gives the same answer to the key question and then to the roster
        // question.
        b.prompter.threeWay = {c.answer, c.answer};
        EXPECT_EQ(b.bench.keys().chooseFile(2, b.prompter), c.moves) << c.name;
        EXPECT_EQ(b.bench.rosters().chooseFile(2, b.prompter), c.moves) << c.name;
        // The key is asked about first, and the question carries the key file's name after a line
        // break.
        EXPECT_EQ(b.prompter.calls[0], "ask3:SHIFOUBAOCUNDAAN|\na.CHO") << c.name;
        EXPECT_NE(std::find(b.prompter.calls.begin(), b.prompter.calls.end(), "ask3:SHIFOUBAOCUNMINGCE|\none.TXT"),
                  b.prompter.calls.end())
            << c.name;
        EXPECT_EQ(b.bench.keyListPosition(), c.moves ? 2 : 1) << c.name;
        EXPECT_EQ(b.bench.answerKey().questionCount, c.moves ? 3 : 2) << c.name;
        EXPECT_EQ(b.bench.keys().modified(), !c.moves) << c.name;
        EXPECT_EQ(b.bench.roster().cell(1, kRosterName), c.moves ? "Wang" : "Zhao") << c.name;
        // Only Yes rewrites the files; No leaves their bytes as they were.
        EXPECT_EQ(test::ReadFile(b.data / "ShiJuan/a.CHO") != keyBefore, c.saved) << c.name;
        EXPECT_EQ(test::ReadFile(b.data / "MingCe/one.TXT") != rosterBefore, c.saved) << c.name;
    }
    // Nothing unsaved, or the same entry again: nothing is asked.
    Bench b;
    test::WriteFile(b.data / "ShiJuan/a.CHO", test::QuizKeyText(2, {"1", "2"}));
    test::WriteFile(b.data / "ShiJuan/b.CHO", test::QuizKeyText(3, {"1", "2", "3"}));
    b.start("1");
    EXPECT_TRUE(b.bench.keys().chooseFile(2, b.prompter));
    b.bench.keys().toggleOption(1, 3);
    // Choosing the entry that is already selected returns true and asks nothing, even with the
    // edit just made.
    EXPECT_TRUE(b.bench.keys().chooseFile(2, b.prompter));
    EXPECT_TRUE(b.prompter.calls.empty());
}

TEST(WorkbenchKeys, SaveAsDialogue)
{
    struct Case {
        const char* name;
        // Scripted name answers: nullopt stands for a cancelled name prompt.
        std::vector<std::optional<std::string>> texts;
        std::vector<bool> answers;
        Calls calls;
        const char* written; // file that must hold the key afterwards ("" none)
        int entries;         // list entries afterwards
    };
    const std::string text = "text:QINGSHURUXINDEWENJIANMINGBUHANHOUZHUI";
    // Cancelled, empty and blank names end after the prompt; "exam1" finds EXAM1.CHO regardless of
    // case, trims blanks and asks before overwriting; "exam" is a new name even though it begins
    // EXAM1; a dot, slash or backslash is refused.
    const Case kCases[] = {
        {"cancel", {std::nullopt}, {}, {text}, "", 2},
        {"empty", {""}, {}, {text}, "", 2},
        {"blanks", {"   "}, {}, {text}, "", 2},
        {"exists, No ends", {"exam1"}, {false}, {text, "ask:WENJIANYICUNZAISHIFOUYAOFUGAI"}, "", 2},
        {"exists, Yes", {" exam1 "}, {true},
         {text, "ask:WENJIANYICUNZAISHIFOUYAOFUGAI", "message:WENJIANYIBAOCUN"}, "EXAM1.CHO", 2},
        {"prefix is another name", {"exam"}, {}, {text, "message:WENJIANYIBAOCUN"}, "exam.CHO", 3},
        {"dot", {"exam.1"}, {}, {text, "message:WENJIANMINGCHUCUO"}, "", 2},
        {"slash", {"sub/exam"}, {}, {text, "message:WENJIANMINGCHUCUO"}, "", 2},
        {"backslash", {"c:\\exam"}, {}, {text, "message:WENJIANMINGCHUCUO"}, "", 2},
    };
    for (const Case& c : kCases) {
        Bench b;
        // A second key file, so the list starts with two entries and the overwrite cases have a
        // target.
        test::WriteFile(b.data / "ShiJuan/EXAM1.CHO", "[main]\r\nZONGTS= 1\r\n");
        b.start();
        // This edit marks the key modified, and its "MARK= 4" line shows below which file received
        // the save.
        b.bench.keys().setSetting(kSettingDefaultScore, "4");
        ASSERT_TRUE(b.bench.keys().modified());
        b.prompter.texts.assign(c.texts.begin(), c.texts.end());
        b.prompter.yesNo.assign(c.answers.begin(), c.answers.end());
        // start() selected no entry, so save falls through to the save-as dialogue.
        b.bench.keys().save(b.prompter); // nothing selected: save as
        EXPECT_EQ(b.prompter.calls, c.calls) << c.name;
        EXPECT_EQ(b.bench.keys().files().count(), c.entries) << c.name;
        EXPECT_EQ(std::filesystem::exists(b.data / "ShiJuan/exam.CHO"), std::string(c.written) == "exam.CHO") << c.name;
        const std::string exam1 = test::ReadFile(b.data / "ShiJuan/EXAM1.CHO");
        EXPECT_EQ(exam1.find("MARK= 4") != std::string::npos, std::string(c.written) == "EXAM1.CHO") << c.name;
        // The key stays modified exactly when no file was written.
        EXPECT_EQ(b.bench.keys().modified(), std::string(c.written).empty()) << c.name;
        // Counting the folder shows that a refused or cancelled name leaves no stray file behind.
        std::size_t files = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(b.data / "ShiJuan"))
            ++files;
        EXPECT_EQ(files, std::string(c.written) == "exam.CHO" ? 2u : 1u) << c.name << ": no stray file";
        if (c.entries == 3) {
            EXPECT_EQ(b.bench.keyListPosition(), 2) << "the new file is selected";
        }
    }
}

TEST(WorkbenchKeys, EditingAndTheSettingsGrid)
{
    Bench b;
    b.start();
    struct Case { int row; const char* typed; const char* shown; };
    // The default score keeps the numeric prefix of "2.5x"; band widths 0, 2.5 and 3.5 are shown
    // as 1, 2 and 4.
    const Case kCases[] = {{kSettingDefaultScore, "2.5x", "2.5"}, {kSettingExcellent, "90", "90"},
                           {kSettingBandWidth, "0", "1"}, {kSettingBandWidth, "2.5", "2"},
                           {kSettingBandWidth, "3.5", "4"}};
    for (const Case& c : kCases)
        EXPECT_EQ(b.bench.keys().setSetting(c.row, c.typed), c.shown) << c.typed;

    // insertQuestion returns the number of the inserted question.
    EXPECT_EQ(b.bench.keys().insertQuestion(0, b.prompter), 1);
    EXPECT_EQ(b.bench.keys().insertQuestion(1, b.prompter), 2);
    b.bench.keys().toggleOption(2, 3);
    // Question 1 gets its own score text while question 2 shows the default 2.5 set above.
    b.bench.keys().setScoreText(1, "0");
    EXPECT_EQ(b.bench.keys().gridRow(1).scoreValue, "0");
    EXPECT_EQ(b.bench.keys().gridRow(2).scoreValue, "2.5");
    // toggleOption counts options from 1, while the grid row's options array is indexed from 0.
    EXPECT_TRUE(b.bench.keys().gridRow(2).options[2]);
    // moveQuestionUp returns the question's new number; its answer "3" now belongs to question 1.
    EXPECT_EQ(b.bench.keys().moveQuestionUp(2), 1);
    EXPECT_EQ(b.bench.answerKey().answer(1), "3");
    // With arguments 0, 0 nothing is deleted and the message asking for a selection appears; 2, 1
    // removes both questions without any message.
    EXPECT_EQ(b.bench.keys().deleteQuestions(0, 0, b.prompter), 0);
    EXPECT_EQ(b.bench.keys().deleteQuestions(2, 1, b.prompter), 0);
    EXPECT_EQ(b.bench.answerKey().questionCount, 0);
    EXPECT_EQ(b.prompter.calls, Calls{"message:QINGXIANXUANZEYAOSHANCHUDEJILU"});
}

TEST(WorkbenchKeys, DeleteFile)
{
    Bench b;
    b.start();
    // With only the placeholder in the list, deleting refuses with a message.
    b.bench.keys().deleteFile(b.prompter);
    EXPECT_EQ(b.prompter.calls, Calls{"message:ZUIHOUYITIAOJILUBUNENGSHANCHU"});

    test::WriteFile(b.data / "ShiJuan/a.CHO", test::QuizKeyText(1, {"1"}));
    // The second start picks up a.CHO and selects it.
    b.start("1");
    b.prompter.calls.clear();
    // The first delete is answered No and keeps the file; the second is answered Yes.
    b.prompter.yesNo = {false, true};
    b.bench.keys().deleteFile(b.prompter);
    EXPECT_TRUE(std::filesystem::exists(b.data / "ShiJuan/a.CHO"));
    b.bench.keys().deleteFile(b.prompter);
    EXPECT_FALSE(std::filesystem::exists(b.data / "ShiJuan/a.CHO"));
    EXPECT_EQ(b.bench.keys().files().count(), 1);
    EXPECT_EQ(b.bench.keyListPosition(), 0);
    // Deleting the file leaves position 0 selected but keeps the loaded key.
    EXPECT_EQ(b.bench.answerKey().questionCount, 1) << "the key in memory stays";
}

TEST(WorkbenchKeys, HandOverImport)
{
    Bench b;
    b.start();
    const auto handOver = b.data / "tg_key.txt";
    // A missing hand-over file returns false.
    EXPECT_FALSE(b.bench.keys().importHandOver(handOver, b.prompter));
    test::WriteFile(handOver, test::QuizKeyText(2, {"1", "2"}));
    EXPECT_TRUE(b.bench.keys().importHandOver(handOver, b.prompter));
    // A successful import deletes the hand-over file, which is why the key is left modified.
    EXPECT_FALSE(std::filesystem::exists(handOver));
    EXPECT_EQ(b.bench.answerKey().questionCount, 2);
    EXPECT_EQ(b.bench.keys().currentPath(), "tg_key.txt");
    EXPECT_EQ(b.bench.keyListPosition(), 0);
    EXPECT_EQ(b.bench.cardTemplate().name, "Quiz20");
    EXPECT_TRUE(b.bench.keys().modified()) << "the file is gone: closing must offer to save";
}

TEST(WorkbenchRoster, PasteOffersToSkipAHeaderAndListsDuplicates)
{
    Bench b;
    b.start("-1", "-1");
    // A single data row with no header-like first line asks nothing.
    b.bench.rosters().paste("0001\tLi\r\n", b.prompter);
    EXPECT_TRUE(b.prompter.calls.empty());

    // Yes skips the header row; the repeated number is listed once.
    b.prompter.yesNo = {true};
    // The first line is offered as a header, its cells joined by " | "; 0001 is already on the
    // roster, so the duplicate message lists it.
    b.bench.rosters().paste("考号\t姓名\t附加成绩\r\n0002\tWang\t\r\n0001\tZhao\t2\r\n", b.prompter);
    EXPECT_EQ(b.prompter.calls, (Calls{"ask:MINGCEBIAOTOUHANG|\n\n考号 | 姓名 | 附加成绩", "message:MINGCEKAOHAOCHONGFU|\n\n0001"}));
    // One row from before plus the two data rows: Yes dropped the header.
    ASSERT_EQ(b.bench.roster().rowCount(), 3);
    EXPECT_EQ(b.bench.roster().cell(2, kRosterExamNumber), "0002");
    EXPECT_EQ(b.bench.roster().cell(2, kRosterAdditional), "");
    EXPECT_TRUE(b.bench.rosters().modified());

    // No keeps it as a row.
    b.prompter.calls.clear();
    b.prompter.yesNo = {false};
    // Answered No, the header stays as a row; rows 1 and 3 still share 0001, so the duplicate
    // message repeats.
    b.bench.rosters().paste("Exam number\tName\r\n0003\tMa\r\n", b.prompter);
    EXPECT_EQ(b.prompter.calls, (Calls{"ask:MINGCEBIAOTOUHANG|\n\nExam number | Name", "message:MINGCEKAOHAOCHONGFU|\n\n0001"}));
    // Three rows before plus two pasted gives 5, the header text sitting in row 4.
    EXPECT_EQ(b.bench.roster().rowCount(), 5);
    EXPECT_EQ(b.bench.roster().cell(4, kRosterExamNumber), "Exam number");
}

TEST(WorkbenchRoster, DeletingAFileNamesIt)
{
    Bench b;
    test::WriteFile(b.data / "MingCe/class1.TXT", "\"0001\",\"Li\",\"5\",\"\"\r\n");
    test::WriteFile(b.data / "ShiJuan/k.CHO", test::QuizKeyText(1, {"1"}));
    b.start("1", "1");
    // The roster question is answered No and the key question Yes; each names its file.
    b.prompter.yesNo = {false, true};
    b.bench.rosters().deleteFile(b.prompter);
    EXPECT_TRUE(std::filesystem::exists(b.data / "MingCe/class1.TXT"));
    b.bench.keys().deleteFile(b.prompter);
    EXPECT_FALSE(std::filesystem::exists(b.data / "ShiJuan/k.CHO"));
    EXPECT_EQ(b.prompter.calls, (Calls{"ask:NINSHIFOUQUEDINGYAOSHANCHUDANGQIANJILU|\n\nclass1.TXT",
                                       "ask:NINSHIFOUQUEDINGYAOSHANCHUDANGQIANJILU|\n\nk.CHO"}));
}

TEST(WorkbenchRoster, FilesAndEditing)
{
    Bench b;
    test::WriteFile(b.data / "MingCe/class1.TXT", "\"0001\",\"Li\",\"5\",\"c4\"\r\n");
    b.start("-1", "1");
    EXPECT_EQ(b.bench.roster().rowCount(), 1);
    // The inserted row becomes row 2 and is given exam number 0002.
    EXPECT_EQ(b.bench.rosters().insertRow(1, true), 2);
    EXPECT_EQ(b.bench.roster().cell(2, kRosterExamNumber), "0002");
    // A single cell with no tab is refused with a message and adds no row.
    b.bench.rosters().paste("single cell", b.prompter);
    EXPECT_EQ(b.prompter.calls, Calls{"message:CONGEXCELZHANTIESHUJUDECAOZUO|  "});
    b.bench.rosters().paste("0003\tMa\t1\r\n", b.prompter);
    b.bench.rosters().setCell(2, kRosterName, "Wang");
    EXPECT_EQ(b.bench.roster().rowCount(), 3);
    b.prompter.calls.clear();
    b.bench.rosters().save(b.prompter);
    EXPECT_EQ(b.prompter.calls, Calls{"message:WENJIANYIBAOCUN"});
    EXPECT_FALSE(b.bench.rosters().modified());
    // Every field is written quoted and lines end in CRLF; the fourth field "c4" of row 1
    // survives, new rows get empty fields.
    EXPECT_EQ(test::ReadFile(b.data / "MingCe/class1.TXT"),
              "\"0001\",\"Li\",\"5\",\"c4\"\r\n\"0002\",\"Wang\",\"\",\"\"\r\n\"0003\",\"Ma\",\"1\",\"\"\r\n");

    // Save as refuses a blank name with the file-name message and writes ".txt".
    b.prompter.calls.clear();
    // The first save-as gets a blank name, the second "class2".
    b.prompter.texts = {"  ", "class2"};
    b.bench.rosters().saveAs(b.prompter);
    b.bench.rosters().saveAs(b.prompter);
    EXPECT_EQ(b.prompter.calls,
              (Calls{"text:QINGSHURUXINDEWENJIANMINGBUHANHOUZHUI", "message:WENJIANMINGCHUCUO",
                     "text:QINGSHURUXINDEWENJIANMINGBUHANHOUZHUI", "message:WENJIANYIBAOCUN"}));
    // The new roster file is written with a lower-case ".txt" and becomes the selected entry.
    EXPECT_TRUE(std::filesystem::exists(b.data / "MingCe/class2.txt"));
    EXPECT_EQ(b.bench.rosters().files().entry(b.bench.rosterListPosition()), "class2.txt");
}

TEST(WorkbenchExit, AsksInOrderAndSavesWhatIsAnsweredYes)
{
    Bench b;
    test::WriteFile(b.data / "ShiJuan/k.CHO", test::QuizKeyText(1, {"1"}));
    test::WriteFile(b.data / "MingCe/r.TXT", "\"1\",\"Li\",\"\",\"\"\r\n");
    b.start("1", "1");
    test::WriteFile(b.data / "ChengJi/set.CHO", "");
    // Rebuilding the lists after set.CHO exists makes the results list hold it.
    b.bench.initialiseFileLists("1", "1", b.prompter);
    b.bench.keys().setSetting(kSettingExcellent, "95");
    b.bench.rosters().setCell(1, kRosterName, "Wang");
    // The key and the roster are edited, and entering the results area precedes the exit check.
    b.bench.enterResultsArea();

    // No to the first question stops at once and returns false.
    b.prompter.yesNo = {false};
    EXPECT_FALSE(b.bench.confirmExit(b.prompter));
    EXPECT_EQ(b.prompter.calls, Calls{"ask:SHIFOUEXIT"});

    b.prompter.calls.clear();
    // Answers in order: exit Yes, save key Yes, save roster No, save results Yes, which then asks
    // for the name "final".
    b.prompter.yesNo = {true, true, false, true};
    b.prompter.texts = {"final"};
    EXPECT_TRUE(b.bench.confirmExit(b.prompter));
    EXPECT_EQ(b.prompter.calls,
              (Calls{"ask:SHIFOUEXIT", "ask:SHIFOUBAOCUNDAAN", "message:WENJIANYIBAOCUN", "ask:SHIFOUBAOCUNMINGCE",
                     "ask:SHIFOUBAOCUNCHENGJI", "text:QINGSHURUXINDEWENJIANMINGBUHANHOUZHUI",
                     "message:WENJIANYIBAOCUN"}));
    EXPECT_NE(test::ReadFile(b.data / "ShiJuan/k.CHO").find("GRADE_A= 95"), std::string::npos);
    // The roster file is unchanged because its save was answered No.
    EXPECT_EQ(test::ReadFile(b.data / "MingCe/r.TXT"), "\"1\",\"Li\",\"\",\"\"\r\n");
    EXPECT_TRUE(std::filesystem::exists(b.data / "ChengJi/final.JAN"));
}

TEST(WorkbenchExit, AYesWhoseSaveDoesNotHappenKeepsTheProgramOpen)
{
    // The key is unsaved and has no file: its save-as asks a name. Cancelling
    // that name must not end the program without the key.
    Bench b;
    b.start();
    b.bench.keys().setSetting(kSettingExcellent, "95");
    ASSERT_TRUE(b.bench.keys().modified());
    // Exit Yes and save-key Yes; the cancelled name means the save never happens, so confirmExit
    // returns false and the key stays modified.
    b.prompter.yesNo = {true, true};
    b.prompter.texts = {std::nullopt};
    EXPECT_FALSE(b.bench.confirmExit(b.prompter));
    EXPECT_TRUE(b.bench.keys().modified());
    EXPECT_EQ(b.prompter.calls,
              (Calls{"ask:SHIFOUEXIT", "ask:SHIFOUBAOCUNDAAN", "text:QINGSHURUXINDEWENJIANMINGBUHANHOUZHUI"}));

    // Answering No to the save question ends the program as asked.
    b.prompter.calls.clear();
    b.prompter.yesNo = {true, false};
    EXPECT_TRUE(b.bench.confirmExit(b.prompter));
}

TEST(WorkbenchResults, DeleteAndBaseNameRules)
{
    Bench b;
    for (const char* ext : {".CHO", ".txt", ".FEN", ".JAN", ".SET"})
        test::WriteFile(b.data / (std::string("ChengJi/class.1") + ext), "");
    test::WriteFile(b.data / "ChengJi/math.CHO", "");
    b.start();
    ASSERT_EQ(b.bench.resultsFiles().entries(), (std::vector<std::string>{"Blank document", "class.1.CHO", "math.CHO"}));

    // With the placeholder selected, deletion is refused with a message.
    b.bench.resultsDesk().deleteFile(b.prompter);
    EXPECT_EQ(b.prompter.calls, Calls{"message:BUYUNXUSHANCHUKONGDECHENGJIWENJIAN"});

    b.bench.selectResultsFile(1, b.prompter);
    b.prompter.calls.clear();
    // Saving class.1 under its own name is refused with this message and asks nothing else.
    b.bench.saveResults(b.prompter);
    EXPECT_EQ(b.prompter.calls, Calls{"message:wenjianmingchongfucaozuoquxiao"});

    b.prompter.calls.clear();
    b.prompter.yesNo = {true};
    // One Yes deletes all five files of the base name, leaving the placeholder and math.CHO.
    b.bench.resultsDesk().deleteFile(b.prompter);
    EXPECT_EQ(b.prompter.calls, Calls{"literal:Will you really delete the achievenemt file: class.1"});
    for (const char* ext : {".CHO", ".txt", ".FEN", ".JAN", ".SET"})
        EXPECT_FALSE(std::filesystem::exists(b.data / (std::string("ChengJi/class.1") + ext))) << ext;
    EXPECT_EQ(b.bench.resultsFiles().count(), 2);

    // Save as "Math" when math.CHO exists asks before overwriting.
    b.prompter.calls.clear();
    // "Math" matches math.CHO regardless of case, so the overwrite question follows the name
    // prompt.
    b.prompter.texts = {"Math"};
    b.bench.saveResultsAs(b.prompter);
    EXPECT_EQ(b.prompter.calls,
              (Calls{"text:QINGSHURUXINDEWENJIANMINGBUHANHOUZHUI", "ask:WENJIANYICUNZAISHIFOUYAOFUGAI"}));
}

} // namespace
} // namespace tallyon

namespace tallyon {
namespace {

TEST(WorkbenchTemplates, ADamagedTemplateIsRefusedWithAMessage)
{
    Bench b;
    // A template whose cell count the workbench does not accept.
    test::WriteFile(b.data / "DaTiKa/Broken.DTK", "[MAIN]\r\nSHUIPINGDANYUANGESHU=500\r\nCHUIZHIDANYUANGESHU=1\r\n");
    b.start();
    // Template names are listed in sorted order, so Broken is at position 0.
    ASSERT_EQ(b.bench.templateNames(), (std::vector<std::string>{"Broken", "Exam50", "Quiz20"}));
    ASSERT_TRUE(b.bench.selectTemplate(2, b.prompter));
    EXPECT_FALSE(b.bench.selectTemplate(0, b.prompter));
    ASSERT_EQ(b.prompter.calls.size(), 1u);
    // rfind with position 0 tests that the message begins with this prefix, which names the
    // template.
    EXPECT_EQ(b.prompter.calls[0].rfind("message:DATIKAWENJIANWUXIAO| Broken: ", 0), 0u) << b.prompter.calls[0];
    EXPECT_EQ(b.bench.cardTemplate().name, "Quiz20") << "the current template stays";
    EXPECT_EQ(b.bench.templatePosition(), 2);
}

TEST(WorkbenchTemplates, ItemCountOnlyGrows)
{
    Bench b;
    // Four.DTK starts as a copy of Quiz20's template.
    test::WriteFile(b.data / "DaTiKa/Four.DTK", test::ReadFile(b.data / "DaTiKa/Quiz20.DTK"));
    std::string four = test::ReadFile(b.data / "DaTiKa/Four.DTK");
    // Raises the item count from 2 to 4 (replacing the 8 characters of "ADD_IN=2") and appends
    // sections naming items 3 and 4.
    four.replace(four.find("ADD_IN=2"), 8, "ADD_IN=4");
    four += "\r\n[ADD_IN_3]\r\nNAME=Three\r\n[ADD_IN_4]\r\nNAME=Four\r\n";
    test::WriteFile(b.data / "DaTiKa/Four.DTK", four);
    b.start();
    ASSERT_TRUE(b.bench.selectTemplate(1, b.prompter)) << (b.prompter.calls.empty() ? "" : b.prompter.calls[0]);
    EXPECT_EQ(b.bench.additionalItemCount(), 4);
    // Quiz20 has two items, yet the count stays 4 and item 4 keeps the name set by Four.
    ASSERT_TRUE(b.bench.selectTemplate(2, b.prompter));
    EXPECT_EQ(b.bench.additionalItemCount(), 4);
    EXPECT_EQ(b.bench.additionalItemName(1), "Class");
    EXPECT_EQ(b.bench.additionalItemName(4), "Four");
}

TEST(WorkbenchHousekeeping, TemporaryFolderCheck)
{
    Bench b;
    // Counts every entry in the temporary image folder.
    const auto count = [&] {
        int files = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(b.data / "Bmp"))
            ++files;
        return files;
    };
    const auto fill = [&](int from, int to) {
        for (int i = from; i < to; ++i)
            test::WriteFile(b.data / ("Bmp/" + std::to_string(i) + ".jpg"), "");
    };
    // countTemporaryImages records the count and checkTemporaryFolder acts on that recorded count.
    fill(0, 8000);
    b.bench.countTemporaryImages();
    b.bench.checkTemporaryFolder(b.prompter);
    // 8000 files ask nothing; one more does.
    EXPECT_TRUE(b.prompter.calls.empty()) << "8000 files are not too many";

    fill(8000, 8001);
    b.bench.countTemporaryImages();
    b.prompter.yesNo = {false};
    b.bench.checkTemporaryFolder(b.prompter);
    // The second check asks nothing until the next count.
    b.bench.checkTemporaryFolder(b.prompter); // at most once per count
    EXPECT_EQ(b.prompter.calls, Calls{"ask:SHIFOUYAOQINGCHULINSHIWENJIAN|  "});
    // No keeps every file.
    EXPECT_EQ(count(), 8001);

    b.bench.countTemporaryImages();
    b.prompter.yesNo = {true};
    b.bench.checkTemporaryFolder(b.prompter);
    // Yes after a fresh count empties the folder.
    EXPECT_EQ(count(), 0);

    // The page copies of a saved set are no temporary files: neither counted
    // nor deleted. Those of a set deleted since are.
    test::WriteFile(b.data / "ChengJi/Week2.CHO", "");
    // Week2 has a .CHO in the results folder and Week1 none, so only the Week2 copy belongs to a
    // saved set.
    const std::string kept = PageCopyName("Week2", "/scans/a.pdf#1");
    const std::string orphan = PageCopyName("Week1", "/scans/a.pdf#1");
    for (const std::string& name : {kept, orphan})
        test::WriteFile(b.data / "Bmp" / name, "copy");
    // 8000 plain files plus the orphan copy reach the 8001 that triggers the question; the kept
    // copy is not counted.
    fill(0, 8000);
    b.bench.countTemporaryImages();
    b.prompter.calls.clear();
    b.prompter.yesNo = {true};
    b.bench.checkTemporaryFolder(b.prompter);
    EXPECT_EQ(b.prompter.calls, Calls{"ask:SHIFOUYAOQINGCHULINSHIWENJIAN|  "}) << "8000 files and an orphan copy";
    // Everything except the kept copy is deleted.
    EXPECT_EQ(count(), 1);
    EXPECT_TRUE(std::filesystem::exists(b.data / "Bmp" / kept));
}

} // namespace
} // namespace tallyon

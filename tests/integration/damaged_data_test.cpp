// Data that is damaged, or vanishes between two steps of an operation: the
// program goes on as it would for a missing or unreadable file and loses
// nothing else.
//  - images deleted, replaced or cut short after a folder was listed and
//    before each card is read;
//  - a key file or a template file removed after the lists were filled;
//  - a results set with a missing, short or damaged member file;
//  - a language file without the grading status texts.

#include <cfloat>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/files.h"
#include "core/grading/bench_fixture.h"
#include "grading/results_set.h"
#include "imaging/image_loader.h"
#include "shell/language.h"
#include "template/card_renderer.h"
#include "support/list_text.h"

namespace tallyon {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::WriteFile;

void WriteCard(const CardTemplate& cardTemplate, const std::string& examNumber, const fs::path& file)
{
    RenderOptions options;
    options.dpi = 150;
    CardMarks marks;
    marks.examNumber = examNumber;
    marks.answers = {"1", "2", "3"};
    const Image page = RenderCard(cardTemplate, marks, options);
    ASSERT_TRUE(SavePng(page.view(), file));
}

std::map<std::string, std::string> StatusByFile(const GradingList& list)
{
    std::map<std::string, std::string> rows;
    for (int row = 1; row <= list.rowCount(); ++row)
        rows[fs::path(test::ListCell(list, row, kImageColumn)).filename().string()] = test::ListCell(list, row, kStatusColumn);
    return rows;
}

// The images of a folder run change under the reader: each case happens to
// its file right before the card is read, after the folder was listed.
TEST(DamagedData, ImagesChangedBetweenListingAndReading)
{
    test::DataDir data;
    test::ScriptedPrompter prompter;
    std::map<std::string, std::function<void(const fs::path&)>> changes = {
        {"b.png", [](const fs::path& file) { fs::remove(file); }},
        {"c.png", [](const fs::path& file) { WriteFile(file, "\x89PNG\r\n\x1a\n but nothing more"); }},
        {"d.png", [](const fs::path& file) { fs::remove(file); fs::create_directory(file); }},
        {"e.png", [](const fs::path& file) { const std::string bytes = ReadFile(file); WriteFile(file, bytes.substr(0, bytes.size() / 2)); }},
    };
    const CardReader real = DefaultCardReader();
    const CardReader changing = [&](const fs::path& image, const CardTemplate& cardTemplate, const ReadOptions& options,
                                    Orientation previous) {
        if (const auto change = changes.find(image.filename().string()); change != changes.end())
            change->second(image); // each file is read once in this run
        return real(image, cardTemplate, options, previous);
    };
    Workbench bench(data.folder(), test::TestStatusTexts(), changing);
    bench.setReadThreads(2);
    WriteFile(data / "ShiJuan/quiz.CHO", test::QuizKeyText(3, {"1", "2", "3"}));
    bench.initialiseFileLists("1", "0", prompter);
    ASSERT_EQ(bench.cardTemplate().name, "Quiz20");
    for (const char* name : {"a.png", "b.png", "c.png", "d.png", "e.png", "f.png"})
        WriteCard(bench.cardTemplate(), "2026000" + std::string(1, name[0] - 'a' + '1'), data / "cards" / name);
    // A folder run takes *.JPG and *.BMP; the batch tool's file run takes any list.
    std::vector<fs::path> files;
    for (const char* name : {"a.png", "b.png", "c.png", "d.png", "e.png", "f.png"})
        files.push_back(data / "cards" / name);

    const RunSummary summary = bench.gradeFiles(files);
    EXPECT_EQ(summary.read, 6);
    EXPECT_EQ(summary.recognised, 2);
    EXPECT_EQ(summary.failed, 4);
    const auto status = StatusByFile(bench.gradingList());
    const std::map<std::string, std::string> expected = {
        {"a.png", "Normal"}, {"b.png", "Unreadable"}, {"c.png", "Unreadable"},
        {"d.png", "Unreadable"}, {"e.png", "Unreadable"}, {"f.png", "Normal"}};
    EXPECT_EQ(status, expected);
    // The cards around the vanished ones keep their readings.
    for (int row = 1; row <= bench.gradingList().rowCount(); ++row) {
        const std::string name = fs::path(test::ListCell(bench, row, kImageColumn)).filename().string();
        if (name == "a.png" || name == "f.png") {
            EXPECT_EQ(bench.answers().at(row, 2), "2") << name;
        }
    }
}

TEST(DamagedData, KeyOrTemplateRemovedAfterTheListsWereFilled)
{
    test::DataDir data;
    test::ScriptedPrompter prompter;
    test::FakeReader reader;
    Workbench bench(data.folder(), test::TestStatusTexts(), reader.reader());
    WriteFile(data / "ShiJuan/a.CHO", test::QuizKeyText(3, {"1", "2", "3"}));
    std::string exam = test::QuizKeyText(2, {"4", "4"});
    exam.replace(exam.find("DATIKALEIXINGXUHAO=1"), 20, "DATIKALEIXINGXUHAO=0"); // position 0 is not taken
    WriteFile(data / "ShiJuan/b.CHO", exam);
    bench.initialiseFileLists("1", "0", prompter);
    ASSERT_EQ(bench.cardTemplate().name, "Quiz20");
    ASSERT_EQ(bench.answerKey().questionCount, 3);

    // The template list still names Exam50 at position 0, but its file is gone:
    // choosing it keeps Quiz20 and says which file failed.
    fs::remove(data / "DaTiKa/Exam50.DTK");
    prompter.calls.clear();
    EXPECT_FALSE(bench.selectTemplate(0, prompter));
    EXPECT_EQ(bench.cardTemplate().name, "Quiz20");
    ASSERT_EQ(prompter.calls.size(), 1u);
    EXPECT_EQ(prompter.calls[0].rfind("message:DATIKAWENJIANWUXIAO", 0), 0u) << prompter.calls[0];

    // The listed key b.CHO is gone when it is chosen: it reads as an empty key
    // file (no questions; the question records in memory stay), and nothing
    // else changes.
    fs::remove(data / "ShiJuan/b.CHO");
    bench.selectKeyFile(2, prompter);
    EXPECT_EQ(bench.answerKey().questionCount, 0);
    EXPECT_EQ(bench.answerKey().answer(3), "3");
    EXPECT_EQ(bench.answerKey().bandWidth, kDefaultBandWidth);
    EXPECT_EQ(bench.cardTemplate().name, "Quiz20");
    EXPECT_TRUE(fs::exists(data / "ShiJuan/a.CHO"));
}

// A saved set of two graded cards.
struct SavedSet {
    std::string merged = "\"0001\",\"Li\",\" 3\",\"1\"\r\n\"0002\",\"Wang\",\" 2\",\"2\"\r\n";
    std::string key = test::QuizKeyText(3, {"1", "2", "3"});
    std::string answers = "1,2,3" + std::string(497, ',') + "\r\n1,2,4" + std::string(497, ',') + "\r\n";
    std::string scores = " 1, 1, 1" + std::string(497, ',') + "\r\n 1, 1, 0" + std::string(497, ',') + "\r\n";
    std::string list = "\"cards/a.png\",\"Normal\",\"0001\",\" 3\"\r\n\"cards/b.png\",\"Normal\",\"0002\",\" 2\"\r\n";
};

struct Loaded {
    MergedResults merged;
    AnswerKey key;
    AnswerMatrix answers;
    ScoreMatrix scores;
    GradingList list;
};

Loaded LoadSet(const fs::path& folder, const SavedSet& set, const std::vector<std::string>& missing)
{
    const ResultsSetPaths paths{folder / "s.CHO", folder / "s.txt", folder / "s.DAN", folder / "s.FEN", folder / "s.JAN"};
    const std::pair<const fs::path*, const std::string*> files[] = {{&paths.merged, &set.merged}, {&paths.key, &set.key},
        {&paths.answers, &set.answers}, {&paths.scores, &set.scores}, {&paths.list, &set.list}};
    for (const auto& [path, text] : files) {
        std::error_code error;
        fs::remove(*path, error);
        if (std::find(missing.begin(), missing.end(), path->extension().string()) == missing.end())
            WriteFile(*path, *text);
    }
    Loaded loaded;
    (void)LoadResultsSet(paths, ResultsTables{loaded.merged, loaded.key, loaded.answers, loaded.scores, loaded.list, test::TestStatusTexts()});
    return loaded;
}

TEST(DamagedData, ResultsSetWithAMissingMember)
{
    test::TempDir dir;
    const SavedSet set;
    // Each member missing in turn: it reads as empty, the others load in full.
    for (const char* member : {".txt", ".CHO", ".DAN", ".FEN", ".JAN"}) {
        SCOPED_TRACE(member);
        const Loaded loaded = LoadSet(dir.path(), set, {member});
        const std::string m = member;
        EXPECT_EQ(loaded.merged.rowCount(), m == ".txt" ? 0 : 2);
        EXPECT_EQ(loaded.key.questionCount, m == ".CHO" ? 0 : 3);
        EXPECT_EQ(loaded.answers.at(2, 3), m == ".DAN" ? "" : "4");
        EXPECT_EQ(loaded.scores.at(1, 3), m == ".FEN" ? 0.0f : 1.0f);
        EXPECT_EQ(loaded.list.rowCount(), m == ".JAN" ? 0 : 2);
        EXPECT_EQ(test::ListCell(loaded.list, 2, kExamNumberColumn), m == ".JAN" ? "" : "0002");
    }
}

TEST(DamagedData, ResultsSetWithShortOrDamagedMembers)
{
    test::TempDir dir;
    struct Case {
        const char* name;
        std::function<void(SavedSet&)> damage;
        std::function<void(const Loaded&)> check;
    };
    const Case cases[] = {
        {"lists cut inside a quoted field",
         [](SavedSet& set) { set.list.resize(set.list.size() - 4); set.merged.resize(set.merged.size() - 5); },
         [](const Loaded& loaded) {
             EXPECT_EQ(loaded.list.rowCount(), 2);
             EXPECT_EQ(test::ListCell(loaded.list, 2, kExamNumberColumn), "0002");
             EXPECT_FALSE(loaded.list.card(2).score) << "a blank card score is no score";
             EXPECT_EQ(loaded.merged.rowCount(), 2);
             EXPECT_EQ(loaded.merged.cell(2, 2), "Wang");
         }},
        {"matrix lines cut short",
         [](SavedSet& set) { set.answers = "1,2\r\n"; set.scores = " 1\r\n"; },
         [](const Loaded& loaded) {
             EXPECT_EQ(loaded.answers.at(1, 2), "2");
             EXPECT_EQ(loaded.answers.at(1, 3), "");
             EXPECT_EQ(loaded.scores.at(1, 1), 1.0f);
             EXPECT_EQ(loaded.list.rowCount(), 2);
         }},
        {"scores beyond single precision",
         [](SavedSet& set) { set.scores = " 1E+39,-1E+39, 1E-50, 3.5\r\n"; },
         [](const Loaded& loaded) {
             EXPECT_EQ(loaded.scores.at(1, 1), FLT_MAX);
             EXPECT_EQ(loaded.scores.at(1, 2), -FLT_MAX);
             EXPECT_EQ(loaded.scores.at(1, 3), 0.0f);
             EXPECT_EQ(loaded.scores.at(1, 4), 3.5f);
         }},
        {"more matrix lines than a grading list has rows",
         [](SavedSet& set) {
             set.answers.clear();
             set.scores.clear();
             for (int row = 1; row <= kMaxGradingRows + 500; ++row) {
                 set.answers += "1\r\n";
                 set.scores += " 2\r\n";
             }
         },
         [](const Loaded& loaded) {
             EXPECT_EQ(loaded.answers.at(kMaxGradingRows, 1), "1");
             EXPECT_EQ(loaded.scores.at(kMaxGradingRows, 1), 2.0f);
             EXPECT_LE(loaded.answers.allocatedRows(), kMaxGradingRows);
             EXPECT_LE(loaded.scores.allocatedRows(), kMaxGradingRows);
         }},
        {"binary bytes in every member",
         [](SavedSet& set) {
             const std::string noise("\x00\xff\"\r,\n\x81\x30\"\"", 11);
             for (std::string* text : {&set.merged, &set.key, &set.answers, &set.scores, &set.list})
                 text->insert(text->size() / 2, noise);
         },
         [](const Loaded& loaded) {
             EXPECT_GE(loaded.list.rowCount(), 1);
             EXPECT_EQ(test::ListCell(loaded.list, 1, kExamNumberColumn), "0001");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SavedSet set;
        c.damage(set);
        c.check(LoadSet(dir.path(), set, {}));
    }
}

// Grading tells read, unread and failed cards apart by their status texts; a
// language file without them must not make them all the same empty text.
TEST(DamagedData, LanguageFileWithoutStatusTexts)
{
    test::TempDir dir;
    WriteFile(dir / "Language.txt", "[info]\r\nLanguage=English\r\n[main]\r\nWENJIANYIBAOCUN=File saved.\r\n");
    const StatusTexts texts = LoadStatusTexts(LanguageTable(dir / "Language.txt"));
    const std::vector<std::string> all = {texts.normal, texts.unreadable, texts.duplicate, texts.illegal};
    for (std::size_t i = 0; i < all.size(); ++i) {
        EXPECT_FALSE(all[i].empty());
        for (std::size_t j = i + 1; j < all.size(); ++j)
            EXPECT_NE(all[i], all[j]);
    }

    // A card that failed is read again by "continue"; one that was read is not.
    test::DataDir data;
    test::ScriptedPrompter prompter;
    test::FakeReader reader;
    reader.cards["a.jpg"] = test::FakeCard{true, "0001", {"1"}, {}, {}};
    reader.cards["b.jpg"] = test::FakeCard{false, "", {}, {}, {}};
    Workbench bench(data.folder(), texts, reader.reader());
    WriteFile(data / "ShiJuan/quiz.CHO", test::QuizKeyText(1, {"1"}));
    bench.initialiseFileLists("1", "0", prompter);
    WriteFile(data / "cards/a.jpg", "x");
    WriteFile(data / "cards/b.jpg", "x");
    bench.gradeFolder(data / "cards", prompter);
    bench.continueGrading(prompter);
    EXPECT_EQ(reader.readsOf("a.jpg"), 1);
    EXPECT_EQ(reader.readsOf("b.jpg"), 2);
}

} // namespace
} // namespace tallyon

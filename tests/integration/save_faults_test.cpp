// Every save of the system, interrupted at each step of its write: the caller
// is told it failed (never success), the files it would have replaced stay
// byte for byte, and no temporary file is left in the folder. The desktop
// program's save commands show the failure instead of "file saved" and keep
// the table marked as modified.
//
// Faults come from the crash-safe write's test hook (common/write_faults.h): no
// temporary file (a read-only folder), a write that fails at once or part way
// (a full disk), a failed flush, a failed rename. A full disk is also made real
// with a file-size limit, for writers that do not go through the hook.
//
// A results set is five files committed as one: a save killed at any step
// leaves a set that loads as entirely old or entirely new, and two saves of
// one set at once never mix.

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "common/write_faults.h"
#include "core/grading/bench_fixture.h"
#include "grading/answer_key.h"
#include "grading/results_set.h"
#include "grading/roster.h"
#include "imaging/image_file_output.h"
#include "imaging/image_loader.h"
#include "shell/ini.h"
#include "shell/settings.h"
#include "shell/single_instance.h"
#include "support/test_support.h"
#include "support/list_text.h"

namespace tallyon {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// One way the system saves: the files it replaces (name in the folder, old
// bytes); `save` writes them anew and says whether it reported success.
struct SavePath {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;
    std::function<bool(const fs::path& folder)> save;
};

Image SmallImage()
{
    Image image(7, 5, PixelFormat::Rgb24);
    for (std::size_t i = 0; i < image.byteCount(); ++i)
        image.data()[i] = static_cast<std::uint8_t>(i * 13);
    return image;
}

AnswerKey SmallKey()
{
    AnswerKey key;
    key.questionCount = 2;
    key.setSlot(1, kAnswerSlot, "13");
    key.setSlot(2, kAnswerSlot, "2");
    return key;
}

// Tables of a results set with one graded card.
struct SetTables {
    MergedResults merged;
    AnswerKey key = SmallKey();
    AnswerMatrix answers;
    ScoreMatrix scores;
    GradingList list;
    SetTables()
    {
        list.appendRow("cards/a.jpg");
        test::SetListCell(list, 1, kExamNumberColumn, "0001");
        answers.set(1, 1, "13");
        scores.set(1, 1, 2.0f);
    }
};

ResultsSetPaths SetPaths(const fs::path& folder)
{
    return {folder / "set.CHO", folder / "set.txt", folder / "set.DAN", folder / "set.FEN", folder / "set.JAN",
            folder / "set.REV"};
}

std::vector<SavePath> SavePaths()
{
    const std::string oldIni = "; kept\r\n[USER]\r\nSHIJUAN=3\r\n[main]\r\nZONGTS= 50\r\n";
    const std::string oldImage = "old image bytes";
    return {
        {"setting", {{"sys.cho", oldIni}},
         [](const fs::path& folder) { return WriteSetting(folder / "sys.cho", kAnswerKeyListPositionKey, 5); }},
        {"ini key", {{"exam.CHO", oldIni}},
         [](const fs::path& folder) { return WriteKey("main", "ZONGTS", " 60", folder / "exam.CHO"); }},
        {"answer key", {{"exam.CHO", oldIni}},
         [](const fs::path& folder) { return SaveAnswerKey(SmallKey(), folder / "exam.CHO").has_value(); }},
        {"roster", {{"class.TXT", "\"0001\",\"Li\",\"5\",\"\"\r\n"}},
         [](const fs::path& folder) {
             Roster roster;
             roster.appendRow("0002", "Wang", "3");
             return SaveRoster(roster, folder / "class.TXT").has_value();
         }},
        {"results set",
         {{"set.txt", "\"0001\",\"Li\"\r\n"}, {"set.CHO", oldIni}, {"set.DAN", "1,2\r\n"}, {"set.FEN", " 1, 1\r\n"},
          {"set.JAN", "\"cards/old.jpg\",\"Normal\"\r\n"}},
         [](const fs::path& folder) {
             SetTables tables;
             return SaveResultsSet(SetPaths(folder), ResultsTables{tables.merged, tables.key, tables.answers,
                                                                    tables.scores, tables.list, test::TestStatusTexts()})
                 .has_value();
         }},
        {"bmp", {{"card.bmp", oldImage}},
         [](const fs::path& folder) { return SaveBmp24(SmallImage().view(), folder / "card.bmp").has_value(); }},
        {"png", {{"card.png", oldImage}},
         [](const fs::path& folder) { return SavePng(SmallImage().view(), folder / "card.png").has_value(); }},
        {"jpeg", {{"card.jpg", oldImage}},
         [](const fs::path& folder) {
             const auto bytes = EncodeJpegPlatform(SmallImage().view(), 75);
             return bytes && WriteImageFile(folder / "card.jpg", *bytes).has_value();
         }},
    };
}

void WriteOld(const fs::path& folder, const SavePath& path)
{
    for (const auto& [name, bytes] : path.files)
        WriteFile(folder / name, bytes);
}

void ExpectOld(const fs::path& folder, const SavePath& path)
{
    for (const auto& [name, bytes] : path.files)
        EXPECT_EQ(ReadFile(folder / name), bytes) << name;
}

struct FaultCase {
    const char* name;
    WriteFault fault;
};

const FaultCase kFaults[] = {
    {"no temporary file", {WriteStep::CreateTemporary, EROFS}},
    {"disk full at once", {WriteStep::Write, ENOSPC, 0}},
    {"disk full part way", {WriteStep::Write, ENOSPC, 9}},
    {"flush fails", {WriteStep::Sync, EIO}},
    {"rename fails", {WriteStep::Rename, EXDEV}},
};

std::vector<std::string> Entries(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(SaveFaults, EverySaveReportsAFailedWriteAndKeepsTheOldFiles)
{
    for (const SavePath& path : SavePaths()) {
        for (const FaultCase& fault : kFaults) {
            // A save of several files fails at each of them in turn.
            for (int before = 0; before < static_cast<int>(path.files.size()); ++before) {
                SCOPED_TRACE(std::string(path.name) + ", " + fault.name + ", file " + std::to_string(before + 1));
                TempDir dir;
                WriteOld(dir.path(), path);
                const auto entries = Entries(dir.path());
                WriteFault injected = fault.fault;
                injected.writesBeforeFailure = before;
                bool saved = true;
                int failures = 0;
                {
                    ScopedWriteFault scoped(injected);
                    saved = path.save(dir.path());
                    failures = scoped.failures();
                }
                EXPECT_FALSE(saved);
                EXPECT_GE(failures, 1) << "the save did not go through the crash-safe write";
                // Renames come last, once every file is written; the first one
                // failing leaves all old files.
                if (fault.fault.step != WriteStep::Rename || before == 0)
                    ExpectOld(dir.path(), path);
                EXPECT_EQ(Entries(dir.path()), entries);
            }
        }
    }
}

// The same saves without a fault replace the files: the cases above test real
// writes, not saves that never happen.
TEST(SaveFaults, WithoutAFaultEverySaveReplacesTheFiles)
{
    for (const SavePath& path : SavePaths()) {
        SCOPED_TRACE(path.name);
        TempDir dir;
        WriteOld(dir.path(), path);
        EXPECT_TRUE(path.save(dir.path()));
        for (const auto& [name, bytes] : path.files)
            EXPECT_NE(ReadFile(dir / name), bytes) << name;
        // Nothing is left beside the files but a results set's commit record.
        const bool resultsSet = std::string_view(path.name) == "results set";
        EXPECT_EQ(Entries(dir.path()).size(), path.files.size() + (resultsSet ? 1 : 0));
        if (resultsSet) {
            EXPECT_TRUE(fs::exists(dir / "set.SET"));
        }
    }
}

// A real full disk: the process may write no more than a few bytes per file.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_saved);
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_saved;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_handler);
    }

private:
    rlimit m_saved{};
    void (*m_handler)(int) = nullptr;
};

TEST(SaveFaults, FullDiskFailsEverySaveAndKeepsTheOldFiles)
{
    for (const SavePath& path : SavePaths()) {
        SCOPED_TRACE(path.name);
        TempDir dir;
        WriteOld(dir.path(), path);
        const auto entries = Entries(dir.path());
        bool saved = true;
        {
            FileSizeLimit limit(8);
            saved = path.save(dir.path());
        }
        EXPECT_FALSE(saved);
        ExpectOld(dir.path(), path);
        EXPECT_EQ(Entries(dir.path()), entries);
    }
}

// The save commands of the answer-key, roster and results areas: a failed
// write shows "WENJIANBAOCUNSHIBAI" (never "WENJIANYIBAOCUN"), the table stays
// marked as modified, so closing still offers to save it, and the files on
// disk are the old ones.
TEST(SaveFaults, SaveCommandsShowTheFailureAndKeepTheModifiedFlag)
{
    test::DataDir data;
    const std::string oldKey = test::QuizKeyText(2, {"1", "2"});
    const std::string oldRoster = "\"0001\",\"Li\",\"5\",\"\"\r\n";
    WriteFile(data / "ShiJuan/quiz.CHO", oldKey);
    WriteFile(data / "MingCe/class.TXT", oldRoster);
    WriteFile(data / "ChengJi/set.CHO", oldKey);
    test::ScriptedPrompter prompter;
    test::FakeReader reader;
    reader.cards["a.jpg"] = test::FakeCard{true, "0001", {"1", "2"}, {}, {}};
    Workbench bench(data.folder(), test::TestStatusTexts(), reader.reader());
    bench.initialiseFileLists("1", "1", prompter);
    bench.selectResultsFile(1, prompter); // loading a set leaves no roster selected
    bench.rosters().selectFile(1, prompter);
    bench.keys().toggleOption(1, 3);
    bench.rosters().insertRow(1, true);
    WriteFile(data / "cards/a.jpg", "x");
    bench.gradeFolder(data / "cards", prompter);
    bench.enterResultsArea();
    ASSERT_TRUE(bench.keys().modified() && bench.rosters().modified() && bench.resultsModified());

    struct Command {
        const char* name;
        std::function<void()> save;
        std::function<bool()> modified;
        const char* file;
        std::string old;
    };
    const Command commands[] = {
        {"key", [&] { bench.keys().save(prompter); }, [&] { return bench.keys().modified(); }, "ShiJuan/quiz.CHO", oldKey},
        {"roster", [&] { bench.rosters().save(prompter); }, [&] { return bench.rosters().modified(); }, "MingCe/class.TXT", oldRoster},
        {"results", [&] { bench.saveResults(prompter); }, [&] { return bench.resultsModified(); }, "ChengJi/set.CHO", oldKey},
    };
    for (const Command& command : commands) {
        SCOPED_TRACE(command.name);
        prompter.calls.clear();
        {
            ScopedWriteFault full(WriteFault{WriteStep::Write, ENOSPC, 3});
            command.save();
        }
        EXPECT_EQ(prompter.calls, std::vector<std::string>{"message:WENJIANBAOCUNSHIBAI"});
        EXPECT_TRUE(command.modified());
        EXPECT_EQ(ReadFile(data / command.file), command.old);
        // Once the disk has room again the same command saves.
        prompter.calls.clear();
        command.save();
        EXPECT_FALSE(command.modified());
        EXPECT_NE(ReadFile(data / command.file), command.old);
    }
}

// ------------------------------------------------ a results set commits as one

// A set of `cards` graded cards whose every value tells the save apart.
SetTables TablesOf(const std::string& tag, int cards)
{
    SetTables t;
    t.list = GradingList();
    for (int r = 1; r <= cards; ++r) {
        t.list.appendRow("cards/" + tag + std::to_string(r) + ".jpg");
        test::SetListCell(t.list, r, kExamNumberColumn, tag + std::to_string(r));
        t.answers.set(r, 1, tag == "old" ? "1" : "2");
        t.scores.set(r, 1, static_cast<float>(tag.size() + r));
    }
    Roster roster;
    roster.appendRow(tag, "Name " + tag, "1");
    t.merged.merge(roster, t.list, 0, 0);
    t.key.questionCount = static_cast<std::int16_t>(tag.size());
    return t;
}

// Everything a load gives, as one text; "refused: ..." when it refuses.
std::string LoadedSet(const fs::path& folder)
{
    SetTables t;
    t.list = GradingList();
    const auto loaded = LoadResultsSetChecked(
        SetPaths(folder), ResultsTables{t.merged, t.key, t.answers, t.scores, t.list, test::TestStatusTexts()});
    if (!loaded)
        return "refused: " + loaded.error().detail;
    std::string text = "Q=" + std::to_string(t.key.questionCount);
    for (int r = 1; r <= t.merged.rowCount(); ++r)
        text += "|m:" + t.merged.cell(r, 1) + "," + t.merged.cell(r, 2);
    for (int r = 1; r <= t.list.rowCount(); ++r)
        text += "|c:" + test::ListCell(t.list, r, kImageColumn) + "," + t.answers.at(r, 1) + "," + std::to_string(t.scores.at(r, 1));
    return text;
}

bool Save(const fs::path& folder, SetTables& t)
{
    return SaveResultsSet(SetPaths(folder), ResultsTables{t.merged, t.key, t.answers, t.scores, t.list, test::TestStatusTexts()}).has_value();
}

void CopyFolder(const fs::path& from, const fs::path& to)
{
    fs::remove_all(to);
    fs::create_directories(to);
    for (const auto& entry : fs::directory_iterator(from))
        fs::copy_file(entry.path(), to / entry.path().filename());
}

// A kill at every step of a save: the files as the process left them at that
// moment (copied from inside the failing step, before anything is cleaned up)
// load as the old set or the new one, never a mix; so do the files after the
// failed save; and the next save completes or discards what was left and
// leaves no staged or temporary file.
TEST(ResultsSetCommit, AKillAtEveryStepLeavesTheOldOrTheNewSet)
{
    TempDir dir;
    const fs::path set = dir / "ChengJi";
    const fs::path killed = dir / "killed";
    fs::create_directories(set);
    SetTables oldTables = TablesOf("old", 3);
    SetTables newTables = TablesOf("new", 5);
    ASSERT_TRUE(Save(set, newTables));
    const std::string newSet = LoadedSet(set);
    ASSERT_TRUE(Save(set, oldTables));
    const std::string oldSet = LoadedSet(set);
    ASSERT_NE(oldSet.rfind("Q=", 0), std::string::npos) << oldSet;
    ASSERT_NE(oldSet, newSet);

    // Five members staged, the record, five renames: eleven writes.
    const struct {
        const char* name;
        WriteFault fault;
    } steps[] = {
        {"creating a file", {WriteStep::CreateTemporary, EIO}},
        {"writing part of a file", {WriteStep::Write, EIO, 100}},
        {"flushing a file", {WriteStep::Sync, EIO}},
        {"renaming a file", {WriteStep::Rename, EIO}},
    };
    const fs::path pristine = dir / "pristine";
    CopyFolder(set, pristine);
    int sawNew = 0, sawOld = 0;
    for (const auto& step : steps) {
        // Writes 7..11 are the renames: they have no other step.
        for (int write = 0; write < (step.fault.step == WriteStep::Rename ? 11 : 6); ++write) {
            SCOPED_TRACE(std::string(step.name) + " of write " + std::to_string(write + 1));
            CopyFolder(pristine, set);
            WriteFault fault = step.fault;
            fault.writesBeforeFailure = write;
            bool snapshot = false;
            {
                ScopedWriteFault scoped(fault);
                scoped.atFailure([&] {
                    if (!snapshot)
                        CopyFolder(set, killed);
                    snapshot = true;
                });
                Save(set, newTables);
            }
            ASSERT_TRUE(snapshot);
            const std::string atKill = LoadedSet(killed);
            EXPECT_TRUE(atKill == oldSet || atKill == newSet) << atKill;
            (atKill == newSet ? sawNew : sawOld) += 1;
            const std::string after = LoadedSet(set);
            EXPECT_TRUE(after == oldSet || after == newSet) << after;
            EXPECT_EQ(after, atKill);

            // Loading changed nothing; the next save cleans up.
            const auto before = Entries(killed);
            LoadedSet(killed);
            EXPECT_EQ(Entries(killed), before);
            if (step.fault.step != WriteStep::Rename)
                continue;
            ASSERT_TRUE(Save(killed, oldTables));
            EXPECT_EQ(Entries(killed),
                      (std::vector<std::string>{"set.CHO", "set.DAN", "set.FEN", "set.JAN", "set.SET", "set.txt"}));
            EXPECT_EQ(LoadedSet(killed), oldSet);
        }
    }
    // The record is the commit point: kills before it keep the old set, kills
    // after it give the new one.
    EXPECT_GT(sawOld, 0);
    EXPECT_GT(sawNew, 0);
}

// A save stopped between two renames, then loaded as the next program would:
// the members already renamed and the staged rest make the new set.
TEST(ResultsSetCommit, ASaveStoppedBetweenRenamesLoadsAsTheNewSet)
{
    TempDir dir;
    SetTables oldTables = TablesOf("old", 2);
    SetTables newTables = TablesOf("new", 4);
    ASSERT_TRUE(Save(dir.path(), newTables));
    const std::string newSet = LoadedSet(dir.path());
    ASSERT_TRUE(Save(dir.path(), oldTables));
    {
        // Writes 1..6 stage and commit; the third rename fails.
        ScopedWriteFault scoped(WriteFault{WriteStep::Rename, EIO, 0, 8});
        EXPECT_FALSE(Save(dir.path(), newTables));
    }
    const auto entries = Entries(dir.path());
    EXPECT_GT(entries.size(), 6u); // staged members wait for the next save
    EXPECT_EQ(LoadedSet(dir.path()), newSet);
}

// Two writers save the same set over and over while a reader loads it: every
// load is one writer's set whole. Writers hold the data folder's lock, as the
// desktop program and the batch tool do.
TEST(ResultsSetCommit, TwoConcurrentSavesNeverMix)
{
    TempDir dir;
    SetTables a = TablesOf("aaa", 3);
    SetTables b = TablesOf("bbbbb", 6);
    ASSERT_TRUE(Save(dir.path(), a));
    const std::string setA = LoadedSet(dir.path());
    ASSERT_TRUE(Save(dir.path(), b));
    const std::string setB = LoadedSet(dir.path());
    std::atomic<bool> done{false};
    std::atomic<int> saves{0}, failedSaves{0};
    const auto writer = [&](SetTables& tables) {
        for (int i = 0; i < 10; ++i) {
            const InstanceLock lock = InstanceLock::AcquireWaiting(dir.path(), std::chrono::seconds(30));
            ASSERT_EQ(lock.state(), InstanceLock::State::Acquired);
            (Save(dir.path(), tables) ? saves : failedSaves) += 1;
        }
    };
    std::set<std::string> seen;
    std::thread reader([&] {
        while (!done) {
            const std::string loaded = LoadedSet(dir.path());
            seen.insert(loaded == setA ? "A" : loaded == setB ? "B" : loaded);
        }
    });
    std::thread first(writer, std::ref(a));
    std::thread second(writer, std::ref(b));
    first.join();
    second.join();
    done = true;
    reader.join();
    EXPECT_EQ(saves, 20);
    EXPECT_EQ(failedSaves, 0);
    for (const std::string& loaded : seen)
        EXPECT_TRUE(loaded == "A" || loaded == "B") << loaded;
    const std::string last = LoadedSet(dir.path());
    EXPECT_TRUE(last == setA || last == setB);
    EXPECT_EQ(Entries(dir.path()).size(), 7u); // the six files and the lock file
}

} // namespace
} // namespace tallyon

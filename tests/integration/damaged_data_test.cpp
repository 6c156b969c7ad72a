// Data that is damaged, or vanishes between two steps of an operation: the
// program goes on as it would for a missing or unreadable file and loses
// nothing else.
//  - images deleted, replaced or cut short after a folder was listed and
//    before each card is read;
//  - a key file or a template file removed after the lists were filled;
//  - damaged and hostile files of every kind, each refused with a message
//    naming the file and what is wrong (or taken, where it can be meant);
//  - a language file without the grading status texts.

#include <sys/stat.h>

#include <cfloat>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/files.h"
#include "core/grading/bench_fixture.h"
#include "grading/answer_key.h"
#include "grading/results_set.h"
#include "grading/roster.h"
#include "imaging/image_loader.h"
#include "shell/language.h"
#include "template/card_renderer.h"
#include "template/card_template.h"
#include "support/list_text.h"

namespace tallyon {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::WriteFile;

// Renders a card of the given template at 150 dpi with the given exam number and the answers 1, 2
// and 3, and saves it as a PNG. The ASSERT_TRUE only returns from this helper, so a failed save
// shows as a test failure while the calling test goes on.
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

// Maps each grading-list row's image file name, without its folders, to that row's status text,
// for rows 1 to rowCount(). Two rows with the same file name keep only the later status.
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
    // Each lambda damages its file in a different way: b.png is deleted; c.png keeps only the PNG
    // signature followed by plain text; d.png becomes a folder of the same name; e.png is cut to
    // the first half of its bytes.
    std::map<std::string, std::function<void(const fs::path&)>> changes = {
        {"b.png", [](const fs::path& file) { fs::remove(file); }},
        {"c.png", [](const fs::path& file) { WriteFile(file, "\x89PNG\r\n\x1a\n but nothing more"); }},
        {"d.png", [](const fs::path& file) { fs::remove(file); fs::create_directory(file); }},
        {"e.png", [](const fs::path& file) { const std::string bytes = ReadFile(file); WriteFile(file, bytes.substr(0, bytes.size() / 2)); }},
    };
    const CardReader real = DefaultCardReader();
    // Wraps the real reader so that the damage happens after the file list was built and just
    // before this image is read. Images without an entry in the map are read untouched.
    const CardReader changing = [&](const fs::path& image, const CardTemplate& cardTemplate, const ReadOptions& options,
                                    Orientation previous) {
        // The map is only searched here, never changed, so wrapper calls for different images
        // share nothing but read-only lookups.
        if (const auto change = changes.find(image.filename().string()); change != changes.end())
            change->second(image); // each file is read once in this run
        return real(image, cardTemplate, options, previous);
    };
    // With two read threads, the wrapper may run for two images at once. Each change touches only
    // the file it is called with.
    Workbench bench(data.folder(), test::TestStatusTexts(), changing);
    bench.setReadThreads(2);
    // A three-question key with answers 1, 2 and 3. Once the lists are filled, it makes Quiz20 the
    // current template, and the cards are drawn from that template.
    WriteFile(data / "ShiJuan/quiz.CHO", test::QuizKeyText(3, {"1", "2", "3"}));
    bench.initialiseFileLists("1", "0", prompter);
    ASSERT_EQ(bench.cardTemplate().name, "Quiz20");
    // The exam number is built from the first letter of the file name: for "c.png", 'c' - 'a' +
    // '1' gives '3', so the card carries 20260003. The six cards therefore get six different
    // numbers.
    for (const char* name : {"a.png", "b.png", "c.png", "d.png", "e.png", "f.png"})
        WriteCard(bench.cardTemplate(), "2026000" + std::string(1, name[0] - 'a' + '1'), data / "cards" / name);
    // A folder run takes *.JPG and *.BMP; the batch tool's file run takes any list.
    std::vector<fs::path> files;
    for (const char* name : {"a.png", "b.png", "c.png", "d.png", "e.png", "f.png"})
        files.push_back(data / "cards" / name);

    const RunSummary summary = bench.gradeFiles(files);
    // All six images count as read. Only a.png and f.png, the two left intact, are recognised; the
    // four damaged ones count as failed.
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
    // The second key has two questions with answers 4 and 4, so selecting it is easy to tell apart
    // from a.CHO.
    std::string exam = test::QuizKeyText(2, {"4", "4"});
    // The search text is exactly 20 characters long, so only the value changes from 1 to 0. If the
    // text were absent, find would return npos and replace would throw std::out_of_range.
    exam.replace(exam.find("DATIKALEIXINGXUHAO=1"), 20, "DATIKALEIXINGXUHAO=0"); // position 0 is not taken
    WriteFile(data / "ShiJuan/b.CHO", exam);
    // Filling the lists loads a.CHO, the first key, together with its template Quiz20. The two
    // assertions check this starting state before anything is removed.
    bench.initialiseFileLists("1", "0", prompter);
    ASSERT_EQ(bench.cardTemplate().name, "Quiz20");
    ASSERT_EQ(bench.answerKey().questionCount, 3);

    // The template list still names Exam50 at position 0, but its file is gone:
    // choosing it keeps Quiz20 and says which file failed.
    fs::remove(data / "DaTiKa/Exam50.DTK");
    // Prompts from list filling are cleared, so the count below covers only the template choice.
    prompter.calls.clear();
    EXPECT_FALSE(bench.selectTemplate(0, prompter));
    EXPECT_EQ(bench.cardTemplate().name, "Quiz20");
    ASSERT_EQ(prompter.calls.size(), 1u);
    // rfind with position 0 tests whether the prompt text starts with the message key. It succeeds
    // only if the message key is the very first part of the prompt.
    EXPECT_EQ(prompter.calls[0].rfind("message:DATIKAWENJIANWUXIAO", 0), 0u) << prompter.calls[0];

    // The listed key b.CHO is gone when it is chosen: it reads as an empty key
    // file (no questions; the question records in memory stay), and nothing
    // else changes.
    fs::remove(data / "ShiJuan/b.CHO");
    // b.CHO is the second listed key. After its removal, the load yields zero questions while the
    // stored answers stay, so answer(3) still gives a.CHO's "3". The band width falls back to its
    // default, and the template stays Quiz20.
    bench.keys().selectFile(2, prompter);
    EXPECT_EQ(bench.answerKey().questionCount, 0);
    EXPECT_EQ(bench.answerKey().answer(3), "3");
    EXPECT_EQ(bench.answerKey().bandWidth, kDefaultBandWidth);
    EXPECT_EQ(bench.cardTemplate().name, "Quiz20");
    EXPECT_TRUE(fs::exists(data / "ShiJuan/a.CHO"));
}

// A saved set of two graded cards, as a version without commit records wrote
// it: matrix lines of 500 fields.
struct SavedSet {
    // Li scored 3 and Wang 2. The same totals appear in the list lines and in the score lines
    // below, so the five members agree with each other.
    std::string merged = "\"0001\",\"Li\",\" 3\",\"1\"\r\n\"0002\",\"Wang\",\" 2\",\"2\"\r\n";
    std::string key = test::QuizKeyText(3, {"1", "2", "3"});
    // "1,2,3" holds three fields joined by two commas, and 497 more commas add 497 empty fields,
    // giving 500 per line. Wang's line answers 4 to question 3, which matches his score of 0
    // there.
    std::string answers = "1,2,3" + std::string(497, ',') + "\r\n1,2,4" + std::string(497, ',') + "\r\n";
    std::string scores = Repeat(" 1, 1, 1", ", 0") + Repeat(" 1, 1, 0", ", 0");
    std::string list = "\"cards/a.png\",\"Normal\",\"0001\",\" 3\"\r\n\"cards/b.png\",\"Normal\",\"0002\",\" 2\"\r\n";

    // A line of three fields and 497 fillers.
    static std::string Repeat(const std::string& first, const std::string& filler)
    {
        std::string line = first;
        // The loop starts at question 4 because `first` already holds questions 1 to 3. It appends
        // kMatrixQuestions - 3 fillers, and each filler begins with its own comma.
        for (int q = 4; q <= kMatrixQuestions; ++q)
            line += filler;
        return line + "\r\n";
    }
};

ResultsSetPaths SetPaths(const fs::path& folder)
{
    // Going by the expected messages, s.txt holds the merged results, s.DAN the answers, s.FEN the
    // scores and s.JAN the card list. s.CHO holds the key, and WriteSet never writes s.REV.
    return {folder / "s.CHO", folder / "s.txt", folder / "s.DAN", folder / "s.FEN", folder / "s.JAN", folder / "s.REV"};
}

void WriteSet(const fs::path& folder, const SavedSet& set)
{
    // Only the five members are written. No s.SET commit record is produced, which is the layout
    // SavedSet stands for.
    const ResultsSetPaths paths = SetPaths(folder);
    WriteFile(paths.merged, set.merged);
    WriteFile(paths.key, set.key);
    WriteFile(paths.answers, set.answers);
    WriteFile(paths.scores, set.scores);
    WriteFile(paths.list, set.list);
}

struct Loaded {
    MergedResults merged;
    AnswerKey key;
    AnswerMatrix answers;
    ScoreMatrix scores;
    GradingList list;
    // Hands the loader and the saver this object's five tables together with the test status
    // texts, so one Loaded receives what a load reads and supplies what a save writes.
    ResultsTables refs() { return ResultsTables{merged, key, answers, scores, list, test::TestStatusTexts()}; }
};

// The set written through the real save (with its commit record).
void SaveSet(const fs::path& folder, const SavedSet& set)
{
    WriteSet(folder, set);
    Loaded loaded;
    // Reads back the set that WriteSet just wrote and saves it again through SaveResultsSet. That
    // save is what adds s.SET, so later damage can be caught against a commit record.
    ASSERT_TRUE(LoadResultsSetChecked(SetPaths(folder), loaded.refs()));
    ASSERT_TRUE(SaveResultsSet(SetPaths(folder), loaded.refs()));
    ASSERT_TRUE(fs::exists(folder / "s.SET"));
}

// The folder's files, names and bytes (regular files only: a pipe is never read).
std::map<std::string, std::string> Snapshot(const fs::path& folder)
{
    std::map<std::string, std::string> files;
    // Symlinks, non-regular entries (folders, pipes) and files over 1 MiB (1u << 20 = 1048576
    // bytes) are recorded as "(not read)" instead of being opened. This way a FIFO never blocks
    // the test and a 1 GB sparse file is never loaded into memory. The error_code overloads keep a
    // dangling link from throwing.
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const fs::path relative = entry.path().lexically_relative(folder);
        std::error_code error;
        // Added and removed entries still change the map even when they are not read, so the
        // comparison after Verdict catches them.
        if (entry.is_symlink(error) || !entry.is_regular_file(error) || entry.file_size(error) > (1u << 20))
            files[relative.string()] = "(not read)";
        else
            files[relative.string()] = ReadFile(entry.path());
    }
    return files;
}

void MakeFifo(const fs::path& file)
{
    std::error_code error;
    // mkfifo fails on an existing path, so any earlier file is removed first. The error_code
    // overload tolerates a path that does not exist yet.
    fs::remove(file, error);
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
}

void LinkTo(const fs::path& file, const fs::path& target)
{
    std::error_code error;
    // create_symlink throws if the link path already exists, hence the removal first.
    fs::remove(file, error);
    fs::create_symlink(target, file);
}

void MakeSparse(const fs::path& file, std::uintmax_t size)
{
    std::error_code error;
    fs::remove(file, error);
    // The empty file is then extended with resize_file, which gives it the requested size without
    // writing that many bytes. For 1 << 30 that is 1073741824 bytes, the size named in the
    // expected messages.
    WriteFile(file, "");
    fs::resize_file(file, size);
}

std::string Utf16Le(const std::string& ascii, bool bom)
{
    // Puts a zero byte after each ASCII byte, giving little-endian UTF-16: "AB" becomes 'A', 0,
    // 'B', 0. With `bom`, the bytes FF FE go in front.
    std::string out = bom ? std::string("\xFF\xFE") : std::string();
    for (const char c : ascii) {
        out += c;
        out += '\0';
    }
    return out;
}

std::string RandomBytes(std::size_t size, unsigned seed)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        // A linear congruential step with a fixed seed, so every run produces the same bytes. The
        // cast keeps the low eight bits of seed >> 16, that is, bits 16 to 23.
        seed = seed * 1103515245u + 12345u;
        bytes[i] = static_cast<char>(seed >> 16);
    }
    return bytes;
}

// A small real JPEG whose frame header is patched to declare width x height.
std::string JpegDeclaring(int width, int height)
{
    // A 16 x 16 image encoded at quality 75 gives a small, valid JPEG to patch.
    Image image(16, 16, PixelFormat::Rgb24);
    auto bytes = EncodeJpegPlatform(image.view(), 75);
    std::string jpeg(bytes->begin(), bytes->end());
    // In the baseline frame header, the FF C0 marker is followed by a two-byte length and a
    // one-byte precision. Height then sits at offsets 5 and 6, and width at 7 and 8, both
    // big-endian.
    const std::size_t sof = jpeg.find("\xFF\xC0");
    // For a height of 10000 (0x2710), the bytes written are 0x27 and then 0x10.
    jpeg[sof + 5] = static_cast<char>(height >> 8);
    jpeg[sof + 6] = static_cast<char>(height & 0xFF);
    jpeg[sof + 7] = static_cast<char>(width >> 8);
    jpeg[sof + 8] = static_cast<char>(width & 0xFF);
    return jpeg;
}

std::string BigEndian(std::uint32_t value)
{
    // Most significant byte first, as PNG requires: 13 becomes 00 00 00 0D.
    return {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
            static_cast<char>(value)};
}

// A PNG header declaring width x height at `depth` bits of `colourType`, with
// `idat` bytes of image data (the checks run before the data is inflated).
std::string PngDeclaring(std::uint32_t width, std::uint32_t height, int depth, int colourType, std::size_t idat)
{
    std::string png = "\x89PNG\r\n\x1A\n";
    // IHDR's data is always 13 bytes: width and height (four bytes each), then depth, colour type,
    // and three bytes for compression, filter and interlace.
    png += BigEndian(13) + "IHDR" + BigEndian(width) + BigEndian(height);
    png += static_cast<char>(depth);
    png += static_cast<char>(colourType);
    // The three method bytes are zero, and the chunk's CRC field is written as zero.
    png += std::string(3, '\0') + BigEndian(0);
    // The IDAT chunk carries `idat` zero bytes. A declared size that this data cannot hold is what
    // the loader must refuse before inflating, such as 17000 x 17000 pixels at 8 bytes each
    // (16-bit RGBA), which is 2,312,000,000 bytes.
    png += BigEndian(static_cast<std::uint32_t>(idat)) + "IDAT" + std::string(idat, '\0') + BigEndian(0);
    // A zero-length IEND chunk with its fixed CRC ends the stream.
    png += BigEndian(0) + "IEND" + BigEndian(0xAE426082);
    return png;
}

// What a reader of each kind of file says about the file at `file` in the
// data folder `data`: "" when it takes the file, else the failure's detail.
std::string Verdict(const std::string& kind, const fs::path& data, const fs::path& file)
{
    // A results set is named by its s.CHO path. All members are found from that file's folder
    // through SetPaths.
    if (kind == "results set") {
        Loaded loaded;
        auto set = LoadResultsSetChecked(SetPaths(file.parent_path()), loaded.refs());
        return set ? "" : set.error().detail;
    }
    if (kind == "answer key") {
        AnswerKey key;
        // Key loading reports a refusal as an optional inside the outcome rather than as an error
        // result, so a key that loads gives "".
        const KeyReadOutcome outcome = LoadAnswerKey(file, key);
        return outcome.refused ? outcome.refused->detail : "";
    }
    if (kind == "roster") {
        auto roster = LoadRosterChecked(file);
        return roster ? "" : roster.error().detail;
    }
    if (kind == "template") {
        auto loaded = LoadCardTemplateFile(file);
        return loaded ? "" : loaded.error().detail;
    }
    if (kind == "language file") {
        // A language file has no refusal of its own. It counts as unreadable when the ZHENGCHANG
        // text of [main] comes back empty.
        const LanguageTable language(file);
        return language.text("main", "ZHENGCHANG").empty() ? "(no texts)" : "";
    }
    if (kind == "export target") {
        // An export target is judged against the data folder and its results folder, since an
        // export may write only into the results folder.
        auto target = CheckExportTarget(file, data, kResultsFolder);
        return target ? "" : target.error().detail;
    }
    if (kind == "image") {
        auto image = LoadImage(file, LoadOptions{.grey = true});
        return image ? "" : image.error().detail;
    }
    return "unknown kind " + kind;
}

// Damaged and hostile files of every kind the system reads or writes over,
// one row each, with the message that names the file and what is wrong ("" =
// the file is taken). Loading never changes a file.
TEST(DamagedData, EveryKindOfFileIsCheckedWithItsReason)
{
    // `expected` is matched as a substring of the verdict, not as the whole text. An empty
    // `expected` means the reader must take the file with an empty verdict.
    struct Case {
        const char* kind;
        const char* name;
        std::string file; // in the data folder
        std::function<void(const fs::path& data, const fs::path& file)> make;
        std::string expected;
    };
    const SavedSet good;
    // Builds an old-style set, with no commit record, from a changed SavedSet. Damage made this
    // way can only be found by the members' own shape.
    const auto set = [](std::function<void(SavedSet&)> change) {
        return [change](const fs::path&, const fs::path& file) {
            SavedSet s;
            change(s);
            WriteSet(file.parent_path(), s);
        };
    };
    // Saves a good set through the real save first, then changes it. Damage made this way also has
    // to be caught against s.SET.
    const auto saved = [](std::function<void(const fs::path&)> change) {
        return [change](const fs::path&, const fs::path& file) {
            SaveSet(file.parent_path(), SavedSet());
            change(file.parent_path());
        };
    };
    const auto bytes = [](std::string content) {
        return [content](const fs::path&, const fs::path& file) { WriteFile(file, content); };
    };
    // The [MAIN] lines shared by the template cases. Each case adds its own lines to them.
    const std::string grid = "[MAIN]\r\nSHUIPINGDANYUANGESHU=30\r\nCHUIZHIDANYUANGESHU=40\r\n";
    const std::string key = test::QuizKeyText(3, {"1", "2", "3"});
    const Case cases[] = {
        // Results sets: members missing, cut, overwritten, mixed, hostile.
        {"results set", "as saved", "ChengJi/s.CHO", saved([](const fs::path&) {}), ""},
        {"results set", "as an older version saved it", "ChengJi/s.CHO", set([](SavedSet&) {}), ""},
        {"results set", "missing .txt", "ChengJi/s.CHO", saved([](const fs::path& f) { fs::remove(f / "s.txt"); }),
         "s.txt: is missing: the set is incomplete"},
        {"results set", "missing .txt, older version", "ChengJi/s.CHO",
         [](const fs::path&, const fs::path& file) { WriteSet(file.parent_path(), SavedSet()); fs::remove(file.parent_path() / "s.txt"); },
         "s.txt: is missing: the set is incomplete"},
        {"results set", "missing .JAN", "ChengJi/s.CHO", saved([](const fs::path& f) { fs::remove(f / "s.JAN"); }),
         "s.JAN: is missing"},
        {"results set", ".DAN cut inside a line", "ChengJi/s.CHO",
         set([](SavedSet& s) { s.answers.resize(s.answers.size() - 100); }),
         "fields, not 500 (the file was cut short or damaged)"},
        {"results set", ".DAN cut after a line", "ChengJi/s.CHO",
         set([](SavedSet& s) { s.answers.resize(s.answers.size() / 2); }),
         "s.FEN: holds 2 lines but s.DAN holds 1: the two belong to different saves"},
        {"results set", ".DAN cut, with a commit record", "ChengJi/s.CHO",
         saved([](const fs::path& f) { fs::resize_file(f / "s.DAN", 600); }),
         "s.DAN: does not match the set's commit record"},
        {"results set", "random bytes over .FEN", "ChengJi/s.CHO",
         set([](SavedSet& s) { s.scores = RandomBytes(s.scores.size(), 7); }), "s.FEN: holds binary data"},
        {"results set", "random bytes over .txt", "ChengJi/s.CHO",
         set([](SavedSet& s) { s.merged = RandomBytes(4000, 3); }), "s.txt: holds binary data"},
        {"results set", ".JAN repeated 10 times", "ChengJi/s.CHO",
         saved([](const fs::path& f) {
             // Ten copies of the card list keep every line well-formed. Only the commit record can
             // show that the file is not the one saved.
             const std::string list = ReadFile(f / "s.JAN");
             std::string repeated;
             for (int i = 0; i < 10; ++i)
                 repeated += list;
             WriteFile(f / "s.JAN", repeated);
         }),
         "s.JAN: does not match the set's commit record"},
        {"results set", ".JAN of 10001 cards", "ChengJi/s.CHO",
         set([](SavedSet& s) {
             // The loop runs from 0 to kMaxGradingRows inclusive, so it writes kMaxGradingRows + 1
             // lines, which is 10001 cards per the message.
             s.list.clear();
             for (int i = 0; i <= kMaxGradingRows; ++i)
                 s.list += "\"a.png\"\r\n";
         }),
         "s.JAN: holds 10001 cards, more than a grading list can have (10000)"},
        {"results set", "matrices of 5 lines for 2 rows", "ChengJi/s.CHO",
         set([](SavedSet& s) {
             // Three more lines in each matrix give 5 lines against the 2 rows of the merged
             // results and the list. Both matrices grow together, so their line counts still agree
             // with each other.
             for (int i = 0; i < 3; ++i) {
                 s.answers += SavedSet::Repeat(",,", ",");
                 s.scores += SavedSet::Repeat(" 0, 0, 0", ", 0");
             }
         }),
         "s.DAN: holds 5 lines, but the set has 2 result rows and 2 cards"},
        {"results set", "a score of nan", "ChengJi/s.CHO",
         set([](SavedSet& s) { s.scores.replace(0, 2, "nan"); }), "s.FEN: line 1, question 1: 'nan' is not a score"},
        {"results set", "a score of 1e39", "ChengJi/s.CHO",
         set([](SavedSet& s) { s.scores.replace(0, 2, "1e39"); }), "s.FEN: line 1, question 1: '1e39' is not a score"},
        {"results set", "a sparse .FEN of 1 GB", "ChengJi/s.CHO",
         saved([](const fs::path& f) { MakeSparse(f / "s.FEN", std::uintmax_t{1} << 30); }),
         "s.FEN: is too large (1073741824 bytes, at most 419430400 bytes for a file of its kind)"},
        {"results set", "a pipe as .DAN", "ChengJi/s.CHO", saved([](const fs::path& f) { MakeFifo(f / "s.DAN"); }),
         "s.DAN: is not a regular file (a device, pipe or socket)"},
        {"results set", "a device linked in as .txt", "ChengJi/s.CHO",
         saved([](const fs::path& f) { LinkTo(f / "s.txt", "/dev/zero"); }), "s.txt: is not a regular file"},
        {"results set", "UTF-16 .JAN", "ChengJi/s.CHO", set([](SavedSet& s) { s.list = Utf16Le(s.list, false); }),
         "s.JAN: is UTF-16 text without a byte-order mark"},
        {"results set", "a damaged commit record", "ChengJi/s.CHO",
         saved([](const fs::path& f) { WriteFile(f / "s.SET", "TALLYON-RESULTS-SET 1\r\nMEMB"); }),
         "s.SET: the commit record of the set is damaged"},
        {"results set", "saved again by a version without records", "ChengJi/s.CHO",
         saved([](const fs::path& f) {
             // A complete one-card set is written over a saved one while s.SET stays as it was.
             // The case expects the set to be taken.
             SavedSet other;
             other.merged = "\"0003\",\"Zhao\"\r\n";
             other.list = "\"cards/c.png\"\r\n";
             other.answers = SavedSet::Repeat("1,1,1", ",");
             other.scores = SavedSet::Repeat(" 1, 1, 1", ", 0");
             WriteSet(f, other);
         }),
         ""},

        // Answer keys: what no person writes as a key.
        {"answer key", "a key", "ShiJuan/k.CHO", bytes(key), ""},
        {"answer key", "UTF-16 with a byte-order mark", "ShiJuan/k.CHO", bytes(Utf16Le(key, true)), ""},
        {"answer key", "only [main] PINGFENBIAOZHUN", "ShiJuan/k.CHO", bytes("[main]\r\nPINGFENBIAOZHUN= 1\r\n"), ""},
        {"answer key", "empty", "ShiJuan/k.CHO", bytes(""), "k.CHO: has no entries in section [main]: it is not an answer key"},
        {"answer key", "binary", "ShiJuan/k.CHO", bytes(RandomBytes(3000, 5)), "k.CHO: holds binary data"},
        {"answer key", "UTF-16 without a byte-order mark", "ShiJuan/k.CHO", bytes(Utf16Le(key, false)),
         "k.CHO: is UTF-16 text without a byte-order mark"},
        {"answer key", "without [main]", "ShiJuan/k.CHO", bytes("[DATA]\r\n1DA=1\r\n"),
         "k.CHO: has no entries in section [main]"},
        {"answer key", "MARK=-5", "ShiJuan/k.CHO", bytes("[main]\r\nZONGTS= 3\r\nMARK=-5\r\n"),
         "k.CHO: MARK '-5' is out of range 0..10000"},
        {"answer key", "MARK=1e12", "ShiJuan/k.CHO", bytes("[main]\r\nZONGTS= 3\r\nMARK=1e12\r\n"),
         "k.CHO: MARK '1e12' is out of range 0..10000"},
        {"answer key", "PINGFENBIAOZHUN=1e12", "ShiJuan/k.CHO", bytes("[main]\r\nPINGFENBIAOZHUN=1e12\r\n"),
         "k.CHO: PINGFENBIAOZHUN '1e12' is out of range -0.5..2.5"},
        {"answer key", "ZONGTS=501", "ShiJuan/k.CHO", bytes("[main]\r\nZONGTS=501\r\n"),
         "k.CHO: ZONGTS '501' is out of range"},
        {"answer key", "a question score of NaN", "ShiJuan/k.CHO",
         bytes("[main]\r\nZONGTS= 3\r\n[DATA]\r\n2Z=NaN\r\n"), "k.CHO: 2Z 'NaN' is not a number"},
        {"answer key", "GRADE_A=inf", "ShiJuan/k.CHO", bytes("[main]\r\nGRADE_A=inf\r\n"),
         "k.CHO: GRADE_A 'inf' is not a number"},
        {"answer key", "a device linked in", "ShiJuan/k.CHO",
         [](const fs::path&, const fs::path& file) { LinkTo(file, "/dev/zero"); }, "k.CHO: is not a regular file"},

        // Rosters.
        {"roster", "a roster", "MingCe/r.TXT", bytes("\"0001\",\"Li\",\"5\",\"\"\r\n"), ""},
        {"roster", "a name of one control character", "MingCe/r.TXT", bytes("\"0001\",\"\x01\",\"5\",\"\"\r\n"), ""},
        {"roster", "a non-numeric additional score", "MingCe/r.TXT", bytes("\"0001\",\"Li\",\"abc\",\"\"\r\n"), ""},
        {"roster", "UTF-16 with a byte-order mark", "MingCe/r.TXT",
         bytes(Utf16Le("\"0001\",\"Li\",\"5\",\"\"\r\n", true)), ""},
        {"roster", "binary", "MingCe/r.TXT", bytes(RandomBytes(2000, 9)), "r.TXT: holds binary data"},
        {"roster", "UTF-16 without a byte-order mark", "MingCe/r.TXT",
         bytes(Utf16Le("\"0001\",\"Li\",\"5\",\"\"\r\n", false)), "r.TXT: is UTF-16 text without a byte-order mark"},
        {"roster", "an additional score of NaN", "MingCe/r.TXT", bytes("\"1\",\"A\",\"1\"\r\n\"2\",\"B\",\"NaN\"\r\n"),
         "r.TXT: row 2, additional score 'NaN' is not a number"},
        {"roster", "an additional score of inf", "MingCe/r.TXT", bytes("\"1\",\"A\",\"-inf\"\r\n"),
         "r.TXT: row 1, additional score '-inf' is not a number"},
        {"roster", "an additional score of 1e308", "MingCe/r.TXT", bytes("\"1\",\"A\",\"1e308\"\r\n"),
         "r.TXT: row 1, additional score '1e308' is out of range -1000000..1000000"},
        {"roster", "a pipe", "MingCe/r.TXT", [](const fs::path&, const fs::path& file) { MakeFifo(file); },
         "r.TXT: is not a regular file"},

        // Card templates.
        {"template", "UTF-16 with a byte-order mark", "DaTiKa/t.DTK",
         bytes(Utf16Le(grid + "DTK_ZONGTISHU=1\r\n[DAANWEIZHI]\r\n1X=2\r\n1Y=1\r\n", true)), ""},
        {"template", "UTF-16 without a byte-order mark", "DaTiKa/t.DTK", bytes(Utf16Le(grid, false)),
         "t.DTK: is UTF-16 text without a byte-order mark"},
        {"template", "a device linked in", "DaTiKa/t.DTK",
         [](const fs::path&, const fs::path& file) { LinkTo(file, "/dev/zero"); }, "t.DTK: is not a regular file"},
        {"template", "without [DAANWEIZHI]", "DaTiKa/t.DTK", bytes(grid + "DTK_ZONGTISHU=4\r\n"),
         "no positions of its 4 questions (section [DAANWEIZHI] is missing)"},
        {"template", "1Y=NaN", "DaTiKa/t.DTK",
         bytes(grid + "KAOHAOWEISHU=1\r\n[KAOHAOWEIZHI]\r\n1X=2\r\n1Y=NaN\r\n"),
         "[KAOHAOWEIZHI] 1Y 'NaN' is not a number"},
        {"template", "DTK_ZONGTISHU=10^12", "DaTiKa/t.DTK", bytes(grid + "DTK_ZONGTISHU=1000000000000\r\n"),
         "[MAIN] DTK_ZONGTISHU '1000000000000' is out of range -32768..32767"},
        {"template", "a sparse file of 1 GB", "DaTiKa/t.DTK",
         [](const fs::path&, const fs::path& file) { MakeSparse(file, std::uintmax_t{1} << 30); },
         "t.DTK: is too large"},

        // The language file: unreadable reads as no texts, never a hang or a crash.
        {"language file", "a pipe", "Language.txt", [](const fs::path&, const fs::path& file) { MakeFifo(file); },
         "(no texts)"},
        {"language file", "a device linked in", "Language.txt",
         [](const fs::path&, const fs::path& file) { LinkTo(file, "/dev/zero"); }, "(no texts)"},

        // Export targets: only regular files outside the data, never a data file.
        {"export target", "a new file", "OUT/class.xlsx", [](const fs::path&, const fs::path&) {}, ""},
        {"export target", "the results folder", "ChengJi/class.xlsx", [](const fs::path&, const fs::path&) {}, ""},
        {"export target", "a pipe", "OUT/pipe.xlsx", [](const fs::path&, const fs::path& file) { MakeFifo(file); },
         "pipe.xlsx: is not a regular file (a device, pipe or socket) and is never replaced"},
        {"export target", "a link to a pipe", "OUT/link.xlsx",
         [](const fs::path&, const fs::path& file) { MakeFifo(file.parent_path() / "pipe"); LinkTo(file, file.parent_path() / "pipe"); },
         "link.xlsx: is not a regular file"},
        {"export target", "a link to a device", "OUT/null.xlsx",
         [](const fs::path&, const fs::path& file) { LinkTo(file, "/dev/null"); }, "null.xlsx: is not a regular file"},
        {"export target", "a folder", "OUT/folder.xlsx",
         [](const fs::path&, const fs::path& file) { fs::create_directories(file); }, "folder.xlsx: is a folder"},
        {"export target", "the set's own .CHO", "ChengJi/s.CHO", saved([](const fs::path&) {}),
         "s.CHO: an export never replaces a .CHO data file"},
        {"export target", "a link to a roster", "OUT/r.xlsx",
         [](const fs::path& data, const fs::path& file) { WriteFile(data / "MingCe/r.TXT", "\"1\"\r\n"); LinkTo(file, data / "MingCe/r.TXT"); },
         "r.xlsx: an export never replaces a .TXT data file"},
        {"export target", "a report template", "sys/Score.xlt", bytes("template"),
         "Score.xlt: an export never writes into the data folder, except its ChengJi folder"},

        // Images whose header declares more than their data can hold.
        {"image", "a 518-byte JPEG of 30000 x 10000", "cards/huge.jpg",
         bytes(JpegDeclaring(30000, 10000)), "which its"},
        {"image", "a 16-bit RGBA PNG of 17000 x 17000 in 2.2 MB", "cards/huge.png",
         bytes(PngDeclaring(17000, 17000, 16, 6, 2'250'000)), "MB to decode; at most 256 MB are accepted"},
        {"image", "a PNG of 17000 x 17000 in 20 kB", "cards/thin.png", bytes(PngDeclaring(17000, 17000, 8, 0, 20000)),
         "bytes of image data cannot hold"},
        {"image", "a pipe", "cards/pipe.jpg", [](const fs::path&, const fs::path& file) { MakeFifo(file); },
         "not a file"},
    };
    std::set<std::string> kinds;
    // Each case gets a fresh data folder and a fresh outside folder, so no file made by one case
    // can affect another.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + ": " + c.name);
        kinds.insert(c.kind);
        test::DataDir data;
        test::TempDir outside; // "OUT/": a folder outside the data folder
        fs::create_directories(data / "sys");
        const std::string name = c.file;
        // A name starting with "OUT/" is placed in the outside folder after its four-character
        // prefix is removed. Any other name lies inside the data folder.
        const fs::path file = name.rfind("OUT/", 0) == 0 ? outside / name.substr(4) : data / name;
        c.make(data.path(), file);
        // The snapshot is taken after the file was made and before it is read, so any difference
        // can only come from the reader.
        const auto before = Snapshot(data.path());
        const std::string verdict = Verdict(c.kind, data.path(), file);
        if (c.expected.empty())
            EXPECT_EQ(verdict, "");
        else
            EXPECT_NE(verdict.find(c.expected), std::string::npos) << verdict;
        // The message names the file: a results set's the member at fault.
        const std::string named = std::string(c.kind) == "results set" ? "ChengJi/s." : file.filename().string();
        // "(no texts)" is produced by Verdict itself, not by a message from the program, so it is
        // exempt from the file-name check.
        if (!c.expected.empty() && c.expected != "(no texts)") {
            EXPECT_NE(verdict.find(named), std::string::npos) << verdict;
        }
        EXPECT_EQ(Snapshot(data.path()), before) << "reading changed a file";
    }
    // The cases cover seven kinds: results set, answer key, roster, template, language file,
    // export target and image. This fails if a kind drops out of the table.
    EXPECT_EQ(kinds.size(), 7u);
}

// A refused set changes no table, and the desktop program says why.
TEST(DamagedData, ARefusedSetIsShownToNoOne)
{
    test::DataDir data;
    test::ScriptedPrompter prompter;
    SavedSet damaged;
    // Cutting 100 bytes from the end of the answers breaks the last line in the middle, so the set
    // is refused.
    damaged.answers.resize(damaged.answers.size() - 100);
    WriteSet(data / "ChengJi", damaged);
    Workbench bench(data.folder(), test::TestStatusTexts());
    WriteFile(data / "ShiJuan/quiz.CHO", test::QuizKeyText(3, {"1", "2", "3"}));
    bench.initialiseFileLists("1", "0", prompter);
    prompter.calls.clear();
    // Choosing the damaged set must give exactly one prompt, the damaged-file message, and must
    // leave both the list and the results empty.
    bench.selectResultsFile(1, prompter);
    ASSERT_EQ(prompter.calls.size(), 1u);
    EXPECT_EQ(prompter.calls[0].rfind("message:WENJIANSUNHUAI", 0), 0u) << prompter.calls[0];
    EXPECT_EQ(bench.gradingList().rowCount(), 0);
    EXPECT_EQ(bench.results().rowCount(), 0);
    // The key loaded from quiz.CHO, with three questions, is still the current one.
    EXPECT_EQ(bench.answerKey().questionCount, 3);
}

// A key file or roster that is none, or a hand-over key of random bytes: the
// desktop program says why, keeps the key it has, and leaves the hand-over
// file where it is.
TEST(DamagedData, KeysAndRostersThatAreNoneAreShownWithTheirReason)
{
    test::DataDir data;
    test::ScriptedPrompter prompter;
    WriteFile(data / "ShiJuan/a.CHO", test::QuizKeyText(3, {"1", "2", "3"}));
    // MARK=-5 is outside 0..10000, so this key file is refused. The roster's "inf" additional
    // score is refused as not a number.
    WriteFile(data / "ShiJuan/b.CHO", "[main]\r\nZONGTS= 3\r\nMARK=-5\r\n");
    WriteFile(data / "MingCe/a.TXT", "\"1\",\"Li\",\"inf\"\r\n");
    Workbench bench(data.folder(), test::TestStatusTexts());
    bench.initialiseFileLists("1", "0", prompter);
    // The starting key is a.CHO's, with 1, 2 and 3 as answers.
    ASSERT_EQ(bench.answerKey().answer(3), "3");

    prompter.calls.clear();
    // b.CHO is the second listed key. After its refusal, both the answers and the default score of
    // a.CHO stay.
    bench.keys().selectFile(2, prompter);
    ASSERT_EQ(prompter.calls.size(), 1u);
    EXPECT_EQ(prompter.calls[0].rfind("message:WENJIANSUNHUAI", 0), 0u) << prompter.calls[0];
    EXPECT_EQ(bench.answerKey().answer(3), "3");
    EXPECT_EQ(bench.answerKey().defaultScore, 1);

    prompter.calls.clear();
    // a.TXT is the only roster. It is refused, so no rows are loaded.
    bench.rosters().selectFile(1, prompter);
    ASSERT_EQ(prompter.calls.size(), 1u);
    EXPECT_EQ(prompter.calls[0].rfind("message:WENJIANSUNHUAI", 0), 0u) << prompter.calls[0];
    EXPECT_EQ(bench.roster().rowCount(), 0);

    const fs::path handOver = data / "tg_key.txt";
    // 500 fixed random bytes, so the hand-over file is refused as not a key.
    WriteFile(handOver, RandomBytes(500, 11));
    prompter.calls.clear();
    EXPECT_FALSE(bench.keys().importHandOver(handOver, prompter));
    ASSERT_EQ(prompter.calls.size(), 1u);
    EXPECT_EQ(prompter.calls[0].rfind("message:WENJIANSUNHUAI", 0), 0u) << prompter.calls[0];
    // A refused hand-over file is not moved or deleted, and the current key stays.
    EXPECT_TRUE(fs::exists(handOver));
    EXPECT_EQ(bench.answerKey().answer(3), "3");
}

// Grading tells read, unread and failed cards apart by their status texts; a
// language file without them must not make them all the same empty text.
TEST(DamagedData, LanguageFileWithoutStatusTexts)
{
    test::TempDir dir;
    // The file has a [main] section but holds only the saved-file text, so every status text must
    // come from somewhere other than this file.
    WriteFile(dir / "Language.txt", "[info]\r\nLanguage=English\r\n[main]\r\nWENJIANYIBAOCUN=File saved.\r\n");
    const StatusTexts texts = LoadStatusTexts(LanguageTable(dir / "Language.txt"));
    const std::vector<std::string> all = {texts.normal, texts.unreadable, texts.duplicate, texts.illegal};
    // Each pair of the four texts is compared once (j > i), which is six comparisons. All four
    // must be non-empty and all must differ.
    for (std::size_t i = 0; i < all.size(); ++i) {
        EXPECT_FALSE(all[i].empty());
        for (std::size_t j = i + 1; j < all.size(); ++j)
            EXPECT_NE(all[i], all[j]);
    }

    // A card that failed is read again by "continue"; one that was read is not.
    test::DataDir data;
    test::ScriptedPrompter prompter;
    test::FakeReader reader;
    // The fake reader looks cards up by file name. a.jpg reads as exam 0001 answering 1, while
    // b.jpg is set up with false and no exam number, so its read fails.
    reader.cards["a.jpg"] = test::FakeCard{true, "0001", {"1"}, {}, {}};
    reader.cards["b.jpg"] = test::FakeCard{false, "", {}, {}, {}};
    Workbench bench(data.folder(), texts, reader.reader());
    WriteFile(data / "ShiJuan/quiz.CHO", test::QuizKeyText(1, {"1"}));
    bench.initialiseFileLists("1", "0", prompter);
    // The files only need to exist to be listed; their bytes are never decoded, because the fake
    // reader answers by name.
    WriteFile(data / "cards/a.jpg", "x");
    WriteFile(data / "cards/b.jpg", "x");
    // The folder run reads each card once. Continuing reads b.jpg a second time because its status
    // marks it as failed, and skips a.jpg, so the counts are 1 and 2.
    bench.gradeFolder(data / "cards", prompter);
    bench.continueGrading(prompter);
    EXPECT_EQ(reader.readsOf("a.jpg"), 1);
    EXPECT_EQ(reader.readsOf("b.jpg"), 2);
}

} // namespace
} // namespace tallyon

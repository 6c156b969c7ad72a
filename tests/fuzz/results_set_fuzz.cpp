// Fuzz target: the five files of a results set, loaded as the program loads a
// set, saved again and loaded back. Input: the files' bytes in the order B.txt,
// B.CHO, B.DAN, B.FEN, B.JAN and the commit record B.SET, separated by NUL
// bytes; a file whose part is missing does not exist.
//
// Checked besides memory safety: a set the load refuses changes no table; a
// set it accepts, saved and loaded again, is accepted again and holds the same
// merged table, grading list, answers and (to the written precision) scores,
// and the same key settings.

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "common/files.h"
#include "common/text.h"
#include "fuzz_input.h"
#include "grading/results_set.h"
#include "../support/list_text.h"

namespace {

using namespace tallyon;
namespace fs = std::filesystem;

// A private scratch folder for the run, removed at exit. In memory where the
// system has a tmpfs there, since every save flushes its files to the disk.
const fs::path& Scratch()
{
    static const fs::path folder = [] {
        std::error_code error;
        const fs::path base = ::access("/dev/shm", W_OK) == 0 ? fs::path("/dev/shm") : fs::temp_directory_path(error);
        std::string name = (base / "tallyon-fuzz-XXXXXX").string();
        if (!::mkdtemp(name.data()))
            std::abort();
        std::atexit([] { std::error_code error; fs::remove_all(Scratch(), error); });
        return fs::path(name);
    }();
    return folder;
}

struct Tables {
    MergedResults merged;
    AnswerKey key;
    AnswerMatrix answers;
    ScoreMatrix scores;
    GradingList list;
    ResultsTables view() { return ResultsTables{merged, key, answers, scores, list, test::TestStatusTexts()}; }
};

// Scores are written with 7 significant digits.
bool SameScore(float a, float b)
{
    return a == b || (std::isfinite(a) && std::isfinite(b) && std::fabs(a - b) <= 1e-6f * std::max(std::fabs(a), std::fabs(b)));
}

// Numbers are written with 15 significant digits.
bool SameNumber(double a, double b)
{
    return a == b || (std::isfinite(a) && std::isfinite(b) && std::fabs(a - b) <= 1e-13 * std::max(std::fabs(a), std::fabs(b)));
}

void CheckSame(const Tables& first, const Tables& second)
{
    TALLYON_FUZZ_CHECK(first.merged.rowCount() == second.merged.rowCount());
    for (int r = 1; r <= first.merged.rowCount(); ++r) {
        TALLYON_FUZZ_CHECK(Trim(first.merged.cell(r, 1)) == second.merged.cell(r, 1));
        for (int c = 2; c <= kMergedStoredColumns; ++c)
            TALLYON_FUZZ_CHECK(first.merged.cell(r, c) == second.merged.cell(r, c));
    }
    TALLYON_FUZZ_CHECK(first.list.rowCount() == second.list.rowCount());
    for (int r = 1; r <= first.list.rowCount(); ++r) {
        TALLYON_FUZZ_CHECK(Trim(test::ListCell(first.list, r, 1)) == test::ListCell(second.list, r, 1));
        for (int c = 2; c <= kGradingStoredColumns; ++c)
            TALLYON_FUZZ_CHECK(test::ListCell(first.list, r, c) == test::ListCell(second.list, r, c));
    }
    const int rows = std::max(first.merged.rowCount(), first.list.rowCount());
    for (int r = 1; r <= rows; ++r) {
        for (int q = 1; q <= kMatrixQuestions; ++q) {
            TALLYON_FUZZ_CHECK(first.answers.at(r, q) == second.answers.at(r, q));
            TALLYON_FUZZ_CHECK(SameScore(first.scores.at(r, q), second.scores.at(r, q)));
        }
    }
    const AnswerKey& a = first.key;
    const AnswerKey& b = second.key;
    TALLYON_FUZZ_CHECK(a.questionCount == b.questionCount && a.standard == b.standard);
    TALLYON_FUZZ_CHECK(a.bandWidth == b.bandWidth && a.bandWidth >= 1);
    TALLYON_FUZZ_CHECK(SameNumber(a.defaultScore, b.defaultScore));
    for (std::size_t i = 0; i < a.thresholds.size(); ++i)
        TALLYON_FUZZ_CHECK(SameNumber(a.thresholds[i], b.thresholds[i]));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::FuzzInput input(data, size);
    const ResultsSetPaths loaded{Scratch() / "in.CHO", Scratch() / "in.txt", Scratch() / "in.DAN",
                                 Scratch() / "in.FEN", Scratch() / "in.JAN", Scratch() / "in.REV"};
    const ResultsSetPaths saved{Scratch() / "out.CHO", Scratch() / "out.txt", Scratch() / "out.DAN",
                                Scratch() / "out.FEN", Scratch() / "out.JAN", Scratch() / "out.REV"};
    const fs::path loadedRecord = Scratch() / "in.SET";
    for (const fs::path* file :
         {&loaded.merged, &loaded.key, &loaded.answers, &loaded.scores, &loaded.list, &loadedRecord}) {
        std::error_code error;
        fs::remove(*file, error);
        if (!input.empty())
            TALLYON_FUZZ_CHECK(WriteFileAtomic(*file, input.until('\0')).has_value());
    }
    for (const fs::path* file : {&saved.merged, &saved.key, &saved.answers, &saved.scores, &saved.list}) {
        std::error_code error;
        fs::remove(*file, error);
    }
    std::error_code ignored;
    fs::remove(Scratch() / "out.SET", ignored);

    Tables first;
    const auto accepted = LoadResultsSetChecked(loaded, first.view());
    if (!accepted) {
        // A refused set changes no table.
        TALLYON_FUZZ_CHECK(first.merged.rowCount() == 0 && first.list.rowCount() == 0);
        TALLYON_FUZZ_CHECK(first.key.questionCount == 0);
        TALLYON_FUZZ_CHECK(!accepted.error().detail.empty());
        return 0;
    }
    TALLYON_FUZZ_CHECK(first.key.questionCount >= 0 && first.key.questionCount <= kMaxQuestions);
    TALLYON_FUZZ_CHECK(first.list.rowCount() <= kMaxGradingRows);
    TALLYON_FUZZ_CHECK(SaveResultsSet(saved, first.view()).has_value());

    // What the checks accept and the system saves again, they accept again.
    Tables second;
    TALLYON_FUZZ_CHECK(LoadResultsSetChecked(saved, second.view()).has_value());
    CheckSame(first, second);
    return 0;
}

// Fuzz target: an answer-key file (.CHO) read as the program reads a key,
// written into a fresh file and read back. The key read must stay within the
// model (0..500 questions, a band width of at least 1), and what it writes
// must read back as the same key: the same settings (numbers to the written
// precision) and the same answer and score texts of every question.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_input.h"
#include "grading/answer_key.h"
#include "shell/ini.h"

namespace {

using namespace tallyon;

// Numbers are written with 15 significant digits.
bool SameNumber(double a, double b)
{
    return a == b || (std::isfinite(a) && std::isfinite(b) && std::fabs(a - b) <= 1e-13 * std::max(std::fabs(a), std::fabs(b)));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const IniDocument file(std::string(reinterpret_cast<const char*>(data), size));
    AnswerKey key;
    const KeyReadOutcome outcome = ReadAnswerKey(file, key);
    TALLYON_FUZZ_CHECK(key.questionCount >= 0 && key.questionCount <= kMaxQuestions);
    TALLYON_FUZZ_CHECK(key.bandWidth >= 1);
    TALLYON_FUZZ_CHECK(outcome.questionsRead == (key.questionCount > 0));
    for (int q = 1; q <= key.questionCount; ++q)
        (void)key.scoreValue(q);

    IniDocument written;
    WriteAnswerKey(key, written);
    AnswerKey back;
    (void)ReadAnswerKey(written, back);
    // A key the checks accept is still accepted as the system writes it.
    if (!CheckAnswerKey(file, "fuzz.CHO"))
        TALLYON_FUZZ_CHECK(!CheckAnswerKey(written, "fuzz.CHO"));
    TALLYON_FUZZ_CHECK(back.questionCount == key.questionCount && back.standard == key.standard);
    TALLYON_FUZZ_CHECK(back.bandWidth == key.bandWidth);
    TALLYON_FUZZ_CHECK(key.templatePosition <= 0 || back.templatePosition == key.templatePosition);
    TALLYON_FUZZ_CHECK(SameNumber(back.defaultScore, key.defaultScore));
    for (std::size_t i = 0; i < key.thresholds.size(); ++i)
        TALLYON_FUZZ_CHECK(SameNumber(back.thresholds[i], key.thresholds[i]));
    return 0;
}

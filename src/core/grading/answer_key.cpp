/*
 * Holds an exam's answer key in memory and moves it to and from an INI document. LoadAnswerKey
 * reads the bytes, refuses non-text content, decodes UTF-16 that has a byte-order mark and runs
 * CheckAnswerKey; only after that does ReadAnswerKey change the key, so a refused file leaves the
 * key as it was. SaveAnswerKey loads the existing file, lets WriteAnswerKey overwrite the key's
 * own entries and saves it. Question records sit in a fixed vector indexed by question number, and
 * the editing methods move whole records, so every slot of a question, including the unstored slot
 * 11, travels with it.
 */
#include "grading/answer_key.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "common/files.h"
#include "common/text.h"
#include "common/value_checks.h"

namespace tallyon {

namespace {

// Keys of section "main", in writing order.
constexpr std::string_view kMainSection = "main";
constexpr std::string_view kDataSection = "DATA";
constexpr std::string_view kTemplatePositionKey = "DATIKALEIXINGXUHAO";
constexpr std::string_view kTemplateNameKey = "DATIKALEIXING";
constexpr std::string_view kStandardKey = "PINGFENBIAOZHUN";
constexpr std::string_view kQuestionCountKey = "ZONGTS";
constexpr std::string_view kDefaultScoreKey = "MARK";
// The order matches AnswerKey::thresholds: index 0 is stored under GRADE_A, and so on.
constexpr std::array<std::string_view, 4> kThresholdKeys = {"GRADE_A", "GRADE_B", "GRADE_C", "GRADE_D"};
constexpr std::string_view kBandWidthKey = "FENSHUDUANJIANGE";

// Suffixes of the ten entries of a question, for slots 1..10.
constexpr std::array<std::string_view, 10> kQuestionSuffixes = {"DA", "Z", "DFL", "A", "B", "C", "D", "E", "F", "G"};

// Returned by reference for out-of-range indices, so slot() can hand out a reference that stays
// valid.
const std::string kEmpty;

bool ValidQuestion(int question) { return question >= 1 && question <= kMaxQuestions; }
bool ValidSlot(int slot) { return slot >= kFirstSlot && slot <= kLastSlot; }

// Builds a DATA key from the question number and a suffix: question 12 with "DFL" gives "12DFL".
std::string QuestionKey(int question, std::string_view suffix)
{
    return FormatInteger(question) + std::string(suffix);
}

} // namespace

// Index 0 and the records above Q exist so that any question 1..kMaxQuestions can be indexed
// without resizing.
AnswerKey::AnswerKey() : m_records(kMaxQuestions + 1) {}

const std::string& AnswerKey::slot(int question, int slot) const
{
    if (!ValidQuestion(question) || !ValidSlot(slot))
        return kEmpty;
    return m_records[static_cast<std::size_t>(question)].texts[static_cast<std::size_t>(slot)];
}

void AnswerKey::setSlot(int question, int slot, std::string text)
{
    // Out-of-range indices are ignored, so a write to question 0 or to slot 12 changes nothing.
    if (!ValidQuestion(question) || !ValidSlot(slot))
        return;
    m_records[static_cast<std::size_t>(question)].texts[static_cast<std::size_t>(slot)] = std::move(text);
}

double AnswerKey::scoreValue(int question) const
{
    const std::string& typed = slot(question, kScoreTextSlot);
    const double value = ParseNumber(typed);
    // A parsed 0 is taken as typed only when the text holds a '0': "0" and "0.0" give 0, while "",
    // "abc" and "-" fall back to defaultScore.
    if (value != 0.0 || typed.find('0') != std::string::npos)
        return value;
    return defaultScore;
}

double AnswerKey::totalScore() const
{
    double total = 0.0;
    // Only questions 1..Q count; records above Q are ignored.
    for (int question = 1; question <= questionCount; ++question)
        total += scoreValue(question);
    return total;
}

bool AnswerKey::insertQuestion(int afterRow)
{
    if (questionCount >= kMaxQuestions)
        return false;
    // afterRow is clamped to 0..Q, so any out-of-range row inserts at the start or at the end.
    afterRow = std::clamp(afterRow, 0, static_cast<int>(questionCount));
    ++questionCount;
    // Copies run from the top down, so no record is overwritten before it has moved. With Q = 3
    // and afterRow = 1, Q becomes 4, records 3 and 2 move to 4 and 3, and record 2 is cleared. The
    // record just above the old Q is overwritten. Because Q was below kMaxQuestions, k never
    // passes the last index.
    for (int k = questionCount; k >= afterRow + 2; --k)
        m_records[static_cast<std::size_t>(k)] = m_records[static_cast<std::size_t>(k - 1)];
    m_records[static_cast<std::size_t>(afterRow + 1)] = Record{};
    return true;
}

void AnswerKey::deleteQuestions(int first, int count)
{
    first = std::max(first, 1);
    // count is cut to the questions from first through Q. A first above Q, or a count of 0 or
    // less, leaves the key unchanged.
    count = std::min(count, questionCount - first + 1);
    if (count <= 0)
        return;
    questionCount = static_cast<std::int16_t>(questionCount - count);
    // With Q = 5, first = 2 and count = 2, Q becomes 3 and records 4 and 5 move to 2 and 3; the
    // old copies of 4 and 5 stay above Q.
    for (int k = first; k <= questionCount; ++k)
        m_records[static_cast<std::size_t>(k)] = m_records[static_cast<std::size_t>(k + count)];
}

bool AnswerKey::moveUp(int row)
{
    if (row < 2 || row > questionCount)
        return false;
    std::swap(m_records[static_cast<std::size_t>(row)], m_records[static_cast<std::size_t>(row - 1)]);
    return true;
}

bool AnswerKey::moveDown(int row)
{
    // Only rows 1..Q-1 have a lower neighbour, so with Q of 0 or 1 this always returns false.
    if (row < 1 || row >= questionCount)
        return false;
    std::swap(m_records[static_cast<std::size_t>(row)], m_records[static_cast<std::size_t>(row + 1)]);
    return true;
}

bool AnswerKey::hasOption(int question, int option) const
{
    if (option < 1 || option > 7)
        return false;
    // An invalid question reads as an empty answer, so it holds no option.
    return answer(question).find(static_cast<char>('0' + option)) != std::string::npos;
}

void AnswerKey::toggleOption(int question, int option)
{
    if (!ValidQuestion(question) || option < 1 || option > 7)
        return;
    std::string digits;
    // The answer is rebuilt from the digits 1..7, so it comes out ascending, without duplicates,
    // and with any other characters dropped: "31" with option 2 toggled becomes "123".
    for (int k = 1; k <= 7; ++k) {
        const bool marked = hasOption(question, k);
        if (k == option ? !marked : marked)
            digits += static_cast<char>('0' + k);
    }
    setSlot(question, kAnswerSlot, std::move(digits));
}

KeyReadOutcome ReadAnswerKey(const IniDocument& file, AnswerKey& key)
{
    KeyReadOutcome outcome;
    // A missing entry reads as "" and therefore as 0.
    const auto number = [&](std::string_view name) { return ParseNumber(file.read(kMainSection, name)); };

    const double position = number(kTemplatePositionKey);
    // A missing or zero position leaves the key's current position unchanged.
    if (position > 0)
        key.templatePosition = ToInt16(position);

    const std::string templateName = file.read(kMainSection, kTemplateNameKey);
    // The name counts only when it starts with a positive number, such as "3 Maths"; "Maths"
    // parses as 0 and leaves templateName empty. key.templateName itself is not set here.
    if (ParseNumber(templateName) > 0)
        outcome.templateName = Trim(templateName);
    outcome.storedTemplateName = Trim(templateName);

    // The standard is kept as rounded, even when it lies outside 0..2.
    key.standard = ToInt16(number(kStandardKey));
    // A count outside 0..500 is a damaged file; keep it within the records.
    key.questionCount = static_cast<std::int16_t>(std::clamp<int>(ToInt16(number(kQuestionCountKey)), 0, kMaxQuestions));
    key.defaultScore = number(kDefaultScoreKey);
    for (std::size_t i = 0; i < kThresholdKeys.size(); ++i)
        key.thresholds[i] = number(kThresholdKeys[i]);
    key.bandWidth = ToInt16(number(kBandWidthKey));
    // ToInt16 saturates first, so a huge band width becomes 32767, while 0, negatives and 0.5
    // (which rounds half to even to 0) become kDefaultBandWidth.
    if (key.bandWidth < 1)
        key.bandWidth = kDefaultBandWidth;

    // With Q = 0 no question entries are read, so the records keep what they held.
    if (key.questionCount > 0) {
        outcome.questionsRead = true;
        // Suffix index s fills slot s + 1, so slots 1..10 are read and slot 11 is never touched.
        for (int q = 1; q <= key.questionCount; ++q)
            for (std::size_t s = 0; s < kQuestionSuffixes.size(); ++s)
                key.setSlot(q, static_cast<int>(s) + kFirstSlot,
                            TrimBlanksAndTabs(file.read(kDataSection, QuestionKey(q, kQuestionSuffixes[s]))));
    }
    return outcome;
}

void WriteAnswerKey(const AnswerKey& key, IniDocument& file)
{
    // Texts first: the entries only view them. One batch writes the same bytes
    // as one write per key, with the file indexed once.
    std::vector<std::pair<std::string, std::string>> main;
    // The position is written as a bare integer; every other number uses the general format with
    // its leading blank.
    main.emplace_back(kTemplatePositionKey, FormatInteger(key.templatePosition));
    // The name restores the template when that template is listed (see the
    // workbench); keys of older installations store no name and rely on the
    // position alone.
    main.emplace_back(kTemplateNameKey, key.templateName);
    main.emplace_back(kStandardKey, FormatGeneral(static_cast<double>(key.standard)));
    main.emplace_back(kQuestionCountKey, FormatGeneral(static_cast<double>(key.questionCount)));
    main.emplace_back(kDefaultScoreKey, FormatGeneral(key.defaultScore));
    for (std::size_t i = 0; i < kThresholdKeys.size(); ++i)
        main.emplace_back(kThresholdKeys[i], FormatGeneral(key.thresholds[i]));
    main.emplace_back(kBandWidthKey, FormatGeneral(static_cast<double>(key.bandWidth)));
    // Neither main nor dataKeys may change between building the entries and the call to writeAll.
    std::vector<std::string> dataKeys;
    dataKeys.reserve(static_cast<std::size_t>(key.questionCount) * kQuestionSuffixes.size());
    for (int q = 1; q <= key.questionCount; ++q)
        for (std::string_view suffix : kQuestionSuffixes)
            dataKeys.push_back(QuestionKey(q, suffix));

    std::vector<IniDocument::Entry> entries;
    entries.reserve(main.size() + dataKeys.size());
    for (const auto& [name, value] : main)
        entries.push_back({kMainSection, name, value});
    // next walks dataKeys in the same question-and-suffix order in which the keys were built.
    std::size_t next = 0;
    for (int q = 1; q <= key.questionCount; ++q)
        for (std::size_t s = 0; s < kQuestionSuffixes.size(); ++s)
            entries.push_back({kDataSection, dataKeys[next++], key.slot(q, static_cast<int>(s) + kFirstSlot)});
    file.writeAll(entries);
}

std::optional<Failure> CheckAnswerKey(const IniDocument& document, const std::filesystem::path& file)
{
    const auto refuse = [&](const std::string& what) {
        return MakeFailure(FailureCode::BadFormat, file.string() + ": " + what);
    };
    const std::string_view mainKeys[] = {kTemplatePositionKey, kTemplateNameKey, kStandardKey, kQuestionCountKey,
                                         kDefaultScoreKey,     kThresholdKeys[0], kThresholdKeys[1],
                                         kThresholdKeys[2],    kThresholdKeys[3], kBandWidthKey};
    // A document with none of the ten main keys is refused as foreign before any range is checked.
    if (std::none_of(std::begin(mainKeys), std::end(mainKeys),
                     [&](std::string_view name) { return document.find(kMainSection, name).has_value(); }))
        return refuse("has no entries in section [main]: it is not an answer key");
    struct Range {
        std::string_view key;
        double minimum, maximum;
    };
    // The bounds apply to parsed values before rounding. -0.5..2.5 admits exactly the values that
    // round half to even to 0..2, and kMaxQuestions + 0.5 admits 500.5, which rounds to 500. A
    // negative count passes because reading clamps it to 0. The band width's upper bound is the
    // int16 maximum, and values below 1 become the default.
    const Range ranges[] = {
        {kStandardKey, -0.5, 2.5},
        {kQuestionCountKey, -32768, kMaxQuestions + 0.5},
        {kDefaultScoreKey, 0, kMaxQuestionScore},
        {kThresholdKeys[0], -1e9, 1e9},
        {kThresholdKeys[1], -1e9, 1e9},
        {kThresholdKeys[2], -1e9, 1e9},
        {kThresholdKeys[3], -1e9, 1e9},
        {kBandWidthKey, -1e9, 32767},
    };
    // Only the first failing entry is reported. A missing entry reads as "" and passes whenever 0
    // lies in its range.
    for (const Range& range : ranges)
        if (const std::string problem = NumberProblem(document.read(kMainSection, range.key), range.minimum, range.maximum);
            !problem.empty())
            return refuse(std::string(range.key) + " " + problem);
    // Q is derived exactly as ReadAnswerKey derives it, so the qZ entries checked are the ones
    // that will be read.
    const int questions = std::clamp<int>(ToInt16(ParseNumber(document.read(kMainSection, kQuestionCountKey))), 0,
                                          kMaxQuestions);
    for (int q = 1; q <= questions; ++q) {
        const std::string name = QuestionKey(q, "Z");
        if (const std::string problem = NumberProblem(document.read(kDataSection, name), 0, kMaxQuestionScore);
            !problem.empty())
            return refuse(name + " " + problem);
    }
    return std::nullopt;
}

KeyReadOutcome LoadAnswerKey(const std::filesystem::path& file, AnswerKey& key)
{
    auto bytes = ReadFileBytes(file, FileKind::Ini);
    KeyReadOutcome refused;
    if (!bytes) {
        // A missing file is not refused: an empty document is read, which resets the main fields
        // while Q reads as 0, so the records stay.
        if (bytes.error().code == FailureCode::FileNotFound)
            return ReadAnswerKey(IniDocument(), key);
        refused.refused = bytes.error();
        return refused;
    }
    // Non-text content is refused before any decoding or parsing.
    if (const std::string reason = NotTextReason(*bytes); !reason.empty()) {
        refused.refused = MakeFailure(FailureCode::BadFormat, file.string() + ": " + reason);
        return refused;
    }
    if (HasUtf16Bom(*bytes))
        *bytes = DecodeText(*bytes);
    const IniDocument document(std::move(*bytes));
    // The check covers the whole document before ReadAnswerKey runs, so a refused file changes
    // nothing in key.
    if (auto failure = CheckAnswerKey(document, file)) {
        refused.refused = std::move(*failure);
        return refused;
    }
    return ReadAnswerKey(document, key);
}

Result<void> SaveAnswerKey(const AnswerKey& key, const std::filesystem::path& file)
{
    // Starting from the existing file keeps the entries WriteAnswerKey does not write, such as
    // questions above Q.
    IniDocument document = IniDocument::Load(file);
    WriteAnswerKey(key, document);
    // Any failed save is reported as WriteFailed, with the path as its detail.
    if (!document.save(file))
        return MakeFailure(FailureCode::WriteFailed, file.string());
    return {};
}

} // namespace tallyon

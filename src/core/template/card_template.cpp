#include "template/card_template.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "common/files.h"
#include "common/text.h"
#include "common/value_checks.h"
#include "shell/data_folder.h"
#include "shell/ini.h"
#include "shell/language.h"

namespace tallyon {

namespace fs = std::filesystem;

namespace {

// Shown when a template file is damaged or describes more than the model holds.
constexpr LangKey kTemplateRefusedKey = LangKey{"main", "DATIKAWENJIANWUXIAO"};

constexpr std::string_view kMainSection = "MAIN";
constexpr std::string_view kExamSection = "KAOHAOWEIZHI";
constexpr std::string_view kAnswerSection = "DAANWEIZHI";
constexpr std::string_view kItemSectionPrefix = "ADD_IN_";
constexpr std::string_view kVerticalMark = "CHUIZHI";

// Cells of one exam-number digit: the ten digits.
constexpr int kDigitCells = 10;

// Attribute slots of an item field (see ItemField).
enum ItemSlot {
    kSlotName = 0,
    kSlotFieldNumber = 1,
    kSlotSingle = 2,
    kSlotType2 = 3,
    kSlotCombineRule = 4,
    kSlotOptionCount = 5,
    kSlotAspect = 6,
    kSlotX = 7,
    kSlotY = 8,
    kSlotFirstLabel = 10,
};

Failure Refuse(std::string detail)
{
    return MakeFailure(FailureCode::LimitExceeded, std::move(detail), std::string(kTemplateRefusedKey.key));
}

// Text keys whose default applies only when the key is missing.
std::string TextOr(const IniDocument& file, std::string_view section, std::string_view key, std::string_view fallback)
{
    return Trim(file.find(section, key).value_or(std::string(fallback)));
}

// Every number of a template is read leniently and rounded to 16 bits.
std::int16_t Number(const IniDocument& file, std::string_view section, std::string_view key)
{
    return ToInt16(ParseNumber(file.read(section, key)));
}

bool InRange(int coord) { return coord >= kMinGridCoord && coord <= kMaxGridCoord; }

// Checks the cells first + p for p in from..to along a row (or down a column
// when `vertical`): the reader samples every one of them.
std::optional<Failure> CheckCells(const std::string& what, GridPos first, int from, int to, bool vertical)
{
    const int fixed = vertical ? first.col : first.row;
    const int start = (vertical ? first.row : first.col) + from;
    const int end = (vertical ? first.row : first.col) + to;
    if (InRange(fixed) && InRange(start) && InRange(end))
        return std::nullopt;
    const std::string cells = vertical ? "column " + std::to_string(fixed) + ", rows " : "row " + std::to_string(fixed) + ", columns ";
    return Refuse(what + ": cells at " + cells + std::to_string(start) + ".." + std::to_string(end) +
                  " lie outside the grid range -20..100");
}

std::optional<Failure> CheckCount(const std::string& what, int value, int minimum, int maximum)
{
    if (value >= minimum && value <= maximum)
        return std::nullopt;
    return Refuse(what + " is " + std::to_string(value) + "; a template holds " + std::to_string(minimum) + ".." +
                  std::to_string(maximum));
}

GridPos ReadPos(const IniDocument& file, std::string_view section, int index)
{
    const std::string number = std::to_string(index);
    return GridPos{Number(file, section, number + "X"), Number(file, section, number + "Y")};
}

DigitStart ParseDigitStart(std::string_view text)
{
    if (text == "0")
        return DigitStart::Zero;
    if (text == "1")
        return DigitStart::One;
    if (text == "9")
        return DigitStart::Nine;
    return DigitStart::Other;
}

// Items are read in the file's order: "NAME" and "FIELDS" of every item first,
// then, item by item and field by field, the item-level keys, the field's
// position and the option labels.
std::optional<Failure> ReadItems(const IniDocument& file, int itemCount, std::vector<AdditionalItem>& items)
{
    items.resize(static_cast<std::size_t>(itemCount));
    for (int i = 0; i < itemCount; ++i) {
        const std::string section = std::string(kItemSectionPrefix) + std::to_string(i + 1);
        AdditionalItem& item = items[static_cast<std::size_t>(i)];
        item.name = file.read(section, "NAME");
        item.fieldCount = Number(file, section, "FIELDS");
        if (auto failure = CheckCount("item " + std::to_string(i + 1) + " field count", item.fieldCount, 0, kMaxItemFields))
            return failure;
    }
    for (int i = 0; i < itemCount; ++i) {
        const std::string section = std::string(kItemSectionPrefix) + std::to_string(i + 1);
        const std::string what = "item " + std::to_string(i + 1);
        AdditionalItem& item = items[static_cast<std::size_t>(i)];
        const std::string singleText = file.read(section, "SINGLE");
        const std::string type2Text = file.read(section, "TYPE2");
        const std::string ruleText = file.read(section, "EVALUATION2");
        const std::string optionText = file.read(section, "option");
        const std::string aspectText = file.read(section, "aspect");
        item.single = singleText;
        item.type2 = type2Text;
        item.combineRule = ToInt16(ParseNumber(ruleText));
        item.optionCount = ToInt16(ParseNumber(optionText));
        item.runsDown = ToInt16(ParseNumber(aspectText)) == 1;
        // An item without fields is never read, so its option count does not matter
        // unless it exceeds the label table.
        if (auto failure = CheckCount(what + " option count", item.optionCount, item.fieldCount > 0 ? 1 : 0, kMaxItemOptions))
            return failure;
        item.labels.resize(static_cast<std::size_t>(item.optionCount));
        for (int k = 0; k < item.optionCount; ++k)
            item.labels[static_cast<std::size_t>(k)] = file.read(section, std::to_string(k + 1));

        item.fields.resize(static_cast<std::size_t>(item.fieldCount));
        for (int j = 0; j < item.fieldCount; ++j) {
            ItemField& field = item.fields[static_cast<std::size_t>(j)];
            const std::string number = std::to_string(j + 1);
            field.attributes[kSlotName] = item.name;
            field.attributes[kSlotFieldNumber] = number;
            field.attributes[kSlotSingle] = singleText;
            field.attributes[kSlotType2] = type2Text;
            field.attributes[kSlotCombineRule] = ruleText;
            field.attributes[kSlotOptionCount] = optionText;
            field.attributes[kSlotAspect] = aspectText;
            field.attributes[kSlotX] = file.read(section, number + "X");
            field.attributes[kSlotY] = file.read(section, number + "Y");
            for (int k = 0; k < item.optionCount; ++k)
                field.attributes[static_cast<std::size_t>(kSlotFirstLabel + k)] = item.labels[static_cast<std::size_t>(k)];
            field.first = GridPos{ToInt16(ParseNumber(field.attributes[kSlotX])), ToInt16(ParseNumber(field.attributes[kSlotY]))};
            // The cell before the first option is sampled as the field's label cell.
            if (auto failure = CheckCells(what + " field " + number, field.first, -1, item.optionCount - 1, item.runsDown))
                return failure;
        }
    }
    return std::nullopt;
}

// Values no template writer produces and no person means, refused before the
// lenient reading below would turn them into something else: "NaN" or "inf"
// in a number, a count or position beyond 16 bits, and a template with
// questions or exam-number digits but none of their positions (a file without
// its [DAANWEIZHI] or [KAOHAOWEIZHI] section would read every position as 0).
std::optional<Failure> CheckTemplateValues(const IniDocument& file)
{
    // Counts beyond 16 bits would be cut to 32767 and pass the checks of the
    // model; positions beyond them fail those checks as they are.
    const auto check = [&](std::string_view section, const std::string& key, double limit) -> std::optional<Failure> {
        if (const std::string problem = NumberProblem(file.read(section, key), -limit - 1, limit); !problem.empty())
            return Refuse("[" + std::string(section) + "] " + key + " " + problem);
        return std::nullopt;
    };
    for (const char* key : {"ADD_IN", "BIAOTOUHANGSHU", "SHUIPINGDANYUANGESHU", "CHUIZHIDANYUANGESHU",
                            "KAOHAOWEISHU", "MEITIXUANXIANGSHU", "DTK_ZONGTISHU"})
        if (auto failure = check(kMainSection, key, INT16_MAX))
            return failure;
    const struct {
        std::string_view section;
        const char* countKey;
        const char* what;
    } positions[] = {{kExamSection, "KAOHAOWEISHU", "exam-number digits"},
                     {kAnswerSection, "DTK_ZONGTISHU", "questions"}};
    for (const auto& list : positions) {
        const int count = std::clamp<int>(Number(file, kMainSection, list.countKey), 0, INT16_MAX);
        bool any = false;
        for (int i = 1; i <= count; ++i) {
            const std::string number = std::to_string(i);
            for (const std::string& key : {number + "X", number + "Y"}) {
                any = any || file.find(list.section, key).has_value();
                if (auto failure = check(list.section, key, 1e300))
                    return failure;
            }
        }
        if (count > 0 && !any)
            return Refuse("no positions of its " + std::to_string(count) + " " + list.what + " (section ["
                          + std::string(list.section) + "] is missing)");
    }
    return std::nullopt;
}

Result<CardTemplate> ParseDocument(const IniDocument& file, std::string name)
{
    if (auto failure = CheckTemplateValues(file))
        return *failure;
    CardTemplate result;
    result.name = std::move(name);

    const int itemCount = Number(file, kMainSection, "ADD_IN");
    if (auto failure = CheckCount("additional item count", itemCount, 0, kMaxAdditionalItems))
        return *failure;
    if (auto failure = ReadItems(file, itemCount, result.items))
        return *failure;

    result.headerRows = Number(file, kMainSection, "BIAOTOUHANGSHU");
    result.columns = Number(file, kMainSection, "SHUIPINGDANYUANGESHU");
    result.rows = Number(file, kMainSection, "CHUIZHIDANYUANGESHU");
    result.digits = Number(file, kMainSection, "KAOHAOWEISHU");
    result.options = Number(file, kMainSection, "MEITIXUANXIANGSHU");
    result.examDirection = TextOr(file, kMainSection, "KAOHAOFANGXIANG", "0");
    result.answerDirection = TextOr(file, kMainSection, "DAANFANGXIANG", "0");
    result.digitStartText = TextOr(file, kMainSection, "DAANCHUSHIZHI", "0");
    result.questions = Number(file, kMainSection, "DTK_ZONGTISHU");
    result.examVertical = result.examDirection.find(kVerticalMark) != std::string::npos;
    result.answersVertical = result.answerDirection.find(kVerticalMark) != std::string::npos;
    result.digitStart = ParseDigitStart(result.digitStartText);

    // The grid is laid out between grid lines -h .. V + h across the rows and
    // 0 .. H across the columns, and every line must have a place in the
    // -20..100 tables of the reader.
    const int h = result.headerRows;
    if (auto failure = CheckCount("header row count", h, 0, -kMinGridCoord))
        return *failure;
    if (auto failure = CheckCount("horizontal cell count", result.columns, 2, kMaxGridCoord))
        return *failure;
    if (auto failure = CheckCount("vertical cell count", result.rows, 2, kMaxGridCoord))
        return *failure;
    if (result.rows + h > kMaxGridCoord)
        return Refuse("vertical cell count " + std::to_string(result.rows) + " plus " + std::to_string(h) +
                      " header rows exceeds " + std::to_string(kMaxGridCoord) + " grid lines");
    if (auto failure = CheckCount("exam-number digit count", result.digits, 0, INT16_MAX))
        return *failure;
    if (auto failure = CheckCount("options per question", result.options, 0, INT16_MAX))
        return *failure;
    if (auto failure = CheckCount("question count", result.questions, 0, INT16_MAX))
        return *failure;

    result.examPositions.resize(static_cast<std::size_t>(result.digits));
    for (int d = 1; d <= result.digits; ++d) {
        const GridPos pos = ReadPos(file, kExamSection, d);
        result.examPositions[static_cast<std::size_t>(d - 1)] = pos;
        if (auto failure = CheckCells("exam-number digit " + std::to_string(d), pos, 0, kDigitCells - 1, result.examVertical))
            return *failure;
    }
    result.answerPositions.resize(static_cast<std::size_t>(result.questions));
    for (int q = 1; q <= result.questions; ++q) {
        const GridPos pos = ReadPos(file, kAnswerSection, q);
        result.answerPositions[static_cast<std::size_t>(q - 1)] = pos;
        // The cell before the first option is the question's label cell.
        if (auto failure = CheckCells("question " + std::to_string(q), pos, -1, result.options - 1, result.answersVertical))
            return *failure;
    }
    return result;
}

} // namespace

Result<CardTemplate> ParseCardTemplate(std::string_view iniText, std::string name)
{
    return ParseDocument(IniDocument(std::string(iniText)), std::move(name));
}

Result<CardTemplate> LoadCardTemplateFile(const fs::path& file)
{
    auto bytes = ReadFileBytes(file, FileKind::Ini);
    if (!bytes)
        return bytes.error();
    if (const std::string reason = NotTextReason(*bytes); !reason.empty())
        return MakeFailure(FailureCode::BadFormat, file.filename().string() + ": " + reason,
                           std::string(kTemplateRefusedKey.key));
    if (HasUtf16Bom(*bytes))
        *bytes = DecodeText(*bytes);
    // Parsed from the file's own bytes, so a GB18030 template keeps the
    // character boundaries of its 255-byte values.
    auto parsed = ParseDocument(IniDocument(std::move(*bytes)), file.stem().string());
    if (!parsed) {
        Failure failure = parsed.error();
        failure.detail = file.filename().string() + ": " + failure.detail;
        return failure;
    }
    return parsed;
}

Result<CardTemplate> LoadCardTemplate(const fs::path& dataFolder, std::string_view name)
{
    const std::string trimmed = Trim(name);
    if (!IsPlainFileName(trimmed))
        return MakeFailure(FailureCode::InvalidName, "template name \"" + trimmed + "\" is not a plain file name");
    const fs::path file = DataFolder(dataFolder).resolve(std::string(kTemplatesFolder) + "/" + trimmed + ".DTK");
    auto loaded = LoadCardTemplateFile(file);
    if (loaded)
        loaded->name = trimmed;
    return loaded;
}

} // namespace tallyon

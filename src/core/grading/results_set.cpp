#include "grading/results_set.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <limits>
#include <unordered_map>

#include "common/files.h"
#include "common/text.h"
#include "grading/quoted_fields.h"

namespace tallyon {

namespace {

std::string ReadText(const std::filesystem::path& file)
{
    auto bytes = ReadFileBytes(file);
    return bytes ? DecodeText(*bytes) : std::string();
}

// Calls `line` for every line of `text` (CR LF, LF or CR ends a line; a final
// line end starts no further line). Returns the number of lines.
template <class Fn>
int ForEachLine(std::string_view text, Fn&& line)
{
    int count = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t end = text.find_first_of("\r\n", i);
        if (end == std::string_view::npos)
            end = text.size();
        line(++count, text.substr(i, end - i));
        i = end;
        if (i < text.size() && text[i] == '\r') {
            ++i;
            if (i < text.size() && text[i] == '\n')
                ++i;
        } else if (i < text.size()) {
            ++i; // a line feed
        }
    }
    return count;
}

// Calls `field` for each comma-separated field of a line, numbered from 1.
template <class Fn>
void ForEachField(std::string_view line, Fn&& field)
{
    int number = 0;
    std::size_t i = 0;
    while (true) {
        const std::size_t comma = line.find(',', i);
        const std::size_t end = comma == std::string_view::npos ? line.size() : comma;
        field(++number, line.substr(i, end - i));
        if (comma == std::string_view::npos)
            return;
        i = comma + 1;
    }
}

std::string_view TrimView(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// A value in single precision; beyond its range the largest float of that sign,
// as the lenient parse saturates (an infinity would be written as "Inf", which
// reads back as 0).
float ToScore(double value)
{
    return static_cast<float>(std::clamp<double>(value, std::numeric_limits<float>::lowest(),
                                                 std::numeric_limits<float>::max()));
}

// The lenient numeric value of a score field in single precision. Plain
// decimals (what the writer produces) take a fast exact path.
float ParseScore(std::string_view field)
{
    const std::string_view text = TrimView(field);
    if (!text.empty()) {
        const std::size_t digitAt = text[0] == '-' ? 1 : 0;
        if (digitAt < text.size() && ((text[digitAt] >= '0' && text[digitAt] <= '9') || text[digitAt] == '.')) {
            double value = 0;
            const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
            if (error == std::errc() && end == text.data() + text.size())
                return ToScore(value);
        }
    }
    return ToScore(ParseNumber(field));
}

std::vector<MergedResults::Row> ParseMergedRows(std::string_view text)
{
    std::vector<MergedResults::Row> rows;
    for (auto& fields : ParseRecords(text)) {
        if (static_cast<int>(rows.size()) >= kMaxMergedRows)
            break;
        MergedResults::Row row;
        for (std::size_t c = 0; c < fields.size() && c < kMergedStoredColumns; ++c)
            row[c + 1] = std::move(fields[c]);
        rows.push_back(std::move(row));
    }
    return rows;
}

// The grading list's records: statuses in any shipped language (or the
// current one) come back as their enum, a card score as its number.
std::vector<GradedCard> ParseListRows(std::string_view text, const StatusTexts& texts)
{
    std::vector<GradedCard> cards;
    for (auto& fields : ParseRecords(text)) {
        if (static_cast<int>(cards.size()) >= kMaxGradingRows)
            break;
        fields.resize(kGradingStoredColumns);
        const auto field = [&](int column) -> std::string& { return fields[static_cast<std::size_t>(column - 1)]; };
        GradedCard card;
        card.image = std::move(field(kImageColumn));
        card.status = StatusFromText(field(kStatusColumn), texts);
        if (card.status == GradingStatus::Unrecognised)
            card.unrecognisedStatus = field(kStatusColumn);
        card.examNumber = std::move(field(kExamNumberColumn));
        if (!Trim(field(kCardScoreColumn)).empty())
            card.score = ParseNumber(field(kCardScoreColumn));
        int lastItem = kGradingStoredColumns;
        while (lastItem >= kFirstItemColumn && field(lastItem).empty())
            --lastItem;
        for (int column = kFirstItemColumn; column <= lastItem; ++column)
            card.items.push_back(std::move(field(column)));
        cards.push_back(std::move(card));
    }
    return cards;
}

std::string FormatListRecords(const GradingList& list, const StatusTexts& texts)
{
    std::string out;
    std::vector<std::string> cells(kGradingStoredColumns);
    std::vector<std::string_view> fields(kGradingStoredColumns);
    for (int r = 1; r <= list.rowCount(); ++r) {
        const GradedCard& card = list.card(r);
        for (int c = 1; c <= kGradingStoredColumns; ++c)
            cells[static_cast<std::size_t>(c - 1)] = GradingCellText(card, c, texts);
        cells[0] = Trim(cells[0]);
        for (std::size_t c = 0; c < cells.size(); ++c)
            fields[c] = cells[c];
        AppendQuotedRecord(out, fields);
    }
    return out;
}

template <class Table>
std::string FormatRecords(const Table& table, int rows, int columns)
{
    std::string out;
    std::vector<std::string_view> fields(static_cast<std::size_t>(columns));
    for (int r = 1; r <= rows; ++r) {
        const std::string first = Trim(table.cell(r, 1));
        fields[0] = first;
        for (int c = 2; c <= columns; ++c)
            fields[static_cast<std::size_t>(c - 1)] = table.cell(r, c);
        AppendQuotedRecord(out, fields);
    }
    return out;
}

} // namespace

std::string ResultsBaseName(std::string_view entry)
{
    const std::size_t at = FindIgnoreCase(entry, ".CHO");
    return std::string(at == std::string_view::npos ? entry : entry.substr(0, at));
}

ResultsSetPaths ResultsPaths(const DataFolder& data, std::string_view base)
{
    const std::string stem = std::string(kResultsFolder) + "/" + std::string(base);
    return ResultsSetPaths{data.resolve(stem + ".CHO"), data.resolve(stem + ".txt"), data.resolve(stem + ".DAN"),
                           data.resolve(stem + ".FEN"), data.resolve(stem + ".JAN")};
}

std::string FormatAnswerLines(const AnswerMatrix& answers, int rows)
{
    std::string out;
    out.reserve(static_cast<std::size_t>(rows) * (kMatrixQuestions + 8));
    for (int r = 1; r <= rows; ++r) {
        for (int q = 1; q <= kMatrixQuestions; ++q) {
            if (q > 1)
                out += ',';
            if (answers.isCanonical(r, q)) {
                const std::uint8_t mask = answers.optionMask(r, q);
                for (int k = 0; k < 7; ++k)
                    if (mask & (1u << k))
                        out += static_cast<char>('1' + k);
            } else {
                out += answers.at(r, q);
            }
        }
        out += "\r\n";
    }
    return out;
}

std::string FormatScoreLines(const ScoreMatrix& scores, int rows)
{
    // Scores take few distinct values; each is formatted once.
    std::unordered_map<std::uint32_t, std::string> formatted;
    std::string out;
    out.reserve(static_cast<std::size_t>(rows) * kMatrixQuestions * 3);
    for (int r = 1; r <= rows; ++r) {
        for (int q = 1; q <= kMatrixQuestions; ++q) {
            if (q > 1)
                out += ',';
            const float score = scores.at(r, q);
            std::uint32_t bits = 0;
            std::memcpy(&bits, &score, sizeof bits);
            auto found = formatted.find(bits);
            if (found == formatted.end())
                found = formatted.emplace(bits, FormatGeneral(score)).first;
            out += found->second;
        }
        out += "\r\n";
    }
    return out;
}

int ParseAnswerLines(std::string_view text, AnswerMatrix& answers)
{
    return ForEachLine(text, [&](int row, std::string_view line) {
        if (row > kMaxGradingRows)
            return; // rows beyond the grading list's capacity hold no card
        ForEachField(line, [&](int q, std::string_view field) {
            if (q <= kMatrixQuestions)
                answers.set(row, q, TrimView(field));
        });
    });
}

int ParseScoreLines(std::string_view text, ScoreMatrix& scores)
{
    return ForEachLine(text, [&](int row, std::string_view line) {
        if (row > kMaxGradingRows)
            return;
        ForEachField(line, [&](int q, std::string_view field) {
            if (q <= kMatrixQuestions)
                scores.set(row, q, ParseScore(field));
        });
    });
}

Result<void> SaveResultsSet(const ResultsSetPaths& paths, const ResultsTables& tables)
{
    const int n = tables.merged.rowCount();
    const int g = tables.list.rowCount();
    // Every graded card keeps its answers and scores, also below the merged rows.
    const int matrixRows = std::max(n, g);
    // The key copy is edited in place, as a key file is.
    IniDocument key = IniDocument::Load(paths.key);
    WriteAnswerKey(tables.key, key);
    // The five files are replaced together: a failed save leaves the old set
    // whole rather than a mix of old and new files.
    return WriteFilesAtomic({
        {paths.merged, FormatRecords(tables.merged, n, kMergedStoredColumns)},
        {paths.key, key.bytes()},
        {paths.answers, FormatAnswerLines(tables.answers, matrixRows)},
        {paths.scores, FormatScoreLines(tables.scores, matrixRows)},
        {paths.list, FormatListRecords(tables.list, tables.statusTexts)},
    });
}

KeyReadOutcome LoadResultsSet(const ResultsSetPaths& paths, const ResultsTables& tables)
{
    tables.merged.assign(ParseMergedRows(ReadText(paths.merged)));
    const KeyReadOutcome key = LoadAnswerKey(paths.key, tables.key);
    if (key.questionsRead)
        tables.scores.clear();
    ParseAnswerLines(ReadText(paths.answers), tables.answers);
    ParseScoreLines(ReadText(paths.scores), tables.scores);
    tables.list.assign(ParseListRows(ReadText(paths.list), tables.statusTexts));
    return key;
}

} // namespace tallyon

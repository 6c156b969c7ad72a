#include "grading/results_set.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <optional>
#include <system_error>
#include <thread>
#include <unordered_map>

#include "common/files.h"
#include "common/text.h"
#include "grading/quoted_fields.h"
#include "grading/review_file.h"
#include "shell/ini.h"

namespace tallyon {

namespace {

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

std::vector<MergedResults::Row> ParseMergedRows(std::vector<std::vector<std::string>> records)
{
    std::vector<MergedResults::Row> rows;
    for (auto& fields : records) {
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
std::vector<GradedCard> ParseListRows(std::vector<std::vector<std::string>> records, const StatusTexts& texts)
{
    std::vector<GradedCard> cards;
    for (auto& fields : records) {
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
                           data.resolve(stem + ".FEN"), data.resolve(stem + ".JAN"),
                           data.resolve(stem + std::string(kReviewFileExtension))};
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

namespace {

namespace fs = std::filesystem;

// The commit record of a set: B.SET beside its members, written last by a save
// and replaced as one file, so it names either the old or the new generation:
//   TALLYON-RESULTS-SET 1
//   GENERATION 7
//   MEMBER .txt 1234 9f3a...   (extension, size in bytes, ContentHash of the bytes)
//   ... one MEMBER line per member file ...
//   END
// Lines end in CR LF. A reader ignores lines it does not know, and a member it
// does not know is checked like the others, so a later member file can be
// listed without a new format.
constexpr std::string_view kRecordMagic = "TALLYON-RESULTS-SET 1";
constexpr std::string_view kRecordExtension = ".SET";

// FNV-1a taken over 64-bit little-endian words (the last one padded with
// zeros) and the length: a checksum against damage and mixed saves, not
// against someone forging a file, and eight times faster than byte by byte.
std::uint64_t ContentHash(std::string_view bytes)
{
    std::uint64_t hash = 14695981039346656037ull;
    std::size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        std::uint64_t word = 0;
        for (int k = 7; k >= 0; --k)
            word = (word << 8) | static_cast<unsigned char>(bytes[i + static_cast<std::size_t>(k)]);
        hash = (hash ^ word) * 1099511628211ull;
    }
    std::uint64_t last = 0;
    for (std::size_t k = bytes.size(); k > i; --k)
        last = (last << 8) | static_cast<unsigned char>(bytes[k - 1]);
    hash = (hash ^ last) * 1099511628211ull;
    return (hash ^ bytes.size()) * 1099511628211ull;
}

struct RecordMember {
    std::string extension;
    std::uint64_t size = 0;
    std::uint64_t hash = 0;
};

struct CommitRecord {
    std::uint64_t generation = 0;
    std::vector<RecordMember> members;
};

std::string FormatRecord(const CommitRecord& record)
{
    std::string out = std::string(kRecordMagic) + "\r\n";
    out += "GENERATION " + std::to_string(record.generation) + "\r\n";
    for (const RecordMember& member : record.members) {
        char line[96];
        std::snprintf(line, sizeof line, " %" PRIu64 " %016" PRIx64 "\r\n", member.size, member.hash);
        out += "MEMBER " + member.extension + line;
    }
    out += "END\r\n";
    return out;
}

std::optional<CommitRecord> ParseRecord(std::string_view text)
{
    CommitRecord record;
    bool magic = false, end = false;
    ForEachLine(text, [&](int number, std::string_view line) {
        const std::string fields = std::string(line);
        if (number == 1) {
            magic = line == kRecordMagic;
            return;
        }
        char word[16] = {}, extension[16] = {};
        std::uint64_t a = 0, b = 0;
        if (std::sscanf(fields.c_str(), "GENERATION %" SCNu64, &a) == 1) {
            record.generation = a;
        } else if (std::sscanf(fields.c_str(), "MEMBER %15s %" SCNu64 " %" SCNx64, extension, &a, &b) == 3) {
            record.members.push_back({extension, a, b});
        } else if (std::sscanf(fields.c_str(), "%15s", word) == 1 && std::string_view(word) == "END") {
            end = true;
        }
    });
    if (!magic || !end)
        return std::nullopt;
    return record;
}

// The set's files: the five members by extension, with their paths.
struct Member {
    std::string extension;
    fs::path file;
    FileKind kind;
    bool optional = false; // a set of an older version does not have it
};

std::string BaseOf(const ResultsSetPaths& paths)
{
    return paths.key.stem().string();
}

fs::path FolderOf(const ResultsSetPaths& paths)
{
    return paths.key.has_parent_path() ? paths.key.parent_path() : fs::path(".");
}

std::vector<Member> Members(const ResultsSetPaths& paths)
{
    return {{".txt", paths.merged, FileKind::RecordTable},
            {".CHO", paths.key, FileKind::Ini},
            {".DAN", paths.answers, FileKind::RecordMatrix},
            {".FEN", paths.scores, FileKind::RecordMatrix},
            {".JAN", paths.list, FileKind::RecordTable},
            {std::string(kReviewFileExtension),
             paths.review.empty() ? FolderOf(paths) / (BaseOf(paths) + std::string(kReviewFileExtension)) : paths.review,
             FileKind::RecordTable, true}};
}

fs::path RecordPath(const ResultsSetPaths& paths)
{
    return FolderOf(paths) / (BaseOf(paths) + std::string(kRecordExtension));
}

// Where a save stages the new bytes of a member before the commit record names
// them: a hidden file beside it, numbered by the generation.
fs::path StagedPath(const ResultsSetPaths& paths, const std::string& extension, std::uint64_t generation)
{
    return FolderOf(paths) / ("." + BaseOf(paths) + extension + ".g" + std::to_string(generation));
}

fs::path MemberPath(const ResultsSetPaths& paths, const std::string& extension)
{
    for (const Member& member : Members(paths))
        if (member.extension == extension)
            return member.file;
    return FolderOf(paths) / (BaseOf(paths) + extension);
}

FileKind KindOf(const std::string& extension)
{
    if (extension == ".CHO")
        return FileKind::Ini;
    if (extension == ".DAN" || extension == ".FEN")
        return FileKind::RecordMatrix;
    return FileKind::RecordTable;
}

bool Matches(const std::string& bytes, const RecordMember& member)
{
    return bytes.size() == member.size && ContentHash(bytes) == member.hash;
}

Failure Damaged(const fs::path& file, const std::string& reason)
{
    return MakeFailure(FailureCode::BadFormat, file.string() + ": " + reason);
}

// The bytes of every member of the set as the last commit left them, without
// changing a file: a member the commit record names is taken from the file when
// it matches the record, else from its staged copy when that matches (a save
// stopped after its record was written; the next save finishes it). Without a
// record (a set of an older version) the files are taken as they are.
Result<std::map<std::string, std::string>> ReadCommittedMembersOnce(const ResultsSetPaths& paths, bool& mismatch)
{
    mismatch = false;
    std::map<std::string, std::string> bytes;
    std::optional<CommitRecord> record;
    const fs::path recordFile = RecordPath(paths);
    if (auto text = ReadFileBytes(recordFile, FileKind::Ini); text) {
        record = ParseRecord(*text);
        if (!record)
            return Damaged(recordFile, "the commit record of the set is damaged");
    } else if (text.error().code != FailureCode::FileNotFound) {
        return text.error();
    }

    for (const Member& member : Members(paths)) {
        auto read = ReadFileBytes(member.file, member.kind);
        if (!read && member.optional && read.error().code == FailureCode::FileNotFound)
            continue; // kept by newer versions only; a record that names it still checks it
        if (!read) {
            if (read.error().code == FailureCode::FileNotFound && !record)
                return Damaged(member.file, "is missing: the set is incomplete");
            if (read.error().code != FailureCode::FileNotFound)
                return read.error();
            continue; // a committed member may still be staged only
        }
        bytes[member.extension] = std::move(*read);
    }
    if (!record)
        return bytes;

    // Members that match the record, and those that match neither file nor
    // staged copy. A set rewritten whole by a program that does not keep the
    // record (an older version) matches it nowhere: the record is then stale.
    int matching = 0;
    std::vector<std::string> unmatched;
    bool anyStaged = false;
    for (const RecordMember& member : record->members) {
        const auto found = bytes.find(member.extension);
        if (found != bytes.end() && Matches(found->second, member)) {
            ++matching;
            continue;
        }
        const fs::path staged = StagedPath(paths, member.extension, record->generation);
        if (auto copy = ReadFileBytes(staged, KindOf(member.extension)); copy && Matches(*copy, member)) {
            bytes[member.extension] = std::move(*copy);
            anyStaged = true;
            ++matching;
            continue;
        }
        unmatched.push_back(member.extension);
    }
    // An optional member the record does not name is a leftover of another save.
    for (const Member& member : Members(paths))
        if (member.optional
            && std::none_of(record->members.begin(), record->members.end(),
                            [&](const RecordMember& m) { return m.extension == member.extension; }))
            bytes.erase(member.extension);
    if (unmatched.empty())
        return bytes;
    // The record is stale when none of the four record files matches it: the
    // whole set was saved since by a writer that keeps no record (the key copy
    // alone can come out the same).
    const bool stale = !anyStaged && std::all_of(record->members.begin(), record->members.end(), [&](const RecordMember& m) {
        return m.extension == ".CHO"
               || std::find(unmatched.begin(), unmatched.end(), m.extension) != unmatched.end();
    });
    if (stale) {
        for (const Member& member : Members(paths))
            if (!member.optional && !bytes.count(member.extension))
                return Damaged(member.file, "is missing: the set is incomplete");
        // A writer that keeps no record keeps no review file either: one left
        // beside the set belongs to an earlier save.
        for (const Member& member : Members(paths))
            if (member.optional)
                bytes.erase(member.extension);
        return bytes;
    }
    mismatch = true;
    const fs::path file = MemberPath(paths, unmatched.front());
    return Damaged(file, bytes.count(unmatched.front()) ? "does not match the set's commit record: it was changed or "
                                                           "damaged after the set was saved"
                                                         : "is missing: the set is incomplete");
}

// ReadCommittedMembersOnce, again while a save commits at the same time: a
// load takes no lock, so it can read the record of one save and a member of
// the next. A mismatch is believed only when the record stayed the same and
// the mismatch stays on a second look.
Result<std::map<std::string, std::string>> ReadCommittedMembers(const ResultsSetPaths& paths)
{
    const fs::path recordFile = RecordPath(paths);
    const auto recordBytes = [&] {
        auto bytes = ReadFileBytes(recordFile, FileKind::Ini);
        return bytes ? *bytes : std::string();
    };
    int lookedAgain = 0;
    for (int attempt = 1;; ++attempt) {
        const std::string before = recordBytes();
        bool mismatch = false;
        auto members = ReadCommittedMembersOnce(paths, mismatch);
        const bool sameRecord = recordBytes() == before;
        if (sameRecord && (members || !mismatch || ++lookedAgain > 2))
            return members;
        if (attempt >= 50) // a save after the other, for seconds on end
            return members;
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(attempt, 10) * 5));
    }
}

// A text member decoded; binary bytes or UTF-16 without a byte-order mark are
// refused.
Result<std::string> MemberText(const fs::path& file, std::string&& bytes)
{
    if (const std::string reason = NotTextReason(bytes); !reason.empty())
        return Damaged(file, reason);
    // UTF-8 as written: the bytes themselves, without a copy of a member that
    // can be tens of megabytes.
    if (!HasUtf16Bom(bytes) && IsValidUtf8(bytes)) {
        if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0)
            bytes.erase(0, 3);
        return std::move(bytes);
    }
    return DecodeText(bytes);
}

// Checks of one matrix file: every line holds exactly 500 fields (the writer
// always writes them all; fewer mean a file cut short or overwritten), scores
// are finite numbers. Returns the number of lines.
Result<int> CheckMatrix(const fs::path& file, std::string_view text, bool scores)
{
    std::optional<Failure> failure;
    const int lines = ForEachLine(text, [&](int row, std::string_view line) {
        if (failure)
            return;
        int fields = 0;
        ForEachField(line, [&](int q, std::string_view field) {
            fields = q;
            if (!scores || failure || q > kMatrixQuestions)
                return;
            const std::string_view value = TrimView(field);
            // Plain decimals (what the writer writes for every real score) are
            // finite and within range as they are.
            if (!value.empty() && value.size() <= 20
                && std::all_of(value.begin() + (value[0] == '-' ? 1 : 0), value.end(),
                               [](char c) { return (c >= '0' && c <= '9') || c == '.'; })
                && value.find_first_of("0123456789") != std::string_view::npos
                && std::count(value.begin(), value.end(), '.') <= 1)
                return;
            double number = 0;
            const char* begin = value.data();
            const char* end = value.data() + value.size();
            if (!value.empty() && *begin == '+')
                ++begin;
            const auto [stop, error] = std::from_chars(begin, end, number);
            if (value.empty() || error != std::errc() || stop != end || !std::isfinite(number)
                || std::fabs(number) > std::numeric_limits<float>::max())
                failure = Damaged(file, "line " + std::to_string(row) + ", question " + std::to_string(q)
                                            + ": '" + std::string(value.substr(0, 32)) + "' is not a score");
        });
        if (!failure && fields != kMatrixQuestions)
            failure = Damaged(file, "line " + std::to_string(row) + " holds " + std::to_string(fields)
                                        + " fields, not " + std::to_string(kMatrixQuestions)
                                        + " (the file was cut short or damaged)");
    });
    if (failure)
        return *failure;
    return lines;
}

} // namespace

Result<void> SaveResultsSet(const ResultsSetPaths& paths, const ResultsTables& tables)
{
    const fs::path folder = FolderOf(paths);
    const fs::path dataRoot = folder.has_parent_path() ? folder.parent_path() : folder;
    // The staged and temporary names add up to 40 bytes to the set's name; a
    // file name holds 255.
    if (BaseOf(paths).size() > kMaxResultsSetName)
        return MakeFailure(FailureCode::InvalidName, paths.key.string() + ": the name is longer than "
                                                         + std::to_string(kMaxResultsSetName) + " bytes");
    for (const Member& member : Members(paths))
        if (auto target = CheckWriteTarget(member.file, dataRoot); !target)
            return target.error();
    if (auto target = CheckWriteTarget(RecordPath(paths), dataRoot); !target)
        return target.error();

    // A save stopped after its record was written is finished first, so the
    // set on disk is whole before it is replaced; then every leftover of
    // earlier saves goes.
    if (auto finished = CompleteResultsSetCommit(paths); !finished)
        return finished;

    std::uint64_t generation = 1;
    if (auto text = ReadFileBytes(RecordPath(paths), FileKind::Ini); text)
        if (const auto record = ParseRecord(*text))
            generation = record->generation + 1;

    const int n = tables.merged.rowCount();
    const int g = tables.list.rowCount();
    // Every graded card keeps its answers and scores, also below the merged rows.
    const int matrixRows = std::max(n, g);
    // The key copy is edited in place, as a key file is.
    IniDocument key = IniDocument::Load(paths.key);
    WriteAnswerKey(tables.key, key);
    std::vector<std::pair<std::string, std::string>> contents = {
        {".txt", FormatRecords(tables.merged, n, kMergedStoredColumns)},
        {".CHO", key.bytes()},
        {".DAN", FormatAnswerLines(tables.answers, matrixRows)},
        {".FEN", FormatScoreLines(tables.scores, matrixRows)},
        {".JAN", FormatListRecords(tables.list, tables.statusTexts)},
    };
    // The doubt of the cards, when any was measured.
    std::string review = FormatReviewLines(tables.list);
    const bool keepsReview = !review.empty();
    if (keepsReview)
        contents.emplace_back(std::string(kReviewFileExtension), std::move(review));

    // 1. The new members, each staged beside the set and flushed. A failure
    //    here leaves the old set and removes what was staged.
    CommitRecord record{generation, {}};
    std::vector<fs::path> staged;
    const auto unstage = [&] {
        std::error_code ignored;
        for (const fs::path& file : staged)
            fs::remove(file, ignored);
    };
    for (const auto& [extension, bytes] : contents) {
        const fs::path file = StagedPath(paths, extension, generation);
        if (auto written = WriteFileAtomic(file, bytes); !written) {
            unstage();
            Failure failure = written.error();
            failure.detail = MemberPath(paths, extension).string() + ": " + failure.detail;
            return failure;
        }
        staged.push_back(file);
        record.members.push_back({extension, bytes.size(), ContentHash(bytes)});
    }
    // 2. The commit record names the new generation: from here on a load sees
    //    the new set whatever happens next.
    if (auto written = WriteFileAtomic(RecordPath(paths), FormatRecord(record)); !written) {
        unstage();
        return written;
    }
    // 3. The staged files take the members' names. Should one rename fail, the
    //    load reads its staged copy and the next save finishes the commit; the
    //    failure is still reported, as the files are not yet in place.
    for (const auto& [extension, bytes] : contents)
        if (auto renamed = RenameFile(StagedPath(paths, extension, generation), MemberPath(paths, extension)); !renamed)
            return renamed;
    // A review file of an earlier save that this one has none for goes: the
    // record no longer names it, so no load takes it anyway.
    if (!keepsReview) {
        std::error_code ignored;
        fs::remove(MemberPath(paths, std::string(kReviewFileExtension)), ignored);
    }
    return {};
}

Result<void> CompleteResultsSetCommit(const ResultsSetPaths& paths)
{
    std::error_code error;
    const fs::path folder = FolderOf(paths);
    std::optional<CommitRecord> record;
    if (auto text = ReadFileBytes(RecordPath(paths), FileKind::Ini); text)
        record = ParseRecord(*text);
    if (record) {
        for (const RecordMember& member : record->members) {
            const fs::path file = MemberPath(paths, member.extension);
            if (auto current = ReadFileBytes(file, KindOf(member.extension)); current && Matches(*current, member))
                continue;
            const fs::path staged = StagedPath(paths, member.extension, record->generation);
            if (auto copy = ReadFileBytes(staged, KindOf(member.extension)); copy && Matches(*copy, member))
                if (auto renamed = RenameFile(staged, file); !renamed)
                    return renamed;
        }
    }
    // Leftovers: staged members of any generation, and temporary files of
    // interrupted single-file writes (".B.txt.1a2b3c4d.tmp").
    const std::string prefix = "." + BaseOf(paths) + ".";
    std::vector<fs::path> leftovers;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        std::string name = entry.path().filename().string();
        if (name.compare(0, 2, "..") == 0)
            name.erase(0, 1); // the temporary file of a staged member
        if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0)
            continue;
        const bool stagedName = name.find(".g", prefix.size()) != std::string::npos;
        const bool tempName = name.size() > 4 && name.compare(name.size() - 4, 4, ".tmp") == 0;
        if ((stagedName || tempName) && entry.is_regular_file(error))
            leftovers.push_back(entry.path());
    }
    for (const fs::path& file : leftovers)
        fs::remove(file, error);
    return {};
}

Result<KeyReadOutcome> LoadResultsSetChecked(const ResultsSetPaths& paths, const ResultsTables& tables)
{
    auto members = ReadCommittedMembers(paths);
    if (!members)
        return members.error();
    auto& bytes = *members;
    auto merged = MemberText(paths.merged, std::move(bytes[".txt"]));
    if (!merged)
        return merged.error();
    auto answers = MemberText(paths.answers, std::move(bytes[".DAN"]));
    if (!answers)
        return answers.error();
    auto scores = MemberText(paths.scores, std::move(bytes[".FEN"]));
    if (!scores)
        return scores.error();
    auto list = MemberText(paths.list, std::move(bytes[".JAN"]));
    if (!list)
        return list.error();
    if (const std::string reason = NotTextReason(bytes[".CHO"]); !reason.empty())
        return Damaged(paths.key, reason);

    // The members against each other, before anything is taken into the tables.
    auto mergedRecords = ParseRecords(*merged);
    auto listRecords = ParseRecords(*list);
    const int n = static_cast<int>(mergedRecords.size());
    const int g = static_cast<int>(listRecords.size());
    if (n > kMaxMergedRows)
        return Damaged(paths.merged, "holds " + std::to_string(n) + " rows, more than a results table can have ("
                                         + std::to_string(kMaxMergedRows) + ")");
    if (g > kMaxGradingRows)
        return Damaged(paths.list, "holds " + std::to_string(g) + " cards, more than a grading list can have ("
                                       + std::to_string(kMaxGradingRows) + ")");
    auto answerLines = CheckMatrix(paths.answers, *answers, false);
    if (!answerLines)
        return answerLines.error();
    auto scoreLines = CheckMatrix(paths.scores, *scores, true);
    if (!scoreLines)
        return scoreLines.error();
    if (*answerLines != *scoreLines)
        return Damaged(paths.scores, "holds " + std::to_string(*scoreLines) + " lines but " + paths.answers.filename().string()
                                         + " holds " + std::to_string(*answerLines) + ": the two belong to different saves");
    // This version writes max(N, G) matrix lines, older ones N.
    if (*answerLines != n && *answerLines != std::max(n, g))
        return Damaged(paths.answers, "holds " + std::to_string(*answerLines) + " lines, but the set has "
                                          + std::to_string(n) + " result rows and " + std::to_string(g)
                                          + " cards: the files belong to different saves");

    std::string& keyBytes = bytes[".CHO"];
    if (HasUtf16Bom(keyBytes))
        keyBytes = DecodeText(keyBytes);
    const IniDocument keyFile(std::move(keyBytes));
    tables.merged.assign(ParseMergedRows(std::move(mergedRecords)));
    const KeyReadOutcome key = ReadAnswerKey(keyFile, tables.key);
    if (key.questionsRead)
        tables.scores.clear();
    ParseAnswerLines(*answers, tables.answers);
    std::string().swap(*answers);
    ParseScoreLines(*scores, tables.scores);
    std::string().swap(*scores);
    tables.list.assign(ParseListRows(std::move(listRecords), tables.statusTexts));
    if (const auto review = bytes.find(std::string(kReviewFileExtension)); review != bytes.end())
        ParseReviewLines(review->second, tables.list);
    return key;
}

KeyReadOutcome LoadResultsSet(const ResultsSetPaths& paths, const ResultsTables& tables)
{
    auto loaded = LoadResultsSetChecked(paths, tables);
    return loaded ? *loaded : KeyReadOutcome{};
}

} // namespace tallyon

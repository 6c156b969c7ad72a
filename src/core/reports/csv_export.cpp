/*
 * Builds the two CSV exports as strings and writes them. ResultsCsv and GradebookCsv start each
 * buffer with the byte-order mark. They pass every caption and text value through CsvText and
 * every table number through CsvNumber, while scores from the answers matrix go through CsvScore
 * instead. Each record then goes to AppendRecord, which quotes fields with CsvField and ends them
 * with CR LF. The two Write functions only hand the finished bytes to WriteFileAtomic.
 */
#include "reports/csv_export.h"

#include <vector>

#include "common/files.h"
#include "common/text.h"

namespace tallyon {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kRecordEnd = "\r\n";

// Joins the fields with commas, each quoted by CsvField only when it needs to be; an empty field
// list still writes a bare CR LF.
void AppendRecord(std::string& out, const std::vector<std::string>& fields)
{
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0)
            out += ',';
        out += CsvField(fields[i]);
    }
    out += kRecordEnd;
}

// A zero before a bare decimal point, which some spreadsheet imports need.
std::string WithLeadingZero(std::string text)
{
    // ".5" becomes "0.5", "-.5" becomes "-0.5" through the second check, and anything else, an
    // empty string included, is returned unchanged.
    if (!text.empty() && text[0] == '.')
        return "0" + text;
    if (text.size() > 1 && text[0] == '-' && text[1] == '.')
        return "-0" + text.substr(1);
    return text;
}

std::string CsvScore(float score) { return WithLeadingZero(FormatNumber(score)); }

// A sign, digits and at most one decimal point, with a digit somewhere: text
// a spreadsheet takes as a plain number, never as a formula.
bool IsPlainNumber(std::string_view text)
{
    // Called only with non-empty text, since CsvText returns early on empty. A leading sign is
    // skipped, so "-12" and "+3.5" pass, while "-" alone fails because no digit follows, and
    // "1.2.3" fails on its second point.
    std::size_t i = text[0] == '-' || text[0] == '+' ? 1 : 0;
    bool digit = false;
    bool point = false;
    for (; i < text.size(); ++i) {
        if (text[i] >= '0' && text[i] <= '9')
            digit = true;
        else if (text[i] == '.' && !point)
            point = true;
        else
            return false;
    }
    return digit;
}

} // namespace

std::string CsvField(std::string_view text)
{
    // Text without a comma, quote, CR or LF is returned bare; otherwise it is wrapped in quotes
    // with each inner quote doubled, so a field holding a quoted word gets two quote characters
    // per original one.
    if (text.find_first_of(",\"\r\n") == std::string_view::npos)
        return std::string(text);
    std::string out = "\"";
    for (char c : text) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
    return out;
}

std::string CsvText(std::string_view text)
{
    if (text.empty())
        return {};
    const char first = text.front();
    const bool formulaLead = first == '=' || first == '+' || first == '-' || first == '@' || first == '\t'
        || first == '\r';
    // "=A1" becomes "'=A1" and "-" becomes "'-", but "-12" stays as it is; text starting with any
    // other character is never changed.
    if (formulaLead && !IsPlainNumber(text))
        return "'" + std::string(text);
    return std::string(text);
}

std::string CsvNumber(std::string_view text)
{
    const std::string trimmed = TrimBlanksAndTabs(text);
    if (trimmed.empty())
        return {};
    // Parsing and reformatting normalise the text, so "  85" gives "85" and " .5" gives "0.5";
    // blank text stays an empty cell rather than turning into a zero.
    return WithLeadingZero(FormatNumber(ParseNumber(trimmed)));
}

std::string ResultsCsv(const ReportData& data)
{
    const ReportCaptions& c = data.captions;
    const int questions = data.questionCount();
    std::string out(kByteOrderMark);
    std::vector<std::string> fields = {c.examNumber, c.name, c.total, c.rank, c.score, c.additionalScore};
    for (const std::string& item : data.itemNames)
        fields.push_back(item);
    for (int q = 1; q <= questions; ++q)
        fields.push_back(c.questionNumber + " " + std::to_string(q) + " " + c.answer);
    for (int q = 1; q <= questions; ++q)
        fields.push_back(c.questionNumber + " " + std::to_string(q) + " " + c.score);
    // Captions come from the language file, so they get the same formula protection as any other
    // text.
    for (std::string& field : fields)
        field = CsvText(field);
    AppendRecord(out, fields);
    for (const ReportExaminee& examinee : data.examinees) {
        fields = {CsvText(Trim(examinee.examNumber)), CsvText(Trim(examinee.name)), CsvNumber(examinee.total),
                  CsvNumber(examinee.rank), CsvNumber(examinee.cardScore), CsvNumber(examinee.additionalScore)};
        // An examinee with fewer item values than there are item columns gets empty trailing
        // cells, so every record stays as wide as the header.
        for (int k = 1; k <= data.itemCount(); ++k) {
            const std::size_t slot = static_cast<std::size_t>(k - 1);
            fields.push_back(slot < examinee.items.size() ? CsvText(examinee.items[slot]) : std::string());
        }
        for (int q = 1; q <= questions; ++q)
            fields.push_back(examinee.hasCard ? CsvText(examinee.answer(q)) : std::string());
        for (int q = 1; q <= questions; ++q)
            fields.push_back(examinee.hasCard ? CsvScore(examinee.score(q)) : std::string());
        AppendRecord(out, fields);
    }
    return out;
}

std::string GradebookCsv(const ReportData& data)
{
    std::string out(kByteOrderMark);
    AppendRecord(out, {CsvText(data.captions.examNumber), CsvText(data.captions.total)});
    for (const ReportExaminee& examinee : data.examinees)
        AppendRecord(out, {CsvText(Trim(examinee.examNumber)), CsvNumber(examinee.total)});
    return out;
}

Result<void> WriteResultsCsv(const ReportData& data, const std::filesystem::path& file)
{
    return WriteFileAtomic(file, ResultsCsv(data));
}

Result<void> WriteGradebookCsv(const ReportData& data, const std::filesystem::path& file)
{
    return WriteFileAtomic(file, GradebookCsv(data));
}

} // namespace tallyon

/*
 * Fills a workbook template that has at least seven worksheets with a report, then returns the
 * result as bytes or writes it to a file. FilledPackage opens the package, and FindWorkbookParts
 * follows the root and workbook relationships to find three things: the workbook part, its
 * worksheet parts in sheet order and any calculation chain. Each of the first seven sheets is
 * parsed and gets its head cells from the kFills entry at the same position. Sheets with a row
 * source only register a factory, which the Worksheet calls while the package is serialized, so
 * the report must outlive toBytes or writeTo. Afterwards a question statistics sheet is appended,
 * the calculation chain is dropped and the workbook content type is set.
 */
#include "reports/spreadsheet_export.h"

#include <memory>
#include <vector>

#include "common/text.h"
#include "reports/ooxml_package.h"
#include "reports/question_statistics_sheet.h"
#include "reports/report_texts.h"
#include "reports/worksheet.h"
#include "reports/xml_support.h"

namespace tallyon {
namespace {

// Given to the workbook part by SetContentType after all sheets are filled.
constexpr std::string_view kWorkbookContentType =
    "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml";
// Relationship types are matched by suffix with EndsWith, so whatever namespace URI comes before
// "/officeDocument" or "/calcChain" is accepted.
constexpr std::string_view kOfficeDocumentRelation = "/officeDocument";
constexpr std::string_view kCalcChainRelation = "/calcChain";

// Layout of every sheet: the header block, the caption row and the first
// data row (the prototype of all data rows).
constexpr int kHeadingRow = 1;
constexpr int kTitleRow = 2;  // "B2": the paper name
constexpr int kDateRow = 3;   // "B3": the export date
constexpr int kCaptionRow = 5;
constexpr int kFirstDataRow = 6;
// Columns are numbered from 1, so A is 1 and E is 5, the same numbering RowWriter and setText
// take.
constexpr int kColumnA = 1, kColumnB = 2, kColumnC = 3, kColumnD = 4, kColumnE = 5;

// Template problems are all reported as BadFormat with this prefix, including errors passed up
// from the package, relationship and worksheet layers.
Failure TemplateFailure(std::string detail)
{
    return MakeFailure(FailureCode::BadFormat, "workbook template: " + std::move(detail));
}

struct Relationship {
    std::string id;
    std::string type;
    std::string target;
};

// An empty sourcePart names the package root. A part without a relationships part gives an empty
// list, not a failure; only XML that does not load fails. Elements are matched by local name, and
// a missing attribute gives an empty string.
Result<std::vector<Relationship>> ReadRelationships(const OoxmlPackage& package, std::string_view sourcePart)
{
    std::vector<Relationship> relationships;
    const std::string* text = package.part(RelationshipsPartName(sourcePart));
    if (!text)
        return relationships;
    pugi::xml_document document;
    if (auto loaded = LoadXml(*text, document); !loaded)
        return loaded.error();
    for (pugi::xml_node node : document.document_element().children())
        if (LocalName(node) == "Relationship")
            relationships.push_back({node.attribute("Id").value(), node.attribute("Type").value(),
                                     node.attribute("Target").value()});
    return relationships;
}

bool EndsWith(std::string_view text, std::string_view suffix)
{
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// The workbook part and its worksheet parts in the order of the workbook's
// sheet collection.
struct WorkbookParts {
    std::string workbook;
    std::vector<std::string> sheets;
    std::string calcChain; // "" when the template has none
};

// The workbook is the target of a root relationship whose type ends in "/officeDocument"; if
// several match, the last one wins, and with none "xl/workbook.xml" is tried. A missing workbook
// part fails, while a missing calculation chain only leaves calcChain empty.
Result<WorkbookParts> FindWorkbookParts(const OoxmlPackage& package)
{
    WorkbookParts parts;
    auto rootRelations = ReadRelationships(package, "");
    if (!rootRelations)
        return rootRelations.error();
    for (const Relationship& relation : *rootRelations)
        if (EndsWith(relation.type, kOfficeDocumentRelation))
            parts.workbook = ResolvePartName("", relation.target);
    if (parts.workbook.empty())
        parts.workbook = "xl/workbook.xml";
    const std::string* workbookText = package.part(parts.workbook);
    if (!workbookText)
        return TemplateFailure("no workbook part (" + parts.workbook + ")");

    auto relations = ReadRelationships(package, parts.workbook);
    if (!relations)
        return relations.error();
    for (const Relationship& relation : *relations)
        if (EndsWith(relation.type, kCalcChainRelation))
            parts.calcChain = ResolvePartName(parts.workbook, relation.target);

    pugi::xml_document workbook;
    if (auto loaded = LoadXml(*workbookText, workbook); !loaded)
        return loaded.error();
    for (pugi::xml_node child : workbook.document_element().children()) {
        if (LocalName(child) != "sheets")
            continue;
        for (pugi::xml_node sheet : child.children()) {
            if (LocalName(sheet) != "sheet")
                continue;
            std::string id;
            // The relationship id attribute is found by local name, so its prefix is not assumed.
            for (pugi::xml_attribute attribute : sheet.attributes())
                if (LocalName(std::string_view(attribute.name())) == "id")
                    id = attribute.value();
            std::string target;
            // An id that matches no relationship leaves target empty. FilledPackage reports such
            // an entry as a missing worksheet when it is one of the first seven.
            for (const Relationship& relation : *relations)
                if (relation.id == id)
                    target = ResolvePartName(parts.workbook, relation.target);
            // A chart sheet or a dangling entry still holds its position.
            parts.sheets.push_back(target);
        }
    }
    return parts;
}

// --- sheet contents ------------------------------------------------------

// The number an answer text stands for, as ParseNumber reads it; answers are
// short runs of option digits, read here without the general parser.
double AnswerNumber(std::string_view answer)
{
    // Example: "135" goes through the loop and gives 135, while "", "1a" or a text of 16 or more
    // characters goes to ParseNumber. Fifteen digits at most keep the value below 10^15, so it
    // fits a long long and converts to double exactly.
    if (answer.empty() || answer.size() > 15)
        return ParseNumber(answer);
    long long value = 0;
    for (const char c : answer) {
        if (c < '0' || c > '9')
            return ParseNumber(answer);
        value = value * 10 + (c - '0');
    }
    return static_cast<double>(value);
}

// What the wrong-answer sheets ask of every answer of every examinee, with
// each key's number and each question's number text worked out once: whether
// the answer differs from the key as a number (IsWrongAnswer), and the list of
// wrongly marked options (SpreadsheetWrongList).
class WrongAnswers {
public:
    // Keys and number texts are indexed by question - 1, so questionCount must not exceed
    // data.questions.size().
    explicit WrongAnswers(const ReportData& data) : m_data(data)
    {
        for (int q = 1; q <= data.questionCount(); ++q) {
            m_keys.push_back(ParseNumber(data.questions[static_cast<std::size_t>(q - 1)].answer));
            m_numbers.push_back(FormatGeneral(static_cast<double>(q)));
        }
    }

    // question is 1-based. Answer and key are compared as doubles rather than as text, so an
    // answer "01" read by the loop gives 1 and matches a key that ParseNumber reads as 1.
    bool wrong(const ReportExaminee& examinee, int question) const
    {
        return AnswerNumber(examinee.answer(question)) != m_keys[static_cast<std::size_t>(question - 1)];
    }

    // An examinee without a card gets an empty list. For each wrong question, every option digit 1
    // to 7 found in the answer adds the question's number text, a letter A to G and a dot, in
    // option order whatever order the answer has. For question 3 answered "31", the list gets the
    // number text with "A." and then with "C.". Other characters add nothing.
    std::string list(const ReportExaminee& examinee) const
    {
        std::string list;
        if (!examinee.hasCard)
            return list;
        for (int q = 1; q <= m_data.questionCount(); ++q) {
            if (!wrong(examinee, q))
                continue;
            const std::string_view answer = examinee.answer(q);
            for (char option = '1'; option <= '7'; ++option) {
                if (answer.find(option) == std::string_view::npos)
                    continue;
                list += m_numbers[static_cast<std::size_t>(q - 1)];
                list += static_cast<char>('A' + (option - '1'));
                list += '.';
            }
        }
        return list;
    }

private:
    // Held by reference, so the report must outlive this object and every row source built on it.
    const ReportData& m_data;
    std::vector<double> m_keys;
    std::vector<std::string> m_numbers;
};

// An empty caption leaves the template's own text in that cell.
void SetCaption(Worksheet& sheet, int row, int column, const std::string& caption)
{
    if (!caption.empty())
        sheet.setText(row, column, caption);
}

// Captions go to column A of rows 1 to 3. The title and date go to B2 and B3 even when they are
// empty.
void WriteHead(Worksheet& sheet, const ReportData& data, const std::string& heading)
{
    SetCaption(sheet, kHeadingRow, kColumnA, heading);
    SetCaption(sheet, kTitleRow, kColumnA, data.captions.paper);
    SetCaption(sheet, kDateRow, kColumnA, data.captions.date);
    sheet.setText(kTitleRow, kColumnB, data.title);
    sheet.setText(kDateRow, kColumnB, data.date);
}

// Index 0 is row 6, and index 11 is row 17.
int DataRow(std::size_t index)
{
    return kFirstDataRow + static_cast<int>(index);
}

std::string QuestionCaption(int question)
{
    return "No." + std::to_string(question);
}

// Columns 1 to 6 get the fixed captions in the same order ResultsRow fills them. Item k goes to
// column 6 + k, so the first item name lands in column G.
void FillResults(Worksheet& sheet, const ReportData& data)
{
    const ReportCaptions& c = data.captions;
    WriteHead(sheet, data, c.resultsHeading);
    const std::string* captions[] = {&c.examNumber, &c.name, &c.total, &c.rank, &c.score, &c.additionalScore};
    for (int column = 1; column <= 6; ++column)
        SetCaption(sheet, kCaptionRow, column, *captions[column - 1]);
    for (int k = 1; k <= data.itemCount(); ++k)
        sheet.setText(kCaptionRow, 6 + k, data.itemNames[static_cast<std::size_t>(k - 1)]);
}

// An item slot beyond the examinee's own list is written as empty text, so every row spans all
// item columns.
void ResultsRow(const ReportData& data, int index, RowWriter& row)
{
    const ReportExaminee& examinee = data.examinees[static_cast<std::size_t>(index)];
    row.setText(1, examinee.examNumber);
    row.setText(2, examinee.name);
    row.setNumber(3, ParseNumber(examinee.total));
    row.setNumber(4, ParseNumber(examinee.rank));
    row.setNumber(5, ParseNumber(examinee.cardScore));
    row.setNumber(6, ParseNumber(examinee.additionalScore));
    for (int k = 1; k <= data.itemCount(); ++k) {
        const std::size_t slot = static_cast<std::size_t>(k - 1);
        row.setText(6 + k, slot < examinee.items.size() ? examinee.items[slot] : std::string());
    }
}

void FillStatistics(Worksheet& sheet, const ReportData& data)
{
    const ReportCaptions& c = data.captions;
    const ReportStatistics& s = data.statistics;
    WriteHead(sheet, data, c.statisticsHeading);
    SetCaption(sheet, kCaptionRow, kColumnA, c.statistic);
    SetCaption(sheet, kCaptionRow, kColumnB, c.value);
    SetCaption(sheet, kCaptionRow, kColumnD, c.scoreBand);
    SetCaption(sheet, kCaptionRow, kColumnE, c.count);
    for (std::size_t i = 0; i < c.statisticsRows.size(); ++i)
        SetCaption(sheet, DataRow(i), kColumnA, c.statisticsRows[i]);

    // These eleven values go to B6 through B16. Column A of each row gets statisticsRows at the
    // same index, when the list is that long.
    const double values[] = {s.average, s.highest, s.lowest, s.count, s.sum, s.excellent,
                             s.good, s.medium, s.passBand, s.fail, s.passTotal};
    for (std::size_t i = 0; i < std::size(values); ++i)
        sheet.setNumber(DataRow(i), kColumnB, values[i]);
    // With a count of zero the percentages are skipped, which also avoids dividing by zero.
    // Example: 5 excellent out of 20 gives 25 in B17, and the six shares fill B17 to B22.
    if (s.count > 0) {
        const double counts[] = {s.excellent, s.good, s.medium, s.passBand, s.fail, s.passTotal};
        for (std::size_t i = 0; i < std::size(counts); ++i)
            sheet.setNumber(DataRow(std::size(values) + i), kColumnB, counts[i] * 100 / s.count);
    }
    // Band labels and counts share rows 6 onward with the statistics, but sit in columns D and E.
    for (std::size_t band = 0; band < s.bandCounts.size(); ++band) {
        sheet.setText(DataRow(band), kColumnD, SpreadsheetBandLabel(static_cast<int>(band), s.bandWidth));
        sheet.setNumber(DataRow(band), kColumnE, s.bandCounts[band]);
    }
}

// Question q lands in row 5 + q. Option percentages A to G go to columns E to K, so optionPercents
// must hold at least seven entries.
void FillQuestions(Worksheet& sheet, const ReportData& data)
{
    const ReportCaptions& c = data.captions;
    WriteHead(sheet, data, c.questionsHeading);
    SetCaption(sheet, kCaptionRow, kColumnA, c.questionNumber);
    SetCaption(sheet, kCaptionRow, kColumnB, c.answer);
    SetCaption(sheet, kCaptionRow, kColumnC, c.scoreValue);
    SetCaption(sheet, kCaptionRow, kColumnD, c.scoreRate);
    for (int q = 1; q <= data.questionCount(); ++q) {
        const ReportQuestion& question = data.questions[static_cast<std::size_t>(q - 1)];
        const int row = kFirstDataRow + q - 1;
        sheet.setNumber(row, 1, q);
        sheet.setText(row, 2, OptionLetters(question.answer));
        sheet.setNumber(row, 3, SpreadsheetScoreValue(data, question));
        sheet.setNumber(row, 4, ParseNumber(question.scoreRate));
        for (int option = 0; option < 7; ++option)
            sheet.setNumber(row, 5 + option, ParseNumber(question.optionPercents[static_cast<std::size_t>(option)]));
    }
}

// With 30 questions, the captions "No.1" to "No.30" fill columns C to AF, and the first item name
// goes to column 30 + 2 + 1 = 33, which is AG.
void FillAnswers(Worksheet& sheet, const ReportData& data)
{
    const ReportCaptions& c = data.captions;
    const int questions = data.questionCount();
    WriteHead(sheet, data, c.answersHeading);
    SetCaption(sheet, kCaptionRow, kColumnA, c.examNumber);
    SetCaption(sheet, kCaptionRow, kColumnB, c.name);
    for (int q = 1; q <= questions; ++q)
        sheet.setText(kCaptionRow, q + 2, QuestionCaption(q));
    for (int k = 1; k <= data.itemCount(); ++k)
        sheet.setText(kCaptionRow, questions + 2 + k, data.itemNames[static_cast<std::size_t>(k - 1)]);
}

void AnswersRow(const ReportData& data, int index, RowWriter& row)
{
    const ReportExaminee& examinee = data.examinees[static_cast<std::size_t>(index)];
    const int questions = data.questionCount();
    row.setText(1, examinee.examNumber);
    row.setText(2, examinee.name);
    for (int q = 1; q <= questions; ++q)
        row.setText(q + 2, examinee.answer(q));
    for (int k = 1; k <= data.itemCount(); ++k) {
        const std::size_t slot = static_cast<std::size_t>(k - 1);
        row.setText(questions + 2 + k, slot < examinee.items.size() ? examinee.items[slot] : std::string());
    }
}

void FillWrongAnswers(Worksheet& sheet, const ReportData& data)
{
    const ReportCaptions& c = data.captions;
    WriteHead(sheet, data, c.wrongAnswersHeading);
    SetCaption(sheet, kCaptionRow, kColumnA, c.examNumber);
    SetCaption(sheet, kCaptionRow, kColumnB, c.name);
    SetCaption(sheet, kCaptionRow, kColumnC, c.total);
    SetCaption(sheet, kCaptionRow, kColumnD, c.wrongAnswers);
}

class WrongAnswerRows final : public RowSource {
public:
    explicit WrongAnswerRows(const ReportData& data) : m_data(data), m_wrong(data) {}

    // The total is written as a number and the wrong list as text.
    void row(int index, RowWriter& row) override
    {
        const ReportExaminee& examinee = m_data.examinees[static_cast<std::size_t>(index)];
        row.setText(1, examinee.examNumber);
        row.setText(2, examinee.name);
        row.setNumber(3, ParseNumber(examinee.total));
        row.setText(4, m_wrong.list(examinee));
    }

private:
    const ReportData& m_data;
    WrongAnswers m_wrong;
};

void FillScores(Worksheet& sheet, const ReportData& data)
{
    const ReportCaptions& c = data.captions;
    WriteHead(sheet, data, c.scoresHeading);
    SetCaption(sheet, kCaptionRow, kColumnA, c.examNumber);
    SetCaption(sheet, kCaptionRow, kColumnB, c.name);
    for (int q = 1; q <= data.questionCount(); ++q)
        sheet.setText(kCaptionRow, q + 2, QuestionCaption(q));
}

// Question q's score is written as a number to column q + 2.
void ScoresRow(const ReportData& data, int index, RowWriter& row)
{
    const ReportExaminee& examinee = data.examinees[static_cast<std::size_t>(index)];
    row.setText(1, examinee.examNumber);
    row.setText(2, examinee.name);
    for (int q = 1; q <= data.questionCount(); ++q)
        row.setNumber(q + 2, static_cast<double>(examinee.score(q)));
}

// This sheet has no captions for exam number and name, so question q's caption goes straight to
// column q.
void FillWrongByQuestion(Worksheet& sheet, const ReportData& data)
{
    WriteHead(sheet, data, data.captions.wrongByQuestionHeading);
    for (int q = 1; q <= data.questionCount(); ++q)
        sheet.setText(kCaptionRow, q, QuestionCaption(q));
}

// Column q lists, from row 6 down, the examinees who answered question q
// wrongly; the rest of the block down to the last examinee's row is written
// as empty cells. Made row by row: each column keeps the examinee its next
// entry is searched from.
class WrongByQuestionRows final : public RowSource {
public:
    explicit WrongByQuestionRows(const ReportData& data)
        : m_data(data), m_wrong(data), m_next(static_cast<std::size_t>(data.questionCount()), 0)
    {
    }

    // The index is ignored. Each call shows, for every question, the next wrong examinee after the
    // one shown last, so rows must be asked for once each, from the first down. Example: if
    // examinees 0 and 3 answered question 2 wrongly, column B shows examinee 0 in row 6, examinee
    // 3 in row 7 and empty cells below. Because the positions never move back, each column scans
    // the examinee list only once in all.
    void row(int, RowWriter& row) override
    {
        const std::size_t examinees = m_data.examinees.size();
        for (int q = 1; q <= m_data.questionCount(); ++q) {
            std::size_t& next = m_next[static_cast<std::size_t>(q - 1)];
            while (next < examinees && !m_wrong.wrong(m_data.examinees[next], q))
                ++next;
            if (next == examinees) {
                row.setText(q, {});
                continue;
            }
            const ReportExaminee& examinee = m_data.examinees[next++];
            // The entry is the trimmed exam number and trimmed name, joined by one space.
            row.setText(q, Trim(examinee.examNumber) + " " + Trim(examinee.name));
        }
    }

private:
    const ReportData& m_data;
    WrongAnswers m_wrong;
    std::vector<std::size_t> m_next;
};

// Rows made by a function of the report and the row's index.
class FunctionRows final : public RowSource {
public:
    using Function = void (*)(const ReportData&, int, RowWriter&);
    // The report is held by reference, and the function is called once per requested row.
    FunctionRows(const ReportData& data, Function function) : m_data(data), m_function(function) {}
    void row(int index, RowWriter& row) override { m_function(m_data, index, row); }

private:
    const ReportData& m_data;
    Function m_function;
};

// RowsOf is overloaded on a row function and on a row-source class, so kFills can name either form
// as a constant factory. The object is built only when the factory is called.
template <FunctionRows::Function function>
std::unique_ptr<RowSource> RowsOf(const ReportData& data)
{
    return std::make_unique<FunctionRows>(data, function);
}

template <class Rows>
std::unique_ptr<RowSource> RowsOf(const ReportData& data)
{
    return std::make_unique<Rows>(data);
}

// How a sheet is filled: `head` writes the cells the sheet holds (the header
// block, captions, small tables); `rows`, when set, makes the data rows from
// row 6 down, one per examinee, while the workbook is written, so a sheet of
// ten thousand examinees is never held as cells.
struct SheetFill {
    // Called for every sheet, before any rows are streamed.
    void (*head)(Worksheet&, const ReportData&);
    // nullptr for sheets whose rows do not depend on the examinees.
    std::unique_ptr<RowSource> (*rows)(const ReportData&);
};

// Entry n fills worksheet n + 1 of the template, in the order the header of this export lists
// them.
constexpr SheetFill kFills[kScoreWorkbookSheets] = {
    {FillResults, RowsOf<ResultsRow>},
    {FillStatistics, nullptr},
    {FillQuestions, nullptr},
    {FillAnswers, RowsOf<AnswersRow>},
    {FillWrongAnswers, RowsOf<WrongAnswerRows>},
    {FillScores, RowsOf<ScoresRow>},
    {FillWrongByQuestion, RowsOf<WrongByQuestionRows>},
};

void RemoveCalculationChain(OoxmlPackage& package, const WorkbookParts& parts)
{
    // Cells are rewritten, so the template's list of formula cells would be
    // stale; spreadsheet programs rebuild it when it is missing.
    if (parts.calcChain.empty() || !package.removePart(parts.calcChain))
        return;
    // Reached only when the chain part existed and was removed. If the workbook's relationships
    // part is missing or does not load, it is left as it is.
    const std::string relationsName = RelationshipsPartName(parts.workbook);
    if (const std::string* relations = package.part(relationsName)) {
        pugi::xml_document document;
        if (LoadXml(*relations, document)) {
            pugi::xml_node root = document.document_element();
            // next_sibling is read before remove_child, because a removed node no longer leads to
            // its sibling.
            for (pugi::xml_node node = root.first_child(); node;) {
                const pugi::xml_node next = node.next_sibling();
                if (EndsWith(node.attribute("Type").value(), kCalcChainRelation))
                    root.remove_child(node);
                node = next;
            }
            package.setPart(relationsName, SaveXml(document));
        }
    }
    // Content type overrides name parts with a leading slash, so the part is compared as "/"
    // followed by its name.
    if (const std::string* types = package.part("[Content_Types].xml")) {
        pugi::xml_document document;
        if (LoadXml(*types, document)) {
            pugi::xml_node root = document.document_element();
            for (pugi::xml_node node = root.first_child(); node;) {
                const pugi::xml_node next = node.next_sibling();
                if (std::string_view(node.attribute("PartName").value()) == "/" + parts.calcChain)
                    root.remove_child(node);
                node = next;
            }
            package.setPart("[Content_Types].xml", SaveXml(document));
        }
    }
}

// The template with every sheet filled; the sheets are made as the package is
// written, which must happen while `data` lives.
Result<OoxmlPackage> FilledPackage(std::string_view templateBytes, const ReportData& data)
{
    // Every error on the way, whether from the package, the relationships or a worksheet, becomes
    // a template failure that keeps the detail text.
    auto package = OoxmlPackage::Open(templateBytes);
    if (!package)
        return TemplateFailure(package.error().detail);
    auto parts = FindWorkbookParts(*package);
    if (!parts)
        return TemplateFailure(parts.error().detail);
    // Worksheets beyond the seventh are left untouched. A template with fewer fails before any
    // sheet is filled.
    if (static_cast<int>(parts->sheets.size()) < kScoreWorkbookSheets)
        return TemplateFailure("it has " + std::to_string(parts->sheets.size()) + " worksheets, the export fills "
                               + std::to_string(kScoreWorkbookSheets));

    for (int n = 0; n < kScoreWorkbookSheets; ++n) {
        const std::string& partName = parts->sheets[static_cast<std::size_t>(n)];
        const std::string* text = partName.empty() ? nullptr : package->part(partName);
        if (!text)
            return TemplateFailure("worksheet " + std::to_string(n + 1) + " is missing");
        auto parsed = Worksheet::Parse(*text);
        if (!parsed)
            return TemplateFailure("worksheet " + std::to_string(n + 1) + ": " + parsed.error().detail);
        // Shared, so that the stream callback registered below keeps the sheet alive until the
        // package is written.
        auto sheet = std::make_shared<Worksheet>(std::move(*parsed));
        sheet->setPrototypeRow(kFirstDataRow);
        const SheetFill& fill = kFills[n];
        fill.head(*sheet, data);
        if (fill.rows)
            sheet->streamRows(kFirstDataRow, static_cast<int>(data.examinees.size()),
                              [&data, rows = fill.rows] { return rows(data); });
        package->setPartStream(partName, [sheet] { return sheet->serializer(); });
    }
    // One sheet more, after the template's seven.
    if (auto added = AppendQuestionStatisticsSheet(*package, parts->workbook, data); !added)
        return TemplateFailure(added.error().detail);
    RemoveCalculationChain(*package, *parts);
    if (auto typed = SetContentType(*package, parts->workbook, kWorkbookContentType); !typed)
        return TemplateFailure(typed.error().detail);
    return package;
}

} // namespace

// A fresh package is built from the template on each call, and the whole workbook is returned in
// memory.
Result<std::string> FillScoreWorkbook(std::string_view templateBytes, const ReportData& data)
{
    auto package = FilledPackage(templateBytes, data);
    if (!package)
        return package.error();
    return package->toBytes();
}

// Builds the same package as FillScoreWorkbook but writes it to file instead of returning bytes.
Result<void> WriteScoreWorkbook(std::string_view templateBytes, const ReportData& data, const std::filesystem::path& file)
{
    auto package = FilledPackage(templateBytes, data);
    if (!package)
        return package.error();
    return package->writeTo(file);
}

} // namespace tallyon

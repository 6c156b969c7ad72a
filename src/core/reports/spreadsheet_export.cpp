#include "reports/spreadsheet_export.h"

#include <vector>

#include "common/text.h"
#include "reports/ooxml_package.h"
#include "reports/question_statistics_sheet.h"
#include "reports/report_texts.h"
#include "reports/worksheet.h"
#include "reports/xml_support.h"

namespace tallyon {
namespace {

constexpr std::string_view kWorkbookContentType =
    "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml";
constexpr std::string_view kOfficeDocumentRelation = "/officeDocument";
constexpr std::string_view kCalcChainRelation = "/calcChain";

// Layout of every sheet: the header block, the caption row and the first
// data row (the prototype of all data rows).
constexpr int kHeadingRow = 1;
constexpr int kTitleRow = 2;  // "B2": the paper name
constexpr int kDateRow = 3;   // "B3": the export date
constexpr int kCaptionRow = 5;
constexpr int kFirstDataRow = 6;
constexpr int kColumnA = 1, kColumnB = 2, kColumnC = 3, kColumnD = 4, kColumnE = 5;

Failure TemplateFailure(std::string detail)
{
    return MakeFailure(FailureCode::BadFormat, "workbook template: " + std::move(detail));
}

struct Relationship {
    std::string id;
    std::string type;
    std::string target;
};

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
            for (pugi::xml_attribute attribute : sheet.attributes())
                if (LocalName(std::string_view(attribute.name())) == "id")
                    id = attribute.value();
            std::string target;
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

void SetCaption(Worksheet& sheet, int row, int column, const std::string& caption)
{
    if (!caption.empty())
        sheet.setText(row, column, caption);
}

void WriteHead(Worksheet& sheet, const ReportData& data, const std::string& heading)
{
    SetCaption(sheet, kHeadingRow, kColumnA, heading);
    SetCaption(sheet, kTitleRow, kColumnA, data.captions.paper);
    SetCaption(sheet, kDateRow, kColumnA, data.captions.date);
    sheet.setText(kTitleRow, kColumnB, data.title);
    sheet.setText(kDateRow, kColumnB, data.date);
}

int DataRow(std::size_t index)
{
    return kFirstDataRow + static_cast<int>(index);
}

std::string QuestionCaption(int question)
{
    return "No." + std::to_string(question);
}

void FillResults(Worksheet& sheet, const ReportData& data)
{
    const ReportCaptions& c = data.captions;
    WriteHead(sheet, data, c.resultsHeading);
    const std::string* captions[] = {&c.examNumber, &c.name, &c.total, &c.rank, &c.score, &c.additionalScore};
    for (int column = 1; column <= 6; ++column)
        SetCaption(sheet, kCaptionRow, column, *captions[column - 1]);
    for (int k = 1; k <= data.itemCount(); ++k)
        sheet.setText(kCaptionRow, 6 + k, data.itemNames[static_cast<std::size_t>(k - 1)]);
    for (std::size_t i = 0; i < data.examinees.size(); ++i) {
        const ReportExaminee& examinee = data.examinees[i];
        const int row = DataRow(i);
        sheet.setText(row, 1, examinee.examNumber);
        sheet.setText(row, 2, examinee.name);
        sheet.setNumber(row, 3, ParseNumber(examinee.total));
        sheet.setNumber(row, 4, ParseNumber(examinee.rank));
        sheet.setNumber(row, 5, ParseNumber(examinee.cardScore));
        sheet.setNumber(row, 6, ParseNumber(examinee.additionalScore));
        for (int k = 1; k <= data.itemCount(); ++k) {
            const std::size_t slot = static_cast<std::size_t>(k - 1);
            sheet.setText(row, 6 + k, slot < examinee.items.size() ? examinee.items[slot] : std::string());
        }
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

    const double values[] = {s.average, s.highest, s.lowest, s.count, s.sum, s.excellent,
                             s.good, s.medium, s.passBand, s.fail, s.passTotal};
    for (std::size_t i = 0; i < std::size(values); ++i)
        sheet.setNumber(DataRow(i), kColumnB, values[i]);
    if (s.count > 0) {
        const double counts[] = {s.excellent, s.good, s.medium, s.passBand, s.fail, s.passTotal};
        for (std::size_t i = 0; i < std::size(counts); ++i)
            sheet.setNumber(DataRow(std::size(values) + i), kColumnB, counts[i] * 100 / s.count);
    }
    for (std::size_t band = 0; band < s.bandCounts.size(); ++band) {
        sheet.setText(DataRow(band), kColumnD, SpreadsheetBandLabel(static_cast<int>(band), s.bandWidth));
        sheet.setNumber(DataRow(band), kColumnE, s.bandCounts[band]);
    }
}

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
    for (std::size_t i = 0; i < data.examinees.size(); ++i) {
        const ReportExaminee& examinee = data.examinees[i];
        const int row = DataRow(i);
        sheet.setText(row, 1, examinee.examNumber);
        sheet.setText(row, 2, examinee.name);
        for (int q = 1; q <= questions; ++q)
            sheet.setText(row, q + 2, examinee.answer(q));
        for (int k = 1; k <= data.itemCount(); ++k) {
            const std::size_t slot = static_cast<std::size_t>(k - 1);
            sheet.setText(row, questions + 2 + k, slot < examinee.items.size() ? examinee.items[slot] : std::string());
        }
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
    for (std::size_t i = 0; i < data.examinees.size(); ++i) {
        const ReportExaminee& examinee = data.examinees[i];
        const int row = DataRow(i);
        sheet.setText(row, 1, examinee.examNumber);
        sheet.setText(row, 2, examinee.name);
        sheet.setNumber(row, 3, ParseNumber(examinee.total));
        sheet.setText(row, 4, SpreadsheetWrongList(data, examinee));
    }
}

void FillScores(Worksheet& sheet, const ReportData& data)
{
    const ReportCaptions& c = data.captions;
    WriteHead(sheet, data, c.scoresHeading);
    SetCaption(sheet, kCaptionRow, kColumnA, c.examNumber);
    SetCaption(sheet, kCaptionRow, kColumnB, c.name);
    for (int q = 1; q <= data.questionCount(); ++q)
        sheet.setText(kCaptionRow, q + 2, QuestionCaption(q));
    for (std::size_t i = 0; i < data.examinees.size(); ++i) {
        const ReportExaminee& examinee = data.examinees[i];
        const int row = DataRow(i);
        sheet.setText(row, 1, examinee.examNumber);
        sheet.setText(row, 2, examinee.name);
        for (int q = 1; q <= data.questionCount(); ++q)
            sheet.setNumber(row, q + 2, static_cast<double>(examinee.score(q)));
    }
}

void FillWrongByQuestion(Worksheet& sheet, const ReportData& data)
{
    WriteHead(sheet, data, data.captions.wrongByQuestionHeading);
    const int examinees = static_cast<int>(data.examinees.size());
    for (int q = 1; q <= data.questionCount(); ++q) {
        sheet.setText(kCaptionRow, q, QuestionCaption(q));
        const std::string& key = data.questions[static_cast<std::size_t>(q - 1)].answer;
        int row = kFirstDataRow;
        for (const ReportExaminee& examinee : data.examinees) {
            if (!IsWrongAnswer(examinee.answer(q), key))
                continue;
            sheet.setText(row++, q, Trim(examinee.examNumber) + " " + Trim(examinee.name));
        }
        // The whole block is written, so the rest of the column is empty cells.
        for (; row < kFirstDataRow + examinees; ++row)
            sheet.setText(row, q, {});
    }
}

using SheetFiller = void (*)(Worksheet&, const ReportData&);
constexpr SheetFiller kFillers[kScoreWorkbookSheets] = {
    FillResults, FillStatistics, FillQuestions, FillAnswers, FillWrongAnswers, FillScores, FillWrongByQuestion,
};

void RemoveCalculationChain(OoxmlPackage& package, const WorkbookParts& parts)
{
    // Cells are rewritten, so the template's list of formula cells would be
    // stale; spreadsheet programs rebuild it when it is missing.
    if (parts.calcChain.empty() || !package.removePart(parts.calcChain))
        return;
    const std::string relationsName = RelationshipsPartName(parts.workbook);
    if (const std::string* relations = package.part(relationsName)) {
        pugi::xml_document document;
        if (LoadXml(*relations, document)) {
            pugi::xml_node root = document.document_element();
            for (pugi::xml_node node = root.first_child(); node;) {
                const pugi::xml_node next = node.next_sibling();
                if (EndsWith(node.attribute("Type").value(), kCalcChainRelation))
                    root.remove_child(node);
                node = next;
            }
            package.setPart(relationsName, SaveXml(document));
        }
    }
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

} // namespace

Result<std::string> FillScoreWorkbook(std::string_view templateBytes, const ReportData& data)
{
    auto package = OoxmlPackage::Open(templateBytes);
    if (!package)
        return TemplateFailure(package.error().detail);
    auto parts = FindWorkbookParts(*package);
    if (!parts)
        return TemplateFailure(parts.error().detail);
    if (static_cast<int>(parts->sheets.size()) < kScoreWorkbookSheets)
        return TemplateFailure("it has " + std::to_string(parts->sheets.size()) + " worksheets, the export fills "
                               + std::to_string(kScoreWorkbookSheets));

    for (int n = 0; n < kScoreWorkbookSheets; ++n) {
        const std::string& partName = parts->sheets[static_cast<std::size_t>(n)];
        const std::string* text = partName.empty() ? nullptr : package->part(partName);
        if (!text)
            return TemplateFailure("worksheet " + std::to_string(n + 1) + " is missing");
        auto sheet = Worksheet::Parse(*text);
        if (!sheet)
            return TemplateFailure("worksheet " + std::to_string(n + 1) + ": " + sheet.error().detail);
        sheet->setPrototypeRow(kFirstDataRow);
        kFillers[n](*sheet, data);
        package->setPart(partName, sheet->serialize());
    }
    // One sheet more, after the template's seven.
    if (auto added = AppendQuestionStatisticsSheet(*package, parts->workbook, data); !added)
        return TemplateFailure(added.error().detail);
    RemoveCalculationChain(*package, *parts);
    if (auto typed = SetContentType(*package, parts->workbook, kWorkbookContentType); !typed)
        return TemplateFailure(typed.error().detail);
    return package->toBytes();
}

} // namespace tallyon

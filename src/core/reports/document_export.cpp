/*
 * Turns one of the four report templates into a filled document. FillScoreDocument opens the
 * package, parses word/document.xml into a WordDocument, checks that the tables the chosen report
 * needs are present, and replaces the placeholders. It then hands the document to the Fill
 * function for that report number, which writes header captions, copies the first data row as
 * needed and sets cell text. The serialised body goes back into the package, and header and footer
 * parts get the same placeholders replaced. Finally the main part's content type is set and the
 * package is returned as bytes.
 */
#include "reports/document_export.h"

#include "common/text.h"
#include "reports/ooxml_package.h"
#include "reports/report_texts.h"
#include "reports/word_document.h"

namespace tallyon {
namespace {

constexpr std::string_view kDocumentPart = "word/document.xml";
constexpr std::string_view kDocumentContentType =
    "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml";
constexpr std::string_view kHeaderPrefix = "word/header";
constexpr std::string_view kFooterPrefix = "word/footer";

// Row 1 holds the captions and row 2 is the template's single data row that new rows are copied
// from.
constexpr int kHeaderRow = 1;
constexpr int kFirstDataRow = 2;
// Document 3, table 1: statistics in rows 2..12, percentages in rows 13..18.
constexpr int kStatisticsTable = 1;
constexpr int kBandTable = 2;

Failure TemplateFailure(int document, std::string detail)
{
    return MakeFailure(FailureCode::BadFormat, "document template " + std::to_string(document) + ": " + std::move(detail));
}

// An empty caption leaves the template's own header text in place instead of blanking it.
void SetCaption(WordDocument& doc, int table, int row, int column, const std::string& caption)
{
    if (!caption.empty())
        doc.setCellText(table, row, column, caption);
}

// Grows table 1 to one data row per record (the template has one).
void MakeDataRows(WordDocument& doc, int records)
{
    // Copies of row 2 are added below it, so 30 records give 29 new rows and data in rows 2..31.
    doc.insertRowsBelow(1, kFirstDataRow, records - 1);
}

void FillResults(WordDocument& doc, const ReportData& data)
{
    const ReportCaptions& c = data.captions;
    const std::string* captions[] = {&c.examNumber, &c.name, &c.total, &c.rank, &c.score, &c.additionalScore};
    // The six caption pointers line up column by column with the six examinee fields written
    // below.
    for (int column = 1; column <= 6; ++column)
        SetCaption(doc, 1, kHeaderRow, column, *captions[column - 1]);
    MakeDataRows(doc, static_cast<int>(data.examinees.size()));
    int row = kFirstDataRow;
    for (const ReportExaminee& e : data.examinees) {
        const std::string* cells[] = {&e.examNumber, &e.name, &e.total, &e.rank, &e.cardScore, &e.additionalScore};
        for (int column = 1; column <= 6; ++column)
            doc.setCellText(1, row, column, *cells[column - 1]);
        ++row;
    }
}

void FillWrongAnswers(WordDocument& doc, const ReportData& data)
{
    const ReportCaptions& c = data.captions;
    SetCaption(doc, 1, kHeaderRow, 1, c.examNumber);
    SetCaption(doc, 1, kHeaderRow, 2, c.name);
    SetCaption(doc, 1, kHeaderRow, 3, c.total);
    SetCaption(doc, 1, kHeaderRow, 4, c.wrongAnswers);
    MakeDataRows(doc, static_cast<int>(data.examinees.size()));
    int row = kFirstDataRow;
    for (const ReportExaminee& e : data.examinees) {
        doc.setCellText(1, row, 1, e.examNumber);
        doc.setCellText(1, row, 2, e.name);
        doc.setCellText(1, row, 3, e.total);
        // DocumentWrongList builds this examinee's wrong-question text from the whole report data.
        doc.setCellText(1, row, 4, DocumentWrongList(data, e));
        ++row;
    }
}

void FillScoreAnalysis(WordDocument& doc, const ReportData& data, int bandWidth)
{
    const ReportCaptions& c = data.captions;
    const ReportStatistics& s = data.statistics;
    SetCaption(doc, kStatisticsTable, kHeaderRow, 1, c.statistic);
    SetCaption(doc, kStatisticsTable, kHeaderRow, 2, c.value);
    for (std::size_t i = 0; i < c.statisticsRows.size(); ++i)
        SetCaption(doc, kStatisticsTable, kFirstDataRow + static_cast<int>(i), 1, c.statisticsRows[i]);
    SetCaption(doc, kBandTable, kHeaderRow, 1, c.scoreBand);
    SetCaption(doc, kBandTable, kHeaderRow, 2, c.count);

    // Eleven values fill rows 2..12 in this order, which leaves row at 13, where the percentages
    // continue.
    const double values[] = {s.average, s.highest, s.lowest, s.count, s.sum, s.excellent,
                             s.good, s.medium, s.passBand, s.fail, s.passTotal};
    int row = kFirstDataRow;
    for (const double value : values)
        doc.setCellText(kStatisticsTable, row++, 2, ReportNumber(value));
    if (s.count == 0)
        return; // the percentages and the bands keep what the template shows

    const double counts[] = {s.excellent, s.good, s.medium, s.passBand, s.fail, s.passTotal};
    for (const double count : counts)
        doc.setCellText(kStatisticsTable, row++, 2, ReportNumber(count * 100 / s.count));

    const int width = bandWidth < 1 ? 1 : bandWidth;
    // CountBands returns one count per band, from band 0 up to the highest band present, so the
    // last index is the highest band.
    const std::vector<int> bands = CountBands(data.examinees, width);
    const int highest = static_cast<int>(bands.size()) - 1;
    const int templateRows = doc.rowCount(kBandTable);
    // Band i goes to row i + 2. The template covers bands 0..20, so more bands add rows after the
    // table's last row; e.g. 26 bands (highest 25) add 5 rows.
    if (highest > kTemplateBandRows - 1)
        doc.insertRowsBelow(kBandTable, templateRows, highest - (kTemplateBandRows - 1));
    for (int band = 0; band <= highest; ++band) {
        doc.setCellText(kBandTable, kFirstDataRow + band, 1, DocumentBandLabel(band, width));
        doc.setCellText(kBandTable, kFirstDataRow + band, 2, std::to_string(bands[static_cast<std::size_t>(band)]));
    }
    // Rows below the highest band would print as an empty tail of the table.
    while (doc.rowCount(kBandTable) > kFirstDataRow + highest)
        doc.removeRow(kBandTable, doc.rowCount(kBandTable));
}

void FillPaperAnalysis(WordDocument& doc, const ReportData& data)
{
    const ReportCaptions& c = data.captions;
    SetCaption(doc, 1, kHeaderRow, 1, c.questionNumber);
    SetCaption(doc, 1, kHeaderRow, 2, c.answer);
    SetCaption(doc, 1, kHeaderRow, 3, c.scoreValue);
    SetCaption(doc, 1, kHeaderRow, 4, c.scoreRate);
    MakeDataRows(doc, data.questionCount());
    // Question q goes to row q + 1; columns 5..11 take the percentages of options A..G, seven per
    // question.
    for (int q = 1; q <= data.questionCount(); ++q) {
        const ReportQuestion& question = data.questions[static_cast<std::size_t>(q - 1)];
        const int row = q + 1;
        doc.setCellText(1, row, 1, std::to_string(q));
        doc.setCellText(1, row, 2, OptionLetters(question.answer));
        doc.setCellText(1, row, 3, DocumentScoreValue(data, question));
        doc.setCellText(1, row, 4, question.scoreRate);
        for (int option = 0; option < 7; ++option)
            doc.setCellText(1, row, 5 + option, question.optionPercents[static_cast<std::size_t>(option)]);
    }
}

const std::string& ReportName(int document, const ReportCaptions& c)
{
    // Any number other than 1..3 falls to the paper-analysis heading; FillScoreDocument has
    // already rejected numbers outside 1..4.
    switch (document) {
    case 1: return c.resultsHeading;
    case 2: return c.wrongAnswersHeading;
    case 3: return c.statisticsHeading;
    default: return c.questionsHeading;
    }
}

std::string DateLine(const ReportData& data)
{
    // Without a date caption only the date itself is written, with no leading ": ".
    if (data.captions.date.empty())
        return data.date;
    return data.captions.date + ": " + data.date;
}

int ReplacePlaceholders(WordDocument& doc, int document, const ReportData& data)
{
    // Returns the total number of replacements made, which tells the caller whether a header or
    // footer part changed.
    return doc.replaceText(kPaperNamePlaceholder, data.title)
           + doc.replaceText(kReportNamePlaceholder, ReportName(document, data.captions))
           + doc.replaceText(kDatePlaceholder, DateLine(data))
           + doc.replaceText(kBandsHeadingPlaceholder, data.captions.bandsHeading);
}

} // namespace

Result<std::string> FillScoreDocument(int document, std::string_view templateBytes, const ReportData& data,
                                      int bandWidth)
{
    // Numbers outside 1..4 are rejected before the template is even opened.
    if (document < 1 || document > kReportDocuments)
        return MakeFailure(FailureCode::Other, "no report document " + std::to_string(document));
    auto package = OoxmlPackage::Open(templateBytes);
    if (!package)
        return TemplateFailure(document, package.error().detail);
    const std::string* main = package->part(kDocumentPart);
    if (!main)
        return TemplateFailure(document, "no document part (word/document.xml)");
    auto doc = WordDocument::Parse(*main);
    if (!doc)
        return TemplateFailure(document, doc.error().detail);

    // Only score analysis needs a second table, for the bands; every report needs a header row and
    // a first data row to copy.
    const int tablesNeeded = document == 3 ? 2 : 1;
    if (doc->tableCount() < tablesNeeded)
        return TemplateFailure(document, "it has " + std::to_string(doc->tableCount()) + " tables, the report fills "
                                             + std::to_string(tablesNeeded));
    if (doc->rowCount(1) < kFirstDataRow || (document == 3 && doc->rowCount(kBandTable) < kFirstDataRow))
        return TemplateFailure(document, "a table lacks its header row or first data row");

    // Placeholders are replaced before the data goes in, so a name or other value that happens to
    // contain "[DATE]" is written as it is.
    ReplacePlaceholders(*doc, document, data);
    switch (document) {
    case 1: FillResults(*doc, data); break;
    case 2: FillWrongAnswers(*doc, data); break;
    case 3: FillScoreAnalysis(*doc, data, bandWidth); break;
    default: FillPaperAnalysis(*doc, data); break;
    }
    package->setPart(kDocumentPart, doc->serialize());

    // Page headers and footers may carry the placeholders too.
    for (const std::string& name : package->partNames()) {
        const std::string_view view(name);
        if (view.substr(0, kHeaderPrefix.size()) != kHeaderPrefix && view.substr(0, kFooterPrefix.size()) != kFooterPrefix)
            continue;
        // Each part whose name starts with word/header or word/footer is parsed as a document of
        // its own; one that does not parse is skipped.
        auto part = WordDocument::Parse(*package->part(name));
        if (!part)
            continue; // not ours to repair; the word processor shows it as it is
        // A part is rewritten only when a placeholder was found in it, so every other part keeps
        // its exact bytes.
        if (ReplacePlaceholders(*part, document, data) > 0)
            package->setPart(name, part->serialize());
    }

    // The main part gets the document content type whatever the template declared, so the result
    // opens as a .docx.
    if (auto typed = SetContentType(*package, kDocumentPart, kDocumentContentType); !typed)
        return TemplateFailure(document, typed.error().detail);
    return package->toBytes();
}

} // namespace tallyon

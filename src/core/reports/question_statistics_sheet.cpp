/*
 * Builds a worksheet of item statistics and adds it to a workbook package. ReportItemStatistics
 * turns report data into a key and per-examinee scores and answer masks, then calls
 * ComputeItemStatistics. QuestionStatisticsRows lays the result out as rows of text, number or
 * empty cells. AppendWorksheet writes the rows as sheet XML into a new part and registers it in
 * three places: the workbook's sheet list, the workbook relationships and the content types.
 * AppendQuestionStatisticsSheet chains these steps for one report.
 */
#include "reports/question_statistics_sheet.h"

#include <cmath>

#include "common/text.h"
#include "reports/ooxml_package.h"
#include "reports/worksheet.h"
#include "reports/xml_support.h"

namespace tallyon {

namespace {

constexpr std::string_view kMainNamespace = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr std::string_view kRelationshipNamespace =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr std::string_view kPackageRelationshipNamespace =
    "http://schemas.openxmlformats.org/package/2006/relationships";
constexpr std::string_view kWorksheetRelation =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet";
constexpr std::string_view kWorksheetContentType =
    "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml";

// A missing value or a NaN or infinite one becomes an empty cell, so no non-numeric text ever
// lands in a <v> element.
SheetCell Number(const std::optional<double>& value)
{
    if (!value || !std::isfinite(*value))
        return std::monostate{};
    return *value;
}

// Option 1 gives "A", option 7 gives "G".
std::string OptionLetter(int option) { return std::string(1, static_cast<char>('A' + option - 1)); }

// Text is written as inline strings, so the workbook needs no shared-strings entry. Empty cells
// are skipped entirely; each written cell carries its own reference, so the gaps are allowed.
std::string SheetXml(const SheetRows& rows)
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<worksheet xmlns=\"";
    xml += kMainNamespace;
    xml += "\"><sheetData>";
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const int row = static_cast<int>(r) + 1;
        xml += "<row r=\"" + std::to_string(row) + "\">";
        for (std::size_t c = 0; c < rows[r].size(); ++c) {
            const SheetCell& cell = rows[r][c];
            const std::string reference = CellReference(row, static_cast<int>(c) + 1);
            if (const auto* text = std::get_if<std::string>(&cell)) {
                xml += "<c r=\"" + reference + "\" t=\"inlineStr\"><is><t xml:space=\"preserve\">";
                AppendEscaped(xml, CleanXmlText(*text));
                xml += "</t></is></c>";
            } else if (const auto* number = std::get_if<double>(&cell)) {
                xml += "<c r=\"" + reference + "\"><v>" + FormatNumber(*number) + "</v></c>";
            }
        }
        xml += "</row>";
    }
    return xml + "</sheetData></worksheet>";
}

} // namespace

// Rows are in the order the header describes. The question table has 10 fixed columns plus four
// per option, so options A..G give 38 columns.
SheetRows QuestionStatisticsRows(const TestStatistics& t, const StatisticsCaptions& captions,
                                 const std::string& paperCaption, const std::string& title,
                                 const std::string& dateCaption, const std::string& date)
{
    using C = StatisticsCaption;
    const int options = kItemOptions;
    SheetRows rows;
    rows.push_back({captions[C::Heading]});
    rows.push_back({paperCaption, title});
    rows.push_back({dateCaption, date});
    rows.push_back({});
    // Each test figure becomes a two-cell row: caption in the first column, value in the second.
    const auto pair = [&](C caption, SheetCell value) { rows.push_back({captions[caption], std::move(value)}); };
    pair(C::Examinees, static_cast<double>(t.examinees));
    // The caption follows the reliability kind that was computed, KR-20 or alpha.
    pair(t.reliabilityKind == ReliabilityKind::Kr20 ? C::Kr20 : C::Alpha, Number(t.reliability));
    pair(C::Sem, Number(t.sem));
    pair(C::Mean, t.mean);
    pair(C::Sd, t.sd);
    pair(C::Variance, t.variance);
    pair(C::Median, t.median);
    pair(C::Q1, t.q1);
    pair(C::Q3, t.q3);
    pair(C::GroupSize, static_cast<double>(t.groupSize));
    rows.push_back({});

    std::vector<SheetCell> head = {captions[C::Question], captions[C::Key],      captions[C::FullScore],
                                   captions[C::Difficulty], captions[C::ItemRest], captions[C::Discrimination],
                                   captions[C::Blank],    captions[C::Multi],    captions[C::Flags],
                                   captions[C::SuspectOption]};
    for (int k = 1; k <= options; ++k)
        for (C part : {C::All, C::Upper, C::Lower, C::PointBiserial})
            head.emplace_back(OptionLetter(k) + " " + captions[part]);
    rows.push_back(std::move(head));

    for (const QuestionStatistics& q : t.questions) {
        std::vector<SheetCell> row = {static_cast<double>(q.question),
                                      OptionLetters(q.key),
                                      q.fullScore,
                                      Number(q.difficulty),
                                      Number(q.itemRest),
                                      Number(q.discrimination),
                                      static_cast<double>(q.blank),
                                      static_cast<double>(q.multi),
                                      FlagsText(q, captions),
                                      q.suspectOption ? SheetCell(OptionLetter(*q.suspectOption)) : SheetCell()};
        for (int k = 1; k <= options; ++k) {
            // Options are numbered from 1, but q.options is indexed from 0.
            const OptionStatistics& o = q.options[static_cast<std::size_t>(k - 1)];
            row.emplace_back(static_cast<double>(o.all));
            row.emplace_back(static_cast<double>(o.upper));
            row.emplace_back(static_cast<double>(o.lower));
            row.push_back(Number(o.pointBiserial));
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

TestStatistics ReportItemStatistics(const ReportData& data)
{
    ItemKey key;
    for (const ReportQuestion& question : data.questions) {
        key.answers.push_back(Trim(question.answer));
        // The key's score value rule: the typed value when it is non-zero or
        // holds a "0", else the default question score; in scoring's precision.
        const double typed = ParseNumber(question.scoreValue);
        // A blank or unparsable value parses to 0, yet "0" or "0.0" also gives 0. The search for a
        // '0' tells an intended zero apart from a missing value. Example: "" falls back to the
        // default score, while "0" keeps 0.
        const bool own = typed != 0.0 || question.scoreValue.find('0') != std::string::npos;
        // The round trip through float gives the value float precision, matching the precision
        // scoring uses.
        key.fullScores.push_back(static_cast<double>(static_cast<float>(own ? typed : data.defaultQuestionScore)));
    }
    std::vector<ItemExaminee> examinees;
    for (const ReportExaminee& examinee : data.examinees) {
        // Examinees without a card are left out of every statistic.
        if (!examinee.hasCard)
            continue;
        ItemExaminee e;
        e.examNumber = Trim(examinee.examNumber);
        e.cardScore = ParseNumber(examinee.cardScore);
        for (int q = 1; q <= data.questionCount(); ++q) {
            e.scores.push_back(static_cast<double>(examinee.score(q)));
            const std::string_view answer = examinee.answer(q);
            std::uint8_t mask = 0;
            // Each digit 1..7 sets one bit, '1' as bit 0; other characters are ignored. Example:
            // "13" gives 0b101, which is 5.
            for (char c : answer)
                if (c >= '1' && c <= '7')
                    mask = static_cast<std::uint8_t>(mask | (1u << (c - '1')));
            e.marks.push_back(mask);
        }
        examinees.push_back(std::move(e));
    }
    return ComputeItemStatistics(examinees, key);
}

Result<void> AppendQuestionStatisticsSheet(OoxmlPackage& package, const std::string& workbookPart,
                                           const ReportData& data)
{
    const ReportCaptions& c = data.captions;
    return AppendWorksheet(package, workbookPart, kQuestionStatisticsSheetName,
                           QuestionStatisticsRows(ReportItemStatistics(data), c.statistics, c.paper, data.title,
                                                  c.date, data.date));
}

Result<void> AppendWorksheet(OoxmlPackage& package, const std::string& workbookPart, std::string_view name,
                             const SheetRows& rows)
{
    const std::string* workbookText = package.part(workbookPart);
    if (!workbookText)
        return MakeFailure(FailureCode::BadFormat, "no workbook part " + workbookPart);
    pugi::xml_document workbook;
    if (auto loaded = LoadXml(*workbookText, workbook); !loaded)
        return loaded.error();
    pugi::xml_node sheets;
    // If several "sheets" children exist, the last one is used.
    for (pugi::xml_node child : workbook.document_element().children())
        if (LocalName(child) == "sheets")
            sheets = child;
    if (!sheets)
        return MakeFailure(FailureCode::BadFormat, "the workbook has no sheet list");

    // A part name, relationship id and sheet id that nothing uses yet.
    const std::string folder = workbookPart.substr(0, workbookPart.rfind('/') + 1);
    int number = 1;
    // Takes the lowest free sheetN, so an existing sheet1 and sheet3 lead to sheet2.
    while (package.hasPart(folder + "worksheets/sheet" + std::to_string(number) + ".xml"))
        ++number;
    const std::string partName = folder + "worksheets/sheet" + std::to_string(number) + ".xml";

    const std::string relationsName = RelationshipsPartName(workbookPart);
    pugi::xml_document relations;
    if (const std::string* text = package.part(relationsName)) {
        if (auto loaded = LoadXml(*text, relations); !loaded)
            return loaded.error();
    } else {
        // A workbook without a relationships part gets a new Relationships root in the
        // package-relationship namespace.
        relations.append_child("Relationships").append_attribute("xmlns") = std::string(kPackageRelationshipNamespace).c_str();
    }
    pugi::xml_node relationRoot = relations.document_element();
    int rid = 1;
    const auto idUsed = [&](const std::string& id) {
        for (pugi::xml_node node : relationRoot.children())
            if (id == node.attribute("Id").value())
                return true;
        return false;
    };
    // Takes the first unused rIdN in the same way as the part number.
    while (idUsed("rId" + std::to_string(rid)))
        ++rid;
    const std::string relationId = "rId" + std::to_string(rid);
    pugi::xml_node relation = relationRoot.append_child(QualifiedName(relationRoot, "Relationship").c_str());
    relation.append_attribute("Id") = relationId.c_str();
    relation.append_attribute("Type") = std::string(kWorksheetRelation).c_str();
    // An absolute target is resolved from the package root regardless of the workbook's folder.
    relation.append_attribute("Target") = ("/" + partName).c_str();

    // The new sheetId is one more than the largest present, or 1 when the list is empty; gaps in
    // the numbering are not reused.
    long sheetId = 0;
    for (pugi::xml_node sheet : sheets.children())
        sheetId = std::max(sheetId, static_cast<long>(sheet.attribute("sheetId").as_llong()));
    pugi::xml_node sheet = sheets.append_child(QualifiedName(sheets, "sheet").c_str());
    sheet.append_attribute("name") = std::string(name).c_str();
    sheet.append_attribute("sheetId") = std::to_string(sheetId + 1).c_str();
    // The r prefix is declared on the new element itself, so r:id is bound even when the workbook
    // root lacks that declaration.
    sheet.append_attribute("xmlns:r") = std::string(kRelationshipNamespace).c_str();
    sheet.append_attribute("r:id") = relationId.c_str();

    package.setPart(partName, SheetXml(rows));
    package.setPart(workbookPart, SaveXml(workbook));
    package.setPart(relationsName, SaveXml(relations));
    // The content type is registered last, after the new part already exists in the package.
    return SetContentType(package, partName, kWorksheetContentType);
}

} // namespace tallyon

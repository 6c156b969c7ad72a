#pragma once
// What the results area's export buttons and the File menu's card commands
// do: each a function the main window calls with what it owns. The rules live
// in the core (reports/); these show the dialogs and messages and hand the
// written files to the desktop.
//
//  ExportToSpreadsheet  the workbook of the results into the results folder,
//                       opened in the spreadsheet program, then the notice
//                       "CHENGJIYIJINGSHUCHUDAOEXCELZHONG"
//  ExportToDocuments    the document-export dialog, then the chosen documents,
//                       each opened in the word processor
//  PrintBlankCards      "DAKAIEXCELDAYINDATIKADECAOZUO" with OK, Cancel and
//                       Help; on OK the blank-card workbook of the data
//                       folder (made when missing) in the spreadsheet program
//  ShowPrinterSetup     the print dialog, to look at and set up the printers
//  SaveBlankCardAsPdf   the current template's blank card as a PDF page
//
// Any failure of an export shows "GAIGONGNENGXUYAOANZHUANGexcel" with the
// reason below it; a written file that no program opens shows the same
// message with the file's path, so the file can still be found.

#include <filesystem>
#include <functional>
#include <string_view>

#include "shell/data_folder.h"
#include "shell/language.h"

class QWidget;

namespace tallyon {
class Prompter;
class Workbench;
} // namespace tallyon

namespace tallyon::app {

struct ReportServices {
    const LanguageTable& language;
    Prompter& prompter;
    // Opens a file with its default application; false when none starts.
    std::function<bool(const std::filesystem::path&)> open;
    // Opens the user guide at the page about printing cards.
    std::function<void()> showHelp;
};

// The services with the desktop's default handler for `open` and no help.
ReportServices DesktopReportServices(const LanguageTable& language, Prompter& prompter);

void ExportToSpreadsheet(const Workbench& bench, const ReportServices& services);
void ExportToDocuments(QWidget* parent, Workbench& bench, const ReportServices& services);
// `cardName`, when given, is the card type of the selected answer key: the
// workbook opens on its sheet.
void PrintBlankCards(QWidget* parent, const DataFolder& data, const ReportServices& services,
                     std::string_view cardName = {});
void ShowPrinterSetup(QWidget* parent);
void SaveBlankCardAsPdf(QWidget* parent, const Workbench& bench, const ReportServices& services);

} // namespace tallyon::app

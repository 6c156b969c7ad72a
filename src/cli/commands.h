#pragma once
// The commands of tallyon-batch. Each takes the arguments after the command
// name and returns the process exit code (0 success, 1 failure, 2 usage).

#include <string>
#include <vector>

namespace tallyon::cli {

using Args = std::vector<std::string>;

int RunRead(const Args& args);   // read card images, one JSON line per image
int RunCard(const Args& args);   // render a blank or filled card
int RunGrade(const Args& args);  // grade card images against an answer key
int RunExport(const Args& args); // write the spreadsheet and documents of a results set
int RunShow(const Args& args);   // print the grading list of a results set
int RunAnalyse(const Args& args); // item statistics of a results set as JSON
int RunRegrade(const Args& args); // preview (and apply) a changed answer key on a results set

// "card --pdf": the card as a PDF page (card_pdf_command.cpp); RunCard hands
// over to it when the arguments hold --pdf.
bool WantsCardPdf(const Args& args);
int RunCardPdf(const Args& args);
const char* CardPdfHelp();

// Help text of each command (printed by "tallyon-batch help COMMAND" and --help).
const char* ReadHelp();
const char* CardHelp();
const char* GradeHelp();
const char* ExportHelp();
const char* ShowHelp();
const char* AnalyseHelp();
const char* RegradeHelp();

} // namespace tallyon::cli

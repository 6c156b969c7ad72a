#pragma once
// Reports built by hand for the export tests: each scenario is a ReportData
// whose expected cells the read-back checks (check_reports.py) spell out.

#include <string>
#include <vector>

#include "reports/report_data.h"

namespace tallyon::test {

struct ReportScenario {
    std::string name;
    ReportData data;
    int documentBandWidth = 10; // the band width the document dialog passes
};

// "basic"   three examinees (one without a card), four questions, no items,
//           ten bands; "items" two additional items and 25 bands;
// "nobody"  nobody sat; "class" forty examinees and 25 questions;
// "empty"   no examinees and no questions.
std::vector<ReportScenario> ReportScenarios();

} // namespace tallyon::test

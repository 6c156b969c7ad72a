// Fuzz target: text pasted into the roster from a spreadsheet (tab-separated
// cells, one line per row). Rows are only ever appended after the rows already
// there, which stay as they were; text without a line feed changes nothing.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_input.h"
#include "grading/roster.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace tallyon;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Roster roster;
    roster.appendRow("0001", "Li", "5", "x");
    roster.appendRow("0002", "Wang", "", "");
    int appended = -1;
    const bool pasted = roster.paste(text, &appended);
    TALLYON_FUZZ_CHECK(pasted == (text.find('\n') != std::string_view::npos));
    TALLYON_FUZZ_CHECK(appended >= 0 && appended <= 10000 && roster.rowCount() == 2 + appended);
    TALLYON_FUZZ_CHECK(roster.cell(1, kRosterExamNumber) == "0001" && roster.cell(1, kRosterCarried) == "x");
    TALLYON_FUZZ_CHECK(roster.cell(2, kRosterName) == "Wang");
    for (int r = 3; r <= roster.rowCount(); ++r)
        TALLYON_FUZZ_CHECK(roster.cell(r, kRosterCarried).empty());
    return 0;
}

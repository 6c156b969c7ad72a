// Fuzz target: a roster file (.TXT) read as the program reads it, written and
// read back: every row comes back with the same exam number (trimmed), name,
// additional score and carried column.

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/files.h"
#include "common/text.h"
#include "fuzz_input.h"
#include "grading/roster.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace tallyon;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const Roster roster = ParseRoster(DecodeText(bytes));
    TALLYON_FUZZ_CHECK(roster.rowCount() <= kMaxRosterRows);
    const Roster back = ParseRoster(FormatRoster(roster));
    TALLYON_FUZZ_CHECK(back.rowCount() == roster.rowCount());
    for (int r = 1; r <= roster.rowCount(); ++r) {
        TALLYON_FUZZ_CHECK(back.cell(r, kRosterExamNumber) == Trim(roster.cell(r, kRosterExamNumber)));
        for (int c : {kRosterName, kRosterAdditional, kRosterCarried})
            TALLYON_FUZZ_CHECK(back.cell(r, c) == roster.cell(r, c));
    }
    return 0;
}

#pragma once
// Filled cards of the shipped templates for round-trip tests and benchmarks:
// the template from install/DaTiKa, a varied set of marks (single and double
// marks, blank questions, one mark per item field), and the reading those
// marks must give back, as one comparable text.

#include <string>
#include <vector>

#include "recognition/card_reading.h"
#include "template/card_renderer.h"
#include "template/card_template.h"

namespace tallyon::test {

// The shipped templates, by file name without extension.
std::vector<std::string> ShippedTemplateNames();

// Loads install/DaTiKa/<name>.DTK of the source tree; throws std::runtime_error
// when it cannot be loaded.
CardTemplate ShippedTemplate(const std::string& name);

// Marks that exercise the template: every digit, most questions with one mark,
// some with two, some blank; one marked option per item field. `seed` varies them.
CardMarks SampleMarks(const CardTemplate& cardTemplate, int seed);

// "exam|answer 1,answer 2,...|item 1,item 2,..." of what `marks` must read as.
std::string ExpectedReading(const CardTemplate& cardTemplate, const CardMarks& marks);

// The same text of a reading, or "unreadable: <reason>".
std::string ReadingText(const CardReading& reading);

} // namespace tallyon::test

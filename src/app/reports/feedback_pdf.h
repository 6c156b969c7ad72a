#pragma once
// Feedback sheets as one PDF file: one A4 page per examinee, in merged-table
// order, each drawn by PaintFeedbackPage through the Qt card painter.

#include <filesystem>
#include <string>
#include <vector>

#include "common/result.h"
#include "reports/feedback_sheets.h"
#include "template/card_template.h"

namespace tallyon::app {

// Writes the pages to `file`, replacing it only with a complete new file.
// Needs a QGuiApplication (fonts). No pages is a failure (BadFormat): a PDF
// file must hold at least one page. WriteFailed with the reason when the file
// cannot be written.
Result<void> WriteFeedbackPdf(const std::vector<FeedbackPage>& pages, const CardTemplate& cardTemplate,
                              const FeedbackCaptions& captions, const std::string& paperName,
                              const std::filesystem::path& file);

} // namespace tallyon::app

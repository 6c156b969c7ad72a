#pragma once
// The blank answer card as a PDF page: the card layout drawn through the Qt
// card painter at print resolution, so the printed card is exactly the card
// the recognition engine expects, for any card type.

#include <filesystem>

#include "common/result.h"
#include "template/card_renderer.h"
#include "template/card_template.h"

namespace tallyon::app {

struct CardPdfOptions {
    double dpi = 600;      // resolution of the page's drawing
    bool colour = true;    // red bubbles and letters, as answer cards are printed
    double markDarkness = 1.0; // of the marks in `marks` (blank cards have none)
};

// Writes one A4 page (landscape when the layout turns the card) to `file`,
// replacing it only with a complete new file. Needs a QGuiApplication (fonts).
// WriteFailed with the reason when the file cannot be written.
Result<void> WriteCardPdf(const CardTemplate& cardTemplate, const std::filesystem::path& file,
                          const CardMarks& marks = {}, const CardPdfOptions& options = {});

} // namespace tallyon::app

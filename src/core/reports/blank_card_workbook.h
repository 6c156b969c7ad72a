#pragma once
// The blank-card workbook: one worksheet per card template, each a printable
// answer card drawn with spreadsheet cells. Columns and rows follow the edges
// of the card layout (template/card_layout.h), so the frame and the
// orientation block are black cells, every bubble is a bordered cell range
// with its letter, every label a grey cell range with its number. A4, fitted
// to one page, grid lines hidden.
//
// Cells cannot draw ellipses, and spreadsheet programs round column widths to
// screen pixels, so a card printed from the workbook is close to, not exactly,
// the card the layout describes; the PDF blank card (app side) is exact.

#include <filesystem>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "shell/data_folder.h"
#include "template/card_template.h"

namespace tallyon {

inline constexpr std::string_view kBlankCardWorkbook = "Test_form.xlsx";

// Writes the workbook with one sheet per template, in the given order (sheet
// names are the template names, made unique and fit for a sheet tab).
// WriteFailed with the reason when the file cannot be written; an existing
// file is replaced only by a complete new one.
Result<void> WriteBlankCardWorkbook(const std::vector<CardTemplate>& templates, const std::filesystem::path& file);

// The blank-card workbook of a data folder. When it is missing it is made
// from every template in "DaTiKa" that loads (a damaged one is left out); an
// existing workbook, perhaps changed by the user, is never replaced.
// FileNotFound when there is no workbook and no template to make one from.
Result<std::filesystem::path> EnsureBlankCardWorkbook(const DataFolder& data);

// Makes the sheet named `sheetName` (letter case ignored) the one the
// workbook opens on, so the card of the selected answer key is the one shown
// for printing. Only the workbook's view settings change; the cards and
// anything the user changed stay. FileNotFound when no sheet has that name
// (the file is left as it was).
Result<void> SelectBlankCardSheet(const std::filesystem::path& workbook, std::string_view sheetName);

} // namespace tallyon

#pragma once
// Grading page after page from a scanner: each page is acquired, read at once
// as the next card, stored as a bitmap file in the temporary image folder and
// listed, until the scanner delivers no more pages or a page cannot be read.
//
// Messages (section "main"):
//  - no page at all (no scanner, cancelled before the first page):
//    "XUYAOTUXIANGSHURUSHEBEI" followed by two blanks;
//  - a page that cannot be read: "QINGJIANCHADATIKAHUOTUXIANGSHURUSHEBEI"; the
//    page is not stored, the pages before it stay, the run ends;
//  - a page read but not stored (the folder is missing or the disk full):
//    "BUNENGBAOCUNTUXIANG", a line break and the reason; the run ends;
//  - the grading list is full: "YUEJUANLIEBIAOYIMAN"; the run ends.
// A feeder that runs empty after at least one page ends the run silently.

#include <functional>

#include "grading/picture_grading.h"
#include "imaging/scanner.h"
#include "shell/prompter.h"

namespace tallyon {

struct ScanCallbacks {
    // A page has been acquired (the window shows it as the current card).
    std::function<void(const Image& page)> pageAcquired;
    // A card has been stored and listed as grading-list row `row` (the window
    // adds the grid row, updates the count label and scrolls to it).
    std::function<void(int row)> cardAdded;
};

struct ScanSummary {
    int pagesAcquired = 0;
    int cardsAdded = 0;
    bool unreadablePage = false; // the run ended on a page that could not be read
};

// The scanner grading loop. `store` saves a page as card number k (the
// scanner's naming rule, ".BMP"). The scanner is finished before returning.
ScanSummary GradeScannedPages(Workbench& bench, Scanner& scanner, Prompter& prompter, const PictureStore& store,
                              const ScanCallbacks& callbacks = {});

} // namespace tallyon

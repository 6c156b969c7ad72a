/*
 * Runs the scanner loop: each acquired page is passed to the callback, graded and stored by
 * GradePicture, and counted in the summary until the scanner stops delivering or a page is not
 * listed.
 */
#include "grading/scanner_grading.h"

namespace tallyon {

namespace {

// Two blanks follow the "no device" message, as the message box has always shown it.
constexpr std::string_view kMessageTail = "  ";

} // namespace

ScanSummary GradeScannedPages(Workbench& bench, Scanner& scanner, Prompter& prompter, const PictureStore& store,
                              const ScanCallbacks& callbacks)
{
    ScanSummary summary;
    for (;;) {
        std::optional<Image> page = scanner.acquirePage();
        if (!page) {
            // The message appears only when no page arrived at all, so a feeder running empty
            // later ends silently.
            if (summary.pagesAcquired == 0)
                prompter.showMessage(LangKey{"main", "XUYAOTUXIANGSHURUSHEBEI"}, kMessageTail);
            break;
        }
        ++summary.pagesAcquired;
        if (callbacks.pageAcquired)
            callbacks.pageAcquired(*page);

        const PictureGrading graded = GradePicture(bench, page->view(), store);
        switch (graded.outcome) {
        case PictureOutcome::Listed: break;
        case PictureOutcome::Unreadable:
            summary.unreadablePage = true;
            prompter.showMessage(LangKey{"main", "QINGJIANCHADATIKAHUOTUXIANGSHURUSHEBEI"});
            break;
        case PictureOutcome::NotStored:
            prompter.showMessage(LangKey{"main", "BUNENGBAOCUNTUXIANG"}, "\n" + graded.failure.detail);
            break;
        case PictureOutcome::ListFull: prompter.showMessage(LangKey{"main", "YUEJUANLIEBIAOYIMAN"}); break;
        }
        // Any outcome other than Listed ends the run after its message, so later pages are never
        // acquired.
        if (graded.outcome != PictureOutcome::Listed)
            break;
        ++summary.cardsAdded;
        if (callbacks.cardAdded)
            callbacks.cardAdded(graded.row);
    }
    // The loop only exits through a break, so finish runs on every path.
    scanner.finish();
    return summary;
}

} // namespace tallyon

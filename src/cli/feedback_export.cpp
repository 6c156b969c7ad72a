/*
 * Builds one feedback page per examinee from the report and the answer key's thresholds and
 * attaches each card's picture with the card template. Builds with TALLYON_HAVE_CARD_PDF then draw
 * the pages into a PDF through Qt, creating a QGuiApplication only when none exists and only for
 * the writing. Other builds return an Unsupported failure that names the file.
 */
#include "cli/feedback_export.h"

#include <optional>

#include "reports/feedback_sheets.h"

#ifdef TALLYON_HAVE_CARD_PDF
#include <QGuiApplication>

#include "reports/feedback_pdf.h"
#endif

namespace tallyon::cli {

Result<void> ExportFeedbackPdf(const Workbench& bench, const ReportData& report, const LanguageTable& language,
                               const std::filesystem::path& file)
{
    const FeedbackCaptions captions = LoadFeedbackCaptions(language);
    std::vector<FeedbackPage> pages = BuildFeedbackPages(report, bench.answerKey().thresholds, captions);
    AttachCardPictures(pages, CardPicturesOf(bench), bench.cardTemplate());
#ifdef TALLYON_HAVE_CARD_PDF
    // Text needs the font system of a GUI application; no window is shown.
    static int argc = 3;
    // Qt requires argc and argv to stay valid as long as the application object, hence the
    // statics; "-platform offscreen" selects Qt's offscreen platform plugin.
    static char name[] = "tallyon-batch", platform[] = "-platform", offscreen[] = "offscreen";
    static char* argv[] = {name, platform, offscreen, nullptr};
    std::optional<QGuiApplication> application;
    if (!QGuiApplication::instance())
        application.emplace(argc, argv);
    return app::WriteFeedbackPdf(pages, bench.cardTemplate(), captions, report.title, file);
#else
    (void)pages;
    return MakeFailure(FailureCode::Unsupported, file.string()
                       + ": this build has no PDF output (it was built without the desktop program's Qt libraries)");
#endif
}

} // namespace tallyon::cli

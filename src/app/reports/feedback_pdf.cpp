#include "reports/feedback_pdf.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

#include "reports/qt_card_painter.h"
#include "template/card_layout.h"

namespace tallyon::app {

namespace {

// Fine enough for the card's bubbles and letters at half their size.
constexpr int kFeedbackDpi = 300;

} // namespace

Result<void> WriteFeedbackPdf(const std::vector<FeedbackPage>& pages, const CardTemplate& cardTemplate,
                              const FeedbackCaptions& captions, const std::string& paperName,
                              const std::filesystem::path& file)
{
    if (pages.empty())
        return MakeFailure(FailureCode::BadFormat, file.string() + ": there is no examinee to write a sheet for");
    const CardLayout layout = LayoutCard(cardTemplate);
    // All pages are drawn into memory first and saved in one step, so a
    // failed write leaves an older file as it was.
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setResolution(kFeedbackDpi);
        writer.setTitle(QString::fromStdString(paperName.empty() ? captions.title : paperName + " - " + captions.title));
        writer.setCreator(QStringLiteral("Tallyon"));
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                                         QPageLayout::Millimeter));
        QPainter painter;
        if (!painter.begin(&writer))
            return MakeFailure(FailureCode::WriteFailed, file.string() + ": cannot draw the PDF pages");
        QtCardPainter cardPainter(painter, writer.resolution() / 25.4);
        for (std::size_t i = 0; i < pages.size(); ++i) {
            if (i > 0 && !writer.newPage())
                return MakeFailure(FailureCode::WriteFailed, file.string() + ": cannot start a new PDF page");
            PaintFeedbackPage(cardPainter, pages[i], cardTemplate, layout, captions, paperName);
        }
        if (!painter.end())
            return MakeFailure(FailureCode::WriteFailed, file.string() + ": cannot finish the PDF pages");
    }
    QSaveFile out(QString::fromStdString(file.string()));
    if (!out.open(QIODevice::WriteOnly))
        return MakeFailure(FailureCode::WriteFailed, file.string() + ": " + out.errorString().toStdString());
    out.write(bytes);
    if (!out.commit())
        return MakeFailure(FailureCode::WriteFailed, file.string() + ": " + out.errorString().toStdString());
    return {};
}

} // namespace tallyon::app

#include "reports/feedback_pdf.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

#include <algorithm>
#include <cstring>

#include "imaging/image_loader.h"
#include "reports/qt_card_painter.h"
#include "template/card_layout.h"

namespace tallyon::app {

namespace {

// Fine enough for the card's bubbles and letters at half their size.
constexpr int kFeedbackDpi = 300;
// A card's picture is stored at this resolution of its box on the page: the
// marks stay legible and a class's sheets stay a few megabytes.
constexpr double kPictureDpi = 150;

QImage ToQImage(const Image& image)
{
    QImage::Format format = QImage::Format_Grayscale8;
    switch (image.format()) {
    case PixelFormat::Grey8: format = QImage::Format_Grayscale8; break;
    case PixelFormat::Rgb24: format = QImage::Format_RGB888; break;
    case PixelFormat::Bgr24: format = QImage::Format_BGR888; break;
    case PixelFormat::Rgba32: format = QImage::Format_RGBX8888; break;
    // B, G, R, A bytes are Qt's 32-bit 0xAARRGGBB words on little-endian machines.
    case PixelFormat::Bgra32: format = QImage::Format_RGB32; break;
    }
    QImage out(image.width(), image.height(), format);
    const auto bytes = static_cast<std::size_t>(image.width()) * BytesPerPixel(image.format());
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(out.scanLine(y), image.row(y), bytes);
    return out;
}

// Draws the page's picture into `box` (millimetres) at kPictureDpi.
bool DrawPicture(QPainter& painter, double pixelsPerMm, const FeedbackPage& page, const MmRect& box)
{
    const auto loaded = LoadImage(page.picture);
    if (!loaded)
        return false;
    const QSize size(std::max(1, static_cast<int>(box.width / 25.4 * kPictureDpi)),
                     std::max(1, static_cast<int>(box.height / 25.4 * kPictureDpi)));
    const QImage picture = ToQImage(*loaded).scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    painter.drawImage(QRectF(box.left * pixelsPerMm, box.top * pixelsPerMm, box.width * pixelsPerMm,
                             box.height * pixelsPerMm),
                      picture);
    return true;
}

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
            const double pixelsPerMm = writer.resolution() / 25.4;
            PaintFeedbackPage(cardPainter, pages[i], cardTemplate, layout, captions, paperName,
                              [&](const FeedbackPage& page, const MmRect& box) {
                                  return DrawPicture(painter, pixelsPerMm, page, box);
                              });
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

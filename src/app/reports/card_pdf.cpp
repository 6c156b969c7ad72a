/*
 * Writes a card template as a single PDF page. The card is laid out, then painted through
 * QtCardPainter onto a QPdfWriter that writes into a memory buffer. The bytes are then saved
 * through QSaveFile. Every failure, whether in drawing or in writing, returns WriteFailed with the
 * path and the reason.
 */
#include "reports/card_pdf.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

#include <algorithm>

#include "reports/qt_card_painter.h"

namespace tallyon::app {

namespace fs = std::filesystem;

Result<void> WriteCardPdf(const CardTemplate& cardTemplate, const fs::path& file, const CardMarks& marks,
                          const CardPdfOptions& options)
{
    const CardLayout layout = LayoutCard(cardTemplate);
    const QString path = QString::fromStdString(file.string());

    // The page is drawn into memory first and saved in one step, so a failed
    // write leaves an older file as it was.
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setResolution(static_cast<int>(options.dpi));
        writer.setTitle(QString::fromStdString(cardTemplate.name));
        writer.setCreator(QStringLiteral("Tallyon"));
        // An A4 layout, turned or not, prints on A4 paper in its orientation.
        const bool wide = layout.pageWidth > layout.pageHeight;
        // The page size is given upright and the orientation separately. Example: a 297 × 210 mm
        // layout becomes 210 × 297 set to landscape. FuzzyMatch lets a size close to a standard
        // one become that size.
        const QSizeF upright(std::min(layout.pageWidth, layout.pageHeight), std::max(layout.pageWidth, layout.pageHeight));
        const QPageLayout page(QPageSize(upright, QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch),
                               wide ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                               QPageLayout::Millimeter);
        writer.setPageLayout(page);
        QPainter painter;
        if (!painter.begin(&writer))
            return MakeFailure(FailureCode::WriteFailed, file.string() + ": cannot draw the PDF page");
        // Converts millimetres to device units: at 600 dpi, 600 / 25.4 ≈ 23.6 units per
        // millimetre.
        QtCardPainter cardPainter(painter, writer.resolution() / 25.4);
        PaintCard(cardPainter, cardTemplate, layout, marks, PaintOptions{options.markDarkness, options.colour});
        if (!painter.end())
            return MakeFailure(FailureCode::WriteFailed, file.string() + ": cannot finish the PDF page");
    }

    // QSaveFile writes to a temporary file and replaces the target only on commit.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return MakeFailure(FailureCode::WriteFailed, file.string() + ": " + out.errorString().toStdString());
    out.write(bytes);
    if (!out.commit())
        return MakeFailure(FailureCode::WriteFailed, file.string() + ": " + out.errorString().toStdString());
    return {};
}

} // namespace tallyon::app

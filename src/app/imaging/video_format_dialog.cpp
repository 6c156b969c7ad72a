/*
 * Lists the input's video formats with the current one selected; OK or a double-click applies the
 * selected row through selectFormat, and Cancel leaves the format unchanged.
 */
#include "imaging/video_format_dialog.h"

#include <QDialogButtonBox>
#include <QListWidget>
#include <QVBoxLayout>

#include "imaging/video_input.h"

namespace tallyon::app {

VideoFormatDialog::VideoFormatDialog(VideoInput& input, QWidget* parent) : QDialog(parent), m_input(input)
{
    setObjectName(QStringLiteral("frmFormat"));
    setWindowTitle(QStringLiteral("Video Format"));

    m_formats = new QListWidget(this);
    m_formats->setObjectName(QStringLiteral("lstFormat"));
    m_formats->addItems(input.formatNames());
    // A current format of -1 (unknown) leaves no row selected.
    if (input.currentFormat() >= 0)
        m_formats->setCurrentRow(input.currentFormat());
    connect(m_formats, &QListWidget::itemDoubleClicked, this, &VideoFormatDialog::choose);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &VideoFormatDialog::choose);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_formats);
    layout->addWidget(buttons);
    resize(360, 300);
}

void VideoFormatDialog::choose()
{
    // With no row selected the dialog still closes as accepted, and nothing is changed.
    if (m_formats->currentRow() >= 0)
        m_input.selectFormat(m_formats->currentRow());
    accept();
}

} // namespace tallyon::app

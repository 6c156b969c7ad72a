/*
 * Offers the input's devices in a combo box, with the current device preselected. Select tries to
 * connect the chosen device and records whether that worked; Cancel rejects.
 */
#include "imaging/capture_driver_dialog.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "imaging/video_input.h"

namespace tallyon::app {

CaptureDriverDialog::CaptureDriverDialog(VideoInput& input, QWidget* parent) : QDialog(parent), m_input(input)
{
    setObjectName(QStringLiteral("frmSelect"));
    setWindowTitle(QStringLiteral("Video Source"));

    m_sources = new QComboBox(this);
    m_sources->setObjectName(QStringLiteral("cmboSource"));
    m_sources->addItems(input.deviceNames());
    // The current device is preselected only when its index lies within the list.
    if (input.currentDevice() >= 0 && input.currentDevice() < m_sources->count())
        m_sources->setCurrentIndex(input.currentDevice());

    auto* select = new QPushButton(QStringLiteral("Select"), this);
    select->setObjectName(QStringLiteral("cmdSelect"));
    select->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cmdCancel"));
    connect(select, &QPushButton::clicked, this, &CaptureDriverDialog::selectDevice);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(select);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_sources);
    layout->addLayout(buttons);
    setMinimumWidth(360);
}

void CaptureDriverDialog::selectDevice()
{
    // An empty list gives index -1, so no connection is tried and switched() stays false.
    if (m_sources->currentIndex() >= 0)
        m_switched = m_input.connectDevice(m_sources->currentIndex());
    accept();
}

} // namespace tallyon::app

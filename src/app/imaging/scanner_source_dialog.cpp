/*
 * Lets the user pick one SANE device in a modal list whose rows follow the order of `devices`, and
 * returns the picked device's name or nullopt.
 */
#include "imaging/scanner_source_dialog.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QVBoxLayout>

namespace tallyon::app {

std::optional<std::string> ChooseScannerDevice(QWidget* owner, const QString& title,
                                               const std::vector<SaneDevice>& devices, const std::string& current)
{
    QDialog dialog(owner);
    dialog.setObjectName(QStringLiteral("frmScannerSource"));
    dialog.setWindowTitle(title);

    auto* list = new QListWidget(&dialog);
    list->setObjectName(QStringLiteral("lstScanner"));
    for (const SaneDevice& device : devices) {
        list->addItem(QString::fromStdString(device.label()));
        // The row of the current device is selected as the list fills.
        if (device.name == current)
            list->setCurrentRow(list->count() - 1);
    }
    // When the current device is not listed, the first row is selected.
    if (list->currentRow() < 0 && list->count() > 0)
        list->setCurrentRow(0);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // A double-click accepts like OK.
    QObject::connect(list, &QListWidget::itemDoubleClicked, &dialog, &QDialog::accept);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(list);
    layout->addWidget(buttons);
    dialog.resize(420, 260);

    // Cancel, or an empty list with no row, gives nullopt.
    if (dialog.exec() != QDialog::Accepted || list->currentRow() < 0)
        return std::nullopt;
    // Rows were added in the order of `devices`, so the row number indexes the vector.
    return devices[static_cast<std::size_t>(list->currentRow())].name;
}

} // namespace tallyon::app

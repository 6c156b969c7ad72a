#pragma once
// The dialog of "select image input device": the scanners SANE finds, the
// current choice selected. Returns the chosen device's name.

#include <optional>
#include <string>
#include <vector>

#include <QString>

#include "imaging/sane_scanner.h"

class QWidget;

namespace tallyon::app {

// Shows the list modally; nullopt when the user cancels.
std::optional<std::string> ChooseScannerDevice(QWidget* owner, const QString& title,
                                               const std::vector<SaneDevice>& devices, const std::string& current);

} // namespace tallyon::app

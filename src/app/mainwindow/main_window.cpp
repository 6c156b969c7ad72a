#include "mainwindow/main_window.h"

namespace tallyon::app {

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Tallyon %1.%2").arg(TALLYON_VERSION_MAJOR).arg(TALLYON_VERSION_MINOR));
    resize(793, 567);
}

} // namespace tallyon::app

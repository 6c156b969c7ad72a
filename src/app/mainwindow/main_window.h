#pragma once

#include <QMainWindow>

namespace tallyon::app {

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
};

} // namespace tallyon::app

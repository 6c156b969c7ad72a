#include <QApplication>

#include "mainwindow/main_window.h"

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    tallyon::app::MainWindow window;
    window.show();
    return application.exec();
}

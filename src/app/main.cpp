/*
 * Creates the Qt application and returns RunProgram's result as the exit code.
 */
#include <QApplication>

#include "shell/startup.h"

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    return tallyon::app::RunProgram(application);
}

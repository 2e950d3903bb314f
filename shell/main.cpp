#include "shell.h"
#include "startup.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    Shell shell;
    startKestrith(shell);
    return QApplication::exec();
}

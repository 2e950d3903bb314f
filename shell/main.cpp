#include "core/commandline.h"
#include "display.h"
#include "shell.h"
#include "startup.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    CommandLine commandLine;
    {
        // Only Qt's core until the options are read, so that they work
        // without a display.
        QCoreApplication core(argc, argv);
        commandLine = parseCommandLine(QCoreApplication::arguments());
    }
    switch (commandLine.action) {
    case CommandLine::Action::Print:
        std::fputs(qPrintable(commandLine.output), stdout);
        return 0;
    case CommandLine::Action::Refuse:
        std::fputs(qPrintable(commandLine.error), stderr);
        return exitBadUsage;
    case CommandLine::Action::RunWindows:
        break;
    }

    const auto app = openDisplay(argc, argv);
    Shell shell;
    startKestrith(shell, commandLine.server);
    return QApplication::exec();
}

#include "cli/commandline.h"
#include "console.h"
#include "core/appinfo.h"
#include "display.h"
#include "shell.h"
#include "startup.h"

#include <QApplication>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

bool standardOutputClosed = false;

int finish(const CommandOutcome &outcome)
{
    if (standardOutputClosed && !outcome.out.isEmpty()) {
        std::fprintf(stderr, "%s: standard output is closed; nothing was written.\n",
                     qPrintable(AppInfo::executable()));
        return 1;
    }
    const bool written = std::fwrite(outcome.out.constData(), 1, size_t(outcome.out.size()), stdout)
                             == size_t(outcome.out.size())
                         && std::fflush(stdout) == 0;
    std::fputs(qPrintable(outcome.error), stderr);
    if (!written) {
        // A full disk or a closed pipe: the text did not all arrive.
        std::fprintf(stderr, "%s: could not write to standard output: %s\n", qPrintable(AppInfo::executable()),
                     std::strerror(errno));
        return 1;
    }
    return outcome.exitCode;
}

} // namespace

int main(int argc, char *argv[])
{
    standardOutputClosed = !Console::prepareStandardStreams();
    if (const auto refused = Console::refusedArgument(argc, argv))
        return finish({exitBadUsage, {}, *refused});
    CommandLine commandLine;
    {
        // Only Qt's core until the options are read, so that they and the
        // generate command work without a display.
        // The help's usage line names the program as it is installed, not
        // by the path it was started with.
        std::vector<char *> args(argv, argv + argc);
        QByteArray name = AppInfo::executable().toLocal8Bit();
        args.at(0) = name.data();
        int count = argc;
        QCoreApplication core(count, args.data());
        commandLine = parseCommandLine(QCoreApplication::arguments());
        switch (commandLine.action) {
        case CommandLine::Action::Print:
            return finish({0, commandLine.output.toLocal8Bit(), {}});
        case CommandLine::Action::Refuse:
            return finish({exitBadUsage, {}, commandLine.error});
        case CommandLine::Action::Generate:
            return finish(runGenerate(commandLine.generate));
        case CommandLine::Action::Hook:
            return finish(runHook(commandLine.hook));
        case CommandLine::Action::Check:
            return finish(runCheck(commandLine.check));
        case CommandLine::Action::Where:
            return finish(runWhere(commandLine.where));
        case CommandLine::Action::Hue:
            return finish(runHue(commandLine.hue));
        case CommandLine::Action::RunWindows:
            break;
        }
    }

    const auto app = openDisplay(argc, argv);
    Shell shell;
    startKestrith(shell, commandLine.server, commandLine.scripts, commandLine.client, commandLine.file);
    return QApplication::exec();
}

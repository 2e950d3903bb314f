/*
 * Reads the options of a plain start into a CommandLine that says what to do: go on, print a text
 * or refuse with a reason. parseCommandLine prints and exits nowhere itself; the caller acts on
 * the result. The server names in the help and in the refusal both come from serverNames, so they
 * agree.
 */
#include "commandline.h"

#include "appinfo.h"

#include <QCommandLineParser>
#include <QCoreApplication>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("CommandLine", text);
}

QString serverChoices()
{
    QStringList options;
    for (const ServerName &n : serverNames)
        options.append(n.option.toString());
    return options.join(u", "_qs);
}

CommandLine refuse(const QString &why)
{
    CommandLine c;
    c.action = CommandLine::Action::Refuse;
    c.error = AppInfo::executable() + u": "_qs + why + u'\n';
    return c;
}

} // namespace

CommandLine parseCommandLine(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        tr("Writes item-definition scripts (.scp files) for the Sphere game server.\n"
           "Started without options, it opens on its main menu."));
    const QCommandLineOption help({u"h"_qs, u"help"_qs}, tr("Show this help and exit."));
    const QCommandLineOption version({u"v"_qs, u"version"_qs}, tr("Show the version and exit."));
    const QCommandLineOption server(
        u"server"_qs,
        tr("Write scripts for this server in this run: %1. Without it, the choice last made in the "
           "script window's menu holds (55i at first).").arg(serverChoices()),
        tr("server"));
    parser.addOptions({help, version, server});

    // parse() only reports failure, where process() would print and end the program itself; this
    // way the error comes back as a refusal.
    if (!parser.parse(arguments))
        return refuse(parser.errorText() + u' ' + tr("Try \"%1 --help\".").arg(AppInfo::executable()));

    CommandLine c;
    // Help wins over version when both are given, and both win over a stray word or a wrong server
    // name, which are looked at only further down.
    if (parser.isSet(help)) {
        c.action = CommandLine::Action::Print;
        c.output = parser.helpText();
        return c;
    }
    if (parser.isSet(version)) {
        c.action = CommandLine::Action::Print;
        c.output = AppInfo::executable() + u' ' + AppInfo::version() + u'\n';
        return c;
    }
    // No command words are taken here: the first one left over is named in the refusal.
    if (!parser.positionalArguments().isEmpty())
        return refuse(tr("Unknown command \"%1\". Try \"%2 --help\".")
                          .arg(parser.positionalArguments().first(), AppInfo::executable()));
    if (parser.isSet(server)) {
        const QString value = parser.value(server);
        c.server = serverFromOption(value);
        // An unknown name gives no server, and is refused rather than replaced by a default.
        if (!c.server)
            return refuse(tr("Unknown server \"%1\"; choose one of: %2.").arg(value, serverChoices()));
    }
    return c;
}

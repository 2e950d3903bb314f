/*
 * Words the messages that commands refuse with. Only commandSays() adds the program and command in
 * front and the line break behind; the other two return a bare sentence.
 */
#include "subcommand.h"

#include "core/appinfo.h"
#include "core/fieldtext.h"
#include "shard/hook.h"

#include <QCommandLineParser>
#include <QCoreApplication>

namespace {

// What this file says to the user, under the context its translations
// are kept by.
struct Texts
{
    Q_DECLARE_TR_FUNCTIONS(CommandLine)
};

} // namespace

QString commandSays(QStringView command, const QString &text)
{
    // Only the text is escaped, so the break added after it stays a real one.
    return AppInfo::executable() + u' ' + command.toString() + u": "_qs + FieldText::shown(text) + u'\n';
}

QString unreadArguments(QStringView command, const QCommandLineParser &parser)
{
    return parser.errorText() + u' '
           + Texts::tr("Try \"%1 %2 --help\".").arg(AppInfo::executable(), command.toString());
}

QString weightRefusal(const QString &option, const QString &value)
{
    // One arg() call fills all three places, so a value that itself holds "%3" is shown as typed.
    return Texts::tr("%1 \"%2\": write a number above 0 and at most %3, with at "
                     "most one decimal, such as 2.0.")
        .arg(option, value, Hook::weightText(Hook::maxWeightTenths));
}

#pragma once

// What a command gives back and says on standard error, and what a command
// with options of its own (`kestrith hook`, `kestrith check`) makes of its
// arguments: run with its request, print its help, or refuse with one line
// that says why.

#include <QByteArray>
#include <QString>
#include <QStringView>

class QCommandLineParser;

// One line of what `kestrith <command>` says: "kestrith hook: text", ending in
// a line break. A line break or control character in the text (a name it
// echoes) is written out, never passed on.
QString commandSays(QStringView command, const QString &text);

// Why the command's parser could not read its arguments, and where to look.
QString unreadArguments(QStringView command, const QCommandLineParser &parser);

// A --weight the hook cannot take, with the limit, as one line.
QString weightRefusal(const QString &option, const QString &value);

// What running a command (`generate`, `hook`, `check`) gives back.
struct CommandOutcome
{
    int exitCode = 0;
    QByteArray out; // for standard output, exactly these bytes
    QString error;  // for standard error: lines, each ending in a line break
};

template<typename Request>
struct Subcommand
{
    enum class Action { Run, Print, Refuse };
    Action action = Action::Run;
    QString text; // Print: the help; Refuse: one line, ending in a line break
    Request request = {};

    static Subcommand printing(const QString &help) { return {Action::Print, help}; }
    static Subcommand refusing(QStringView command, const QString &why)
    {
        return {Action::Refuse, commandSays(command, why)};
    }
};

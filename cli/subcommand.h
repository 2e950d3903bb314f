#pragma once

// What a command with options of its own (`kestrith hook`, `kestrith check`)
// makes of its arguments: run with its request, print its help, or refuse
// with one line that says why.

#include "core/fieldtext.h"

#include <QString>

template<typename Request>
struct Subcommand
{
    enum class Action { Run, Print, Refuse };
    Action action = Action::Run;
    QString text; // Print: the help; Refuse: one line, ending in a line break
    Request request = {};

    static Subcommand printing(const QString &help) { return {Action::Print, help}; }
    // why written out (a line break or control character in a name it
    // echoes is shown, not passed on), after the command's own prefix.
    static Subcommand refusing(const QString &prefix, const QString &why)
    {
        return {Action::Refuse, prefix + FieldText::shown(why) + u'\n'};
    }
};

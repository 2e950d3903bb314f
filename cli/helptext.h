#pragma once

#include "core/appinfo.h"

#include <QCommandLineParser>
#include <QCoreApplication>

// The parser's help, its usage line naming the program as a user types it
// (Qt puts in the path it was started by, which may be long enough to push
// the line past 80 columns).
inline QString helpText(const QCommandLineParser &parser)
{
    QString text = parser.helpText();
    const QString usage = QStringLiteral("Usage: ");
    const QString started = usage + QCoreApplication::arguments().value(0);
    if (text.startsWith(started))
        text.replace(0, started.size(), usage + AppInfo::executable());
    return text;
}

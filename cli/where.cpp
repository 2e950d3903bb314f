/*
 * Looks a name up in the shard's index and lists where it is defined and used. parseWhereCommand()
 * makes a request of the arguments, or an answer that needs no shard; runWhere() then chooses the
 * shard and gathers the lines, the kept definition first. Explanations go to the error text, so
 * standard output holds nothing but places.
 */
#include "where.h"

#include "check.h"
#include "helptext.h"
#include "core/fieldtext.h"
#include "shard/namelookup.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>

namespace {

// What this file says to the user, under the context its translations
// are kept by.
struct Texts
{
    Q_DECLARE_TR_FUNCTIONS(WhereCommand)
};

WhereCommand refuse(const QString &why)
{
    return WhereCommand::refusing(u"where", why);
}

} // namespace

WhereCommand parseWhereCommand(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        Texts::tr("Prints where the shard defines a name: the definition the server keeps\n"
           "(the one it loads last), then the others, as FILE:LINE; then every place\n"
           "that uses the name, as FILE:LINE:COLUMN. Status 1 when nothing defines it."));
    const QCommandLineOption help({u"h"_qs, u"help"_qs}, Texts::tr("Show this help and exit."));
    const QCommandLineOption scripts(u"scripts"_qs, Texts::tr("The shard's scripts folder, the one that holds "
                                                       "spheretables.scp. Without it, the folder chosen in the "
                                                       "script window holds."),
                                     Texts::tr("folder"));
    parser.addOptions({help, scripts});
    parser.addPositionalArgument(u"where"_qs, Texts::tr("The command."), u"where"_qs);
    parser.addPositionalArgument(u"name"_qs, Texts::tr("The name, as a script writes it (i_ingot_gold)."),
                                 Texts::tr("NAME"));
    // parse() returns on a fault, where process() would end the program itself.
    if (!parser.parse(arguments))
        return refuse(unreadArguments(u"where", parser));
    // Asked before the name is checked, so that "kestrith where --help" needs no name.
    if (parser.isSet(help))
        return WhereCommand::printing(helpText(parser));
    // The command counts as the first positional argument: "where i_ingot_gold" leaves just
    // i_ingot_gold.
    const QStringList names = parser.positionalArguments().mid(1);
    if (names.isEmpty())
        return refuse(Texts::tr("say which name to look for (kestrith where NAME)."));
    if (names.size() > 1)
        return refuse(Texts::tr("one name at a time; \"%1\" is one too many.").arg(names.at(1)));
    WhereCommand c;
    c.request.name = names.first();
    if (parser.isSet(scripts))
        c.request.scripts = parser.value(scripts);
    return c;
}

CommandOutcome runWhere(const WhereRequest &request)
{
    const ShardChoice shard = chooseShard(request.scripts);
    if (!shard.refusal.isEmpty())
        return {2, {}, commandSays(u"where", shard.refusal)};
    // No refusal and no index either: there was no folder to read, so the user is told how to give
    // one.
    if (!shard.index)
        return {2, {}, commandSays(u"where", Texts::tr("name the shard's scripts folder with --scripts."))};
    // A relative --scripts stays relative in the output. value_or() evaluates index->folder() even
    // when a folder was given, so the index has to be checked before this line.
    const QString base = QDir(request.scripts.value_or(shard.index->folder())).path() + u'/';
    const auto shown = [&base](const QString &file) { return QDir::toNativeSeparators(base + file); };
    // The lookup takes the name in lower case; the messages repeat it as it was typed.
    const QString key = request.name.toLower();

    QStringList lines;
    const NameLookup::Definitions d = NameLookup::definitions(shard.index.get(), {}, {}, key);
    const auto definitionLine = [&](const NameLookup::Definition &def, const QString &what) {
        lines.append(FieldText::shown(shown(def.file) + u':' + QString::number(def.line) + u": "_qs
                                      + def.kind + u' ' + request.name + u", "_qs + what));
    };
    // kept is a position in all, negative when the server loads none of the definitions.
    if (d.kept >= 0)
        definitionLine(d.all.at(d.kept), Texts::tr("the definition the server keeps"));
    // The rest keep their order: with three definitions and kept at 1, the lines come out as 1, 0,
    // 2.
    for (qsizetype i = 0; i < d.all.size(); ++i) {
        if (i == d.kept)
            continue;
        definitionLine(d.all.at(i), d.all.at(i).loaded ? Texts::tr("replaced by the one the server keeps")
                                                       : Texts::tr("in a file the server does not load"));
    }
    // Columns count from 0 in the index and from 1 in the output, so column 4 prints as 5; line
    // numbers are printed unchanged.
    for (const NameLookup::Use &u : NameLookup::uses(shard.index.get(), {}, {}, key))
        lines.append(FieldText::shown(shown(u.file) + u':' + QString::number(u.line) + u':'
                                      + QString::number(u.column + 1) + u": "_qs + Texts::tr("uses %1").arg(request.name)));
    QString out;
    for (const QString &line : std::as_const(lines))
        out += line + u'\n';
    QString err;
    if (d.all.isEmpty())
        err = commandSays(u"where", Texts::tr("nothing in the shard defines %1.").arg(request.name));
    else if (d.kept < 0)
        err = commandSays(u"where", Texts::tr("the server loads none of the files that define %1.").arg(request.name));
    // The status follows the definitions alone. A name defined only in files the server does not
    // load gives 0 with a line on standard error; a name that is used but not defined gives 1, its
    // uses still listed.
    return {d.all.isEmpty() ? 1 : 0, out.toLocal8Bit(), err};
}

/*
 * Turns the `hook` command line into a request, then plans, shows and writes the changes it leads
 * to in the shard's scripts. Parsing touches no script file; it ends in a refusal, the help text
 * or a filled request, and that request is what the run takes. The run reads the shard into an
 * index, has a plan made from it, renders the plan as a diff and applies that same plan, so what
 * is shown and what is written come from one source. A separate check lets `generate --hook` learn
 * that its output file is in the wrong place before it has written anything.
 */
#include "hook.h"

#include "helptext.h"
#include "core/appinfo.h"
#include "core/fieldtext.h"
#include "shard/folderwalk.h"
#include "shard/hook.h"
#include "shard/shardindex.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {

// What this file says to the user, under the context its translations
// are kept by.
struct Texts
{
    Q_DECLARE_TR_FUNCTIONS(HookCommand)
};

// One line of what the command says.
QString said(const QString &text)
{
    return commandSays(u"hook", text);
}

HookCommand refuse(const QString &why)
{
    return HookCommand::refusing(u"hook", why);
}

} // namespace

HookCommand parseHookCommand(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        Texts::tr("Makes what the script files define reachable in the shard: a rock region type lists each region "
           "resource, a new skill menu lists the blacksmith-made items and the coloured metals' menu links it, "
           "and the crafting window gets the metal's keys. Prints the changes as a unified diff, then writes "
           "them (all or none)."));
    const QCommandLineOption help({u"h"_qs, u"help"_qs}, Texts::tr("Show this help and exit."));
    const QCommandLineOption scripts(u"scripts"_qs, Texts::tr("The shard's scripts folder, the one that holds "
                                                       "spheretables.scp."),
                                     Texts::tr("folder"));
    const QCommandLineOption weight(u"weight"_qs, Texts::tr("The weight the rock region type gives the ore (default 2.0, "
                                                     "the stock weight of gold; a metal like a material: "
                                                     "the material's)."),
                                    Texts::tr("number"));
    const QCommandLineOption dryRun(u"dry-run"_qs, Texts::tr("Print the changes and write nothing."));
    parser.addOptions({help, scripts, weight, dryRun});
    parser.addPositionalArgument(u"hook"_qs, Texts::tr("The command."), u"hook"_qs);
    parser.addPositionalArgument(u"files"_qs, Texts::tr("The script files, saved into the scripts folder."), Texts::tr("FILE..."));
    // parse() reports a bad option by returning false, where process() would print and end the
    // program itself. That is also why the help option is looked at by hand. Help comes before the
    // checks on files and folder, so `hook --help` works with neither.
    if (!parser.parse(arguments))
        return refuse(unreadArguments(u"hook", parser));
    if (parser.isSet(help))
        return HookCommand::printing(helpText(parser));

    HookCommand c;
    HookRequest &r = c.request;
    // The command word is itself the first positional argument: `hook a.scp b.scp` gives three,
    // and dropping one leaves the two files.
    r.files = parser.positionalArguments().mid(1);
    if (r.files.isEmpty())
        return refuse(Texts::tr("name the script files to hook."));
    if (!parser.isSet(scripts))
        return refuse(Texts::tr("--scripts: name the shard's scripts folder."));
    r.scripts = parser.value(scripts);
    // Left unset when the option is absent, so that planning can tell "no weight given" from a
    // given one and choose its own.
    if (parser.isSet(weight)) {
        const std::optional<int> tenths = Hook::parseWeight(parser.value(weight));
        if (!tenths)
            return refuse(weightRefusal(u"--weight"_qs, parser.value(weight)));
        r.weightTenths = *tenths;
    }
    r.dryRun = parser.isSet(dryRun);
    return c;
}

QString hookRefusal(const QString &file, const QString &scripts)
{
    if (file.isEmpty())
        return Texts::tr("--hook needs -o FILE, a file in the shard's scripts folder.");
    if (scripts.isEmpty())
        return Texts::tr("--hook needs --scripts: name the shard's scripts folder.");
    // canonicalFilePath() resolves links and gives an empty string for a path that does not exist,
    // so the emptiness test has to come before the folder is used.
    const QString folder = QFileInfo(scripts).canonicalFilePath();
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return Texts::tr("--scripts \"%1\" is not a folder.").arg(QDir::toNativeSeparators(scripts));
    // The file may not exist yet, nor its folder (generate makes a missing
    // custom/): the folders that do exist say where it goes.
    const QString inside = QDir(folder).relativeFilePath(FolderWalk::realPath(file));
    // A relative path that climbs out means the file lies elsewhere: with the folder /s/scripts,
    // /s/other/a.scp becomes ../other/a.scp and is refused, while /s/scripts/custom/a.scp becomes
    // custom/a.scp and passes. On Windows a file on another drive has no relative path and stays
    // absolute, hence the second test.
    if (inside.startsWith(u"../") || QDir::isAbsolutePath(inside))
        return Texts::tr("\"%1\" is not in the shard's scripts folder \"%2\"; --hook hooks a file saved there.")
            .arg(QDir::toNativeSeparators(file), QDir::toNativeSeparators(scripts));
    return {};
}

CommandOutcome runHook(const HookRequest &request)
{
    const std::shared_ptr<const ShardIndex> index = ShardIndex::read(request.scripts);
    QString error;
    const std::optional<Hook::Plan> plan = Hook::plan(request.files, *index, request.weightTenths, &error,
                                                          request.typedName);
    if (!plan)
        return {2, {}, said(error)};

    // Messages are gathered apart from the diff, which stays a plain patch in the outcome's
    // output.
    QString lines;
    for (const QString &partly : plan->partly)
        lines += said(partly);
    for (const QString &note : plan->notes)
        lines += said(note);
    for (const QString &hand : plan->byHand)
        lines += said(Texts::tr("by hand: ") + hand);
    // The changes offered unticked in the window stay unwritten here.
    for (const Hook::Change &c : plan->changes)
        if (!c.ticked)
            lines += said(Texts::tr("not written (offered unticked in the window): %1, %2 after line %3.")
                              .arg(c.purpose, QDir::toNativeSeparators(c.shownFile))
                              .arg(c.afterLine));

    const QByteArray diff = Hook::unifiedDiff(*plan);
    // Both cases end before apply(): a dry run by request, an empty diff because there is nothing
    // to write. Either is a success.
    if (request.dryRun || diff.isEmpty())
        return {0, diff, lines};
    const Hook::Outcome outcome = Hook::apply(*plan);
    // The diff and the earlier messages still go out on failure, with the reason as the last line.
    if (!outcome.ok)
        return {1, diff, lines + said(outcome.message)};
    lines += said(Texts::tr("written: %1.").arg(QDir::toNativeSeparators(outcome.written.join(u", "_qs))));
    // Told after apply() has succeeded, since it speaks of the server's load list as already
    // changed. A positive `replaces` is the number of the existing line that was swapped;
    // otherwise the line was inserted after `afterLine`.
    for (const Hook::Change &c : plan->changes)
        if (c.ticked && c.kind == Hook::Change::Kind::Load)
            lines += said(c.replaces > 0 ? Texts::tr("enabled line %1 of %2 (%3): the server now loads what it lists.")
                                               .arg(c.replaces)
                                               .arg(QDir::toNativeSeparators(c.shownFile), c.lines.join(QString()))
                                         : Texts::tr("added %1 to [RESOURCES] in %2, after line %3: the server now "
                                                     "loads what it lists.")
                                               .arg(c.lines.join(QString()), QDir::toNativeSeparators(c.shownFile))
                                               .arg(c.afterLine));
    return {0, diff, lines};
}

#include "check.h"

#include "helptext.h"
#include "core/appinfo.h"
#include "core/fieldtext.h"
#include "shard/findings.h"
#include "core/settings.h"
#include "shard/folderwalk.h"
#include "shard/hook.h"
#include "shard/scriptsserver.h"
#include "shard/shardindex.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QThread>
#include <QThreadPool>

#include <algorithm>

namespace {

// What this file says to the user, under the context its translations
// are kept by.
struct Texts
{
    Q_DECLARE_TR_FUNCTIONS(CheckCommand)
};

CheckCommand refuse(const QString &why)
{
    return CheckCommand::refusing(u"check", why);
}

// A file of the shard that holds part of its hook and lacks the rest, as a
// hook cut short leaves it. Only a file holding a section a hook appends is
// worked out.
QList<Finding> hookedInPart(const QString &path, const QByteArray &bytes, const ShardIndex *index)
{
    if (!index || index->relative(path).isEmpty())
        return {};
    const QByteArray lower = bytes.toLower();
    if (!lower.contains("[skillmenu") && !lower.contains("[regiontype") && !lower.contains("_resourceid"))
        return {};
    QString error;
    const std::optional<Hook::Plan> plan = Hook::plan({path}, *index, std::nullopt, &error);
    QList<Finding> findings;
    if (plan)
        for (const QString &partly : plan->partly)
            findings.append({Finding::Kind::HookedInPart, 0, 0, 0, partly});
    return findings;
}

} // namespace

ShardChoice chooseShard(const std::optional<QString> &scripts)
{
    ShardChoice choice;
    if (scripts) {
        if (const QString problem = ShardIndex::folderProblem(*scripts); !problem.isEmpty()) {
            choice.refusal = u"--scripts: "_qs + problem;
            return choice;
        }
        choice.index = ShardIndex::read(*scripts);
        if (!choice.index->error().isEmpty()) {
            choice.refusal = u"--scripts: "_qs + choice.index->error();
            choice.index.reset();
        }
        return choice;
    }
    const QString remembered = rememberedScriptsFolder();
    if (remembered.isEmpty())
        return choice;
    choice.index = ShardIndex::read(remembered);
    if (!choice.index->error().isEmpty()) {
        choice.warning = Texts::tr("the scripts folder chosen in the window cannot be used (%1); "
                            "checking without a shard.").arg(choice.index->error());
        choice.index.reset();
    }
    return choice;
}

CheckCommand parseCheckCommand(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        Texts::tr("Prints what the server would make of existing scripts, one finding a\n"
           "line (FILE:LINE:COLUMN: message): names that another file of the shard\n"
           "already defines, names used that nothing defines, values, keys, headers\n"
           "and expressions the server would read otherwise than written, and a file\n"
           "the server does not load. Keys are judged by the server the shard's\n"
           "scripts are written for. Status 1 when there is any finding, 0 when there\n"
           "is none."));
    const QCommandLineOption help({u"h"_qs, u"help"_qs}, Texts::tr("Show this help and exit."));
    const QCommandLineOption scripts(u"scripts"_qs, Texts::tr("The shard's scripts folder, the one that holds "
                                                       "spheretables.scp. Without it, the folder chosen in the "
                                                       "script window holds; with none, only the values are "
                                                       "checked."),
                                     Texts::tr("folder"));
    parser.addOptions({help, scripts});
    parser.addPositionalArgument(u"check"_qs, Texts::tr("The command."), u"check"_qs);
    parser.addPositionalArgument(u"files"_qs, Texts::tr("The script files; a folder stands for every .scp file in it."),
                                 Texts::tr("FILE..."));
    if (!parser.parse(arguments))
        return refuse(unreadArguments(u"check", parser));
    if (parser.isSet(help))
        return CheckCommand::printing(helpText(parser));
    CheckCommand c;
    c.request.files = parser.positionalArguments().mid(1);
    if (c.request.files.isEmpty())
        return refuse(Texts::tr("name the script files to check."));
    if (parser.isSet(scripts))
        c.request.scripts = parser.value(scripts);
    return c;
}

CommandOutcome runCheck(const CheckRequest &request)
{
    const ShardChoice shard = chooseShard(request.scripts);
    if (!shard.refusal.isEmpty())
        return {2, {}, commandSays(u"check", shard.refusal)};
    QString err = shard.warning.isEmpty() ? QString() : commandSays(u"check", shard.warning);

    // Keys are judged by the server the shard's scripts are written for,
    // else by the one chosen in the window, if ever; else not.
    std::optional<Server> server;
    if (shard.index)
        server = serverOfScripts(shard.index->folder());
    if (!server && serverRemembered())
        server = rememberedServer();

    // What is said, in order: a line, or the findings of a file checked
    // later on the pool (job).
    struct Said
    {
        QString line;
        int job = -1;
    };
    struct Job
    {
        QString path; // as the findings take it
        QByteArray native; // as the file system spells it
        QString shown;
        bool asLoaded;
        QString error; // why it could not be read
        QList<Finding> findings;
    };
    QList<Said> said;
    QList<Job> jobs;
    QSet<QString> checked; // real paths: a file named twice, or reached two ways, is checked once
    const auto checkFile = [&](const QString &path, const QByteArray &native, const QString &shown, bool asLoaded) {
        if (const QString real = FolderWalk::realPath(path); checked.contains(real))
            return;
        else
            checked.insert(real);
        said.append({{}, int(jobs.size())});
        jobs.append({path, native, shown, asLoaded, {}, {}});
    };
    const auto sayLine = [&said](const QString &line) { said.append({line, -1}); };
    for (const QString &file : request.files) {
        if (!QFileInfo(file).isDir()) {
            checkFile(file, QFile::encodeName(file), QDir::toNativeSeparators(file), false);
            continue;
        }
        // Every .scp file under the folder, at any depth, each once.
        const FolderWalk::Listing inside = FolderWalk::scripts(file, 1000000);
        const QString base = file.endsWith(u'/') ? file : file + u'/';
        // The whole scripts folder is checked as the server loads it: a file
        // it leaves out is said to be left out, and no more.
        const bool wholeShard = shard.index && FolderWalk::realPath(file) == shard.index->folder();
        for (const FolderWalk::Problem &p : inside.problems)
            sayLine(FieldText::shown(QDir::toNativeSeparators(base + p.file) + u": "_qs
                                     + Texts::tr("cannot be read: %1.").arg(p.reason)));
        if (!inside.error.isEmpty())
            sayLine(FieldText::shown(inside.error));
        else if (inside.files.isEmpty() && inside.problems.isEmpty())
            sayLine(FieldText::shown(QDir::toNativeSeparators(file) + u": "_qs
                                     + Texts::tr("the folder holds no .scp file to check.")));
        for (const FolderWalk::File &f : inside.files)
            checkFile(base + f.path, QFile::encodeName(base) + f.native, QDir::toNativeSeparators(base + f.path), wholeShard);
    }

    // The files on as many threads as the index reads a shard with, each
    // taking the next file when done with one; the index is only read.
    {
        QThreadPool pool;
        const int threads = std::clamp(int(jobs.size() / 16), 1, std::max(1, QThread::idealThreadCount()));
        QAtomicInt next = 0;
        Job *jobData = jobs.data();
        const qsizetype count = jobs.size();
        const auto work = [&] {
            FolderWalk::Read read;
            for (int i; (i = next.fetchAndAddRelaxed(1)) < count;) {
                Job &job = jobData[i];
                FolderWalk::readRegular(job.native, read);
                if (!read.error.isEmpty())
                    job.error = read.error;
                else
                    job.findings = checkScriptBytes(read.bytes, shard.index.get(), {job.path, {}, job.asLoaded, server})
                        + hookedInPart(job.path, read.bytes, shard.index.get());
            }
        };
        for (int t = 1; t < threads; ++t)
            pool.start(work);
        work();
        pool.waitForDone();
    }

    QStringList lines;
    QSet<QString> notesSaid; // the shard's own notes are the same for every file: said once
    for (const Said &s : std::as_const(said)) {
        if (s.job < 0) {
            lines.append(s.line);
            continue;
        }
        const Job &job = jobs[s.job];
        if (!job.error.isEmpty()) {
            lines.append(FieldText::shown(job.shown + u": "_qs + Texts::tr("cannot be read: %1.").arg(job.error)));
            continue;
        }
        for (const Finding &finding : job.findings) {
            if (finding.kind == Finding::Kind::Note) {
                if (notesSaid.contains(finding.message))
                    continue;
                notesSaid.insert(finding.message);
            }
            lines.append(findingLine(finding, job.shown));
        }
    }
    QString out;
    for (const QString &line : std::as_const(lines))
        out += line + u'\n';
    return {lines.isEmpty() ? 0 : 1, out.toLocal8Bit(), err};
}

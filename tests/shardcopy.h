#pragma once

// A writable copy of the stock Source-X pack for the hook's tests, with a
// metal's text saved into it, and what to compare a shard with afterwards.

#include "cli/generate.h"
#include "shard/hook.h"
#include "shard/shardindex.h"
#include "testfiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

inline const QString legacyMenus = u"crafting/interface/legacy skillmenu/sm_legacy_blacksmithing.scp"_qs;

// Every file under folder with its bytes, by relative path.
inline QMap<QString, QByteArray> tree(const QString &folder)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(QDir(folder).relativeFilePath(path), readFile(path));
    }
    return files;
}

// The files whose bytes differ between two trees, or that only one has.
inline QStringList differing(const QMap<QString, QByteArray> &a, const QMap<QString, QByteArray> &b)
{
    QStringList names;
    for (auto it = a.cbegin(); it != a.cend(); ++it)
        if (b.value(it.key(), "<none>") != it.value())
            names.append(it.key());
    for (auto it = b.cbegin(); it != b.cend(); ++it)
        if (!a.contains(it.key()))
            names.append(it.key());
    names.sort();
    return names;
}

// A writable copy (the shared pack is read-only).
inline void copyTree(const QString &from, const QString &to)
{
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString copy = to + u'/' + QDir(from).relativeFilePath(file);
        QDir().mkpath(QFileInfo(copy).path());
        if (!QFile::copy(file, copy) || !QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner))
            qFatal("cannot copy %s", qPrintable(file));
    }
}

// The whole metal as `kestrith generate metal --name NAME --server source-x` writes it.
inline QByteArray metalText(const QString &name)
{
    GenerateRequest r;
    r.family = u"metal"_qs;
    r.name = name;
    QString error;
    const std::optional<QString> text = generateScript(r, Server::SourceX, &error);
    if (!text)
        qFatal("generate: %s", qPrintable(error));
    return text->toUtf8();
}

// Inserts lines after line `after` of a file's bytes, each ended with eol.
inline QByteArray withLines(const QByteArray &bytes, int after, const QList<QByteArray> &lines, const QByteArray &eol)
{
    qsizetype at = 0;
    for (int n = 0; n < after; ++n)
        at = bytes.indexOf('\n', at) + 1;
    return bytes.left(at) + lines.join(eol) + eol + bytes.mid(at);
}

struct ShardCopy
{
    QString stock = QStringLiteral(KESTRITH_STOCK_SHARD);
    std::optional<QTemporaryDir> dir;
    QString shard;

    // Why the tests cannot run, or empty.
    QString missing() const
    {
        if (QFileInfo::exists(stock + u"/spheretables.scp"_qs))
            return {};
        return u"The stock script pack is not at "_qs + stock + u" (the shared folder beside the repository)."_qs;
    }

    // A fresh copy of the stock pack with text saved into it as custom/fire.scp.
    QString with(const QByteArray &text)
    {
        dir.emplace();
        shard = dir->filePath(u"scripts"_qs);
        copyTree(stock, shard);
        const QString path = shard + u"/custom/fire.scp"_qs;
        writeFile(path, text);
        return path;
    }

    Hook::Plan plan(const QStringList &files, std::optional<int> weight = std::nullopt,
                    const QString &typedName = {}) const
    {
        const auto index = ShardIndex::read(shard);
        QString error;
        std::optional<Hook::Plan> plan = Hook::plan(files, *index, weight, &error, typedName);
        if (!plan)
            qFatal("plan: %s", qPrintable(error));
        return *plan;
    }

    // Where the copy's spheretables.scp lists custom/: first of all, or in its
    // stock place with the // taken off. False when the stock file has no
    // such place.
    enum class Custom { First, Enabled };
    bool listCustom(Custom where) const
    {
        QByteArray tables = readFile(stock + u"/spheretables.scp"_qs);
        const QByteArray from = where == Custom::First ? "[RESOURCES]\n" : "\n//custom/";
        if (!tables.contains(from))
            return false;
        tables.replace(from, where == Custom::First ? "[RESOURCES]\ncustom/\n" : "\ncustom/");
        writeFile(shard + u"/spheretables.scp"_qs, tables);
        return true;
    }
};

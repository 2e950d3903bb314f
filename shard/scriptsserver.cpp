/*
 * Guesses the server by counting telling lines in the .scp files. serverOfScripts() walks items/
 * and then the rest of the folder, weigh() adds each line's vote to one Evidence, and the larger
 * count wins. No votes, or a tie, give no answer.
 */
#include "scriptsserver.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <cctype>

namespace {

struct Evidence
{
    int sourceX = 0;
    int sphere55i = 0;
    int total() const { return sourceX + sphere55i; }
};

// The key must touch its '=', in any case of letters. A line casts one vote at most: type=t_armor
// counts for Source-X, type=12 for 55i, and any other type for neither.
void weigh(const QByteArray &line, Evidence &seen)
{
    const QByteArray key = line.trimmed().toLower();
    if (key.startsWith("resources="))
        ++seen.sourceX;
    else if (key.startsWith("ressources="))
        ++seen.sphere55i;
    else if (key.startsWith("type=")) {
        const QByteArray value = key.mid(5).trimmed();
        if (value.startsWith("t_"))
            ++seen.sourceX;
        else if (!value.isEmpty() && std::isdigit(static_cast<unsigned char>(value.front())))
            ++seen.sphere55i;
    }
}

} // namespace

std::optional<Server> serverOfScripts(const QString &folder)
{
    constexpr int enough = 200;
    constexpr qint64 mostRead = 8 * 1024 * 1024;
    Evidence seen;
    qint64 read = 0;
    const QDir root(folder);
    const QString items = root.filePath(u"items"_qs);
    for (const QString &where : {items, folder}) {
        QDirIterator files(where, {u"*.scp"_qs, u"*.SCP"_qs}, QDir::Files | QDir::Readable,
                           QDirIterator::Subdirectories);
        // The byte limit is tested between files, so a file once opened is read on until its end
        // or until there are enough votes.
        while (files.hasNext() && seen.total() < enough && read < mostRead) {
            const QString path = files.next();
            if (where == folder && path.startsWith(items + u'/'))
                continue; // looked at first
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                continue;
            while (!file.atEnd() && seen.total() < enough) {
                // A longer line arrives in pieces, each weighed as a line of its own.
                const QByteArray line = file.readLine(4096);
                read += line.size();
                weigh(line, seen);
            }
        }
    }
    if (seen.total() == 0 || seen.sourceX == seen.sphere55i)
        return std::nullopt;
    return seen.sourceX > seen.sphere55i ? Server::SourceX : Server::Sphere55i;
}

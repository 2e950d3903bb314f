/*
 * Settles what a path or a raw file name stands for before and during a listing: whether a folder
 * can be walked at all, where a path really lies on disk, and how a name's bytes read as text. A
 * problem comes back as translated text and an empty string means there is none, which is how
 * scripts() decides to go on. No state is kept between calls, so each answer reflects the disk at
 * that moment.
 */
#include "folderwalk_p.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QStringDecoder>

#include <algorithm>

namespace FolderWalk {

namespace {

// What this file says to the user, under the context its translations
// are kept by.
struct Texts
{
    Q_DECLARE_TR_FUNCTIONS(ShardIndex)
};

} // namespace

QString tooManyEntries(const QString &root, int maxEntries)
{
    return Texts::tr("The folder %1 holds more than %2 files and folders: it is not a shard's scripts "
              "folder. Choose the folder that holds spheretables.scp.")
        .arg(QDir::toNativeSeparators(root))
        .arg(maxEntries);
}

QString shownName(const QByteArray &bytes)
{
    // ASCII bytes read the same in Latin-1 and UTF-8, so plain names skip the decoder.
    if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return uchar(c) < 0x80; }))
        return QString::fromLatin1(bytes);
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    // Decode piece by piece: each byte that starts no valid sequence is written out.
    QString out;
    qsizetype i = 0;
    while (i < bytes.size()) {
        const uchar c = uchar(bytes[i]);
        // The high bits of the first byte give the sequence length, 0 for a byte that can start
        // none. In lat\xe9in.scp, 0xe9 >> 4 is 14, so three bytes are expected; the "i" after it
        // is no continuation byte, so only 0xe9 is written out and the loop resumes at "i".
        int n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        bool ok = n > 0 && i + n <= bytes.size();
        for (int k = 1; ok && k < n; ++k)
            ok = (uchar(bytes[i + k]) & 0xC0) == 0x80;
        if (ok) {
            // Overlong forms and surrogates fit the bit pattern yet are not UTF-8, so the decoder
            // has the last word. A new one for each piece keeps an earlier error from carrying
            // over.
            QStringDecoder one(QStringDecoder::Utf8);
            const QString piece = one(bytes.mid(i, n));
            ok = !one.hasError();
            if (ok)
                out += piece;
        }
        if (!ok) {
            out += QStringLiteral("\\x%1").arg(c, 2, 16, QChar(u'0'));
            n = 1;
        }
        i += n;
    }
    return out;
}

// The symbolic link, the path itself or a folder on the way to it, whose
// links lead back to one another and never to a folder; empty when none does.
QString loopingLink(const QString &path)
{
    QString head = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    while (!head.isEmpty()) {
        // Started afresh for each head. With a -> b and b -> a, the third step meets a again, and
        // the head is returned, not the link where the loop closed.
        QSet<QString> seen;
        for (QString at = head; QFileInfo(at).isSymLink(); at = QFileInfo(at).symLinkTarget()) {
            if (seen.contains(at))
                return head;
            seen.insert(at);
        }
        const qsizetype slash = head.lastIndexOf(u'/');
        if (slash <= 0)
            break;
        head = head.left(slash);
    }
    return {};
}

QString folderProblem(const QString &folder)
{
    const QFileInfo top(folder);
    // exists() follows links, so a looping link counts as missing; only then is a loop looked for.
    if (!top.exists()) {
        if (QString link = loopingLink(folder); !link.isEmpty()) {
            // Named as the folder is.
            if (!QDir::isAbsolutePath(folder))
                link = QDir::current().relativeFilePath(link);
            // link is already in cleaned form, so folder is cleaned too: "scripts/" must match
            // "scripts".
            if (link == QDir::cleanPath(QDir::fromNativeSeparators(folder)))
                return Texts::tr("The folder %1 is a symbolic link that loops: following it never reaches a folder.")
                    .arg(QDir::toNativeSeparators(folder));
            return Texts::tr("The folder %1 cannot be reached: %2 is a symbolic link that loops, and following it "
                             "never reaches a folder.")
                .arg(QDir::toNativeSeparators(folder), QDir::toNativeSeparators(link));
        }
        return Texts::tr("The folder %1 does not exist.").arg(QDir::toNativeSeparators(folder));
    }
    if (!top.isDir())
        return Texts::tr("%1 is a file, not a folder.").arg(QDir::toNativeSeparators(folder));
    if (!top.isReadable() || !top.isExecutable())
        return Texts::tr("The folder %1 cannot be read (permission denied).").arg(QDir::toNativeSeparators(folder));
    return {};
}

QString realPath(const QString &path)
{
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QString head = absolute, tail;
    while (!head.isEmpty()) {
        // Empty while head does not exist. For /s/link/new/a.scp, with link leading to /real and
        // new missing, tail grows to "a.scp", then "new/a.scp", and head /s/link resolves, giving
        // /real/new/a.scp.
        const QString real = QFileInfo(head).canonicalFilePath();
        if (!real.isEmpty())
            return tail.isEmpty() ? real : QDir::cleanPath(real + u'/' + tail);
        const qsizetype slash = head.lastIndexOf(u'/');
        if (slash <= 0)
            break;
        tail = tail.isEmpty() ? head.mid(slash + 1) : head.mid(slash + 1) + u'/' + tail;
        head = head.left(slash);
    }
    return absolute;
}

Read readRegular(const QByteArray &path)
{
    Read r;
    readRegular(path, r);
    return r;
}

} // namespace FolderWalk

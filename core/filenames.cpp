/*
 * Tests the last part of a path against the names Windows cannot keep and returns the first
 * problem found, as a sentence. Characters are tested first, then device names, then a dot at the
 * end. Only the text is examined, so the answer is the same on every system.
 */
#include "filenames.h"

#include <QCoreApplication>
#include <QStringList>

#include <algorithm>

namespace FileNames {

namespace {

// What this file says to the user; it is said about a save.
struct Texts
{
    Q_DECLARE_TR_FUNCTIONS(ScriptFile)
};

bool isDevice(QStringView stem)
{
    static const QStringList plain{u"con"_qs, u"prn"_qs, u"aux"_qs, u"nul"_qs};
    if (plain.contains(stem, Qt::CaseInsensitive))
        return true;
    // A port is exactly four characters: com1 is a device, com0 and com10 are not.
    if (stem.size() != 4 || !(stem.startsWith(u"com", Qt::CaseInsensitive) || stem.startsWith(u"lpt", Qt::CaseInsensitive)))
        return false;
    // Windows also takes the superscript digits one to three for ports.
    const char16_t digit = stem.at(3).unicode();
    return (digit >= u'1' && digit <= u'9') || digit == u'\u00b9' || digit == u'\u00b2' || digit == u'\u00b3';
}

} // namespace

QString windowsProblem(const QString &fileName)
{
    // lastIndexOf() gives -1 for a missing separator, so a bare name is taken from 0.
    const QString name = fileName.sliced(std::max(fileName.lastIndexOf(u'/'), fileName.lastIndexOf(u'\\')) + 1);
    if (name.isEmpty())
        return {};
    for (const QChar c : name) {
        if (c.unicode() < 0x20)
            return Texts::tr("Windows does not allow a control character in a file name.");
        // * and ? are not looked for here; saveScriptBytes() refuses them earlier, on every
        // system.
        if (QStringView(u"<>:\"|").contains(c))
            return Texts::tr("Windows does not allow %1 in a file name.").arg(c);
    }
    // "con.scp" and "con .scp" are the device too.
    const QStringView stem = QStringView(name).first(name.contains(u'.') ? name.indexOf(u'.') : name.size()).trimmed();
    if (isDevice(stem))
        return Texts::tr("On Windows \"%1\" is the name of a device, with any extension: there it would be "
                         "written to the device, not to a file.").arg(stem.toString());
    if (name.endsWith(u'.')) {
        QString kept = name;
        // Spaces uncovered on the way go too: "ores. ." becomes "ores".
        while (kept.endsWith(u'.') || kept.endsWith(u' '))
            kept.chop(1);
        return Texts::tr("Windows drops the dot at the end of a file name, so there the file would be \"%1\".")
            .arg(kept);
    }
    return {};
}

} // namespace FileNames

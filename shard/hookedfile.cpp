/*
 * Decides whether saving new text over a script would drop the hook of another metal. Both texts
 * are parsed into sections, and the hook sections of the old one are looked for in the new one by
 * lower-cased header. When one would be lost, the NAME= values of the items both texts define
 * settle whether it is the same metal. If it is not, the result carries the old hook headers and a
 * name for the metal they belong to.
 */
#include "hookedfile.h"

#include "scriptparse.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace {

bool same(QStringView a, QStringView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The sections only a hook (or a hand doing what it does) adds to a metal's
// file: what its generated text never holds.
bool isHookSection(const ScriptParse::Section &section)
{
    if (section.isKind(u"REGIONTYPE") || section.isKind(u"SKILLMENU"))
        return true;
    // One key with this prefix marks the whole section; a [DEFNAME] of other constants does not
    // count as a hook.
    return section.isKind(u"DEFNAME") && std::any_of(section.lines.cbegin(), section.lines.cend(), [](const auto &line) {
               return line.key.startsWith(u"blacksmithing_", Qt::CaseInsensitive);
           });
}

QString header(const ScriptParse::Section &section)
{
    QStringList words{section.kind};
    if (!section.name.isEmpty())
        words.append(section.name);
    words.append(section.args);
    return u'[' + words.join(u' ') + u']';
}

QString sectionKey(const ScriptParse::Section &section)
{
    return header(section).toLower();
}

// Each item's NAME=, by its lower-cased header name.
QHash<QString, QString> itemNames(const QList<ScriptParse::Section> &sections)
{
    QHash<QString, QString> names;
    for (const ScriptParse::Section &section : sections) {
        if (!section.isKind(u"ITEMDEF") || section.name.isEmpty())
            continue;
        for (const ScriptParse::Line &line : section.lines)
            if (same(line.key, u"NAME")) {
                names.insert(section.name.toLower(), line.value);
                break;
            }
    }
    return names;
}

} // namespace

std::optional<HookedMetal> otherHookedMetal(QStringView fileText, QStringView newText)
{
    const QList<ScriptParse::Section> file = ScriptParse::parse(fileText);
    HookedMetal hooked;
    QSet<QString> hookKeys;
    for (const ScriptParse::Section &section : file)
        if (isHookSection(section)) {
            hooked.sections.append(header(section));
            hookKeys.insert(sectionKey(section));
        }
    if (hooked.sections.isEmpty())
        return std::nullopt;

    const QList<ScriptParse::Section> text = ScriptParse::parse(newText);
    QSet<QString> kept;
    for (const ScriptParse::Section &section : text)
        if (isHookSection(section))
            kept.insert(sectionKey(section));
    // A subset test on headers alone: extra hook sections or edited lines inside them pass, while
    // a section lost or renamed goes on to the comparison of names.
    if (kept.contains(hookKeys))
        return std::nullopt;

    // The same metal made again (another colour, say) carries its items'
    // names; another one written under the same file name does not.
    const QHash<QString, QString> fileNames = itemNames(file);
    const QHash<QString, QString> textNames = itemNames(text);
    bool shared = false, differ = false;
    for (auto it = textNames.cbegin(); it != textNames.cend(); ++it)
        if (const auto there = fileNames.constFind(it.key()); there != fileNames.cend()) {
            shared = true;
            differ |= !same(*there, *it);
        }
    // Without an item in common nothing shows that the metal is the same, so shared is needed too.
    // One differing name is enough to make it another metal.
    if (shared && !differ)
        return std::nullopt;

    // With several ingots the last one decides. If it has no NAME=, the name stays empty and the
    // loop below takes the first item that has one.
    for (const ScriptParse::Section &section : file)
        if (section.isKind(u"ITEMDEF") && section.name.startsWith(u"i_ingot_", Qt::CaseInsensitive))
            hooked.name = fileNames.value(section.name.toLower());
    if (hooked.name.isEmpty())
        for (const ScriptParse::Section &section : file)
            if (section.isKind(u"ITEMDEF") && !(hooked.name = fileNames.value(section.name.toLower())).isEmpty())
                break;
    return hooked;
}

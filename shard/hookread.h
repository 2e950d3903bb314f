#pragma once

// The shard as the hook reads it: a script's bytes with its lines and the
// sections the hook needs, the shard's files read once each beside the files
// being hooked, the names a plan takes, and where a metal's items and keys
// sit in the crafting window. Internal to the hook (hook.cpp, hookwrite.cpp);
// hook.h is its interface.

#include "blacksmithing.h"
#include "scriptparse.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <memory>
#include <optional>
#include <utility>

class QRegularExpression;
class ShardIndex;

namespace Blacksmithing {
class Shard;
}

namespace Hook {

// What the hook says to the user, under the context its translations are
// kept by.
struct Texts
{
    Q_DECLARE_TR_FUNCTIONS(Hook)
};

inline bool same(QStringView a, QStringView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

inline QString unquoted(QString value)
{
    if (value.size() >= 2 && value.front() == u'"' && value.back() == u'"')
        return value.mid(1, value.size() - 2);
    return value;
}

// One file as the hook reads it. The text is for finding things; edits are
// made on the bytes. A file that is not UTF-8 is read as Latin-1, one
// character per byte, which keeps its lines and its (ASCII) names.
struct Script
{
    QString file;  // absolute
    QString shown; // relative to the shard's folder
    QByteArray bytes;
    bool utf8 = true;
    // Where every 1024th line starts in bytes, and how many lines there
    // are: a line is found and decoded when asked for, so that a large
    // script costs little more than its bytes.
    QList<qsizetype> marks;
    int lines = 0;
    // Its sections, in order; of a hooked file only those the hook reads
    // (see readScript).
    QList<ScriptParse::Section> sections;
    int eofLine = -1; // the 0-based line of its [EOF], if any
    bool input = false;

    static constexpr int markEvery = 1024;
    int lineCount() const { return lines; }
    // Where the 0-based line i starts in bytes.
    qsizetype start(int i) const
    {
        qsizetype at = marks.at(i / markEvery);
        for (int n = i % markEvery; n > 0; --n)
            at = bytes.indexOf('\n', at) + 1;
        return at;
    }
    // The 0-based line i without its line end.
    QString line(int i) const
    {
        const qsizetype from = start(i);
        qsizetype to = bytes.indexOf('\n', from);
        if (to < 0)
            to = bytes.size();
        if (to > from && bytes.at(to - 1) == '\r')
            --to;
        return utf8 ? QString::fromUtf8(bytes.constData() + from, to - from)
                    : QString::fromLatin1(bytes.constData() + from, to - from);
    }
    bool blankLine(int line) const { return line < 1 || line > lineCount() || this->line(line - 1).trimmed().isEmpty(); }
    // The place where appended sections go: the end, or before [EOF], after
    // which the server reads nothing.
    int appendAfter() const { return eofLine >= 0 ? eofLine : lineCount(); }
};

// Reads a script from disk. A hooked file (keepAll false) keeps only the
// sections the hook reads; a shard file keeps every one.
// The line end a file's new lines take: that of its first line, else CR LF
// (as Kestrith writes).
QByteArray lineEndOf(QByteArrayView bytes);

std::optional<Script> readScript(const QString &file, const QString &shown, QString *error, bool keepAll = true);

QString valueOf(const ScriptParse::Section &section, QStringView key);
QStringList valuesOf(const ScriptParse::Section &section, QStringView key);

// The item names of a resource list ("2.0 mr_gold" names mr_gold), read as
// the blacksmithing materials read theirs.
using Blacksmithing::resourceNames;

// The blacksmithing skill an item asks for, if it is blacksmith-made.
std::optional<double> blacksmithingSkill(const ScriptParse::Section &item);

// Where the model of a metal's item sits in the crafting window: the shard's
// item that the metal's copies (i_golden_plate_helm for i_fire_plate_helm, the
// base i_katana for i_fire_katana).
struct Model
{
    int category = 0;
    int position = 0;
    QString item;
};

// The model of each item of a metal made like one of the shard's materials:
// the shard's item a copy of which has its name, its SKILLMAKE and the most
// of its lines (materials share names, i_rusty_plate_helm and
// i_golden_plate_helm, but not their skills and armour). Empty unless every
// item has one.
QHash<QString, Model> modelsOf(Blacksmithing::Shard &smithing, const QStringList &items,
                               const QHash<QString, const ScriptParse::Section *> &sections, const QString &ingot,
                               const QString &metal, QString *skill, QString *modelIngot = nullptr);

// A material's keys in the crafting window.
struct Keys
{
    QSet<std::pair<int, int>> taken; // category, position
    QSet<QString> items;             // lower-cased
};

// Whether one of the items still to be placed has its model at this place.
bool modelsTake(const QHash<QString, Model> &models, const QStringList &items, int category, int position, const Keys &keys);

// An item's key: blacksmithing_<material>_category_<category>_<position>.
const QRegularExpression &itemKey();

// A key line's place in the window's order; other lines after every key.
std::pair<int, int> keyOrder(const QString &line);

// The crafting window's category of an item by its type, for items whose
// base the stock categories do not list (bows are bowcraft's, the pickaxe
// tinkering's): Source-X type names and the 55-era numbers.
int categoryByType(QStringView type);

// Reads the shard's files as the plan needs them, once each. The files being
// hooked are read from disk now, so an index read before their last save
// does not mislead: the index's places in them are left out and their own
// sections are used instead.
class Shard
{
public:
    explicit Shard(const ShardIndex &index) : m_index(index) {}

    void addInput(Script s);
    const QList<std::shared_ptr<Script>> &inputs() const { return m_inputs; }

    const Script *file(const QString &shown);

    struct Found
    {
        const Script *script;
        const ScriptParse::Section *section;
    };
    // Every section of this kind: the shard's, then the hooked files'.
    QList<Found> sections(QStringView kind);

    // Whether a name is taken. The index's places in a hooked file count
    // too: the file keeps only some of its sections (readScript), and a name
    // it no longer defines is only passed over.
    bool defines(const QString &name) const;

    // The values a name is given in the per-line sections ([DEFNAME x]), its
    // quotes taken off.
    QStringList definedValues(const QString &name);

    // Takes name for a change of this plan, when nothing defines it and no
    // other change has taken it.
    bool claim(const QString &name);
    // The first of base, base_2, base_3, ... that is free, taken.
    QString freeName(const QString &base);

    // The crafting window's category of each base item the shard's stock
    // keys list (blacksmithing_category_3_1 "i_platemail_arms").
    int stockCategory(const QString &base);

    // The first material number the shard does not use, taken: the window's
    // list ends at the first missing name.
    int freeMaterial();

    // The keys a material has, in the shard and the hooked files.
    Keys keysOf(int material);

    // The last per-line section that defines name.
    std::optional<Found> definingSection(const QString &name);

    // Where an item stands in the shard's skill menus, for ordering: its
    // first MAKEITEM among them all; after every one when none makes it.
    int menuPlace(const QString &item);

    // Every item some skill menu of the shard already makes.
    const QSet<QString> &madeInMenus();

private:
    const ShardIndex &m_index;
    QList<std::shared_ptr<Script>> m_inputs;
    QSet<QString> m_inputFiles;
    QSet<QString> m_inputNames;
    QHash<QString, std::shared_ptr<Script>> m_files;
    QSet<QString> m_taken;
    bool m_categoriesRead = false;
    QHash<QString, int> m_categories;
    bool m_madeRead = false;
    QSet<QString> m_made;
    bool m_placesRead = false;
    QHash<QString, int> m_places;
};

} // namespace Hook

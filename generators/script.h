#pragma once

// Script generation for every editor window. An editor's script is data: a
// block template for each server and, for the editors with a list, a table of
// item kinds. One mechanism turns field values into text for all of them:
//
//  - every field value is lower-cased wherever the template writes it, one
//    character at a time with the simple case mapping, so that a name keeps
//    its length (the full mapping turns "İ" into two characters);
//  - a list-based family compares the selected entry with its kinds in table
//    order (whole string, case-sensitive, first match wins) and writes that
//    kind's block; a family may also have a "full set" entry that writes every
//    kind's block in table order, one empty line between two blocks;
//  - a family without kinds writes its block on every press;
//  - lines are joined by CR LF, with none before the first or after the last.
//
// The servers differ only in data: each has its own block template, and a
// kind's columns hold what a server's template writes for that kind.
//
// Template lines are literal text with placeholders in braces:
//   {txtName}          the lower-cased text of the field named txtName
//   {name:txtName}     its name form (core/scriptname.h), for wherever a field
//                      goes into a name the server reads ([ITEMDEF i_...], mr_...)
//   {suffix} {display} {id} {type} {ammo}   the selected kind's columns
//   {Option1?yes:no}   "yes" when option button Option1 is selected, else "no"
// A kind's column is written in before the line is read, so it may stand
// inside a choice: {Option1?{ammo}:0}. No template writes a literal brace, so
// field values (which may hold braces, such as the default hit points
// "{100 120}") are never read as placeholders.

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVarLengthArray>

#include "core/server.h"

#include <array>
#include <optional>

// One value for each server.
template<typename T>
class PerServer
{
public:
    PerServer(T sphere55i, T sourceX) : m_values{std::move(sphere55i), std::move(sourceX)} {}
    const T &operator[](Server server) const { return m_values[static_cast<std::size_t>(server)]; }

private:
    static_assert(static_cast<int>(Server::Sphere55i) == 0 && static_cast<int>(Server::SourceX) == 1);
    std::array<T, 2> m_values;
};

// A kind's text that is the same for every server, or one text each.
struct KindText : PerServer<QString>
{
    KindText(const char *every) : PerServer(QString::fromUtf8(every), QString::fromUtf8(every)) {}
    KindText(const char *sphere55i, const char *sourceX)
        : PerServer(QString::fromUtf8(sphere55i), QString::fromUtf8(sourceX))
    {
    }
};

struct ItemKind
{
    QString entry;   // the list entry, shown and compared
    QString suffix;  // appended to the name in the item identifier
    QString display; // appended to the name on the NAME= line
    KindText idLine;
    QString type = {}; // the stock type's name (t_...), for a family whose kinds differ in it
    QString ammo = {}; // the ammunition a bow fires
};

// What an editor window holds when "Generate Script" is pressed.
struct Inputs
{
    QHash<QString, QString> fields; // text box name -> text as typed
    QString selected;               // the selected list entry; empty when none
    QHash<QString, bool> options;   // option button name -> selected
};

// One block template made ready for one item kind and one server: the kind's
// columns are written in when it is made, so a press only copies literal text
// and field values.
class ScriptTemplate
{
public:
    ScriptTemplate(const QStringList &lines, const ItemKind *kind, Server server);

    // The values of the fields the template writes, looked up once however
    // often each is written. Plain ASCII text is lower-cased as it is copied;
    // anything else is lower-cased here, once.
    struct Value
    {
        QString text;
        bool lowerOnCopy;
        // For the fields a {name:...} writes: their name form, unless it is
        // text itself lowered as it is copied (plain letters, digits and '_').
        QString nameForm = {};
        bool nameIsText = false;
    };
    using Values = QVarLengthArray<Value, 16>;
    Values values(const Inputs &in) const;

    qsizetype expandedLength(const Values &values, const Inputs &in) const;
    // Writes the expanded lines, joined by CR LF, at to, which has room for
    // expandedLength() characters; returns the end of what was written.
    QChar *expand(const Values &values, const Inputs &in, QChar *to) const;

    const QStringList &fieldNames() const { return m_fieldNames; }

private:
    struct Piece
    {
        enum Type { Literal, Field, NameForm, Choice } type;
        QString text;         // literal text (line breaks included); option name for a choice
        qsizetype field = -1; // Field, NameForm: index into fieldNames()
        QString ifChosen = {};
        QString otherwise = {};
    };
    const QString &choiceText(const Piece &p, const Inputs &in) const;

    QList<Piece> m_pieces;
    QStringList m_fieldNames;
    QList<bool> m_nameForms; // per field: whether a {name:...} writes it
};

class Family
{
public:
    Family(QList<ItemKind> kinds, const PerServer<QStringList> &block, QString fullSetEntry = {});

    // The entries of the editor's list: every kind's, then the full set's.
    QStringList listEntries() const;
    // The entry that writes every kind's block; empty when there is none.
    const QString &fullSetEntry() const { return m_fullSetEntry; }

    // The script for these inputs and this server, or nothing when the
    // selected entry is none of the family's.
    std::optional<QString> generate(const Inputs &in, Server server) const;

    // The text boxes this server's script reads, in the order it first writes them.
    const QStringList &fieldNames(Server server) const { return m_blocks[server].first().fieldNames(); }

private:
    using Blocks = QList<ScriptTemplate>; // one per kind, in table order; one alone without kinds
    static Blocks blocksFor(const QList<ItemKind> &kinds, const QStringList &block, Server server);

    QList<ItemKind> m_kinds;
    PerServer<Blocks> m_blocks;
    QString m_fullSetEntry;
};

namespace Script {
constexpr QStringView lineBreak = u"\r\n";
QString lowered(const QString &fieldValue);
} // namespace Script

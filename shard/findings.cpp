#include "findings.h"

#include "core/fieldtext.h"
#include "core/scriptname.h"
#include "keyrules.h"
#include "readrules.h"
#include "scriptparse.h"
#include "servernumber.h"
#include "shardindex.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <functional>
#include <optional>
#include <tuple>

namespace {

using ScriptParse::Line;
using ScriptParse::Section;

// What this file says to the user, under the context its translations
// are kept by.
struct Texts
{
    Q_DECLARE_TR_FUNCTIONS(Findings)
};

bool isKey(const Line &l, QLatin1StringView key)
{
    return l.key.compare(key, Qt::CaseInsensitive) == 0;
}

// A word that can only be a name: a letter or '_' first, then name characters.
bool looksLikeName(QStringView word)
{
    if (word.isEmpty() || ScriptParse::isNumber(word))
        return false;
    return std::all_of(word.begin(), word.end(), [](QChar c) { return ScriptName::isNameChar(c.unicode()); });
}

// A part of a value, with where it starts in the value.
struct Part
{
    QStringView text;
    qsizetype at;
};

QList<Part> split(QStringView s, qsizetype base, QChar separator, bool blanksToo = false)
{
    QList<Part> parts;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= s.size(); ++i) {
        const bool end = i == s.size() || s[i] == separator || (blanksToo && (s[i] == u' ' || s[i] == u'\t'));
        if (!end)
            continue;
        QStringView part = s.mid(start, i - start);
        qsizetype at = base + start;
        while (!part.isEmpty() && part.front().isSpace()) {
            part = part.mid(1);
            ++at;
        }
        while (!part.isEmpty() && part.back().isSpace())
            part.chop(1);
        if (!part.isEmpty())
            parts.append({part, at});
        start = i + 1;
    }
    return parts;
}

// A number as the server reads it: a leading 0 makes it hex, else decimal
// with at most one '.'. Nothing when it is not a number.
std::optional<double> numberValue(QStringView s)
{
    if (s.isEmpty())
        return std::nullopt;
    bool ok = false;
    if (s.size() > 1 && s[0] == u'0' && !s.contains(u'.')) {
        const QStringView digits = (s[1] == u'x' || s[1] == u'X') ? s.mid(2) : s;
        const qulonglong v = digits.toULongLong(&ok, 16);
        return ok ? std::optional<double>(double(v)) : std::nullopt;
    }
    for (QChar c : s)
        if (!(c.isDigit() && c.unicode() < 0x80) && c != u'.' && c != u'-')
            return std::nullopt;
    const double v = s.toDouble(&ok);
    return ok ? std::optional<double>(v) : std::nullopt;
}

// The server keeps a skill in tenths, in 16 bits: 0 up to 6553.5.
constexpr int maxSkillTenths = 65535;

// A number with at most one decimal, 0 up to the server's maximum.
bool isSkill(QStringView s)
{
    const qsizetype dot = s.indexOf(u'.');
    const QStringView whole = dot < 0 ? s : s.left(dot);
    const QStringView tenths = dot < 0 ? QStringView() : s.mid(dot + 1);
    const auto digits = [](QStringView d) {
        return std::all_of(d.begin(), d.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    };
    if (whole.isEmpty() || whole.size() > 5 || !digits(whole) || (dot >= 0 && (tenths.size() != 1 || !digits(tenths))))
        return false;
    return whole.toInt() * 10 + (tenths.isEmpty() ? 0 : tenths.toInt()) <= maxSkillTenths;
}

// COLOR=match_hair, COLOR=match_shirt: the hue of what the wearer has on.
bool isMatchedHue(QStringView s)
{
    return s.startsWith(u"match_hair", Qt::CaseInsensitive) || s.startsWith(u"match_shirt", Qt::CaseInsensitive);
}

class Checker
{
public:
    Checker(const ShardIndex *index, const CheckTarget &target) : m_index(index), m_target(target)
    {
        if (m_index && !target.path.isEmpty()) {
            m_targetInShard = m_index->relative(target.path);
            m_targetOrder = m_index->loadOrder(target.path);
        }
    }

    // forEach hands each section of the text to its argument, in order; it
    // is called twice, for what the text defines and then for the rest.
    QList<Finding> run(const std::function<void(const std::function<void(const Section &)> &)> &forEach)
    {
        // Where the text first defines each name, and its first header.
        int index = 0;
        std::optional<std::tuple<int, int, int>> firstHeader; // line, column, length
        forEach([&](const Section &s) {
            if (!firstHeader)
                firstHeader.emplace(s.line, s.nameColumn, int(s.name.size()));
            m_hookable = m_hookable || hookable(s);
            for (const ScriptParse::Name &n : ScriptParse::definedNames(s))
                if (!m_firstInText.contains(n.key))
                    m_firstInText.insert(n.key, FirstDefinition{n.line, index, sourceOf(s, n)});
            ++index;
        });

        shardNotes();
        if (!m_target.typedName.isEmpty() && !ScriptName::givesName(m_target.typedName)) {
            const auto [line, column, length] = firstHeader.value_or(std::tuple<int, int, int>{0, 0, 0});
            add(Finding::Kind::Misread, line, column, length,
                Texts::tr("The name \"%1\" has no Latin letter or digit (a script name is ASCII), so it gives no "
                          "script name: type a Latin name, such as \"Starfire\".").arg(m_target.typedName));
        } else if (ScriptName::readPart(m_target.typedName) != m_target.typedName) {
            const auto [line, column, length] = firstHeader.value_or(std::tuple<int, int, int>{0, 0, 0});
            add(Finding::Kind::Misread, line, column, length,
                Texts::tr("The name \"%1\" holds //, which starts a comment: the server reads the name as \"%2\". "
                          "Type it without //.").arg(m_target.typedName, ScriptName::readPart(m_target.typedName)));
        }
        index = 0;
        forEach([&](const Section &s) { section(s, index++); });
        std::stable_sort(m_findings.begin(), m_findings.end(), [](const Finding &a, const Finding &b) {
            return a.line != b.line ? a.line < b.line : a.column < b.column;
        });
        return m_findings;
    }

private:
    bool usable() const { return m_index && m_index->error().isEmpty(); }

    void add(Finding::Kind kind, int line, qsizetype column, qsizetype length, const QString &message)
    {
        m_findings.append({kind, line, int(column), int(length), message});
    }

    void shardNotes()
    {
        if (!m_index)
            return;
        if (!m_index->error().isEmpty()) {
            add(Finding::Kind::Note, 0, 0, 0, m_index->error());
            return;
        }
        for (const ShardIndex::Problem &p : m_index->problems())
            add(Finding::Kind::Note, 0, 0, 0, Texts::tr("The shard's %1 could not be read: %2.").arg(QDir::toNativeSeparators(p.file), p.reason));
        if (!m_index->hasTables()) {
            add(Finding::Kind::Note, 0, 0, 0,
                Texts::tr("The scripts folder has no spheretables.scp: Kestrith cannot tell what the server loads."));
        } else if (!m_target.path.isEmpty() && m_targetOrder < 0) {
            add(Finding::Kind::NotLoaded, 0, 0, 0, notLoaded());
        }
    }

    // Something a hook makes reachable, and so makes the server load: a
    // region resource, an item a blacksmith makes.
    static bool hookable(const Section &s)
    {
        if (s.isKind(u"REGIONRESOURCE"))
            return true;
        return s.isKind(u"ITEMDEF") && std::any_of(s.lines.begin(), s.lines.end(), [](const Line &l) {
                   return isKey(l, QLatin1StringView("SKILLMAKE")) && l.value.contains(u"blacksmith", Qt::CaseInsensitive);
               });
    }

    QString notLoaded() const
    {
        const QString entry = m_index->entryToLoad(m_target.path);
        if (entry.isEmpty())
            return Texts::tr("%1 is outside the shard's scripts folder, so the server never loads it.")
                .arg(QDir::toNativeSeparators(m_target.path));
        if (const QString other = m_index->loadedInstead(m_target.path); !other.isEmpty())
            return Texts::tr("The server does not load %1: %2 has the same file name and loads first, and the server "
                      "takes the two for one file. Rename one of them.")
                .arg(QDir::toNativeSeparators(m_targetInShard), QDir::toNativeSeparators(other));
        if (const ShardIndex::Resource r = m_index->commentedEntryFor(m_target.path); r.line > 0)
            return (m_hookable ? Texts::tr("The server does not load %1: in [RESOURCES] of spheretables.scp, remove the "
                                           "// from line %2 (//%3), or hook the file: the hook does it.")
                               : Texts::tr("The server does not load %1: in [RESOURCES] of spheretables.scp, remove the "
                                           "// from line %2 (//%3)."))
                .arg(QDir::toNativeSeparators(m_targetInShard))
                .arg(r.line)
                .arg(r.entry);
        return (m_hookable ? Texts::tr("The server does not load %1: add the line %2 to [RESOURCES] in "
                                       "spheretables.scp, or hook the file: the hook adds it.")
                           : Texts::tr("The server does not load %1: add the line %2 to [RESOURCES] in spheretables.scp."))
            .arg(QDir::toNativeSeparators(m_targetInShard), entry);
    }

    // Whether the place counts as loaded: without spheretables.scp nothing
    // tells, and every file counts.
    bool loaded(const ShardIndex::Place &p) const { return !m_index->hasTables() || p.loaded(); }

    // Pairs of definitions the server reads together rather than one
    // replacing the other: a [TYPEDEFS] number and the [TYPEDEF] section of
    // that type (and a type's section given twice, which the server takes in
    // silence), and region types, whose sections merge.
    static bool together(ShardIndex::Source a, ShardIndex::Source b)
    {
        using S = ShardIndex::Source;
        const auto type = [](S s) { return s == S::Typedef || s == S::Typedefs; };
        return (type(a) && type(b)) || (a == S::RegionType && b == S::RegionType);
    }

    static QStringView folderOf(QStringView file) { return file.left(file.lastIndexOf(u'/') + 1); }
    static QStringView titleOf(QStringView file) { return file.mid(file.lastIndexOf(u'/') + 1); }

    // Whether a definition counts against the text: the server loads it,
    // or the target is left out and the definition lies beside it (the
    // line that loads the one loads the other).
    bool counts(const ShardIndex::Place &p) const
    {
        if (loaded(p))
            return true;
        return m_targetOrder < 0 && !m_targetInShard.isEmpty() && folderOf(p.file) == folderOf(m_targetInShard);
    }
    // In the order the server would load them; files left out (beside
    // the target) as their folder would load them, by name.
    static bool loadsBefore(const ShardIndex::Place &a, const ShardIndex::Place &b)
    {
        if (a.loaded() != b.loaded())
            return a.loaded();
        if (a.loaded())
            return a.order < b.order;
        return titleOf(a.file).toUtf8() < titleOf(b.file).toUtf8();
    }
    bool loadsAfterTarget(const ShardIndex::Place &p) const
    {
        if (m_target.path.isEmpty() || m_targetInShard.isEmpty())
            return false; // a text with no file yet: it comes last
        if (m_targetOrder >= 0)
            return p.loaded() && p.order > m_targetOrder;
        return !p.loaded() && titleOf(p.file).toUtf8() > titleOf(m_targetInShard).toUtf8();
    }

    static ShardIndex::Source sourceOf(const Section &s, const ScriptParse::Name &n)
    {
        using S = ShardIndex::Source;
        if (s.definesPerLine())
            return s.isKind(u"TYPEDEFS") ? S::Typedefs : S::Line;
        if (n.line != s.line)
            return S::Key;
        return s.isKind(u"TYPEDEF") ? S::Typedef : s.isKind(u"REGIONTYPE") ? S::RegionType : S::Header;
    }

    // Whether the name is a clash; true when one was said.
    bool clash(const Section &s, int sectionIndex, const ScriptParse::Name &n)
    {
        if (m_target.asLoaded && m_index && m_index->hasTables() && !m_target.path.isEmpty() && m_targetOrder < 0)
            return false; // the server never reads these names
        const ShardIndex::Source source = sourceOf(s, n);
        // Defined twice in this text: the server keeps the later one. A
        // section's header and its DEFNAME= are one definition.
        if (const auto first = m_firstInText.constFind(n.key); first != m_firstInText.constEnd() && first->line != n.line
            && (first->section != sectionIndex || s.definesPerLine()) && !together(first->source, source)) {
            add(Finding::Kind::Clash, n.line, n.column, n.name.size(),
                Texts::tr("`%1` is already defined at line %2 of this file: the server keeps this later one.")
                    .arg(n.name)
                    .arg(first->line));
            return true;
        }
        if (!usable())
            return false;
        // Against the shard: only the files the server loads, and never the
        // file being written (its earlier version is what the text replaces).
        QList<ShardIndex::Place> places = m_index->definitions(n.key);
        places.removeIf([&](const ShardIndex::Place &p) {
            return (!m_targetInShard.isEmpty() && p.file.compare(m_targetInShard, m_index->nameCase()) == 0) || !counts(p) || together(p.source, source);
        });
        // One place a file: an item's header and its DEFNAME= are one definition.
        QSet<QString> files;
        places.removeIf([&files](const ShardIndex::Place &p) {
            if (files.contains(p.file))
                return true;
            files.insert(p.file);
            return false;
        });
        if (places.isEmpty())
            return false;
        std::stable_sort(places.begin(), places.end(), [](const ShardIndex::Place &a, const ShardIndex::Place &b) {
            return loadsBefore(a, b);
        });
        const QString more = places.size() > 1 ? Texts::tr(" (and %1 more)").arg(places.size() - 1) : QString();
        QString message;
        if (loadsAfterTarget(places.last()))
            message = Texts::tr("`%1` is defined again in %2%3, which loads later: the server keeps that one.")
                          .arg(n.name, places.last().toString(), more);
        else
            message = Texts::tr("`%1` is already defined in %2%3: the server keeps this later one.")
                          .arg(n.name, places.first().toString(), more);
        add(Finding::Kind::Clash, n.line, n.column, n.name.size(), message);
        return true;
    }

    // A name the server reads as the file loads (a region type's terrain,
    // its resources, a region resource's REAP): it must be defined by then.
    void usedAtLoad(const Line &l, qsizetype column, QStringView word)
    {
        if (!usable() || m_targetOrder < 0 || !m_index->hasTables() || !looksLikeName(word))
            return;
        const QString key = ScriptParse::nameKey({}, word);
        if (m_firstInText.contains(key))
            return;
        const QList<ShardIndex::Place> places = m_index->definitions(key);
        if (places.isEmpty())
            return;
        const ShardIndex::Place *first = nullptr;
        for (const ShardIndex::Place &p : places)
            if (p.loaded() && p.file.compare(m_targetInShard, m_index->nameCase()) != 0 && (!first || p.order < first->order))
                first = &p;
        if (!first || first->order < m_targetOrder)
            return;
        add(Finding::Kind::Unknown, l.line, column, word.size(),
            Texts::tr("`%1` is used before it is defined: %2 loads after this file, so the server reports "
               "Undefined symbol '%1'. List this file after it in [RESOURCES].")
                .arg(word, first->toString()));
    }

    // A name the text uses: known when the text or the shard defines it.
    void used(const Line &l, const Part &word)
    {
        if (!usable() || !looksLikeName(word.text))
            return;
        const QString key = ScriptParse::nameKey({}, word.text);
        if (m_firstInText.contains(key))
            return;
        const QList<ShardIndex::Place> places = m_index->definitions(key);
        if (std::any_of(places.begin(), places.end(), [this](const ShardIndex::Place &p) { return loaded(p); }))
            return;
        if (!places.isEmpty())
            add(Finding::Kind::Unknown, l.line, l.valueColumn + word.at, word.text.size(),
                Texts::tr("`%1` is defined in %2, which the server does not load.").arg(word.text, places.first().toString()));
        else
            add(Finding::Kind::Unknown, l.line, l.valueColumn + word.at, word.text.size(),
                Texts::tr("`%1` is defined neither in the shard nor in this text.").arg(word.text));
    }

    // An entry of a list such as RESOURCES or SKILLMAKE: an amount and a
    // name, in either order, as the server reads them ("10 i_ingot_fire",
    // "blacksmithing 90.0"); a leading letter means the name comes first.
    struct Entry
    {
        std::optional<Part> name, amount;
    };
    static Entry entryOf(const QList<Part> &words)
    {
        if (words.isEmpty())
            return {};
        if (words.size() == 1)
            return {words[0], std::nullopt};
        const bool nameFirst = words[0].text.front().isLetter();
        return nameFirst ? Entry{words[0], words[1]} : Entry{words[1], words[0]};
    }

    // "10  i_ingot_fire", "i_ore_fire", "2 i_a, 3 i_b": the item of each entry.
    void resourceList(const Line &l)
    {
        for (const Part &entry : split(l.value, 0, u',')) {
            const QList<Part> words = split(entry.text, entry.at, u' ', true);
            if (const Entry e = entryOf(words); e.name)
                used(l, *e.name);
        }
    }

    void skill(const Line &l, const Part &number)
    {
        const QStringView n = number.text;
        const bool digitsAndPoints = !n.isEmpty() && std::all_of(n.begin(), n.end(), [](QChar c) {
            return (c >= u'0' && c <= u'9') || c == u'.';
        });
        // The server drops the points and reads the digits as tenths: 26 is
        // 2.6, 26.3.2 is 263.2.
        QString digits;
        for (QChar c : n)
            if (c != u'.')
                digits += c;
        if (isSkill(n) && n.contains(u'.'))
            return;
        QString message;
        if (digitsAndPoints && !digits.isEmpty() && digits.size() <= 12) {
            const qlonglong tenths = digits.toLongLong();
            if (tenths == 0)
                return;
            const QString readAs = QString::number(tenths / 10) + u'.' + QString::number(tenths % 10);
            message = n.contains(u'.')
                ? Texts::tr("The skill %1 is read as %2: write a number from 0 to 6553.5 with at most one decimal.").arg(n, readAs)
                : Texts::tr("The skill %1 is read as %2: the server reads a skill's digits as tenths. Write %1.0.").arg(n, readAs);
        } else {
            message = Texts::tr("The skill %1 is not a number from 0 to 6553.5 with at most one decimal.").arg(n);
        }
        add(Finding::Kind::Misread, l.line, l.valueColumn + number.at, number.text.size(), message);
    }

    // A lo,hi pair the server keeps as written: its low end must come first.
    // (A {lo hi} in an expression is read in either order, and anything in
    // it may be an expression: it is not judged.)
    void range(const Line &l, const Part &lo, const Part &hi, qsizetype at, qsizetype length)
    {
        const std::optional<double> a = numberValue(lo.text), b = numberValue(hi.text);
        const QString written = QStringView(l.value).mid(at, length).toString();
        if (a && b && *a > *b)
            add(Finding::Kind::Misread, l.line, l.valueColumn + at, length,
                Texts::tr("The range %1 starts above its end: the server does not swap the two here; write the lower "
                   "number first.").arg(written));
    }

    void section(const Section &s, int index)
    {
        m_readRules.section(s, m_findings);
        if (m_target.server)
            KeyRules::of(*m_target.server).section(s, m_findings);
        // One clash for a section that defines one thing (its header and
        // DEFNAME= lines name the same item); each line of a list counts.
        QSet<QString> tooLong; // said once a section: its header and DEFNAME= name the same item
        for (const ScriptParse::Name &n : ScriptParse::definedNames(s)) {
            if (n.name.size() <= ScriptName::maxLength || s.definesPerLine() || tooLong.contains(n.key))
                continue;
            tooLong.insert(n.key);
            add(Finding::Kind::Misread, n.line, n.column, n.name.size(),
                Texts::tr("The name %1… is %2 characters long: the server refuses a name of more than %3 "
                          "(\"too long\") and defines nothing by it; use a shorter name.")
                    .arg(n.name.left(40)).arg(n.name.size()).arg(ScriptName::maxLength));
        }
        for (const ScriptParse::Name &n : ScriptParse::definedNames(s))
            if (clash(s, index, n) && !s.definesPerLine())
                break;
        if (s.isKind(u"COMMENT") || s.definesPerLine())
            return;
        const bool regionType = s.isKind(u"REGIONTYPE"), regionResource = s.isKind(u"REGIONRESOURCE");
        if (regionType && !s.args.isEmpty())
            usedAtLoad(Line{{}, {}, s.line, 0, 0}, s.argColumns.value(0), s.args.first());
        const bool ingot = std::any_of(s.lines.begin(), s.lines.end(), [](const Line &l) {
            return isKey(l, QLatin1StringView("TYPE"))
                && (l.value.compare(u"t_ingot", Qt::CaseInsensitive) == 0 || l.value == u"63");
        });
        static const QLatin1StringView pairKeys[] = {QLatin1StringView("SKILL"), QLatin1StringView("AMOUNT"),
                                                     QLatin1StringView("REAPAMOUNT")};
        for (const Line &l : s.lines) {
            const QList<Part> words = split(l.value, 0, u' ', true);
            const bool tdata = l.key.size() == 6 && l.key.startsWith(u"TDATA", Qt::CaseInsensitive)
                && l.key[5] >= u'1' && l.key[5] <= u'4';
            // SKILLMENU= links a skill menu to another one.
            if ((isKey(l, QLatin1StringView("ID")) || isKey(l, QLatin1StringView("REAP"))
                 || isKey(l, QLatin1StringView("TYPE")) || isKey(l, QLatin1StringView("SKILLMENU")) || (tdata && !ingot))
                && words.size() == 1) {
                used(l, words.first());
                if (regionResource && isKey(l, QLatin1StringView("REAP")))
                    usedAtLoad(l, l.valueColumn + words.first().at, words.first().text);
            } else if (tdata && ingot && (l.key[5] == u'1' || l.key[5] == u'2') && words.size() == 1) {
                skill(l, words.first()); // an ingot's least and most mining skill
            } else if (isKey(l, QLatin1StringView("RESOURCES")) || isKey(l, QLatin1StringView("RESSOURCES"))) {
                resourceList(l);
                if (regionType)
                    for (const Part &entry : split(l.value, 0, u','))
                        if (const Entry e = entryOf(split(entry.text, entry.at, u' ', true)); e.name)
                            usedAtLoad(l, l.valueColumn + e.name->at, e.name->text);
            } else if (isKey(l, QLatin1StringView("SKILLMAKE"))) {
                // "blacksmithing 90.0", "20.0 mining", "mining 75.0, t_forge": each skill's number.
                for (const Part &entry : split(l.value, 0, u',')) {
                    const QList<Part> w = split(entry.text, entry.at, u' ', true);
                    if (w.size() != 2)
                        continue;
                    // "1 i_pen_and_ink" is a tool needed, not a skill: skills
                    // have no names of their own in the shard.
                    const Entry e = entryOf(w);
                    const QString key = ScriptParse::nameKey({}, e.name->text);
                    if (e.name->text.startsWith(u"i_", Qt::CaseInsensitive) || e.name->text.startsWith(u"t_", Qt::CaseInsensitive)
                        || m_firstInText.contains(key) || (m_index && m_index->defines(key)))
                        continue;
                    skill(l, *e.amount);
                }
            } else if (isKey(l, QLatin1StringView("COLOR")) && words.size() <= 1) {
                // A hue in hex (0455) or decimal (946) is read as a hue, and
                // an expression (<ColorElementalType>, 0455|RAND(...)) is
                // the script's own business: only a name is looked up, and
                // a number the server reads as another hue is said.
                if (words.isEmpty()) {
                    // "COLOR=", not a line of a dialog's text that only says "Color"
                    if (l.valueColumn > l.keyColumn + l.key.size())
                        add(Finding::Kind::Misread, l.line, l.valueColumn, 0, ServerNumber::hueMisread({}));
                    continue;
                }
                const Part &c = words.first();
                if (isMatchedHue(c.text))
                    ; // the wearer's hair or shirt colour, read by the server itself
                else if (looksLikeName(c.text))
                    used(l, c); // a hue's name, such as color_o_gold
                else if (const QString misread = ServerNumber::hueMisread(c.text); !misread.isEmpty())
                    add(Finding::Kind::Misread, l.line, l.valueColumn + c.at, c.text.size(), misread);
            }
            const bool orderKept = isKey(l, QLatin1StringView("DAM")) || isKey(l, QLatin1StringView("ARMOR"))
                || (regionResource
                    && std::any_of(std::begin(pairKeys), std::end(pairKeys), [&l](QLatin1StringView k) { return isKey(l, k); }));
            if (orderKept && !l.value.contains(u'{')) {
                const QList<Part> pair = split(l.value, 0, u',');
                if (pair.size() == 2)
                    range(l, pair[0], pair[1], 0, l.value.size());
            }
        }
    }

    struct FirstDefinition
    {
        int line;
        int section;
        ShardIndex::Source source;
    };

    const ShardIndex *m_index;
    const CheckTarget &m_target;
    QString m_targetInShard; // the target relative to the shard's folder, when inside it
    int m_targetOrder = -1;  // its place in the load order
    QHash<QString, FirstDefinition> m_firstInText;
    bool m_hookable = false; // the text has something a hook would make reachable
    QList<Finding> m_findings;
    ReadRules m_readRules;
};

} // namespace

QList<Finding> checkScript(const QString &text, const ShardIndex *index, const CheckTarget &target)
{
    const QList<ScriptParse::Section> sections = ScriptParse::parse(text);
    return Checker(index, target).run([&sections](const std::function<void(const Section &)> &take) {
        for (const Section &s : sections)
            take(s);
    });
}

QList<Finding> checkScriptBytes(const QByteArray &bytes, const ShardIndex *index, const CheckTarget &target)
{
    const bool utf8 = ScriptParse::isUtf8(bytes);
    // A file of a usual size is read once and its sections kept for both
    // passes; a larger one is read twice, a section at a time.
    constexpr qsizetype readOnceUpTo = 2 << 20;
    if (bytes.size() <= readOnceUpTo) {
        QList<ScriptParse::Section> sections;
        ScriptParse::forEachSection(bytes, utf8, [&sections](Section &&s) { sections.append(std::move(s)); });
        return Checker(index, target).run([&sections](const std::function<void(const Section &)> &take) {
            for (const Section &s : sections)
                take(s);
        });
    }
    return Checker(index, target).run([&](const std::function<void(const Section &)> &take) {
        ScriptParse::forEachSection(bytes, utf8, [&take](Section &&s) { take(s); });
    });
}

QString findingLine(const Finding &finding, const QString &fileName)
{
    QString place = fileName;
    if (finding.line > 0) {
        place += u':' + QString::number(finding.line);
        if (finding.column > 0 || finding.length > 0)
            place += u':' + QString::number(finding.column + 1);
    }
    return FieldText::shown(place + u": "_qs + finding.message);
}

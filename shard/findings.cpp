#include "findings.h"

#include "core/fieldtext.h"
#include "core/scriptname.h"
#include "scriptparse.h"
#include "shardindex.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <optional>

namespace {

using ScriptParse::Line;
using ScriptParse::Section;

QString tr(const char *text)
{
    return QCoreApplication::translate("Findings", text);
}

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

// 0 to 100.0 with at most one decimal, as the server stores a skill (times ten).
bool isSkill(QStringView s)
{
    const qsizetype dot = s.indexOf(u'.');
    const QStringView whole = dot < 0 ? s : s.left(dot);
    const QStringView tenths = dot < 0 ? QStringView() : s.mid(dot + 1);
    const auto digits = [](QStringView d) {
        return std::all_of(d.begin(), d.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    };
    if (whole.isEmpty() || whole.size() > 3 || !digits(whole) || (dot >= 0 && (tenths.size() != 1 || !digits(tenths))))
        return false;
    return whole.toInt() * 10 + (tenths.isEmpty() ? 0 : tenths.toInt()) <= 1000;
}

bool isHexColour(QStringView s)
{
    if (s.size() < 2 || s[0] != u'0')
        return s == u"0";
    bool ok = false;
    const QStringView digits = (s[1] == u'x' || s[1] == u'X') ? s.mid(2) : s;
    (void)digits.toULongLong(&ok, 16);
    return ok;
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
        if (m_index && !m_index->folder().isEmpty() && !target.path.isEmpty()) {
            const QString absolute = QDir::cleanPath(QFileInfo(target.path).absoluteFilePath());
            const QString rel = QDir(m_index->folder()).relativeFilePath(absolute);
            if (!rel.startsWith(u"../") && !QDir::isAbsolutePath(rel))
                m_targetInShard = rel;
        }
    }

    QList<Finding> run(const QString &text)
    {
        const QList<Section> sections = ScriptParse::parse(text);
        for (const Section &s : sections)
            for (const ScriptParse::Name &n : ScriptParse::definedNames(s))
                m_defined.insert(n.key);

        shardNotes();
        if (!m_target.typedName.isEmpty() && !ScriptName::givesName(m_target.typedName)) {
            const Section *first = sections.isEmpty() ? nullptr : &sections.first();
            add(Finding::Kind::Misread, first ? first->line : 0, first ? first->nameColumn : 0,
                first ? int(first->name.size()) : 0,
                tr("The name \"%1\" has no letter or digit, so it gives no script name.").arg(m_target.typedName));
        }
        for (const Section &s : sections)
            section(s);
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
            add(Finding::Kind::Note, 0, 0, 0, tr("The shard's %1 could not be read: %2.").arg(p.file, p.reason));
        if (!m_index->hasTables()) {
            add(Finding::Kind::Note, 0, 0, 0,
                tr("The scripts folder has no spheretables.scp: Kestrith cannot tell what the server loads."));
        } else if (!m_target.path.isEmpty() && !m_index->loads(m_target.path)) {
            const QString entry = m_index->entryToLoad(m_target.path);
            add(Finding::Kind::NotLoaded, 0, 0, 0,
                entry.isEmpty()
                    ? tr("%1 is outside the shard's scripts folder, so the server never loads it.")
                          .arg(QDir::toNativeSeparators(m_target.path))
                    : tr("The server does not load %1: add the line %2 to [RESOURCES] in spheretables.scp.")
                          .arg(m_targetInShard, entry));
        }
    }

    void clash(const ScriptParse::Name &n)
    {
        // Once per name, where the text first defines it: an ITEMDEF's
        // header and its DEFNAME= are one definition.
        if (m_clashed.contains(n.key))
            return;
        QList<ShardIndex::Place> places = m_index->definitions(n.key);
        places.removeIf([this](const ShardIndex::Place &p) { return !m_targetInShard.isEmpty() && p.file == m_targetInShard; });
        if (places.isEmpty())
            return;
        QString message = tr("`%1` is already defined in %2").arg(n.name, places.first().toString());
        if (places.size() > 1)
            message += tr(" (and %1 more)").arg(places.size() - 1);
        add(Finding::Kind::Clash, n.line, n.column, n.name.size(), message);
        m_clashed.insert(n.key);
    }

    // A name the text uses: known when the text or the shard defines it.
    void used(const Line &l, const Part &word)
    {
        if (!usable() || !looksLikeName(word.text))
            return;
        const QString key = ScriptParse::nameKey({}, word.text);
        if (m_defined.contains(key) || m_index->defines(key))
            return;
        add(Finding::Kind::Unknown, l.line, l.valueColumn + word.at, word.text.size(),
            tr("`%1` is defined neither in the shard nor in this text.").arg(word.text));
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
        if (!isSkill(number.text))
            add(Finding::Kind::Misread, l.line, l.valueColumn + number.at, number.text.size(),
                tr("The skill %1 is not a number from 0 to 100.0 with at most one decimal.").arg(number.text));
    }

    void range(const Line &l, const Part &lo, const Part &hi, qsizetype at, qsizetype length)
    {
        const std::optional<double> a = numberValue(lo.text), b = numberValue(hi.text);
        const QString written = QStringView(l.value).mid(at, length).toString();
        if (!a || !b)
            add(Finding::Kind::Misread, l.line, l.valueColumn + at, length,
                tr("The range %1 holds something that is not a number.").arg(written));
        else if (*a > *b)
            add(Finding::Kind::Misread, l.line, l.valueColumn + at, length,
                tr("The range %1 starts above its end: write the lower number first.").arg(written));
    }

    void ranges(const Line &l)
    {
        // {lo hi} anywhere in the value; a brace with more in it is a weighted choice.
        for (qsizetype open = l.value.indexOf(u'{'); open >= 0; open = l.value.indexOf(u'{', open + 1)) {
            const qsizetype close = l.value.indexOf(u'}', open);
            if (close < 0)
                break;
            if (const qsizetype inner = l.value.indexOf(u'{', open + 1); inner >= 0 && inner < close)
                continue; // "{{2 101} 1, ...}": the inner brace is the range
            // The server parts the numbers by blanks or commas: {5 13}, {5, 13}.
            const QList<Part> parts = split(QStringView(l.value).mid(open + 1, close - open - 1), open + 1, u',', true);
            if (parts.size() == 2)
                range(l, parts[0], parts[1], open, close - open + 1);
        }
    }

    void section(const Section &s)
    {
        // A region type named again adds its resources to the one the shard
        // defines (that is how a metal is made minable), so it is no clash.
        const bool merges = s.isKind(u"REGIONTYPE");
        if (usable())
            for (const ScriptParse::Name &n : ScriptParse::definedNames(s))
                if (!(merges && n.line == s.line))
                    clash(n);
        if (s.isKind(u"COMMENT") || s.definesPerLine())
            return;
        const bool ingot = std::any_of(s.lines.begin(), s.lines.end(), [](const Line &l) {
            return isKey(l, QLatin1StringView("TYPE"))
                && (l.value.compare(u"t_ingot", Qt::CaseInsensitive) == 0 || l.value == u"63");
        });
        static const QLatin1StringView pairKeys[] = {QLatin1StringView("SKILL"), QLatin1StringView("AMOUNT"),
                                                     QLatin1StringView("DAM"), QLatin1StringView("DAMAGE"),
                                                     QLatin1StringView("ARMOR")};
        for (const Line &l : s.lines) {
            const QList<Part> words = split(l.value, 0, u' ', true);
            const bool tdata = l.key.size() == 6 && l.key.startsWith(u"TDATA", Qt::CaseInsensitive)
                && l.key[5] >= u'1' && l.key[5] <= u'4';
            if ((isKey(l, QLatin1StringView("ID")) || isKey(l, QLatin1StringView("REAP"))
                 || isKey(l, QLatin1StringView("TYPE")) || (tdata && !ingot))
                && words.size() == 1) {
                used(l, words.first());
            } else if (tdata && ingot && (l.key[5] == u'1' || l.key[5] == u'2') && words.size() == 1) {
                skill(l, words.first()); // an ingot's least and most mining skill
            } else if (isKey(l, QLatin1StringView("RESOURCES")) || isKey(l, QLatin1StringView("RESSOURCES"))) {
                resourceList(l);
            } else if (isKey(l, QLatin1StringView("SKILLMAKE"))) {
                // "blacksmithing 90.0", "20.0 mining", "mining 75.0, t_forge": each skill's number.
                for (const Part &entry : split(l.value, 0, u',')) {
                    const QList<Part> w = split(entry.text, entry.at, u' ', true);
                    if (w.size() == 2)
                        skill(l, *entryOf(w).amount);
                }
            } else if (isKey(l, QLatin1StringView("COLOR")) && words.size() == 1 && !l.value.startsWith(u'{')) {
                const Part &c = words.first();
                if (isMatchedHue(c.text))
                    ; // the wearer's hair or shirt colour, read by the server itself
                else if (looksLikeName(c.text))
                    used(l, c); // a hue's name, such as color_o_gold
                else if (!isHexColour(c.text))
                    add(Finding::Kind::Misread, l.line, l.valueColumn + c.at, c.text.size(),
                        numberValue(c.text)
                            ? tr("The colour %1 is read as a decimal number: a hue is written in hex with a "
                                 "leading 0, such as 0%1.").arg(c.text)
                            : tr("The colour %1 is not a hex number.").arg(c.text));
            }
            ranges(l);
            if (std::any_of(std::begin(pairKeys), std::end(pairKeys), [&l](QLatin1StringView k) { return isKey(l, k); })
                && !l.value.contains(u'{')) {
                const QList<Part> pair = split(l.value, 0, u',');
                if (pair.size() == 2)
                    range(l, pair[0], pair[1], 0, l.value.size());
            }
        }
    }

    const ShardIndex *m_index;
    const CheckTarget &m_target;
    QString m_targetInShard; // the target relative to the shard's folder, when inside it
    QSet<QString> m_defined;
    QSet<QString> m_clashed; // the names already said to clash
    QList<Finding> m_findings;
};

} // namespace

QList<Finding> checkScript(const QString &text, const ShardIndex *index, const CheckTarget &target)
{
    return Checker(index, target).run(text);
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

/*
 * Judges the keys of item and character definitions against lists built into the program, and
 * words a finding for each key the server would refuse. readKeys splits the built-in text into
 * named lists; the constructor picks the four that belong to one server, and of() keeps the
 * resulting rules for the life of the program. section() walks a definition's lines, passes over
 * keys that takes() accepts, and otherwise asks whether the key belongs to the made object or
 * which known word is nearest. A line gets at most one finding.
 */
#include "keyrules.h"

#include <QCoreApplication>
#include <QHash>

#include <algorithm>
#include <vector>

namespace {

// The translations are looked up under the context Findings, so renaming it here would lose them.
struct Texts
{
    Q_DECLARE_TR_FUNCTIONS(Findings)
};

// Written into the build from shard/serverkeys.txt.
constexpr char serverKeys[] =
#include "serverkeys.inc"
    ;

// ASCII only, unlike QChar's own letter test, which also accepts other alphabets.
bool isNameChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || u == u'_';
}

// Edits from one word to the other, a swap of two neighbours counting one
// (WEIGTH is one from WEIGHT).
int distance(QStringView a, QStringView b)
{
    // Three rows of the edit table are enough: before is two letters back, row one back, and now
    // the one being filled. The comparison minds case, so both words must come in the same case.
    const qsizetype n = a.size(), m = b.size();
    std::vector<int> before(size_t(m + 1)), row(size_t(m + 1)), now(size_t(m + 1));
    for (qsizetype j = 0; j <= m; ++j)
        row[size_t(j)] = int(j);
    for (qsizetype i = 1; i <= n; ++i) {
        now[0] = int(i);
        for (qsizetype j = 1; j <= m; ++j) {
            const int cost = a[i - 1] == b[j - 1] ? 0 : 1;
            int d = std::min({row[size_t(j)] + 1, now[size_t(j - 1)] + 1, row[size_t(j - 1)] + cost});
            // For WEIGTH and WEIGHT the last two letters cross, so the cost is that of WEIG
            // against WEIG, 0, plus 1; without this step it would be 2.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d = std::min(d, before[size_t(j - 2)] + 1);
            now[size_t(j)] = d;
        }
        // The two swaps move each row back by one and leave the oldest as the buffer to overwrite.
        // The newest is then in row, which is why the result is read from there.
        std::swap(before, row);
        std::swap(row, now);
    }
    return row[size_t(m)];
}

QHash<QString, KeyRules::Keys> readKeys()
{
    QHash<QString, KeyRules::Keys> all;
    // Stays null until the first header, and lines before that are skipped.
    KeyRules::Keys *keys = nullptr;
    for (QStringView line : QLatin1StringView(serverKeys).toString().split(u'\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[')) {
            // Adding a list can move the others within the hash, but the pointer is replaced in
            // the same step, so an old one is not used again. The first and last characters are
            // cut off as the brackets.
            keys = &all[line.sliced(1, line.size() - 2).toString()];
        } else if (!keys) {
            continue;
        } else if (line.endsWith(u'+')) {
            keys->heads.append(line.chopped(1).toString());
        } else if (line.endsWith(u'*')) {
            keys->prefixes.append(line.chopped(1).toString());
        } else {
            // Stored as spelt, while takes() looks up the upper-cased key, so a word in the table
            // has to be in upper case to be found.
            keys->words.insert(line.toString());
        }
    }
    return all;
}

} // namespace

bool KeyRules::Keys::takes(QStringView key) const
{
    if (words.contains(key.toString().toUpper()))
        return true;
    for (const QString &p : prefixes)
        if (key.startsWith(p, Qt::CaseInsensitive))
            return true;
    // A head ABC takes ABC and ABC.X but not ABCD; as a prefix it would take all three.
    for (const QString &h : heads)
        if (key.startsWith(h, Qt::CaseInsensitive) && (key.size() == h.size() || !isNameChar(key[h.size()])))
            return true;
    return false;
}

QString KeyRules::Keys::nearest(QStringView key, int *edits) const
{
    const QString upper = key.toString().toUpper();
    // Short words get one edit only, since two would turn them into too many others.
    const int most = upper.size() >= 6 ? 2 : 1;
    QString best;
    int bestDistance = most + 1;
    QStringList candidates(words.begin(), words.end());
    candidates.sort(); // the same answer whatever the order of the set
    for (const QString &w : std::as_const(candidates)) {
        // The distance is at least the difference in length, so these could not qualify.
        if (std::abs(w.size() - upper.size()) > most)
            continue;
        // Strictly less, so of equally near words the first in sorted order wins.
        if (const int d = distance(upper, w); d < bestDistance) {
            bestDistance = d;
            best = w;
        }
    }
    // With no word near enough this is one more than the limit: 2 for a short key, 3 for one of
    // six letters or more.
    if (edits)
        *edits = bestDistance;
    return best;
}

const KeyRules &KeyRules::of(Server server)
{
    // Both are built on the first call, whichever server is asked for; the references handed out
    // stay valid until the program ends.
    static const KeyRules x(Server::SourceX), old(Server::Sphere55i);
    return server == Server::SourceX ? x : old;
}

KeyRules::KeyRules(Server server) : m_server(server)
{
    const QHash<QString, Keys> all = readKeys();
    const QString name = nameOf(server).option.toString();
    // A name the table lacks gives empty Keys without an error, and then every key of that kind
    // would be reported. The headers must match the server's option text, a space and the kind.
    m_item = all.value(name + u" itemdef"_qs);
    m_char = all.value(name + u" chardef"_qs);
    m_itemMade = all.value(name + u" item"_qs);
    m_charMade = all.value(name + u" char"_qs);
}

void KeyRules::section(const ScriptParse::Section &s, QList<Finding> &out) const
{
    const bool item = s.isKind(u"ITEMDEF");
    if (!item && !s.isKind(u"CHARDEF"))
        return;
    // An item that copies another with DUPEITEM= reads none of its keys.
    if (item && std::any_of(s.lines.begin(), s.lines.end(), [](const ScriptParse::Line &l) {
            // All the lines are searched before any key is judged, so a DUPEITEM= further down
            // still exempts the keys above it.
            return l.key.compare(u"DUPEITEM", Qt::CaseInsensitive) == 0;
        }))
        return;
    const Keys &keys = item ? m_item : m_char;
    for (const ScriptParse::Line &l : s.lines) {
        // The first trigger ends the keys (ONAME is a key all the same).
        if (l.key.startsWith(u"ON", Qt::CaseInsensitive) && !l.key.startsWith(u"ONAME", Qt::CaseInsensitive))
            break;
        if (l.key.isEmpty() || keys.takes(l.key))
            continue;
        const QString server = nameOf(m_server).title.toString();
        // An exact match with the made object's keys is tried before any guess at spelling, as the
        // key is then right and only its place is wrong.
        if ((item ? m_itemMade : m_charMade).takes(l.key)) {
            out.append({Finding::Kind::Misread, l.line, l.keyColumn, int(l.key.size()),
                        (item ? Texts::tr("`%1` is a key of each item made, not of its [ITEMDEF]: %2 answers it here "
                                          "with Undefined keyword '%1'. Write it below ON=@Create.")
                              : Texts::tr("`%1` is a key of each character made, not of its [CHARDEF]: %2 answers it "
                                          "here with Undefined keyword '%1'. Write it below ON=@Create."))
                            .arg(l.key, server)});
            continue;
        }
        int edits = 0, madeEdits = 0;
        const QString known = keys.nearest(l.key, &edits);
        const QString made = (item ? m_itemMade : m_charMade).nearest(l.key, &madeEdits);
        // On a tie the definition's own key is suggested: the made object's word wins at 1 edit
        // against 2, but not at 1 against 1.
        if (!made.isEmpty() && (known.isEmpty() || madeEdits < edits)) {
            out.append({Finding::Kind::Misread, l.line, l.keyColumn, int(l.key.size()),
                        (item ? Texts::tr("`%1`: the server knows `%2` as a key of each item made, written below "
                                          "ON=@Create. %3 answers `%1` with Undefined keyword '%1'.")
                              : Texts::tr("`%1`: the server knows `%2` as a key of each character made, written below "
                                          "ON=@Create. %3 answers `%1` with Undefined keyword '%1'."))
                            .arg(l.key, made, server)});
            continue;
        }
        // Reached when a definition key is at least as near as a made one, or when neither list
        // has a word close enough to suggest.
        const QString message = !known.isEmpty()
            ? Texts::tr("`%1`: the server knows `%2`. %3 answers `%1` with Undefined keyword '%1' when the %4 is "
                        "first made.")
                  .arg(l.key, known, server, item ? Texts::tr("item") : Texts::tr("character"))
            : Texts::tr("`%1`: %2 knows no such key in %3, and answers it with Undefined keyword '%1' when the %4 "
                        "is first made.")
                  .arg(l.key, server, item ? u"an [ITEMDEF]"_qs : u"a [CHARDEF]"_qs,
                       item ? Texts::tr("item") : Texts::tr("character"));
        out.append({Finding::Kind::Misread, l.line, l.keyColumn, int(l.key.size()), message});
    }
}

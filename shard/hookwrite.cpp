// Writing a plan: its ticked changes as a unified diff, and the same
// changes written into the files, all or none.

#include "hook.h"

#include "hookread.h"
#include "core/scriptfile.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <map>

namespace Hook {

namespace {

// One file's ticked changes, in the order they go into it.
struct FileEdit
{
    QString file;
    QString shown;
    QByteArray old;
    QByteArray eol;
    bool utf8 = true;
    std::map<int, QStringList> inserts; // after line -> lines, in the plan's order
    std::map<int, QString> replaced;    // 0-based line -> its new text
};

QList<FileEdit> editsOf(const Plan &plan)
{
    QList<FileEdit> edits;
    for (const Change &c : plan.changes) {
        if (!c.ticked)
            continue;
        auto edit = std::find_if(edits.begin(), edits.end(), [&](const FileEdit &e) { return e.file == c.file; });
        if (edit == edits.end()) {
            FileEdit e;
            e.file = c.file;
            e.shown = c.shownFile;
            e.old = plan.originals.value(c.file);
            // Spelt as the hook read it.
            e.eol = lineEndOf(e.old);
            e.utf8 = ScriptParse::isUtf8(e.old);
            edits.append(e);
            edit = edits.end() - 1;
        }
        if (c.replaces > 0 && c.lines.size() == 1)
            edit->replaced[c.replaces - 1] = c.lines.first();
        else
            edit->inserts[c.afterLine] += c.lines;
    }
    // The files being hooked first: cut short after them, a hook leaves what
    // they hold unreached (a menu no link names yet), which the next plan
    // completes, and never a link to what is not there yet.
    std::stable_partition(edits.begin(), edits.end(),
                          [&](const FileEdit &e) { return plan.hooked.contains(e.file); });
    return edits;
}

QByteArray encode(const FileEdit &e, const QString &line)
{
    return e.utf8 ? line.toUtf8() : line.toLatin1();
}

// The file's lines as bytes, each without its '\n' (a CR before it stays).
struct Lines
{
    QList<QByteArray> lines;
    bool endsWithNewline = false;
};

Lines linesOf(const QByteArray &bytes)
{
    Lines l;
    l.endsWithNewline = bytes.endsWith('\n');
    if (bytes.isEmpty())
        return l;
    l.lines = bytes.split('\n');
    if (l.endsWithNewline)
        l.lines.removeLast();
    return l;
}

// Line i of the file, replaced when the edit replaces it: its own CR kept.
QByteArray lineOf(const FileEdit &e, const Lines &old, qsizetype i)
{
    const auto it = e.replaced.find(int(i));
    if (it == e.replaced.end())
        return old.lines.at(i);
    return encode(e, it->second) + (old.lines.at(i).endsWith('\r') ? "\r" : "");
}

QByteArray newBytes(const FileEdit &e)
{
    const Lines old = linesOf(e.old);
    QByteArray out;
    const auto insert = [&](const QStringList &lines, bool atEnd) {
        QList<QByteArray> encoded;
        for (const QString &line : lines)
            encoded.append(encode(e, line));
        const QByteArray joined = encoded.join(e.eol);
        if (atEnd && !old.endsWithNewline) {
            // The file keeps ending without a line end, as it did.
            if (!out.isEmpty())
                out += e.eol;
            out += joined;
        } else {
            out += joined + e.eol;
        }
    };
    int line = 0;
    for (const auto &[after, lines] : e.inserts) {
        const int upTo = std::min<int>(after, int(old.lines.size()));
        for (; line < upTo; ++line)
            out += lineOf(e, old, line) + (line + 1 < old.lines.size() || old.endsWithNewline ? "\n" : "");
        insert(lines, line >= old.lines.size());
    }
    for (; line < old.lines.size(); ++line)
        out += lineOf(e, old, line) + (line + 1 < old.lines.size() || old.endsWithNewline ? "\n" : "");
    return out;
}

} // namespace

QByteArray unifiedDiff(const Plan &plan)
{
    QByteArray out;
    for (const FileEdit &e : editsOf(plan)) {
        // The edit as a list of kept, removed and added lines; a last line
        // without a line end that gets lines after it is removed and added
        // again with one, as diff says it.
        struct Op
        {
            char kind;
            QByteArray text;
            bool noNewline = false;
        };
        const Lines old = linesOf(e.old);
        QList<Op> ops;
        const qsizetype count = old.lines.size();
        const auto added = [&](const QStringList &lines, bool last) {
            for (qsizetype i = 0; i < lines.size(); ++i) {
                QByteArray text = encode(e, lines.at(i));
                if (e.eol == "\r\n")
                    text += '\r';
                const bool final = last && i + 1 == lines.size() && !old.endsWithNewline;
                if (final && text.endsWith('\r'))
                    text.chop(1);
                ops.append({'+', text, final});
            }
        };
        auto insert = e.inserts.cbegin();
        for (qsizetype i = 0; i <= count; ++i) {
            if (insert != e.inserts.cend() && (insert->first == i || (i == count && insert->first >= count))) {
                const bool atEnd = i == count;
                if (atEnd && count > 0 && !old.endsWithNewline) {
                    Op &last = ops.last();
                    last.kind = '-';
                    last.noNewline = true;
                    ops.append({'+', last.text + (e.eol == "\r\n" ? "\r" : ""), false});
                }
                added(insert->second, atEnd);
                ++insert;
            }
            if (i < count && e.replaced.count(int(i))) {
                const bool last = i + 1 == count && !old.endsWithNewline;
                ops.append({'-', old.lines.at(i), last});
                ops.append({'+', lineOf(e, old, i), last});
            } else if (i < count) {
                ops.append({' ', old.lines.at(i), i + 1 == count && !old.endsWithNewline});
            }
        }

        const QByteArray name = e.shown.toUtf8();
        // As git writes them: a name with a space ends in a tab, for patch.
        const QByteArray end = name.contains(' ') ? "\t\n" : "\n";
        out += "--- a/" + name + end + "+++ b/" + name + end;
        constexpr int context = 3;
        qsizetype i = 0;
        while (i < ops.size()) {
            while (i < ops.size() && ops.at(i).kind == ' ')
                ++i;
            if (i == ops.size())
                break;
            qsizetype first = std::max<qsizetype>(0, i - context);
            qsizetype last = i; // the last changed op of the hunk
            for (qsizetype j = i; j < ops.size(); ++j) {
                if (ops.at(j).kind != ' ') {
                    last = j;
                    continue;
                }
                if (j - last > 2 * context)
                    break;
            }
            const qsizetype stop = std::min<qsizetype>(ops.size(), last + 1 + context);
            int oldStart = 1, newStart = 1;
            for (qsizetype j = 0; j < first; ++j) {
                oldStart += ops.at(j).kind != '+';
                newStart += ops.at(j).kind != '-';
            }
            int oldCount = 0, newCount = 0;
            for (qsizetype j = first; j < stop; ++j) {
                oldCount += ops.at(j).kind != '+';
                newCount += ops.at(j).kind != '-';
            }
            const auto range = [](int start, int n) {
                if (n == 1)
                    return QByteArray::number(start);
                return QByteArray::number(n == 0 ? start - 1 : start) + ',' + QByteArray::number(n);
            };
            out += "@@ -" + range(oldStart, oldCount) + " +" + range(newStart, newCount) + " @@\n";
            for (qsizetype j = first; j < stop; ++j) {
                out += ops.at(j).kind + ops.at(j).text + '\n';
                if (ops.at(j).noNewline)
                    out += "\\ No newline at end of file\n";
            }
            i = stop;
        }
    }
    return out;
}

Outcome apply(const Plan &plan)
{
    Outcome outcome;
    const QList<FileEdit> edits = editsOf(plan);
    // A file changed since the plan was made would lose that change.
    for (const FileEdit &e : edits) {
        QFile f(e.file);
        if (!f.open(QIODevice::ReadOnly) || f.readAll() != e.old) {
            outcome.message = Texts::tr("\"%1\" has changed since the changes were worked out; nothing was written. "
                                        "Hook again to see the changes for it as it is now.")
                                  .arg(QDir::toNativeSeparators(e.file));
            return outcome;
        }
    }
    QList<const FileEdit *> done;
    for (const FileEdit &e : edits) {
        const SaveOutcome saved = saveScriptBytes(e.file, newBytes(e));
        if (saved.saved) {
            done.append(&e);
            outcome.written.append(e.shown);
            continue;
        }
        QStringList notBack;
        for (auto it = done.crbegin(); it != done.crend(); ++it)
            if (!saveScriptBytes((*it)->file, (*it)->old).saved)
                notBack.append(QDir::toNativeSeparators((*it)->file));
        outcome.written.clear();
        outcome.message = saved.message + u' '
                        + (notBack.isEmpty()
                               ? (done.isEmpty() ? Texts::tr("Nothing was changed.")
                                                 : Texts::tr("The files written before it have their old text back."))
                               : Texts::tr("These files could not get their old text back: %1.")
                                     .arg(notBack.join(u", "_qs)));
        return outcome;
    }
    outcome.ok = true;
    return outcome;
}

} // namespace Hook

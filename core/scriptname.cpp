#include "scriptname.h"

namespace ScriptName {

namespace {

bool isKept(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_';
}

// Plain ASCII names, the usual case, need no decomposition.
bool isAscii(QStringView s)
{
    for (QChar c : s)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

// The name form of text that is decomposed already, or ASCII (no marks to drop).
QString formOf(QStringView text, bool marks)
{
    QString out;
    out.reserve(text.size());
    bool gap = false; // a character was replaced since the last one written
    for (QChar ch : text) {
        char16_t c = ch.unicode();
        if (c >= u'A' && c <= u'Z')
            c = char16_t(c + (u'a' - u'A'));
        if (marks && ch.category() == QChar::Mark_NonSpacing)
            continue; // the accent of a decomposed letter
        if (!isKept(c)) {
            gap = true;
            continue;
        }
        if (gap && !out.isEmpty() && c != u'_' && !out.endsWith(u'_'))
            out += u'_';
        gap = false;
        out += QChar(c);
    }
    return out;
}

} // namespace

QString of(QStringView typed)
{
    // Decomposed, "É" is "E" and a combining acute, which is dropped.
    if (isAscii(typed))
        return formOf(typed, false);
    return formOf(typed.toString().normalized(QString::NormalizationForm_D), true);
}

bool givesName(QStringView typed)
{
    const QString form = of(typed);
    for (QChar c : form)
        if (c != u'_')
            return true;
    return false;
}

QStringView readPart(QStringView typed)
{
    const qsizetype comment = typed.indexOf(u"//");
    return comment < 0 ? typed : typed.left(comment).trimmed();
}

} // namespace ScriptName

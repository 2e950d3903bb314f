#include "scripttext.h"

#include <QStringEncoder>

#include <algorithm>
#include <cstring>

namespace ScriptText {

QString saved(const QString &raw)
{
    const qsizetype breaks = std::count_if(raw.cbegin(), raw.cend(), isLineBreak);
    if (breaks == 0)
        return raw;
    // In one pass: QString::replace() moves the rest of the text again for
    // every few hundred breaks it finds, which made saving megabytes of short
    // lines take a good part of a second.
    QString text(raw.size() + breaks, Qt::Uninitialized);
    QChar *out = text.data();
    for (const QChar c : raw) {
        if (isLineBreak(c)) {
            *out++ = u'\r';
            *out++ = u'\n';
        } else {
            *out++ = c;
        }
    }
    return text;
}

QByteArray savedBytes(const QString &raw)
{
    // The system's encoding: UTF-8 on Linux, a code page on Windows unless
    // the user chose UTF-8 there.
    static const bool systemIsUtf8 = [] {
        const QByteArray probe = QStringEncoder(QStringEncoder::System)(u"\u00e9\u20ac");
        return probe == "\xc3\xa9\xe2\x82\xac";
    }();
    if (!systemIsUtf8)
        return saved(raw).toLocal8Bit();
    // As saved() and then the encoding, without a copy of megabytes of text:
    // the breaks are U+2028 and U+2029, whose three bytes each become the
    // two of CR LF, in place.
    // Half a surrogate pair is U+FFFD, as toLocal8Bit() writes it; toUtf8()
    // is much faster but writes '?'.
    static_assert(QChar::LineSeparator == 0x2028 && QChar::ParagraphSeparator == 0x2029);
    QByteArray bytes = raw.isValidUtf16() ? raw.toUtf8() : QStringEncoder(QStringEncoder::System)(raw);
    char *const begin = bytes.data();
    const char *const end = begin + bytes.size();
    char *to = begin;
    const char *from = begin;
    while (const char *lead = static_cast<const char *>(std::memchr(from, '\xE2', end - from))) {
        if (end - lead >= 3 && lead[1] == '\x80' && (lead[2] == '\xA8' || lead[2] == '\xA9')) {
            to = std::copy(from, lead, to);
            *to++ = '\r';
            *to++ = '\n';
            from = lead + 3;
        } else {
            to = std::copy(from, lead + 1, to);
            from = lead + 1;
        }
    }
    to = std::copy(from, end, to);
    bytes.truncate(to - begin);
    return bytes;
}

} // namespace ScriptText

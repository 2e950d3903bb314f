/*
 * Reads numbers by the server's rules and explains a hue that would not be taken as written.
 * read() takes the number at the front of a text and reports how much of it was used; hueMisread()
 * compares that with the whole value, names the first reason that fits, and suggests a spelling
 * that readAsWritten() accepts, or else the general range.
 */
#include "servernumber.h"

#include <QCoreApplication>

#include <algorithm>

namespace ServerNumber {

namespace {

// Gives the free functions below a tr() whose translation context is Findings.
struct Texts
{
    Q_DECLARE_TR_FUNCTIONS(Findings)
};

int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

bool isDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

// Whether the server reads text as a hue exactly as written: a plain number
// from 0 to 0FFFF (65535) with nothing left over.
bool readAsWritten(QStringView text)
{
    const std::optional<Read> r = read(text);
    return r && r->length == text.size() && !r->overflow && r->value >= 0 && r->value <= 0xFFFF
        && !text.contains(u'.') && !text.startsWith(u'-') && !text.startsWith(u'+');
}

} // namespace

std::optional<Read> read(QStringView text)
{
    if (text.isEmpty())
        return std::nullopt;
    // The sign is read by recursion and adds one to the length: "-5" gives -5 and length 2.
    // Negating as unsigned keeps the lowest 64-bit value from overflowing.
    if (text.front() == u'-' || text.front() == u'+') {
        std::optional<Read> r = read(text.mid(1));
        if (r) {
            if (text.front() == u'-')
                r->value = qint64(0ULL - quint64(r->value));
            ++r->length;
        }
        return r;
    }
    Read r;
    // A leading 0 means hex unless a point follows it: 010 is 16, but 0.5 goes to the decimal
    // loop.
    if (text.front() == u'0' && !(text.size() > 1 && text[1] == u'.')) {
        quint64 value = 0;
        int significant = 0;
        qsizetype i = 1;
        for (; i < text.size(); ++i) {
            const int d = hexDigit(text[i]);
            if (d < 0)
                break;
            if (significant == 0 && d == 0)
                continue;
            // Sixteen digits fill 64 bits, leading zeros not counted. Further digits are still
            // consumed, so that length covers the whole number and hueMisread() does not take them
            // for leftover text.
            if (significant == 16) {
                r.overflow = true;
                continue;
            }
            value = (value << 4) | quint64(d);
            ++significant;
        }
        r.length = i;
        // The width decides the sign: 0FFFFFFFF has eight digits and becomes -1, while 0100000000
        // has nine and stays 4294967296.
        if (r.overflow)
            r.value = -1;
        else if (significant <= 8)
            r.value = qint32(quint32(value)); // eight digits or fewer are a 32-bit number
        else
            r.value = qint64(value);
        return r;
    }
    if (!isDigit(text.front()))
        return std::nullopt;
    qint64 value = 0;
    qsizetype i = 0;
    for (; i < text.size(); ++i) {
        // Points are dropped but count towards the length, so 90.0 is 900 with length 4.
        if (text[i] == u'.')
            continue;
        if (!isDigit(text[i]))
            break;
        const int d = text[i].unicode() - u'0';
        // Tested before multiplying, since signed overflow is undefined. After 922337203685477580
        // a final 7 still fits and an 8 does not.
        if (!r.overflow && (value > INT64_MAX / 10 || (value == INT64_MAX / 10 && d > INT64_MAX % 10)))
            r.overflow = true;
        else if (!r.overflow)
            value = value * 10 + d;
    }
    r.length = i;
    r.value = r.overflow ? -1 : value;
    return r;
}

QString hueText(quint16 hue)
{
    return u'0' + QString::number(hue, 16).toUpper();
}

QString hueMisread(QStringView value)
{
    const QStringView v = value.trimmed();
    const QString range = Texts::tr("a hue from 0 to 0FFFF in hex with its leading 0, such as 0455");
    if (v.isEmpty())
        return Texts::tr("The colour is empty and is read as 00: the item keeps its own colour; write %1.").arg(range);
    if (readAsWritten(v))
        return {};
    static const QStringView operators = u"<>|&()*/^~!{},[]";
    if (std::any_of(v.begin(), v.end(), [](QChar c) { return operators.contains(c); }))
        return {}; // worked out as the server runs it
    const std::optional<Read> r = read(v);
    // The server's own reading: an int, then the hue's 16 bits.
    const quint16 hue = r ? quint16(quint32(qint32(r->value))) : 0;
    const QString shown = v.toString(), readAs = hueText(hue);
    // The advice: what was most likely meant, when the server reads that as written.
    QString advice = range;
    // Replaces the general advice only with a candidate that reads cleanly as a hue: 0x455 offers
    // 0455 and 45a offers 045a, but a candidate with other text left over is dropped.
    const auto offer = [&advice](const QString &candidate) {
        if (readAsWritten(candidate))
            advice = candidate;
    };
    QString why;
    if (!r) {
        if (v.front() == u'#') {
            why = Texts::tr("the server knows no '#' and reads an unknown word as 0");
            offer(u'0' + v.mid(1).toString());
        } else {
            why = Texts::tr("it is no number, and not a name a hue could have");
        }
    } else if (r->overflow) {
        // Overflow is tested first because its value of -1 would otherwise be explained as a
        // negative hue.
        why = Texts::tr("it is beyond the server's 64-bit numbers, which it reads as -1");
    } else if (r->length < v.size()) {
        const QStringView rest = v.mid(r->length);
        if (v.front() == u'0') {
            why = Texts::tr("a leading 0 makes it hex, and the server stops at \"%1\"").arg(rest);
            if (v.size() > 2 && (v[1] == u'x' || v[1] == u'X'))
                offer(u'0' + v.mid(2).toString());
        } else {
            why = Texts::tr("without a leading 0 it is decimal, and the server stops at \"%1\"").arg(rest);
            offer(u'0' + v.toString());
        }
    } else if (v.contains(u'.')) {
        why = Texts::tr("the server drops the '.' of a number");
    } else if (r->value < 0) {
        why = Texts::tr("a hue is never negative, and the server keeps the last four hex digits of one");
    } else {
        why = Texts::tr("a hue is at most 0FFFF (65535), and the server keeps only the last four hex digits");
    }
    return Texts::tr("The colour %1 is read as %2: %3; write %4.").arg(shown, readAs, why, advice);
}

} // namespace ServerNumber

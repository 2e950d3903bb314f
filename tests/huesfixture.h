#pragma once

// Small hues files in the client's layout, so that no client file is ever
// needed: groups of 708 bytes (a 4-byte header, 8 hues of 88 bytes: 32
// colours, a start and an end colour, a 20-byte name).

#include <QByteArray>
#include <QString>
#include <QtEndian>

#include <functional>

namespace HuesFixture {

constexpr int groupBytes = 708;
constexpr int hueBytes = 88;

// The test's own colour for a hue's i-th entry, 1-5-5-5. The top bit is set
// on odd hues, as some real files have it: it must not change the colour.
inline quint16 colour(int hue, int i)
{
    const quint16 red = quint16((hue + i) % 32), green = quint16(i), blue = quint16(31 - i);
    return quint16((hue % 2 ? 0x8000 : 0) | red << 10 | green << 5 | blue);
}

// What that colour is as 0xRRGGBB, worked out apart from the reader.
inline quint32 rgb(int hue, int i)
{
    const quint32 red = quint32((hue + i) % 32), green = quint32(i), blue = quint32(31 - i);
    return (red * 255 / 31) << 16 | (green * 255 / 31) << 8 | blue * 255 / 31;
}

// groups whole groups; hue N is named "Hue N" unless name says otherwise
// (its bytes, at most 20, written as they are).
inline QByteArray bytes(int groups, const std::function<QByteArray(int hue)> &name = {})
{
    QByteArray out(qsizetype(groups) * groupBytes, '\0');
    for (int g = 0; g < groups; ++g) {
        char *group = out.data() + qsizetype(g) * groupBytes;
        qToLittleEndian<quint32>(0xdeadbeef, group); // a header the reader must skip
        for (int e = 0; e < 8; ++e) {
            const int hue = g * 8 + e + 1;
            char *entry = group + 4 + e * hueBytes;
            for (int i = 0; i < 32; ++i)
                qToLittleEndian<quint16>(colour(hue, i), entry + 2 * i);
            qToLittleEndian<quint16>(0x7fff, entry + 64); // start and end: not drawn
            qToLittleEndian<quint16>(0x7fff, entry + 66);
            const QByteArray n = name ? name(hue) : "Hue " + QByteArray::number(hue);
            std::copy(n.begin(), n.begin() + std::min<qsizetype>(n.size(), 20), entry + 68);
        }
    }
    return out;
}

// The names the tests look for: hue 1109 (COLOR=0455) as the real files
// name it, one of garbage bytes, one left empty.
inline QByteArray usualName(int hue)
{
    if (hue == 1109)
        return "HairHue #1108";
    if (hue == 3)
        return QByteArray("\x01\xfe\x9bgarb\x7f", 8);
    if (hue == 4)
        return {};
    return "Hue " + QByteArray::number(hue);
}

// Enough groups to hold hue 0455 (1109) and a few more.
constexpr int usualGroups = 140; // 1120 hues

} // namespace HuesFixture

#pragma once

// The colours of the game client's hues.mul, which each shard's admin has
// and may have edited: the same number is another colour on another shard.
// The file is groups of 708 bytes, each a 4-byte header and 8 hues of 88
// bytes: 32 colours (16-bit, little-endian, 1-5-5-5), the designer's start
// and end colours, and a name of 20 bytes up to its first NUL. Hue N (1 and
// up) is the file's entry N - 1; 0 is no hue.
//
// Nothing here draws: a colour is 0xRRGGBB, for the windows and the command
// line alike.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>

#include <array>
#include <memory>
#include <optional>

class HuesFile
{
public:
    static constexpr int groupBytes = 708;
    static constexpr int hueBytes = 88;
    static constexpr int huesPerGroup = 8;
    static constexpr int rampLength = 32;
    // The usual file is 265 500 bytes, a newer one 316 476; a file many
    // times that is something else, and is not read.
    static constexpr qint64 largestFile = 4 * 1024 * 1024;

    // Reads the file now (blocking). A file that cannot be a hues file
    // gives one with no hues and error() saying why.
    static std::shared_ptr<const HuesFile> read(const QString &path);
    // The same from bytes already read; path is only what messages name.
    static std::shared_ptr<const HuesFile> fromBytes(const QByteArray &bytes, const QString &path);

    QString path() const { return m_path; }
    QString error() const { return m_error; }

    // The hues are 1 up to count().
    int count() const { return int(m_names.size()); }
    bool holds(int hue) const { return hue >= 1 && hue <= count(); }

    using Ramp = std::array<quint32, rampLength>; // 0xRRGGBB each, darkest first
    // hue must be one the file holds.
    Ramp ramp(int hue) const;
    // The hue's name, or "(unnamed)" for one without a name of printable
    // characters (many files have garbage past the hues their makers named).
    QString name(int hue) const;
    bool named(int hue) const { return !m_names.at(hue - 1).isEmpty(); }

private:
    HuesFile() = default;
    QString m_path;
    QString m_error;
    QByteArray m_bytes;
    QList<QString> m_names; // empty for unnamed
};

namespace Hues {

// The largest hue a COLOR= value can name: its high bits are flags
// (0x4000 translucent, 0x8000 partial), not part of the number.
constexpr int hueMask = 0x3FFF;

// A COLOR= value as the server reads it: a leading 0 makes it hex (0455),
// else decimal (1109); the flags masked off. Nothing for a value that is no
// plain number (a name, an expression, 077g, an empty text) or that the
// server reads as another number than written (0x455, read as 0).
std::optional<int> parse(QStringView value);

// hue as a script writes it, in hex with the leading 0 the server reads
// it by: 0455.
QString written(int hue);

// "#rrggbb".
QString rgbText(quint32 rgb);

// One colour of the file, 1-5-5-5 with its top bit ignored, as 0xRRGGBB.
quint32 widened(quint16 colour);

// Where a script line's COLOR= value is (COLOR=0455, color = color_o_gold,
// COLOR 0455): its first word, before any comment, as columns [start,
// end) of the line; nothing when the line sets no colour.
struct Span
{
    int start = 0;
    int end = 0;
};
std::optional<Span> colourValue(QStringView line);

} // namespace Hues

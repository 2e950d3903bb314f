/*
 * Loads a file of colour ramps into an object that is not changed afterwards, and converts hue
 * numbers and colours to and from text. HuesFile::read checks the path and passes the bytes to
 * fromBytes, which checks their size and decodes the names at once; ramps are decoded from the
 * kept bytes on request. A failure comes back as an object with an error and no hues, not as null,
 * so callers check error() or holds() before asking for a hue. In Hues, colourValue finds a value
 * in a line and parse turns such text into a number.
 */
#include "hues.h"
#include "servernumber.h"

#include "folderwalk.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

// What this file says to the user, under the context its translations
// are kept by.
struct Texts
{
    Q_DECLARE_TR_FUNCTIONS(Hues)
};

// 2 * 32 + 4 = 68, and 68 + 20 name bytes make up the 88 of hueBytes.
constexpr int nameOffset = 2 * HuesFile::rampLength + 4; // after the ramp and the start and end colours
constexpr int nameBytes = 20;

// Hue 8 is entry 7 of group 0, at 4 + 7 * 88 = 620; hue 9 starts group 1, at 708 + 4 = 712. The 4
// skips the group's header.
qsizetype hueOffset(int hue)
{
    const int entry = hue - 1;
    return qsizetype(entry / HuesFile::huesPerGroup) * HuesFile::groupBytes + 4
        + qsizetype(entry % HuesFile::huesPerGroup) * HuesFile::hueBytes;
}

quint16 word(const QByteArray &bytes, qsizetype at)
{
    // Without the uchar casts a byte of 0x80 or more could be sign-extended and spoil the other
    // half of the word.
    return quint16(uchar(bytes.at(at)) | uchar(bytes.at(at + 1)) << 8);
}

// The name up to its first NUL, when every byte of it is printable ASCII;
// else empty, as is a name of spaces.
QString printableName(const char *name)
{
    int length = 0;
    // The length is tested first: a name that fills all 20 bytes has no NUL, and the next byte
    // belongs to another hue or lies past the end.
    while (length < nameBytes && name[length] != '\0') {
        const uchar c = uchar(name[length]);
        if (c < 0x20 || c > 0x7e)
            return {};
        ++length;
    }
    return QString::fromLatin1(name, length).trimmed();
}

} // namespace

std::shared_ptr<const HuesFile> HuesFile::read(const QString &path)
{
    const QString shown = QDir::toNativeSeparators(path);
    // Leaves m_names empty, so count() is 0 and holds() refuses every number.
    const auto failed = [&shown](const QString &why) {
        auto file = std::shared_ptr<HuesFile>(new HuesFile);
        file->m_path = shown;
        file->m_error = why;
        return std::shared_ptr<const HuesFile>(file);
    };
    const QByteArray native = QFile::encodeName(path);
    const QFileInfo info(path);
    if (!info.exists())
        return failed(Texts::tr("%1 does not exist.").arg(shown));
    if (info.isDir())
        return failed(Texts::tr("%1 is a folder, not a hues file.").arg(shown));
    if (const QString why = FolderWalk::notRegular(native); !why.isEmpty())
        return failed(Texts::tr("%1 is %2, not a hues file.").arg(shown, why));
    // Looked at before reading, so that a huge file is never read whole.
    if (info.size() > largestFile)
        return failed(Texts::tr("%1 is over 4 MB, too big to be a hues file.").arg(shown));
    const FolderWalk::Read read = FolderWalk::readRegular(native);
    if (!read.error.isEmpty())
        return failed(Texts::tr("%1 cannot be read: %2.").arg(shown, read.error));
    // The size is checked again there, on the bytes actually read, as the file may have changed
    // since info looked at it.
    return fromBytes(read.bytes, path);
}

std::shared_ptr<const HuesFile> HuesFile::fromBytes(const QByteArray &bytes, const QString &path)
{
    auto file = std::shared_ptr<HuesFile>(new HuesFile);
    file->m_path = QDir::toNativeSeparators(path);
    const QString &shown = file->m_path;
    if (bytes.isEmpty())
        file->m_error = Texts::tr("%1 is empty: it holds no hues.").arg(shown);
    else if (bytes.size() > largestFile)
        file->m_error = Texts::tr("%1 is over 4 MB, too big to be a hues file.").arg(shown);
    else if (bytes.size() % groupBytes != 0)
        // Cut short, or another file under the name: no colour of it can be trusted.
        file->m_error = Texts::tr("%1 is not a hues file: its %2 bytes are no whole number of groups of %3.")
                            .arg(shown).arg(bytes.size()).arg(groupBytes);
    // Returning before m_bytes and m_names are filled keeps a file with an error from offering
    // hues.
    if (!file->m_error.isEmpty())
        return file;
    file->m_bytes = bytes;
    // 265 500 bytes are 375 groups, so 3000 hues.
    const int hues = int(bytes.size() / groupBytes) * huesPerGroup;
    file->m_names.reserve(hues);
    for (int hue = 1; hue <= hues; ++hue)
        file->m_names.append(printableName(bytes.constData() + hueOffset(hue) + nameOffset));
    return file;
}

HuesFile::Ramp HuesFile::ramp(int hue) const
{
    // Gone in a release build, so the caller must have checked holds().
    Q_ASSERT(holds(hue));
    Ramp ramp{};
    const qsizetype at = hueOffset(hue);
    for (int i = 0; i < rampLength; ++i)
        ramp[size_t(i)] = Hues::widened(word(m_bytes, at + 2 * i));
    return ramp;
}

QString HuesFile::name(int hue) const
{
    // The list starts at hue 1, so hue 0 would ask for index -1.
    const QString &name = m_names.at(hue - 1);
    return name.isEmpty() ? Texts::tr("(unnamed)") : name;
}

namespace Hues {

std::optional<int> parse(QStringView value)
{
    const QStringView s = value.trimmed();
    if (s.isEmpty())
        return std::nullopt;
    for (QChar c : s)
        if (c.unicode() >= 0x80)
            return std::nullopt; // QString's reading takes other scripts' digits
    bool ok = false;
    qulonglong number = 0;
    // A lone 0 has no digits after it and goes the decimal way, giving 0.
    if (s.size() > 1 && s.front() == u'0') {
        const QStringView digits = (s[1] == u'x' || s[1] == u'X') ? s.mid(2) : s;
        // toULongLong takes a sign itself, so 0x+5 has to be turned away here.
        if (digits.isEmpty() || digits.front() == u'+' || digits.front() == u'-')
            return std::nullopt;
        number = digits.toULongLong(&ok, 16);
    } else {
        if (s.front() == u'+' || s.front() == u'-')
            return std::nullopt;
        number = s.toULongLong(&ok, 10);
    }
    if (!ok)
        return std::nullopt;
    // The server must read the whole text as this number: to it 0x455 is 0
    // and then junk.
    const std::optional<ServerNumber::Read> server = ServerNumber::read(s);
    if (!server || server->length != s.size() || server->overflow)
        return std::nullopt;
    // 0x4000 and 0x8000 go: 08455 gives 0x455, which is 1109.
    return int(number & hueMask);
}

QString written(int hue)
{
    // 1109 becomes 0455; zero is set apart because it would come out as 00.
    return hue == 0 ? u"0"_qs : u'0' + QString::number(hue, 16);
}

QString rgbText(quint32 rgb)
{
    // Padded to six digits, so 0xff gives #0000ff; anything above the low 24 bits is dropped.
    return u'#' + QStringLiteral("%1").arg(rgb & 0xffffff, 6, 16, QChar(u'0'));
}

quint32 widened(quint16 colour)
{
    // Scales 0-31 to 0-255, rounding down: 31 gives 255 and 16 gives 131. The mask also drops the
    // top bit and the neighbouring channels, so 0x7C1F becomes 0xFF00FF.
    const auto wide = [](unsigned five) { return (five & 0x1f) * 255 / 31; };
    return wide(colour >> 10) << 16 | wide(colour >> 5) << 8 | wide(colour);
}

std::optional<Span> colourValue(QStringView line)
{
    // The value ends at white space or a slash, so COLOR=0455// gives columns 6 to 10. COLORS=1
    // does not match, as an equals sign or a space must follow the key.
    static const QRegularExpression key(u"^\\s*COLOR(?:\\s*=\\s*|\\s+)([^\\s/]+)"_qs,
                                        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = key.match(line.toString());
    if (!m.hasMatch())
        return std::nullopt;
    return Span{int(m.capturedStart(1)), int(m.capturedEnd(1))};
}

} // namespace Hues

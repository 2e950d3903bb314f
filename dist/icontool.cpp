// Build-time helper: writes Kestrith's icon as PNG files at the sizes the
// hicolor theme wants (or as one Windows .ico holding those sizes), from the one drawing in shell/icon.cpp, and compares a
// rendering of the hand-drawn SVG with that drawing. It needs no display:
// QImage works without a QGuiApplication.

#include "shell/icon.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QString>

#include <cstdio>
#include <cstdlib>

namespace {

int usage()
{
    std::fputs("usage: kestrith_icontool write DIR SIZE...\n"
               "       kestrith_icontool ico FILE SIZE...\n"
               "       kestrith_icontool compare RENDERED.png\n",
               stderr);
    return 2;
}

int write(const QString &dir, char **sizes, int count)
{
    for (int i = 0; i < count; ++i) {
        const int size = std::atoi(sizes[i]);
        const QString path = QStringLiteral("%1/%2.png").arg(dir).arg(size);
        if (size <= 0 || !kestrithIconImage(size).save(path, "PNG")) {
            std::fprintf(stderr, "kestrith_icontool: cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}

// An .ico of PNG images (Windows reads them since Vista): the directory, one
// 16-byte entry a size, then the images. A size of 256 is written as 0.
int writeIco(const QString &path, char **sizes, int count)
{
    QList<QByteArray> images;
    for (int i = 0; i < count; ++i) {
        const int size = std::atoi(sizes[i]);
        QByteArray png;
        QBuffer buffer(&png);
        if (size <= 0 || size > 256 || !buffer.open(QIODevice::WriteOnly)
            || !kestrithIconImage(size).save(&buffer, "PNG")) {
            std::fprintf(stderr, "kestrith_icontool: cannot draw the icon at %s px\n", sizes[i]);
            return 1;
        }
        images.append(png);
    }
    QByteArray ico;
    auto put16 = [&](quint16 v) { ico.append(char(v & 0xff)).append(char(v >> 8)); };
    auto put32 = [&](quint32 v) { put16(quint16(v & 0xffff)); put16(quint16(v >> 16)); };
    put16(0);
    put16(1);
    put16(quint16(count));
    quint32 offset = 6 + 16 * quint32(count);
    for (int i = 0; i < count; ++i) {
        const int size = std::atoi(sizes[i]);
        ico.append(char(size & 0xff)).append(char(size & 0xff)).append('\0').append('\0');
        put16(1);
        put16(32);
        put32(quint32(images[i].size()));
        put32(offset);
        offset += quint32(images[i].size());
    }
    for (const QByteArray &png : images)
        ico.append(png);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(ico) != ico.size() || !file.flush()) {
        std::fprintf(stderr, "kestrith_icontool: cannot write %s\n", qPrintable(path));
        return 1;
    }
    return 0;
}

// The SVG is antialiased and the drawing is not, so the two may differ only
// along the edges between colours: a pixel whose neighbours in the drawing all
// share its colour must come out of the SVG in that colour too (give or take
// a little rounding).
int compare(const QString &path)
{
    QImage rendered(path);
    if (rendered.isNull() || rendered.width() != rendered.height()) {
        std::fprintf(stderr, "kestrith_icontool: %s is not a square image\n", qPrintable(path));
        return 1;
    }
    rendered = rendered.convertToFormat(QImage::Format_ARGB32);
    const int size = rendered.width();
    const QImage drawn = kestrithIconImage(size);

    auto interior = [&](int x, int y) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const int nx = x + dx, ny = y + dy;
                if (nx < 0 || ny < 0 || nx >= size || ny >= size || drawn.pixel(nx, ny) != drawn.pixel(x, y))
                    return false;
            }
        return true;
    };
    auto close = [](QRgb a, QRgb b) {
        return std::abs(qRed(a) - qRed(b)) <= 8 && std::abs(qGreen(a) - qGreen(b)) <= 8
            && std::abs(qBlue(a) - qBlue(b)) <= 8 && std::abs(qAlpha(a) - qAlpha(b)) <= 8;
    };

    int checked = 0, wrong = 0;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            if (!interior(x, y))
                continue;
            ++checked;
            const QRgb want = drawn.pixel(x, y);
            const QRgb got = rendered.pixel(x, y);
            // Fully transparent pixels may carry any colour.
            if (qAlpha(want) == 0 ? qAlpha(got) > 8 : !close(want, got)) {
                if (wrong < 5)
                    std::fprintf(stderr, "  (%d, %d): drawn #%08x, SVG #%08x\n", x, y, want, got);
                ++wrong;
            }
        }
    std::printf("%d of %d interior pixels differ at %d px\n", wrong, checked, size);
    return wrong == 0 && checked > size * size / 2 ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 4 && qstrcmp(argv[1], "write") == 0)
        return write(QString::fromLocal8Bit(argv[2]), argv + 3, argc - 3);
    if (argc >= 4 && qstrcmp(argv[1], "ico") == 0)
        return writeIco(QString::fromLocal8Bit(argv[2]), argv + 3, argc - 3);
    if (argc == 3 && qstrcmp(argv[1], "compare") == 0)
        return compare(QString::fromLocal8Bit(argv[2]));
    return usage();
}

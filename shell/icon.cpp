/*
 * Computes an icon image from its geometry, testing each pixel's centre against a disc, a cross
 * and a shadow, and packs two sizes of it into one cached icon.
 */
#include "icon.h"

#include <QImage>
#include <QPixmap>

#include <cmath>

QImage kestrithIconImage(int size)
{
    // Drawn pixel by pixel, without antialiasing, so that only colours of the
    // 16-colour palette appear.
    const QRgb red = qRgb(255, 0, 0);
    const QRgb darkRed = qRgb(128, 0, 0);
    const QRgb white = qRgb(255, 255, 255);
    const QRgb grey = qRgb(128, 128, 128);

    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    // The measures scale with size: at 16 the radius is 6.72 and the centre 7.36, so the disc ends
    // at 14.08 and the shadow, one pixel further, at 15.08, still inside the image.
    const double radius = size * 0.42;
    const double centre = size * 0.46;
    const double shadowOffset = size / 16.0;
    const double rim = std::max(1.0, size / 16.0);
    const double crossHalfWidth = std::max(0.75, size / 20.0);
    const double crossReach = radius * 0.6;

    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const double dx = x + 0.5 - centre;
            const double dy = y + 0.5 - centre;
            const double d = std::hypot(dx, dy);
            if (d <= radius) {
                // |dx - dy| is sqrt(2) times the distance from a diagonal, hence the factor.
                const bool onCross = std::abs(dx) <= crossReach && std::abs(dy) <= crossReach
                    && (std::abs(dx - dy) <= crossHalfWidth * std::sqrt(2.0)
                        || std::abs(dx + dy) <= crossHalfWidth * std::sqrt(2.0));
                image.setPixel(x, y, onCross ? white : d > radius - rim ? darkRed : red);
            } else if (std::hypot(dx - shadowOffset, dy - shadowOffset) <= radius) {
                image.setPixel(x, y, grey);
            }
        }
    }
    return image;
}

QIcon kestrithIcon()
{
    // Built at the first call, which must come after the application object exists, as QPixmap
    // needs it.
    static const QIcon icon = [] {
        QIcon i;
        i.addPixmap(QPixmap::fromImage(kestrithIconImage(16)));
        i.addPixmap(QPixmap::fromImage(kestrithIconImage(32)));
        return i;
    }();
    return icon;
}

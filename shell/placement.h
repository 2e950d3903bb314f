#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

#include <algorithm>
#include <optional>

// Where a window of size (its frame) goes beside the window framed by other,
// on the screen's available area: to its right when it fits there, else to
// its left, its top level with other's and kept on the screen. Nothing when
// it fits on neither side.
inline std::optional<QPoint> besidePosition(const QRect &other, const QSize &size, const QRect &screen)
{
    constexpr int gap = 8;
    const int top = std::clamp(other.top(), screen.top(), std::max(screen.top(), screen.bottom() + 1 - size.height()));
    if (other.right() + gap + size.width() <= screen.right() + 1)
        return QPoint(other.right() + 1 + gap, top);
    if (other.left() - gap - size.width() >= screen.left())
        return QPoint(other.left() - gap - size.width(), top);
    return std::nullopt;
}

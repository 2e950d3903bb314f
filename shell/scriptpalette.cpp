#include "scriptpalette.h"

#include <algorithm>
#include <cmath>

namespace ScriptPalette {
namespace {

// One set for dark text on a light box, one for light text on a dark box;
// withContrast() then mends whatever the actual background still needs.
constexpr std::array<QRgb, ScriptLexer::tokenCount> onLight{
    0x1f45b5, // section kind: blue
    0x8a2c9e, // section name: purple
    0x005f73, // key: teal
    0x3d3d3d, // '=': dark grey, as its thin bars look lighter
    0x1a1a1a, // value: near black
    0xa34a00, // number: brown
    0xb0005a, // expression: magenta
    0x1b7324, // trigger: green
    0x5b7a1e, // comment: olive
};

constexpr std::array<QRgb, ScriptLexer::tokenCount> onDark{
    0x7fa7ff, 0xd59bf0, 0x5fd4e6, 0xc4c4c4, 0xf0f0f0, 0xffa362, 0xff7ab8, 0x8fdc8f, 0x8fb3c0,
};

double luminance(const QColor &c)
{
    const auto linear = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
}

QColor blackOrWhite(const QColor &against)
{
    return contrast(Qt::black, against) >= contrast(Qt::white, against) ? QColor(Qt::black) : QColor(Qt::white);
}

} // namespace

double contrast(const QColor &a, const QColor &b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor withContrast(const QColor &c, const QColor &against, double ratio)
{
    const QColor target = blackOrWhite(against);
    QColor moved = c;
    for (int step = 1; step <= 50 && contrast(moved, against) < ratio; ++step) {
        const double t = step / 50.0;
        moved = QColor::fromRgbF(float(c.redF() + (target.redF() - c.redF()) * t),
                                 float(c.greenF() + (target.greenF() - c.greenF()) * t),
                                 float(c.blueF() + (target.blueF() - c.blueF()) * t));
    }
    return moved;
}

TokenColours tokenColours(const QColor &base)
{
    const auto &scheme = luminance(base) > 0.18 ? onLight : onDark;
    TokenColours colours;
    // 4.5:1 with some to spare: thin strokes never cover a pixel whole, and
    // show a blend of the colour; a comment's slashes, and the letters of
    // some scripts, are thinner still.
    for (std::size_t i = 0; i < colours.size(); ++i)
        colours.at(i) = withContrast(QColor(scheme.at(i)), base, ScriptLexer::Token(i) == ScriptLexer::Token::Comment ? 6.0 : 5.4);
    return colours;
}

QColor markColour(bool red, const QColor &base)
{
    // 3:1 from the box, as anything that is not text, with some to spare
    // for the edges of the wave's strokes, which blend into the box.
    return withContrast(red ? QColor(0xd0, 0, 0) : QColor(0xb0, 0x6a, 0), base, 4.5);
}

QPalette withReadableSelection(const QPalette &palette)
{
    // Selected text is drawn in the highlighted-text colour on the highlight;
    // Fusion's white on blue stands at only 3.7:1, black on it at 5.7:1.
    QPalette readable = palette;
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        const QColor highlight = palette.color(group, QPalette::Highlight);
        if (contrast(palette.color(group, QPalette::HighlightedText), highlight) >= 5.0)
            continue;
        const QColor text = blackOrWhite(highlight);
        readable.setColor(group, QPalette::HighlightedText, text);
        readable.setColor(group, QPalette::Highlight, withContrast(highlight, text, 5.0));
    }
    return readable;
}

} // namespace ScriptPalette

/*
 * Paints a push button in two layers, background first and the wrapped caption over it; an invalid
 * face colour selects the style's own bevel, a valid one a flat classic button with its own focus
 * line.
 */
#include "designbutton.h"

#include <QStyleOptionButton>
#include <QStyleOptionFocusRect>
#include <QStylePainter>
#include <qdrawutil.h>

DesignButton::DesignButton(const QString &text, QWidget *parent, QColor face)
    : QPushButton(text, parent), m_face(face)
{
    // Return presses the button that has the focus, as Space does.
    setAutoDefault(true);
}

void DesignButton::paintEvent(QPaintEvent *)
{
    QStylePainter p(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const QString caption = option.text;
    option.text.clear();

    const bool sunken = isDown() || isChecked();
    if (m_face.isValid()) {
        const QBrush fill(m_face);
        qDrawWinButton(&p, rect(), palette(), sunken, &fill);
    } else {
        p.drawControl(QStyle::CE_PushButtonBevel, option);
    }

    // The 2 pixels keep the caption inside the edge that qDrawWinButton draws.
    QRect textRect = m_face.isValid() ? rect().adjusted(2, 2, -2, -2)
                                      : style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    if (sunken)
        textRect.translate(style()->pixelMetric(QStyle::PM_ButtonShiftHorizontal, &option, this),
                           style()->pixelMetric(QStyle::PM_ButtonShiftVertical, &option, this));
    int flags = Qt::AlignCenter | Qt::TextWordWrap;
    // Either flag takes the ampersand out of the caption; they differ in whether the shortcut
    // letter is underlined.
    flags |= style()->styleHint(QStyle::SH_UnderlineShortcut, &option, this) ? Qt::TextShowMnemonic
                                                                             : Qt::TextHideMnemonic;
    p.drawItemText(textRect, flags, palette(), isEnabled(), caption, QPalette::ButtonText);

    if (m_face.isValid() && hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = rect().adjusted(3, 3, -3, -3);
        // FocusStyle picks its line colour from this: red has luminance 0.2126, giving about 5.25
        // against black and 4.0 against white, so the line is black.
        focus.backgroundColor = m_face;
        p.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
}

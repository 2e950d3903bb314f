#pragma once

// A colour field's swatch: the hue its text names, drawn as the field's
// trailing action so that no designed control moves, redrawn at each key.
// Its tooltip and the field's accessible description give the hue's number
// and name ("0455: HairHue #1108"), or why there is no colour to show (no
// hue, a value the server does not read as a number, a hue the file lacks).
// A click on it, or F4 in the field, opens the picker. Without a hues file
// the field has no action at all and looks as it always has.

#include "shard/hues.h"

#include <QHash>
#include <QIcon>
#include <QObject>
#include <QPointer>

class HueSource;
class QAction;
class QLineEdit;
class QShortcut;
class QWidget;

class HueSwatch : public QObject
{
    Q_OBJECT
public:
    // A swatch for every colour field of window (txtColor, txtColor_ore, ...).
    static void attachAll(QWidget *window, HueSource &hues);
    static HueSwatch *of(const QLineEdit *field);

    HueSwatch(QLineEdit *field, HueSource &hues);

    // The action drawn in the field; null without a hues file.
    QAction *action() const { return m_action; }
    // What the tooltip and the description say now.
    QString description() const { return m_description; }

    // Opens the picker on the field's hue; a hue picked replaces the text
    // as one undo step.
    void pick();

    // The ramp drawn in a square of side points, darkest on the left: each
    // device pixel column the colour at its middle, so that a square 32
    // device pixels across shows each colour once and one of 16 every
    // other one, the lightest included.
    static QPixmap rampPixmap(const HuesFile::Ramp &ramp, int side, qreal ratio);
    // Which of the ramp's colours column x of width device pixels shows.
    static int rampColumn(int x, int width);

private:
    void refresh();

    QLineEdit *m_field;
    HueSource &m_hues;
    QPointer<QAction> m_action;
    QShortcut *m_pickKey = nullptr;
    QString m_description;
    // The ramps drawn lately, by hue, for the file they were drawn from:
    // typing back and forth between two values draws neither again.
    const HuesFile *m_drawnFrom = nullptr;
    QHash<int, QIcon> m_ramps;
};

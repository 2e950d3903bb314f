#pragma once

// Every Kestrith window is described by one table of design values: caption,
// client size, background and one row per control, all in twips (1440 to the
// inch), exactly as the window was designed. The tables are plain data with no
// widget code in them; the form builder turns them into widgets, and tests and
// tools read the same tables instead of repeating any value.

#include <QList>
#include <QString>

namespace Design {

constexpr int twipsPerPixel = 15; // at 96 dots per inch

constexpr int pixels(int twips)
{
    return (twips + twipsPerPixel / 2) / twipsPerPixel;
}

// A font by family and point size; an empty family means the toolkit's
// default font for that kind of control.
struct Font
{
    QString family;
    qreal points = 0;
    bool bold = false;

    bool isDefault() const { return family.isEmpty(); }
};

inline Font verdana(qreal points, bool bold = false)
{
    return {QStringLiteral("Verdana"), points, bold};
}

inline Font msSansSerifBold(qreal points)
{
    return {QStringLiteral("MS Sans Serif"), points, true};
}

// Fixed colours, and system colours by the name the design gives them.
enum class Colour {
    None,
    Black,
    White,
    Red,
    MenuText,
    HighlightText,
    CaptionText,
    ButtonText,
};

// A list's row as designed: the line of the system font. A list box is a
// two-pixel border round whole rows: the bow list's 43 pixels hold three, the
// other lists' 56 hold four.
constexpr int listRowTwips = 195;

enum class Kind {
    Label,          // transparent, centred, wrapping text; takes no focus
    Button,         // standard push button
    ColouredButton, // graphical-style button whose face is drawn in its colour
    TextBox,        // single-line field
    ScriptBox,      // multi-line editable text with a vertical scroll bar
    List,           // single selection, entries in the order given
    SortedList,     // single selection, entries sorted
    Option,         // option button, one group per window
    CheckedOption,  // the option button selected when the window is created
    DropDown,       // a list that opens from one line, one entry always chosen
};

struct Control
{
    Kind kind;
    QString name; // the design name, used as objectName
    QString text; // caption or default text
    int left, top, width, height;
    int tabIndex;
    Font font = {};
    Colour colour = Colour::None; // label text, button face or option text
};

struct Line
{
    QString name;
    int x1, y1, x2, y2;
    Colour colour;
};

// What assistive technology reads. A label that describes one field is that
// field's buddy, and the field is named after the label's text; a control
// that no label names, or whose label reads the same as another's, gets a
// name of its own. The window's name tells windows apart whose captions do not.
struct Buddy
{
    QString label, field;
};

struct AccessibleName
{
    QString control, name;
};

struct Accessibility
{
    QString window;
    QList<Buddy> buddies = {};
    QList<AccessibleName> names = {};
};

// How a control follows a window that is resized from its designed size:
// its left or top edge moves with the window's right or bottom edge, or its
// right or bottom edge does (it grows). Flags, or'ed.
enum Follow : unsigned {
    MoveX = 1,
    MoveY = 2,
    GrowX = 4,
    GrowY = 8,
};

struct Stretch
{
    QString control;
    unsigned follow; // Follow flags
};

enum class Placement {
    Centred,       // centred on the screen when first shown
    SystemDefault, // wherever the windowing system puts a new window
};

struct Form
{
    QString name;
    QString caption;
    int width, height; // client area
    Colour background;
    Placement placement;
    QList<Control> controls;
    QList<Line> lines = {};
    Accessibility accessibility = {};
    // A window with stretches can be resized and maximised, its designed
    // size being its least; the controls listed follow its edges, the
    // others keep their places.
    QList<Stretch> stretches = {};
    bool resizable() const { return !stretches.isEmpty(); }

    const Control *control(QStringView name) const
    {
        for (const Control &c : controls)
            if (c.name == name)
                return &c;
        return nullptr;
    }

    // What a screen reader calls a control: its own name, else its buddy
    // label's text (as Qt names a field after its buddy).
    QString accessibleName(QStringView name) const
    {
        for (const AccessibleName &n : accessibility.names)
            if (n.control == name)
                return n.name;
        for (const Buddy &b : accessibility.buddies)
            if (b.field == name)
                if (const Control *label = control(b.label))
                    return withoutAccessKey(label->text);
        return {};
    }

    // A caption as read out: its access key's "&" gone, "&&" a plain "&".
    static QString withoutAccessKey(const QString &text)
    {
        QString read;
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text.at(i) == u'&' && i + 1 < text.size())
                ++i;
            read += text.at(i);
        }
        return read;
    }
};

} // namespace Design

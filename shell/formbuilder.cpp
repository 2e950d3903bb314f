#include "formbuilder.h"

#include "designbutton.h"
#include "icon.h"
#include "scriptedit.h"
#include "singlelinefield.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProxyStyle>
#include <QRadioButton>
#include <QResizeEvent>
#include <QStyleFactory>
#include <QStyleOption>

#include <algorithm>
#include <cmath>

namespace Design {

namespace {

QRect geometryOf(const Control &c)
{
    return {pixels(c.left), pixels(c.top), pixels(c.width), pixels(c.height)};
}

void setColour(QWidget *w, QPalette::ColorRole role, Colour colour)
{
    QPalette p = w->palette();
    p.setColor(role, colourOf(colour));
    w->setPalette(p);
}

// The focus shows at 3:1 or better against what surrounds it. A focus
// rectangle (an option's caption, a list's current entry, the graphical
// button's face) is a solid line in black or white, whichever stands out more
// from the colour it is drawn on; a focused list or script box has the
// highlighted edge of a focused field.
class FocusStyle : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget) const override
    {
        if (element != PE_FrameFocusRect) {
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            return;
        }
        const auto *focus = qstyleoption_cast<const QStyleOptionFocusRect *>(option);
        // A list entry lies on the list's base, which is not the window
        // colour that Qt gives as its background.
        QColor under = focus ? focus->backgroundColor : QColor();
        if (option->state & State_Item)
            under = option->palette.color(option->state & State_Selected ? QPalette::Highlight : QPalette::Base);
        else if (!under.isValid())
            under = option->palette.color(widget ? widget->backgroundRole() : QPalette::Window);
        // Contrast ratios against black and against white.
        const qreal l = luminance(under);
        const bool black = (l + 0.05) / 0.05 >= 1.05 / (l + 0.05);
        painter->save();
        painter->setPen(black ? QColor(0, 0, 0) : QColor(255, 255, 255));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
        painter->restore();
    }

    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget) const override
    {
        if (element == CE_ShapedFrame && (option->state & State_HasFocus)
            && qobject_cast<const QAbstractScrollArea *>(widget))
            QProxyStyle::drawPrimitive(PE_FrameLineEdit, option, painter, widget);
        else
            QProxyStyle::drawControl(element, option, painter, widget);
    }

private:
    static qreal luminance(const QColor &c)
    {
        const auto linear = [](qreal v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
    }
};

QStyle *focusStyle()
{
    static QPointer<QStyle> style;
    if (!style) {
        style = new FocusStyle(QStyleFactory::create(QApplication::style()->name()));
        style->setParent(qApp);
    }
    return style;
}

// When a list whose current entry was never set takes the focus, Qt makes its
// first entry current, and the first Down then selects the second. Setting
// "none" as the current entry keeps it from doing so: the first Down or Home
// selects the first entry.
class DesignList : public QListWidget
{
public:
    using QListWidget::QListWidget;

protected:
    void focusInEvent(QFocusEvent *event) override
    {
        if (!currentIndex().isValid())
            setCurrentIndex({});
        QListWidget::focusInEvent(event);
    }

    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override
    {
        // With no current entry every move lands on the first; End still
        // means the last.
        if (action == MoveEnd && !currentIndex().isValid() && count() > 0)
            return model()->index(count() - 1, 0);
        return QListWidget::moveCursor(action, modifiers);
    }
};

// A list's font, as large as it can be with its line inside a designed row.
QFont fittedToRow(QFont font)
{
    const int row = pixels(listRowTwips);
    font.setPixelSize(QFontInfo(font).pixelSize());
    while (QFontMetrics(font).height() > row && font.pixelSize() > 1)
        font.setPixelSize(font.pixelSize() - 1);
    return font;
}

template<typename T = QWidget>
T *child(QWidget *window, const QString &name)
{
    T *w = window->findChild<T *>(name, Qt::FindDirectChildrenOnly);
    if (!w)
        qFatal("%s has no %s %s", qPrintable(window->objectName()), T::staticMetaObject.className(), qPrintable(name));
    return w;
}

QWidget *createControl(const Control &c, QWidget *parent)
{
    switch (c.kind) {
    case Kind::Label: {
        auto *label = new QLabel(c.text, parent);
        label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        label->setWordWrap(true);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        setColour(label, QPalette::WindowText, c.colour);
        return label;
    }
    case Kind::Button:
        return new DesignButton(c.text, parent);
    case Kind::ColouredButton:
        return new DesignButton(c.text, parent, colourOf(c.colour));
    case Kind::TextBox: {
        auto *edit = new QLineEdit(c.text, parent);
        edit->setValidator(new SingleLineFieldValidator(edit));
        edit->setCursorPosition(0);
        return edit;
    }
    case Kind::ScriptBox: {
        auto *edit = new ScriptEdit(c.text, parent);
        edit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        edit->setTabChangesFocus(true);
        return edit;
    }
    case Kind::List:
    case Kind::SortedList: {
        auto *list = new DesignList(parent);
        list->setSelectionMode(QAbstractItemView::SingleSelection);
        list->setSortingEnabled(c.kind == Kind::SortedList);
        return list;
    }
    case Kind::Option:
    case Kind::CheckedOption: {
        // Option buttons blend with the black window: the button-text colour
        // behind them, their caption in the colour of the row.
        auto *option = new QRadioButton(c.text, parent);
        option->setChecked(c.kind == Kind::CheckedOption);
        option->setBackgroundRole(QPalette::Window);
        option->setAutoFillBackground(true);
        setColour(option, QPalette::Window, Colour::ButtonText);
        setColour(option, QPalette::WindowText, c.colour);
        return option;
    }
    case Kind::DropDown:
        return new QComboBox(parent);
    }
    Q_UNREACHABLE();
}

} // namespace

QPalette::ColorRole paletteRole(Colour colour)
{
    switch (colour) {
    case Colour::MenuText:
        return QPalette::WindowText;
    case Colour::HighlightText:
    case Colour::CaptionText: // a caption's text stands on the highlight colour
        return QPalette::HighlightedText;
    case Colour::ButtonText:
        return QPalette::ButtonText;
    default:
        return QPalette::NoRole;
    }
}

QColor colourOf(Colour colour)
{
    switch (colour) {
    case Colour::None:
        return {};
    case Colour::Black:
        return QColor(0, 0, 0);
    case Colour::White:
        return QColor(255, 255, 255);
    case Colour::Red:
        return QColor(255, 0, 0);
    default:
        return QApplication::palette().color(QPalette::Active, paletteRole(colour));
    }
}

QFont fontOf(const Font &font, const QFont &base)
{
    if (font.isDefault())
        return base;
    QFont f(font.family);
    f.setPointSizeF(font.points);
    f.setBold(font.bold);
    return f;
}

namespace {

// Keeps the controls a form stretches where its edges put them as the
// window is resized.
class Stretcher : public QObject
{
public:
    Stretcher(QWidget *window, const Form &form) : QObject(window), m_designed(pixels(form.width), pixels(form.height))
    {
        for (const Stretch &s : form.stretches)
            if (QWidget *w = child(window, s.control))
                m_controls.append({w, w->geometry(), s.follow});
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Resize) {
            const QSize now = static_cast<QResizeEvent *>(event)->size();
            const int dx = std::max(0, now.width() - m_designed.width());
            const int dy = std::max(0, now.height() - m_designed.height());
            for (const Stretched &c : std::as_const(m_controls)) {
                QRect r = c.designed;
                r.translate(c.follow & MoveX ? dx : 0, c.follow & MoveY ? dy : 0);
                r.setSize(r.size() + QSize(c.follow & GrowX ? dx : 0, c.follow & GrowY ? dy : 0));
                c.widget->setGeometry(r);
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    struct Stretched
    {
        QWidget *widget;
        QRect designed;
        unsigned follow;
    };
    QSize m_designed;
    QList<Stretched> m_controls;
};

} // namespace

void buildForm(QWidget *window, const Form &form)
{
    window->setObjectName(form.name);
    window->setWindowTitle(form.caption);
    window->setWindowIcon(kestrithIcon());
    if (form.resizable()) {
        window->setMinimumSize(pixels(form.width), pixels(form.height));
        window->resize(pixels(form.width), pixels(form.height));
    } else {
        window->setFixedSize(pixels(form.width), pixels(form.height));
    }
    setColour(window, QPalette::Window, form.background);
    window->setAutoFillBackground(true);

    QList<std::pair<int, QWidget *>> focusChain;
    for (const Control &c : form.controls) {
        QWidget *w = createControl(c, window);
        w->setObjectName(c.name);
        w->setGeometry(geometryOf(c));
        w->setFont(fontOf(c.font, w->font()));
        if (auto *label = qobject_cast<QLabel *>(w)) {
            // Wrapped text may need more lines than the design's height
            // holds with the substitute font; the label then reaches further
            // down rather than cut its text off.
            label->resize(label->width(), std::max(label->height(), label->heightForWidth(label->width())));
        }
        if (auto *list = qobject_cast<QListWidget *>(w))
            list->setFont(fittedToRow(list->font()));
        if (w->focusPolicy() != Qt::NoFocus) {
            w->setStyle(focusStyle());
            focusChain.append({c.tabIndex, w});
        }
    }
    for (const Line &l : form.lines) {
        auto *line = new QWidget(window);
        line->setObjectName(l.name);
        const int x = pixels(std::min(l.x1, l.x2));
        const int y = pixels(std::min(l.y1, l.y2));
        line->setGeometry(x, y, std::max(1, pixels(std::abs(l.x2 - l.x1))),
                          std::max(1, pixels(std::abs(l.y2 - l.y1))));
        setColour(line, QPalette::Window, l.colour);
        line->setAutoFillBackground(true);
    }

    window->setAccessibleName(form.accessibility.window);
    for (const Buddy &b : form.accessibility.buddies)
        child<QLabel>(window, b.label)->setBuddy(child(window, b.field));
    for (const AccessibleName &n : form.accessibility.names)
        child(window, n.control)->setAccessibleName(n.name);

    if (form.resizable())
        new Stretcher(window, form);

    std::ranges::stable_sort(focusChain, {}, &std::pair<int, QWidget *>::first);
    for (qsizetype i = 1; i < focusChain.size(); ++i)
        QWidget::setTabOrder(focusChain.at(i - 1).second, focusChain.at(i).second);
    if (!focusChain.isEmpty())
        focusChain.first().second->setFocus();
}

} // namespace Design

#include "formbuilder.h"

#include "designbutton.h"
#include "icon.h"
#include "singlelinefield.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QValidator>

#include <algorithm>

namespace Design {

namespace {

// Kestrith's fields are single-line: whatever way a line break arrives
// (typing, paste, drop, setText), it becomes a space, so no field value can
// add a line to a script.
class SingleLineValidator : public QValidator
{
public:
    using QValidator::QValidator;

    State validate(QString &input, int &pos) const override
    {
        QString out;
        out.reserve(input.size());
        int newPos = pos;
        for (qsizetype i = 0; i < input.size(); ++i) {
            const QChar c = input.at(i);
            if (c == u'\r' && i + 1 < input.size() && input.at(i + 1) == u'\n') {
                if (i < pos)
                    --newPos; // the pair becomes one space
                continue;     // the '\n' that follows writes the space
            }
            out += (c == u'\r' || c == u'\n') ? QChar(u' ') : c;
        }
        input = out;
        pos = newPos;
        return Acceptable;
    }
};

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
        auto *edit = new QPlainTextEdit(c.text, parent);
        edit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        edit->setTabChangesFocus(true);
        return edit;
    }
    case Kind::List:
    case Kind::SortedList: {
        auto *list = new QListWidget(parent);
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

void buildForm(QWidget *window, const Form &form)
{
    window->setObjectName(form.name);
    window->setWindowTitle(form.caption);
    window->setWindowIcon(kestrithIcon());
    window->setFixedSize(pixels(form.width), pixels(form.height));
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
        if (w->focusPolicy() != Qt::NoFocus)
            focusChain.append({c.tabIndex, w});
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

    std::ranges::stable_sort(focusChain, {}, &std::pair<int, QWidget *>::first);
    for (qsizetype i = 1; i < focusChain.size(); ++i)
        QWidget::setTabOrder(focusChain.at(i - 1).second, focusChain.at(i).second);
    if (!focusChain.isEmpty())
        focusChain.first().second->setFocus();
}

} // namespace Design

#pragma once

// The extra selections of a text box, one list per kind of highlight. Qt keeps
// a single list per box and each setExtraSelections() replaces all of it, so
// whatever marks a text sets only its own kind here; the box is given them
// all, each kind drawn over the kinds before it.

#include <QObject>
#include <QPlainTextEdit>

#include <array>

class TextExtras : public QObject
{
    Q_OBJECT
public:
    // In the order they are drawn: a later kind lies over an earlier one.
    enum class Kind {
        Uses,     // the places that use a name
        Link,     // a name under the pointer that Ctrl+click follows
        Findings, // the findings' waves
        Count
    };

    // The box's one set of highlights, made on first asking; a child of edit.
    static TextExtras &of(QPlainTextEdit *edit);

    // Replaces the highlights of kind, leaving the others as they are.
    void set(Kind kind, QList<QTextEdit::ExtraSelection> selections);
    const QList<QTextEdit::ExtraSelection> &selections(Kind kind) const;

private:
    explicit TextExtras(QPlainTextEdit *edit);

    QPlainTextEdit *m_edit;
    std::array<QList<QTextEdit::ExtraSelection>, size_t(Kind::Count)> m_kinds;
};

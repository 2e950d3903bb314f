#pragma once

// Completion in the script box, as Qt's own Custom Completer example does it:
// a QCompleter over the names that fit, its popup never taking the focus, so
// that typing on past an open list just types. While a name is typed in a
// value (two characters of it, or any after Ctrl+Space) the list holds the
// shard's names and the text's own with that start, those of the kind the key
// names first (items after RESOURCES=, item types after TYPE=); a word typed
// at the start of a line in a section offers the keys that kind of section
// takes. Tab or Return takes the entry chosen, in place of what was typed,
// as one edit; Escape closes the list. The candidates are made once as the
// list opens; each key after that only filters them.

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QCompleter;
class QPlainTextEdit;
class QStringListModel;
class ShardIndex;

class ScriptCompletion : public QObject
{
    Q_OBJECT
public:
    using IndexSource = std::function<std::shared_ptr<const ShardIndex>()>;
    ScriptCompletion(QPlainTextEdit *box, IndexSource index);

    QCompleter *completer() const { return m_completer; }
    // Ctrl+Space: the list for the word at the caret, even a short or empty one.
    void ask();
    bool isShown() const;
    // Off, the list opens only when asked (Ctrl+Space); on by default.
    void setAutomatic(bool on) { m_automatic = on; }

    // How many characters of a name open the list by themselves.
    static constexpr int typedBeforeList = 2;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Context
    {
        bool key = false;   // a key at the start of a line, else a name in a value
        int start = 0;      // of the word typed, in the document
        QString typed;
        QString sectionKind;
        QString expected;   // the kind of name the key names
    };
    std::optional<Context> contextAtCaret() const;
    void typedKey();
    void open(const Context &context, bool asked);
    // The list shown for what is typed: false when nothing starts so.
    bool show(const QString &typed, bool asked);
    void take(const QString &completion);
    const std::pair<QStringList, QStringList> &namesFor(const QString &expected);

    QPlainTextEdit *m_box;
    IndexSource m_index;
    QCompleter *m_completer;
    QStringListModel *m_model;
    bool m_keyTyped = false;
    bool m_automatic = true;
    int m_start = -1; // where the word being completed starts
    // The shard's names for each expected kind, made once per index: those
    // of the kind, then the rest, each sorted.
    std::shared_ptr<const ShardIndex> m_namesOf;
    QHash<QString, std::pair<QStringList, QStringList>> m_names;
    // What the list opened with, each part sorted: the text's own names (or
    // the keys), then the shard's of the kind expected, then the rest. A key
    // filters them by binary search.
    QList<QStringList> m_candidates;
    QSet<QString> m_own;
};

#include "scriptcompletion.h"

#include "core/scriptname.h"
#include "shard/namelookup.h"
#include "shard/scripthelp.h"
#include "shard/shardindex.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QShortcut>
#include <QStringListModel>
#include <QTextBlock>

#include <algorithm>

namespace {

bool isNameChar(QChar c)
{
    return ScriptName::isNameChar(c.unicode());
}

bool sameKind(const QString &kind, const QString &expected)
{
    return kind == expected || (expected == u"TYPEDEF" && kind == u"TYPEDEFS");
}

} // namespace

ScriptCompletion::ScriptCompletion(QPlainTextEdit *box, IndexSource index)
    : QObject(box), m_box(box), m_index(std::move(index)), m_completer(new QCompleter(this)),
      m_model(new QStringListModel(this))
{
    m_completer->setModel(m_model);
    m_completer->setWidget(m_box);
    m_completer->setCompletionMode(QCompleter::PopupCompletion);
    m_completer->setCaseSensitivity(Qt::CaseInsensitive);
    // The list is filtered here, the expected kind's names first: the
    // completer shows it as it is.
    m_completer->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    m_completer->setMaxVisibleItems(10);
    m_completer->popup()->setObjectName(u"completionList"_qs);
    m_completer->popup()->setAccessibleName(tr("Completions"));
    connect(m_completer, qOverload<const QString &>(&QCompleter::activated), this, &ScriptCompletion::take);
    // Before the completer's own filter: Tab and Return take the entry here,
    // where the completer would hand them to the box first.
    m_completer->popup()->installEventFilter(this);
    m_box->installEventFilter(this);
    connect(m_box, &QPlainTextEdit::textChanged, this, [this] {
        if (std::exchange(m_keyTyped, false))
            typedKey();
    });
    auto *askKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Space), m_box, nullptr, nullptr, Qt::WidgetShortcut);
    connect(askKey, &QShortcut::activated, this, &ScriptCompletion::ask);
}

bool ScriptCompletion::isShown() const
{
    return m_completer->popup()->isVisible();
}

std::optional<ScriptCompletion::Context> ScriptCompletion::contextAtCaret() const
{
    const QTextCursor caret = m_box->textCursor();
    if (caret.hasSelection())
        return std::nullopt;
    const QTextBlock block = caret.block();
    const QString line = block.text();
    const int column = caret.positionInBlock();
    int from = column;
    while (from > 0 && isNameChar(line[from - 1]))
        --from;
    // Only at the end of a word: typing in the middle of one is left alone.
    if (column < line.size() && isNameChar(line[column]))
        return std::nullopt;
    Context c;
    c.start = block.position() + from;
    c.typed = line.mid(from, column - from);
    const QString before = line.left(from);
    if (before.contains(u"//"))
        return std::nullopt;
    // The section's kind, from its header above: only the lines between are
    // looked at, so that a key costs the same in a text of any length.
    if (line.trimmed().startsWith(u'['))
        return std::nullopt;
    QTextBlock header = block.previous();
    while (header.isValid() && !header.text().trimmed().startsWith(u'['))
        header = header.previous();
    if (!header.isValid())
        return std::nullopt;
    const QString headerText = header.text().trimmed().mid(1);
    c.sectionKind = headerText.section(u' ', 0, 0, QString::SectionSkipEmpty).section(u']', 0, 0).toUpper();
    if (c.sectionKind == u"COMMENT")
        return std::nullopt;
    if (before.trimmed().isEmpty()) {
        c.key = true;
        return c;
    }
    // A value: after "KEY=" (or "KEY "), the key decides the kind expected.
    const qsizetype equals = before.indexOf(u'=');
    const QString key = (equals >= 0 ? before.left(equals) : before).trimmed().split(u' ').value(0);
    if (c.typed.isEmpty() || !(c.typed.front().isLetter() || c.typed.front() == u'_'))
        if (!c.typed.isEmpty())
            return std::nullopt;
    c.expected = ScriptHelp::kindNamedBy(key, c.sectionKind);
    return c;
}

void ScriptCompletion::typedKey()
{
    // Most keys open nothing: the end of a name typed, with no list up, is
    // seen from the two characters about the caret, before the line is read.
    if (!isShown()) {
        const QTextDocument *document = m_box->document();
        const int at = m_box->textCursor().position();
        if (at == 0 || !isNameChar(document->characterAt(at - 1)) || isNameChar(document->characterAt(at)))
            return;
    }
    const std::optional<Context> c = contextAtCaret();
    if (!c || c->typed.isEmpty()) {
        if (isShown())
            m_completer->popup()->hide();
        return;
    }
    if (isShown() && c->start == m_start) {
        // Only filtering what the list was opened with.
        if (!show(c->typed, false))
            m_completer->popup()->hide();
        return;
    }
    if (c->key || c->typed.size() >= typedBeforeList)
        open(*c, false);
}

void ScriptCompletion::ask()
{
    if (const std::optional<Context> c = contextAtCaret())
        open(*c, true);
}

const std::pair<QStringList, QStringList> &ScriptCompletion::namesFor(const QString &expected)
{
    const auto index = m_index();
    if (index != m_namesOf) {
        m_names.clear();
        m_namesOf = index;
    }
    if (const auto found = m_names.constFind(expected); found != m_names.constEnd())
        return *found;
    QStringList first, rest;
    if (index)
        index->forEachName([&](QLatin1StringView name, const QString &kind) {
            if (name.contains(u' '))
                return; // an id by its number
            (!expected.isEmpty() && sameKind(kind, expected) ? first : rest).append(QString(name));
        });
    std::ranges::sort(first);
    std::ranges::sort(rest);
    return *m_names.insert(expected, {first, rest});
}

void ScriptCompletion::open(const Context &c, bool asked)
{
    m_candidates.clear();
    m_own.clear();
    if (c.key) {
        QStringList keys = ScriptHelp::keysOf(c.sectionKind);
        std::ranges::sort(keys);
        m_candidates = {keys};
    } else {
        // The text's own names, then the shard's.
        for (const ScriptParse::Section &s : ScriptParse::parse(m_box->document()->toPlainText()))
            for (const ScriptParse::Name &n : ScriptParse::definedNames(s))
                if (!ScriptParse::isNumber(n.name))
                    m_own.insert(n.key);
        QStringList own(m_own.cbegin(), m_own.cend());
        std::ranges::sort(own);
        const auto &[first, rest] = namesFor(c.expected);
        m_candidates = {own, first, rest};
    }
    m_start = c.start;
    if (!show(c.typed, asked))
        m_completer->popup()->hide();
}

bool ScriptCompletion::show(const QString &typed, bool asked)
{
    // Names and keys compare without regard to case; the lists are lower-
    // (names) or upper-cased (keys) throughout, so one case of what is typed
    // meets them by binary search.
    QStringList matches;
    for (qsizetype part = 0; part < m_candidates.size(); ++part) {
        const QStringList &list = m_candidates[part];
        const QString prefix = !list.isEmpty() && list.constFirst() == list.constFirst().toUpper() ? typed.toUpper()
                                                                                                   : typed.toLower();
        for (auto it = std::ranges::lower_bound(list, prefix); it != list.cend() && it->startsWith(prefix); ++it)
            if (part == 0 || !m_own.contains(*it))
                matches.append(*it);
    }
    // Nothing to offer, or only what is typed already.
    if (matches.isEmpty() || (!asked && matches.size() == 1 && matches.constFirst().compare(typed, Qt::CaseInsensitive) == 0))
        return false;
    m_model->setStringList(matches);
    QAbstractItemView *list = m_completer->popup();
    // Sized to the entries as they are now.
    QRect at = m_box->cursorRect();
    at.setWidth(list->sizeHintForColumn(0) + list->verticalScrollBar()->sizeHint().width());
    m_completer->complete(at);
    list->setCurrentIndex(m_completer->completionModel()->index(0, 0));
    return true;
}

void ScriptCompletion::take(const QString &completion)
{
    QTextCursor cursor = m_box->textCursor();
    if (m_start < 0 || m_start > cursor.position())
        return;
    // What was typed goes, the entry comes, as one edit.
    cursor.setPosition(m_start, QTextCursor::KeepAnchor);
    cursor.insertText(completion);
    m_box->setTextCursor(cursor);
    m_start = -1;
}

bool ScriptCompletion::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    if (watched == m_completer->popup() && isShown()) {
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Tab: {
            const QModelIndex current = m_completer->popup()->currentIndex();
            m_completer->popup()->hide();
            if (current.isValid())
                take(current.data().toString());
            return true;
        }
        case Qt::Key_Escape:
        case Qt::Key_Backtab:
            m_completer->popup()->hide();
            return true;
        default:
            // Handed on to the box by the completer: a key typed.
            m_keyTyped = !key->text().isEmpty() || key->key() == Qt::Key_Backspace;
            return false;
        }
    }
    if (watched == m_box && (m_automatic || isShown()))
        m_keyTyped = !key->text().isEmpty() || key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Delete;
    return QObject::eventFilter(watched, event);
}

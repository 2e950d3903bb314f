#include "findingmarks.h"

#include "pointeranswers.h"
#include "scriptpalette.h"
#include "textextras.h"

#include "core/scripttext.h"

#include <QPlainTextEdit>
#include <QShortcut>
#include <QTextBlock>
#include <QToolTip>

#include <algorithm>

namespace {

bool isRed(Finding::Kind kind)
{
    return kind == Finding::Kind::Clash || kind == Finding::Kind::Unknown;
}

// Sets w's accessible description; Qt tells a screen reader of each one set,
// the same again included (F8 twice with no finding), and the reader reads
// it out where the focus is.
void describe(QWidget *w, const QString &description)
{
    w->setAccessibleDescription(description);
}

QString description(int count)
{
    if (count == 0)
        return FindingMarks::tr("No findings in the script.");
    if (count == 1)
        return FindingMarks::tr("1 finding in the script; F8 goes to it.");
    return FindingMarks::tr("%1 findings in the script; F8 goes to the next, Shift+F8 to the previous.").arg(count);
}

} // namespace

FindingMarks::FindingMarks(QPlainTextEdit *edit) : QObject(edit), m_edit(edit)
{
    m_worker.setMaxThreadCount(1);
    m_quiet.setSingleShot(true);
    m_quiet.setTimerType(Qt::PreciseTimer);
    connect(&m_quiet, &QTimer::timeout, this, [this] {
        const qint64 quiet = m_lastEdit.elapsed();
        if (quiet < quietMs)
            m_quiet.start(int(quietMs - quiet));
        else
            dispatch();
    });
    // An edit of the text, undo and redo included; lines coloured anew (in
    // slices, or as colouring is turned on or off) are reported by the
    // document as changed contents too, but never as a change of its text.
    connect(edit->document(), &QTextDocument::contentsChange, this, &FindingMarks::textEdited);
    // The box describes the findings under its caret, as it moves.
    connect(edit, &QPlainTextEdit::cursorPositionChanged, this, &FindingMarks::describeCaret);
    // Over a mark, its messages; every message of the marks there.
    PointerAnswers::of(edit).add(PointerAnswers::Rank::Findings, this, [this](int position) {
        PointerAnswers::Answer answer;
        QStringList messages;
        for (const Mark &m : std::as_const(m_marks)) {
            const int start = m.place.selectionStart(), end = m.place.selectionEnd();
            if (start > position || position >= end)
                continue;
            messages.append(m.message);
            answer.start = answer.start < 0 ? start : std::max(answer.start, start);
            answer.end = answer.end < 0 ? end : std::min(answer.end, end);
        }
        answer.text = messages.join(u'\n');
        return answer;
    });

    // Wherever the focus is in the window.
    auto *nextKey = new QShortcut(QKeySequence(Qt::Key_F8), edit->window());
    connect(nextKey, &QShortcut::activated, this, &FindingMarks::next);
    auto *previousKey = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F8), edit->window());
    connect(previousKey, &QShortcut::activated, this, &FindingMarks::previous);
}

FindingMarks::~FindingMarks()
{
    m_latest->store(0);
    m_worker.waitForDone();
}

void FindingMarks::setChecker(Checker checker)
{
    m_checker = std::move(checker);
    if (m_checker) {
        checkNow();
        return;
    }
    ++m_generation;
    m_quiet.stop();
    setMarks({});
    if (!m_edit->window()->accessibleDescription().isEmpty())
        describe(m_edit->window(), {});
}

void FindingMarks::checkNow()
{
    m_quiet.stop();
    dispatch();
}

void FindingMarks::textEdited()
{
    ++m_generation;
    if (!m_checker)
        return;
    // Re-arming a timer at every key costs more than the key itself; the
    // timer instead looks, when it fires, whether typing has paused since.
    m_lastEdit.start();
    if (!m_quiet.isActive())
        m_quiet.start(quietMs);
}

void FindingMarks::dispatch()
{
    if (!m_checker)
        return;
    const quint64 generation = ++m_generation;
    m_latest->store(generation);
    // The one copy of the text made here; turning it into the saved form and
    // reading it happen on the worker.
    const QString raw = m_edit->document()->toRawText();
    m_worker.start([this, raw, generation, checker = m_checker, latest = m_latest] {
        if (latest->load() != generation)
            return;
        QList<int> lineStarts{0}; // in the document
        for (qsizetype i = 0; i < raw.size(); ++i)
            if (ScriptText::isLineBreak(raw.at(i)))
                lineStarts.append(int(i + 1));
        const QList<Finding> findings = checker(ScriptText::saved(raw));
        if (latest->load() != generation)
            return;
        QList<Span> spans;
        for (const Finding &f : findings) {
            // A note is about the shard, not about any place in the text.
            if (f.kind == Finding::Kind::Note)
                continue;
            // About the whole file: its first line.
            const qsizetype line = std::clamp<qsizetype>(f.line - 1, 0, lineStarts.size() - 1);
            const int lineStart = lineStarts.at(line);
            const int lineEnd = line + 1 < lineStarts.size() ? lineStarts.at(line + 1) - 1 : int(raw.size());
            const int start = f.line == 0 ? lineStart : std::clamp(lineStart + f.column, lineStart, lineEnd);
            const int end = f.line == 0 || f.length <= 0 ? lineEnd : std::min(start + f.length, lineEnd);
            spans.append({start, end, f.kind, f.message});
        }
        QMetaObject::invokeMethod(this, [this, generation, spans] { apply(generation, spans); }, Qt::QueuedConnection);
    });
}

void FindingMarks::apply(quint64 generation, const QList<Span> &spans)
{
    if (generation != m_generation)
        return;
    QList<Mark> marks;
    QTextDocument *document = m_edit->document();
    const int last = document->characterCount() - 1;
    for (const Span &s : spans) {
        QTextCursor place(document);
        place.setPosition(std::min(s.start, last));
        place.setPosition(std::min(s.end, last), QTextCursor::KeepAnchor);
        marks.append({place, s.kind, s.message});
    }
    std::ranges::stable_sort(marks, {}, [](const Mark &m) { return m.place.selectionStart(); });
    // New marks repaint the whole box; the same ones again need nothing.
    const auto same = [](const Mark &a, const Mark &b) {
        return a.place.selectionStart() == b.place.selectionStart() && a.place.selectionEnd() == b.place.selectionEnd()
            && a.kind == b.kind && a.message == b.message;
    };
    if (!std::ranges::equal(marks, m_marks, same))
        setMarks(std::move(marks));
    // A new count is told as it comes; the same count again, as a check of
    // each pause in typing gives, is not.
    if (const QString counted = description(int(m_marks.size())); counted != m_edit->window()->accessibleDescription())
        describe(m_edit->window(), counted);
    emit marked();
}

void FindingMarks::setMarks(QList<Mark> marks)
{
    m_marks = std::move(marks);
    const QColor base = m_edit->palette().color(QPalette::Base);
    const QColor red = ScriptPalette::markColour(true, base);
    const QColor amber = ScriptPalette::markColour(false, base);
    QList<QTextEdit::ExtraSelection> selections;
    selections.reserve(m_marks.size());
    for (const Mark &m : std::as_const(m_marks)) {
        QTextEdit::ExtraSelection s;
        s.cursor = m.place;
        s.format.setUnderlineStyle(QTextCharFormat::WaveUnderline);
        s.format.setUnderlineColor(isRed(m.kind) ? red : amber);
        s.format.setToolTip(m.message);
        selections.append(s);
    }
    TextExtras::of(m_edit).set(TextExtras::Kind::Findings, std::move(selections));
}

void FindingMarks::next()
{
    if (m_marks.isEmpty()) {
        describe(m_edit, description(0));
        return;
    }
    const int at = m_edit->textCursor().position();
    const auto found = std::ranges::find_if(m_marks, [at](const Mark &m) { return m.place.selectionStart() > at; });
    moveTo(found == m_marks.cend() ? m_marks.constFirst() : *found);
}

void FindingMarks::previous()
{
    if (m_marks.isEmpty()) {
        describe(m_edit, description(0));
        return;
    }
    const int at = m_edit->textCursor().position();
    const auto found = std::find_if(m_marks.crbegin(), m_marks.crend(),
                                    [at](const Mark &m) { return m.place.selectionStart() < at; });
    moveTo(found == m_marks.crend() ? m_marks.constLast() : *found);
}

void FindingMarks::moveTo(const Mark &mark)
{
    QTextCursor cursor = m_edit->textCursor();
    cursor.setPosition(mark.place.selectionStart());
    m_edit->setTextCursor(cursor);
    m_edit->ensureCursorVisible();
    m_edit->setFocus(Qt::ShortcutFocusReason);
    // Every message of the place, as hovering there would show them.
    QStringList messages;
    for (const Mark &m : std::as_const(m_marks))
        if (m.place.selectionStart() == mark.place.selectionStart())
            messages.append(m.message);
    const QRect caret = m_edit->cursorRect();
    QToolTip::showText(m_edit->viewport()->mapToGlobal(caret.bottomLeft()), messages.join(u'\n'), m_edit->viewport(),
                       caret);
    // And read out, with where it is among them all.
    const qsizetype number = &mark - m_marks.constData() + 1;
    describe(m_edit, tr("Finding %1 of %2: %3").arg(number).arg(m_marks.size()).arg(messages.join(u' ')));
}

void FindingMarks::describeCaret()
{
    const int at = m_edit->textCursor().position();
    QStringList messages;
    for (const Mark &m : std::as_const(m_marks))
        if (m.place.selectionStart() <= at && at < m.place.selectionEnd())
            messages.append(m.message);
    const QString described = messages.join(u' ');
    if (described != m_edit->accessibleDescription())
        describe(m_edit, described);
}

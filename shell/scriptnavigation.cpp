/*
 * Resolves a document position in the script box to a name, asks NameLookup where that name is
 * defined or used, and shows the answer as a tooltip, a menu or a jump. Shortcuts, Ctrl+click and
 * the tooltip callbacks lead into nameAt, which reads the text as it stands in the box, unsaved
 * edits included. Jumps from both menus go through go, which takes a snapshot of the present
 * place, opens another file if needed, pushes the snapshot on m_back and lets moveTo set the
 * caret; back pops that stack. The snapshot has to be taken before a file is opened, because
 * opening replaces the text. The hover link keeps its own state, m_linkShown and m_pointerBefore,
 * apart from the jumps.
 */
#include "scriptnavigation.h"

#include "pointeranswers.h"
#include "textextras.h"
#include "scriptwindow.h"
#include "shell.h"
#include "shard/scripthelp.h"
#include "shard/shardwatcher.h"

#include <QAccessible>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QTextBlock>
#include <QToolTip>

namespace {

// What a section of the kind defines, as a sentence says it.
QString kindInWords(const QString &kind)
{
    // The table holds untranslated literals and tr runs at each call, so a static table doesn't
    // fix the language. The context given to QT_TRANSLATE_NOOP has to stay the class name
    // ScriptNavigation, or the tr below finds no translation.
    static const struct
    {
        const char *kind;
        // With its article, since describe puts it straight after the name and a colon.
        const char *words;
    } kinds[] = {
        {"ITEMDEF", QT_TRANSLATE_NOOP("ScriptNavigation", "an item")},
        {"CHARDEF", QT_TRANSLATE_NOOP("ScriptNavigation", "a character")},
        {"TYPEDEF", QT_TRANSLATE_NOOP("ScriptNavigation", "an item type")},
        {"TYPEDEFS", QT_TRANSLATE_NOOP("ScriptNavigation", "an item type's number")},
        {"REGIONRESOURCE", QT_TRANSLATE_NOOP("ScriptNavigation", "a region resource")},
        {"REGIONTYPE", QT_TRANSLATE_NOOP("ScriptNavigation", "a region type")},
        {"SKILLMENU", QT_TRANSLATE_NOOP("ScriptNavigation", "a skill menu")},
        {"DEFNAME", QT_TRANSLATE_NOOP("ScriptNavigation", "a name of [DEFNAME]")},
        {"RESDEFNAME", QT_TRANSLATE_NOOP("ScriptNavigation", "a name of [RESDEFNAME]")},
        {"FUNCTION", QT_TRANSLATE_NOOP("ScriptNavigation", "a function")},
        {"EVENTS", QT_TRANSLATE_NOOP("ScriptNavigation", "events")},
        {"SPAWN", QT_TRANSLATE_NOOP("ScriptNavigation", "a spawn group")},
        {"TEMPLATE", QT_TRANSLATE_NOOP("ScriptNavigation", "a template")},
        {"DIALOG", QT_TRANSLATE_NOOP("ScriptNavigation", "a dialog")},
        {"MENU", QT_TRANSLATE_NOOP("ScriptNavigation", "a menu")},
        {"SKILL", QT_TRANSLATE_NOOP("ScriptNavigation", "a skill")},
        {"SKILLCLASS", QT_TRANSLATE_NOOP("ScriptNavigation", "a skill class")},
        {"AREADEF", QT_TRANSLATE_NOOP("ScriptNavigation", "an area")},
        {"ROOMDEF", QT_TRANSLATE_NOOP("ScriptNavigation", "a room")},
        {"MULTIDEF", QT_TRANSLATE_NOOP("ScriptNavigation", "a multi")},
        {"SPELL", QT_TRANSLATE_NOOP("ScriptNavigation", "a spell")},
        {"SPEECH", QT_TRANSLATE_NOOP("ScriptNavigation", "speech")},
        {"NEWBIE", QT_TRANSLATE_NOOP("ScriptNavigation", "a start-up kit")},
    };
    // The match is exact and case-sensitive, so TYPEDEF and TYPEDEFS stay apart whatever their
    // order in the table.
    for (const auto &k : kinds)
        if (kind == QLatin1StringView(k.kind))
            return ScriptNavigation::tr(k.words);
    // A kind the table lacks still gets a sentence: FOO reads "a [FOO] section".
    return ScriptNavigation::tr("a [%1] section").arg(kind);
}

} // namespace

// The box is the parent, so this object is destroyed with it; the window and the shell are held by
// reference and must outlive it.
ScriptNavigation::ScriptNavigation(ScriptWindow &window, Shell &shell, QPlainTextEdit *box)
    : QObject(box), m_window(window), m_shell(shell), m_box(box), m_viewport(box->viewport())
{
    // A widget shortcut belongs to the box and works only while the box has the focus; the other
    // sort belongs to the window and works from any of its fields. Having this as the connection's
    // receiver cuts the connection when this object goes, even if the window and its shortcut live
    // on.
    const auto key = [this](const QKeySequence &keys, Qt::ShortcutContext context, auto act) {
        auto *shortcut = new QShortcut(keys, context == Qt::WidgetShortcut ? static_cast<QWidget *>(m_box) : &m_window);
        shortcut->setContext(context);
        connect(shortcut, &QShortcut::activated, this, act);
    };
    key(QKeySequence(Qt::Key_F12), Qt::WidgetShortcut, [this] { goToDefinition(m_box->textCursor().position()); });
    key(QKeySequence(Qt::SHIFT | Qt::Key_F12), Qt::WidgetShortcut, [this] { showUses(m_box->textCursor().position()); });
    key(QKeySequence(Qt::ALT | Qt::Key_Left), Qt::WindowShortcut, [this] { back(); });
    // Two chords in sequence, Ctrl+K and then Ctrl+I, not alternatives.
    key(QKeySequence(Qt::CTRL | Qt::Key_K, Qt::CTRL | Qt::Key_I), Qt::WidgetShortcut, [this] {
        if (!PointerAnswers::of(m_box).showAtCaret())
            say(tr("Nothing to say about the text here."));
    });
    // Mouse events of a scroll area arrive at its viewport and key events at the box itself, so
    // both need the filter.
    m_viewport->installEventFilter(this);
    // Moves of the pointer without a button, for the link under Ctrl.
    m_viewport->setMouseTracking(true);
    m_box->installEventFilter(this);

    PointerAnswers::of(m_box).add(PointerAnswers::Rank::Names, this, [this](int position) {
        PointerAnswers::Answer answer;
        const std::optional<NameLookup::NameAt> name = nameAt(position);
        if (!name)
            return answer;
        // The character under the pointer is in the name, not just past it.
        const int start = m_box->document()->findBlockByNumber(name->line - 1).position() + name->column;
        // The end is exclusive. In a block starting at 100, a name at column 4 of length 6 covers
        // 104 to 109; position 110 gets the empty answer.
        if (position >= start + name->length)
            return answer;
        answer.text = describe(*name);
        answer.start = start;
        answer.end = start + name->length;
        return answer;
    });
    // Over a section's kind or a key: what the server does with it.
    PointerAnswers::of(m_box).add(PointerAnswers::Rank::Names, this, [this](int position) {
        PointerAnswers::Answer answer;
        const QTextBlock block = m_box->document()->findBlock(position);
        const std::optional<ScriptHelp::Help> help =
            ScriptHelp::at(m_box->document()->toPlainText(), block.blockNumber() + 1, position - block.position());
        // The same exclusive end as for names; help->column counts from the start of the block.
        if (!help || position >= block.position() + help->column + help->length)
            return answer;
        answer.text = help->text;
        answer.start = block.position() + help->column;
        answer.end = answer.start + help->length;
        return answer;
    });
}

// Null when there is no index to ask. Callers keep the returned pointer in a local, so the index
// they query stays alive until they are done, even if the shard takes up a new one meanwhile.
std::shared_ptr<const ShardIndex> ScriptNavigation::index() const
{
    return m_shell.shard().index();
}

// Empty when the name field is empty or holds a wildcard, as neither names one file. A relative
// name is resolved against the current directory.
QString ScriptNavigation::textFile() const
{
    const QString name = m_window.control<QLineEdit>(QStringLiteral("txtName"))->text();
    if (name.isEmpty() || name.contains(u'*') || name.contains(u'?'))
        return {};
    return QFileInfo(QDir::fromNativeSeparators(name)).absoluteFilePath();
}

std::optional<NameLookup::NameAt> ScriptNavigation::nameAt(int position) const
{
    const QTextBlock block = m_box->document()->findBlock(position);
    if (!block.isValid())
        return std::nullopt;
    return NameLookup::nameAt(m_box->document()->toPlainText(), block.blockNumber() + 1, position - block.position());
}

// Builds a line for what the name is and a line for where it is defined, such as i_sword: an item,
// "Long sword" and below it the file and line. Empty when nothing defines the name.
QString ScriptNavigation::describe(const NameLookup::NameAt &name) const
{
    const auto shard = index();
    const NameLookup::Definitions d =
        NameLookup::definitions(shard.get(), m_box->document()->toPlainText(), textFile(), name.key);
    if (d.all.isEmpty())
        return {};
    // kept is an index into all, negative when the server keeps none of them; the first one found
    // is then described instead.
    const NameLookup::Definition &shown = d.kept >= 0 ? d.all.at(d.kept) : d.all.constFirst();
    QString title = shown.name;
    // The file is read for a title only when the definition brings none and lies in a shard file.
    if (title.isEmpty() && shard && !shown.file.isEmpty())
        title = NameLookup::sectionNameInFile(*shard, shown.file, shown.line);
    QString text = name.name + u": "_qs + kindInWords(shown.kind);
    if (!title.isEmpty())
        text += u", \""_qs + title + u'"';
    const QString where = shown.file.isEmpty() ? tr("this text, line %1").arg(shown.line)
                                               : shown.file + u':' + QString::number(shown.line);
    // The order of the tests matters: a single definition that isn't loaded must get the first
    // sentence, not the second. In the last one tr fills in %n from the count and leaves %1 to
    // arg.
    if (d.kept < 0)
        text += u"\n"_qs + tr("Defined in %1, which the server does not load.").arg(where);
    else if (d.all.size() == 1)
        text += u"\n"_qs + tr("Defined in %1.").arg(where);
    else
        text += u"\n"_qs + tr("The server keeps the one in %1 (defined %n times; F12 offers each).", nullptr,
                              int(d.all.size())).arg(where);
    return text;
}

// A snapshot of the whole text, not just a position, so back can restore it without reading a
// file.
ScriptNavigation::Location ScriptNavigation::here() const
{
    return {m_window.control<QLineEdit>(QStringLiteral("txtName"))->text(), m_window.scriptText(),
            m_window.scriptForm(), m_box->textCursor().position()};
}

void ScriptNavigation::focusBox()
{
    // A question asked on the way may have left the window inactive.
    m_window.activateWindow();
    m_box->setFocus(Qt::OtherFocusReason);
}

// The rectangle is in viewport coordinates, hence the viewport as the tooltip's widget; the tip
// goes once the pointer moves out of it. The accessible description carries the same words to a
// screen reader.
void ScriptNavigation::say(const QString &message)
{
    const QRect caret = m_box->cursorRect();
    QToolTip::showText(m_box->viewport()->mapToGlobal(caret.bottomLeft()), message, m_box->viewport(), caret);
    m_box->setAccessibleDescription(message);
}

// Also false when the menu is closed without a choice, or when go is refused.
bool ScriptNavigation::goToDefinition(int position)
{
    const std::optional<NameLookup::NameAt> name = nameAt(position);
    if (!name) {
        say(tr("No name here that the server looks up."));
        return false;
    }
    const auto shard = index();
    const NameLookup::Definitions d =
        NameLookup::definitions(shard.get(), m_box->document()->toPlainText(), textFile(), name->key);
    if (d.all.isEmpty()) {
        say(shard ? tr("Nothing in the shard or in this text defines %1.").arg(name->name)
                  : tr("Nothing in this text defines %1, and no shard folder is chosen.").arg(name->name));
        return false;
    }
    if (d.all.size() == 1)
        return go(d.all.constFirst());

    // Defined more than once: each offered, the one the server keeps first.
    QMenu menu(m_box);
    menu.setObjectName(u"definitionsMenu"_qs);
    menu.setTitle(tr("Definitions of %1").arg(name->name));
    // Indexes into d.all in menu order: with four definitions and kept at 2 it is 2, 0, 1, 3; with
    // none kept it is 0, 1, 2, 3.
    QList<int> order;
    if (d.kept >= 0)
        order.append(d.kept);
    for (int i = 0; i < d.all.size(); ++i)
        if (i != d.kept)
            order.append(i);
    // Points into d.all, which must stay alive and unchanged until go has read it. exec blocks
    // until the menu closes, so the entries' lambdas can write to this local.
    const NameLookup::Definition *chosen = nullptr;
    for (const int i : order) {
        const NameLookup::Definition &def = d.all.at(i);
        const QString where = def.file.isEmpty() ? tr("This text, line %1").arg(def.line)
                                                 : def.file + u':' + QString::number(def.line);
        const QString what = i == d.kept  ? tr("the one the server keeps")
                           : def.loaded ? tr("replaced by the one the server keeps")
                                        : tr("in a file the server does not load");
        QAction *entry = menu.addAction(where + u" \u2014 "_qs + what);
        connect(entry, &QAction::triggered, this, [&chosen, &def] { chosen = &def; });
    }
    // At least two entries exist by now, so constFirst is valid; Enter alone takes the first.
    menu.setActiveAction(menu.actions().constFirst());
    const QRect caret = m_box->cursorRect();
    menu.exec(m_box->viewport()->mapToGlobal(caret.bottomLeft()));
    return chosen && go(*chosen);
}

// An empty file means the box's own text, which needs no question and no opening. Each early
// return comes before m_back is touched, so a refused jump leaves no step to go back to.
bool ScriptNavigation::go(const NameLookup::Definition &to)
{
    const Location from = here();
    if (!to.file.isEmpty()) {
        // Edits no file keeps are asked about first, as before Close.
        const auto shard = index();
        // Definitions name files relative to the shard folder, so without an index there is no
        // path to open.
        if (!shard)
            return false;
        if (!m_window.mayLeaveText()) {
            focusBox(); // cancelled: back to the text, as it was
            return false;
        }
        if (!m_window.openFile(shard->folder() + u'/' + to.file))
            return false;
    }
    m_back.append(from);
    // The 51st jump drops the oldest, keeping the latest 50.
    if (m_back.size() > keptJumps)
        m_back.removeFirst();
    moveTo(to.line, to.column);
    return true;
}

void ScriptNavigation::moveTo(int line, int column)
{
    const QTextBlock block = m_box->document()->findBlockByNumber(std::max(0, line - 1));
    QTextCursor cursor(block);
    // A block's length counts its end-of-line separator, so length minus one is the place after
    // the last character: in a line of 10 characters, column 40 becomes 10.
    cursor.setPosition(block.position() + std::clamp(column, 0, std::max(0, block.length() - 1)));
    m_box->setTextCursor(cursor);
    m_box->centerCursor();
    focusBox();
    emit arrived();
}

bool ScriptNavigation::back()
{
    if (m_back.isEmpty())
        return false;
    const Location now = here();
    // A reference into m_back, valid only until removeLast below. The entry stays on the stack
    // until then, so cancelling the question lets the next Alt+Left try the same step again.
    const Location &to = m_back.constLast();
    // The text left is brought back as it was left, one step Ctrl+Z takes
    // back; the same text again only moves the caret.
    if (now.text != to.text || now.form != to.form) {
        if (!m_window.mayLeaveText()) {
            focusBox();
            return false;
        }
        // With its name, so that Ctrl+Z takes both back.
        m_window.setScriptText(to.text, to.form, QDir::fromNativeSeparators(to.fileName));
    } else if (now.fileName != to.fileName) {
        m_window.setFileName(QDir::fromNativeSeparators(to.fileName));
    }
    QTextCursor cursor(m_box->document());
    // characterCount includes the final separator, so the last valid position is one less; an
    // empty document counts 1 and gives 0.
    cursor.setPosition(std::clamp(to.position, 0, m_box->document()->characterCount() - 1));
    m_back.removeLast();
    m_box->setTextCursor(cursor);
    m_box->centerCursor();
    focusBox();
    emit arrived();
    return true;
}

// Lists the uses in a menu and jumps to the one picked through go, so back works after it as after
// a jump to a definition.
bool ScriptNavigation::showUses(int position)
{
    const std::optional<NameLookup::NameAt> name = nameAt(position);
    if (!name) {
        say(tr("No name here that the server looks up."));
        return false;
    }
    const auto shard = index();
    const QList<NameLookup::Use> uses =
        NameLookup::uses(shard.get(), m_box->document()->toPlainText(), textFile(), name->key);
    if (uses.isEmpty()) {
        say(tr("Nothing in the shard or in this text uses %1.").arg(name->name));
        return false;
    }
    // Past this many, the command line lists them all.
    constexpr int shownAtMost = 300;
    QMenu menu(m_box);
    menu.setObjectName(u"usesMenu"_qs);
    menu.setTitle(tr("Uses of %1").arg(name->name));
    // Each file's lines read once, only for the entries shown.
    QHash<QString, QList<int>> wanted;
    for (qsizetype i = 0; i < uses.size() && i < shownAtMost; ++i)
        if (!uses[i].file.isEmpty())
            wanted[uses[i].file].append(uses[i].line);
    // File, then line number, to the line's text. It stays empty without an index, and value then
    // yields an empty string rather than failing.
    QHash<QString, QHash<int, QString>> lines;
    if (shard)
        for (auto it = wanted.cbegin(); it != wanted.cend(); ++it)
            lines.insert(it.key(), NameLookup::linesOfFile(*shard, it.key(), it.value()));
    const NameLookup::Use *chosen = nullptr;
    for (qsizetype i = 0; i < uses.size() && i < shownAtMost; ++i) {
        const NameLookup::Use &u = uses[i];
        const QString lineText = u.file.isEmpty() ? m_box->document()->findBlockByNumber(u.line - 1).text()
                                                  : lines.value(u.file).value(u.line);
        const QString where = u.file.isEmpty() ? tr("This text, line %1").arg(u.line)
                                               : u.file + u':' + QString::number(u.line);
        // A '&' in the line is shown as itself, not as a menu's key.
        QString shown = where + u": "_qs + lineText.trimmed();
        shown.replace(u'&', u"&&"_qs);
        QAction *entry = menu.addAction(shown);
        connect(entry, &QAction::triggered, this, [&chosen, &u] { chosen = &u; });
    }
    // With 340 uses the menu holds 300 and a last entry, off so that it can't be picked, saying 40
    // more.
    if (uses.size() > shownAtMost) {
        QAction *more = menu.addAction(tr("… and %1 more (kestrith where %2 lists them all)")
                                           .arg(uses.size() - shownAtMost)
                                           .arg(name->name));
        more->setEnabled(false);
    }
    menu.setActiveAction(menu.actions().constFirst());
    const QRect caret = m_box->cursorRect();
    menu.exec(m_box->viewport()->mapToGlobal(caret.bottomLeft()));
    if (!chosen)
        return false;
    // go reads only the file, line and column; the other values just fill the structure.
    return go({chosen->file, chosen->line, chosen->column, {}, -1, true, {}});
}

void ScriptNavigation::showLink(int position)
{
    // Under the pointer with Ctrl held: the name Ctrl+click would follow,
    // marked as a link.
    QList<QTextEdit::ExtraSelection> link;
    const std::optional<NameLookup::NameAt> name = position < 0 ? std::nullopt : nameAt(position);
    if (name) {
        const int start = m_box->document()->findBlockByNumber(name->line - 1).position() + name->column;
        // nameAt can also report a name that ends at the position, so the end is tested here as
        // for the tooltip.
        if (position < start + name->length) {
            QTextEdit::ExtraSelection s;
            s.cursor = QTextCursor(m_box->document());
            s.cursor.setPosition(start);
            s.cursor.setPosition(start + name->length, QTextCursor::KeepAnchor);
            s.format.setFontUnderline(true);
            s.format.setForeground(m_box->palette().link());
            link.append(s);
        }
    }
    // The pointer a hand over the link, and as the box had it again after.
    if (!link.isEmpty() && !m_linkShown) {
        // Saved only on the change from no link to a link. Saving again while moving from one link
        // to the next would store the hand as the pointer to restore.
        m_pointerBefore = m_viewport->cursor();
        m_viewport->setCursor(Qt::PointingHandCursor);
    } else if (link.isEmpty() && m_linkShown) {
        m_viewport->setCursor(m_pointerBefore);
    }
    m_linkShown = !link.isEmpty();
    TextExtras::of(m_box).set(TextExtras::Kind::Link, link);
}

bool ScriptNavigation::eventFilter(QObject *watched, QEvent *event)
{
    // Ctrl+click: the caret where clicked, then as F12.
    if (watched == m_viewport && event->type() == QEvent::MouseButtonPress) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // An exact comparison: Ctrl with Shift or Alt held as well is left to the box.
        if (mouse->button() == Qt::LeftButton && mouse->modifiers() == Qt::ControlModifier) {
            const int position = m_box->cursorForPosition(mouse->position().toPoint()).position();
            QTextCursor cursor = m_box->textCursor();
            cursor.setPosition(position);
            m_box->setTextCursor(cursor);
            // The underline goes first, since the jump may open a menu or replace the text it
            // marks.
            showLink(-1);
            goToDefinition(position);
            // Swallows the press, so the box doesn't handle the click itself after the caret has
            // jumped; moves, key releases and Leave are passed on.
            return true;
        }
    }
    if (watched == m_viewport && event->type() == QEvent::MouseMove) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->modifiers() == Qt::ControlModifier)
            showLink(PointerAnswers::of(m_box).characterAt(mouse->position().toPoint()));
        else if (m_linkShown)
            showLink(-1);
    }
    // Only a link shown asks anything of the box here: a box being
    // destroyed still sends its viewport a Leave.
    if (m_linkShown
        && ((watched == m_box && event->type() == QEvent::KeyRelease
             && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Control)
            || (watched == m_viewport && event->type() == QEvent::Leave)))
        showLink(-1);
    return QObject::eventFilter(watched, event);
}

#include "scriptwindow.h"

#include "core/fieldtext.h"
#include "core/forms.h"
#include "core/settings.h"
#include "shard/shardwatcher.h"
#include "hookdialog.h"
#include "shardprompts.h"
#include "findingmarks.h"
#include "scriptedit.h"
#include "scripthighlighter.h"

#include <QDir>
#include <QFileDialog>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QActionGroup>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QThreadPool>
#include <QScreen>
#include <QShortcut>
#include <QTextCursor>
#include <QStringEncoder>
#include <QTextDocument>

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>

namespace {

// A long path is cut in the middle, where it is least telling, so that both
// the disk or home folder and the file's own name stay readable, and short
// enough for a box that fits the screen. It is held on one line: a word
// joiner wherever a line could break, since a box wraps its text at the
// slashes of a path too.
QString shownPath(const QString &path, const QWidget &box)
{
    const QFontMetrics metrics(box.font());
    int room = 90 * metrics.averageCharWidth();
    if (const QScreen *screen = box.screen())
        room = std::min(room, screen->availableGeometry().width() / 2);
    return FieldText::heldTogether(metrics.elidedText(QDir::toNativeSeparators(path), Qt::ElideMiddle, room));
}

// The message with every name it quotes shown as above.
QString shownMessage(const SaveOutcome &outcome, const QWidget &box)
{
    QStringList quoted = outcome.quoted;
    // A name inside a longer one must not be shortened first.
    std::sort(quoted.begin(), quoted.end(), [](const QString &a, const QString &b) { return a.size() > b.size(); });
    QString text = outcome.message;
    for (const QString &name : std::as_const(quoted))
        if (!name.isEmpty())
            text.replace(u'"' + name + u'"', u'"' + shownPath(name, box) + u'"');
    return text;
}

bool isWildcardName(const QString &name)
{
    return name.isEmpty() || name.contains(u'*') || name.contains(u'?');
}

} // namespace

// A text document's undo history has no limit, and keeps every text it ever
// removed: thousands of presses would hold megabytes. The texts set are
// listed here, oldest first, each with the text it replaced. Each is marked
// on the document's undo stack by an item of its own that the document
// deletes when the step goes (undone and then replaced, or cleared), so the
// list holds exactly the texts the stack holds.
struct ScriptWindow::History
{
    struct Step
    {
        QString before; // the document's raw text before, hand edits included
        QString after;  // and after
    };
    std::map<quint64, Step> steps;
    quint64 next = 0;
};

class ScriptWindow::HistoryMark : public QAbstractUndoItem
{
public:
    HistoryMark(std::weak_ptr<History> history, quint64 step)
        : m_history(std::move(history)), m_step(step)
    {
    }
    ~HistoryMark() override
    {
        if (const auto history = m_history.lock())
            history->steps.erase(m_step);
    }
    void undo() override {}
    void redo() override {}

private:
    std::weak_ptr<History> m_history;
    quint64 m_step;
};

ScriptWindow::ScriptWindow(Shell &shell)
    : FormWindow(Design::scriptWindowForm()), m_shell(shell), m_history(std::make_shared<History>())
{
    auto *script = control<ScriptEdit>(QStringLiteral("txtScript"));
    m_highlighter = new ScriptHighlighter(script);
    m_marks = new FindingMarks(script);
    // Any edit, undo and redo included, leaves the text last set behind.
    connect(script->document(), &QTextDocument::contentsChange, this, [this] {
        if (!m_highlighter->isRecolouring())
            m_setText.reset();
    });

    connect(control<QPushButton>(QStringLiteral("cmdSave")), &QPushButton::clicked, this,
            &ScriptWindow::cmdSave_Click);
    connect(control<QPushButton>(QStringLiteral("cmdClose")), &QPushButton::clicked, this,
            &ScriptWindow::cmdClose_Click);
    auto *saveKey = new QShortcut(QKeySequence::Save, this);
    saveKey->setAutoRepeat(false);
    connect(saveKey, &QShortcut::activated, this, &ScriptWindow::cmdSave_Click);

    // The text's own menu (right button, the menu key or Shift+F10) also
    // chooses the server the editors write for.
    script->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(script, &QWidget::customContextMenuRequested, this, &ScriptWindow::showScriptMenu);
    auto *menuKey = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F10), script, nullptr, nullptr, Qt::WidgetShortcut);
    connect(menuKey, &QShortcut::activated, this, [this, script] {
        showScriptMenu(script->cursorRect().bottomRight());
    });

    // The marks check against the shard as it is now, for the file named:
    // again when the shard is read anew, or once the name has been typed.
    connect(&m_shell.shard(), &ShardWatcher::indexChanged, this, &ScriptWindow::updateMarks);
    m_nameTyped.setSingleShot(true);
    m_nameTyped.setInterval(FindingMarks::quietMs);
    connect(&m_nameTyped, &QTimer::timeout, this, &ScriptWindow::updateMarks);
    connect(control<QLineEdit>(QStringLiteral("txtName")), &QLineEdit::textChanged, &m_nameTyped,
            qOverload<>(&QTimer::start));
    updateMarks();
}

void ScriptWindow::updateMarks()
{
    const auto index = m_shell.shard().index();
    const QString name = control<QLineEdit>(QStringLiteral("txtName"))->text();
    const CheckTarget target{isWildcardName(name) ? QString() : QFileInfo(name).absoluteFilePath(),
                             m_shell.generatedName()};
    // A new text is checked by the marks themselves; only a new shard or a
    // new file name needs a new checker.
    if (index == m_marksIndex && (!index || (target.path == m_marksTarget.path
                                             && target.typedName == m_marksTarget.typedName)))
        return;
    m_marksIndex = index;
    m_marksTarget = target;
    if (!index) {
        m_marks->setChecker({});
        return;
    }
    // Runs on the marks' worker: the index is never changed once read.
    m_marks->setChecker([index, target](const QString &text) { return checkScript(text, index.get(), target); });
}

void ScriptWindow::showScriptMenu(const QPoint &at)
{
    auto *script = control<QPlainTextEdit>(QStringLiteral("txtScript"));
    const std::unique_ptr<QMenu> menu(script->createStandardContextMenu(at));
    menu->setObjectName(QStringLiteral("scriptMenu"));
    menu->addSeparator();
    QMenu *servers = menu->addMenu(tr("Server"));
    servers->setObjectName(QStringLiteral("serverMenu"));
    auto *group = new QActionGroup(servers);
    for (const ServerName &name : serverNames) {
        QAction *choice = servers->addAction(name.title.toString());
        choice->setCheckable(true);
        choice->setChecked(name.server == m_shell.server());
        group->addAction(choice);
        connect(choice, &QAction::triggered, this, [this, server = name.server] { m_shell.chooseServer(server); });
    }
    if (const QString why = settingsNotKept(); !why.isEmpty()) {
        servers->addSeparator();
        QAction *note = servers->addAction(tr("The choice holds for this run only: %1.").arg(why));
        note->setObjectName(u"serverNotKept"_qs);
        note->setEnabled(false);
    }

    // The shard the text is checked against, and hooked into.
    menu->addSeparator();
    QAction *status = menu->addAction(ShardPrompts::status(m_shell.shard()));
    status->setObjectName(u"shardStatus"_qs);
    status->setEnabled(false);
    QAction *folder = menu->addAction(tr("Shard scripts folder…"), this, &ScriptWindow::chooseShardFolder);
    folder->setObjectName(u"actShardFolder"_qs);
    QAction *none = menu->addAction(tr("No shard folder"), this, &ScriptWindow::clearShardFolder);
    none->setObjectName(u"actNoShardFolder"_qs);
    none->setEnabled(!m_shell.shard().folder().isEmpty());
    QAction *hook = menu->addAction(tr("Hook into the shard…"), this, &ScriptWindow::hookIntoShard);
    hook->setObjectName(u"actHook"_qs);
    hook->setEnabled(canHook());

    // Points given for a scroll area are the viewport's.
    menu->exec(script->viewport()->mapToGlobal(at));
}

QString ScriptWindow::scriptText() const
{
    // The document keeps paragraphs (and Shift+Enter line separators) rather
    // than line ends; each becomes the CR LF of a script line. The raw text
    // keeps every other character, non-breaking spaces included.
    // Taking megabytes out of a document that keeps its undo steps costs more
    // than encoding them; the text as last set is at hand until an edit.
    const QString raw = m_setText ? *m_setText : control<QPlainTextEdit>(QStringLiteral("txtScript"))->document()->toRawText();
    const auto isBreak = [](QChar c) { return c == QChar::ParagraphSeparator || c == QChar::LineSeparator; };
    const qsizetype breaks = std::count_if(raw.cbegin(), raw.cend(), isBreak);
    if (breaks == 0)
        return raw;
    // In one pass: QString::replace() moves the rest of the text again for
    // every few hundred breaks it finds, which made saving megabytes of short
    // lines take a good part of a second.
    QString text(raw.size() + breaks, Qt::Uninitialized);
    QChar *out = text.data();
    for (const QChar c : raw) {
        if (isBreak(c)) {
            *out++ = u'\r';
            *out++ = u'\n';
        } else {
            *out++ = c;
        }
    }
    return text;
}

QByteArray ScriptWindow::scriptBytes() const
{
#ifdef Q_OS_UNIX
    // As scriptText() encodes (the system's encoding is UTF-8), without its
    // copy of megabytes of text: the document's breaks are U+2028 and U+2029,
    // which are nothing else in its raw text, and whose three bytes each
    // become the two of CR LF, in place.
    // Taking megabytes out of a document that keeps its undo steps costs more
    // than encoding them; the text as last set is at hand until an edit.
    const QString raw = m_setText ? *m_setText : control<QPlainTextEdit>(QStringLiteral("txtScript"))->document()->toRawText();
    // Half a surrogate pair is U+FFFD, as toLocal8Bit() writes it; toUtf8()
    // is much faster but writes '?'.
    QByteArray bytes = raw.isValidUtf16() ? raw.toUtf8() : QStringEncoder(QStringEncoder::System)(raw);
    char *const begin = bytes.data();
    const char *const end = begin + bytes.size();
    char *to = begin;
    const char *from = begin;
    while (const char *lead = static_cast<const char *>(std::memchr(from, '\xE2', end - from))) {
        if (end - lead >= 3 && lead[1] == '\x80' && (lead[2] == '\xA8' || lead[2] == '\xA9')) {
            to = std::copy(from, lead, to);
            *to++ = '\r';
            *to++ = '\n';
            from = lead + 3;
        } else {
            to = std::copy(from, lead + 1, to);
            from = lead + 1;
        }
    }
    to = std::copy(from, end, to);
    bytes.truncate(to - begin);
    return bytes;
#else
    return scriptText().toLocal8Bit();
#endif
}

void ScriptWindow::setScriptText(const QString &text)
{
    m_highlighter->showNextChangeFromStart();
    replaceText(text);
    keepRecentTexts();
    // Like a fresh text: read from the top.
    auto *edit = control<QPlainTextEdit>(QStringLiteral("txtScript"));
    edit->setTextCursor(QTextCursor(edit->document()));
    // Generating and switching servers are checked at once, not after a pause.
    m_marks->checkNow();
}

void ScriptWindow::replaceText(const QString &text)
{
    // setPlainText() would empty the undo stack; a replacement through a
    // cursor is one step that Ctrl+Z takes back. Line ends of any kind, and
    // U+2029, U+FDD0 and U+FDD1, become paragraphs as in a paste, so what is
    // shown is what a save writes.
    QTextDocument *document = control<QPlainTextEdit>(QStringLiteral("txtScript"))->document();
    History::Step step{document->toRawText(), {}};
    if (!m_history->steps.empty() && m_history->steps.rbegin()->second.after == step.before)
        step.before = m_history->steps.rbegin()->second.after; // one copy, shared
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    cursor.select(QTextCursor::Document);
    cursor.insertText(text);
    const quint64 id = m_history->next++;
    document->appendUndoItem(new HistoryMark(m_history, id));
    cursor.endEditBlock();
    step.after = document->toRawText();
    m_setText = step.after;
    m_history->steps.emplace(id, std::move(step));
}

void ScriptWindow::keepRecentTexts()
{
    // Let go in batches, so that a press seldom pays for it: one press in
    // fifty takes about 10 ms more (a hundred armor sets to lay down again).
    if (m_history->steps.size() <= std::size_t(keptTexts + keptTexts / 2))
        return;
    QList<History::Step> kept;
    for (auto it = std::prev(m_history->steps.end(), keptTexts); it != m_history->steps.end(); ++it)
        kept.append(it->second);

    // A new plain text empties the undo stack and lets go of all the text
    // the document kept (turning undo off and on would not: the document
    // frees removed text only once its buffer is nearly full). The text
    // before the oldest kept step is the new start.
    QTextDocument *document = control<QPlainTextEdit>(QStringLiteral("txtScript"))->document();
    document->setPlainText(kept.constFirst().before);
    QTextCursor cursor(document);
    // Then each kept text again as one step; hand edits between two become
    // one step of their own.
    for (const History::Step &step : std::as_const(kept)) {
        if (document->toRawText() != step.before) {
            cursor.beginEditBlock();
            cursor.select(QTextCursor::Document);
            cursor.insertText(step.before);
            cursor.endEditBlock();
        }
        replaceText(step.after);
    }
}

SaveOutcome ScriptWindow::save(const QString &fileName)
{
    const QByteArray text = scriptBytes();
    const SaveOutcome outcome = saveScriptBytes(fileName, text);
    if (outcome.saved) {
        const QFileInfo saved(outcome.path);
        m_known.insert(saved.canonicalFilePath(), outcome.stamp.value_or(FileStamp{}));
        m_lastFolder = saved.absolutePath();
        m_savedPath = outcome.path;
        m_savedText = text;
        // The shard may have a new file: no need to wait for the next look.
        if (!m_shell.shard().folder().isEmpty())
            m_shell.shard().checkNow();
    }
    return outcome;
}

QList<Finding> ScriptWindow::findings(const QString &fileName)
{
    const ShardWatcher &shard = m_shell.shard();
    if (shard.folder().isEmpty())
        return {};
    const auto index = shard.index();
    if (!index) {
        // The window never waits for the shard: a save meanwhile is checked
        // without it, and says so.
        return {{Finding::Kind::Note, 0, 0, 0,
                 tr("The shard's scripts folder is still being read; its names were not checked.")}};
    }
    return checkScript(scriptText(), index.get(), {fileName, m_shell.generatedName()});
}

void ScriptWindow::chooseShardFolder()
{
    if (const std::optional<QString> folder = ShardPrompts::askFolder(this, m_shell.shard().folder()))
        m_shell.chooseScriptsFolder(*folder);
}

void ScriptWindow::clearShardFolder()
{
    m_shell.chooseScriptsFolder({});
}

bool ScriptWindow::canHook()
{
    const auto index = m_shell.shard().index();
    if (!index || m_hooking || m_savedPath.isEmpty() || scriptBytes() != m_savedText)
        return false;
    const QString folder = QFileInfo(index->folder()).canonicalFilePath();
    const QString file = QFileInfo(m_savedPath).canonicalFilePath();
    return !folder.isEmpty() && file.startsWith(folder + u'/');
}

void ScriptWindow::hookIntoShard()
{
    const auto index = m_shell.shard().index();
    if (!canHook())
        return;
    // A large script takes a while to work out: the window stays live, busy.
    m_hooking = true;
    setCursor(Qt::BusyCursor);
    const QString file = m_savedPath;
    const QByteArray text = m_savedText;
    const QPointer<ScriptWindow> window(this);
    QThreadPool::globalInstance()->start([window, file, index, text] {
        auto error = std::make_shared<QString>();
        auto plan = std::make_shared<std::optional<Hook::Plan>>(
            Hook::plan({file}, *index, Hook::defaultWeightTenths, error.get()));
        QMetaObject::invokeMethod(qApp, [window, plan, error, text] {
            if (!window)
                return;
            window->m_hooking = false;
            window->unsetCursor();
            if (window->scriptBytes() != text) {
                QMessageBox::warning(window, HookDialog::tr("Hook into the shard"),
                                     tr("The script changed while its hook was worked out: save it and hook it again."));
                return;
            }
            if (!*plan) {
                QMessageBox::warning(window, HookDialog::tr("Hook into the shard"), *error);
                return;
            }
            HookDialog dialog(std::move(**plan), window);
            dialog.exec();
            if (window && dialog.outcome() && dialog.outcome()->ok)
                window->hooked();
        }, Qt::QueuedConnection);
    });
}

void ScriptWindow::hooked()
{
    m_shell.shard().checkNow();
    // The hook appended sections to the file: the window shows the file as it
    // now is, or the next save would write over them.
    QFile file(m_savedPath);
    if (!file.open(QIODevice::ReadOnly))
        return;
    setScriptText(QString::fromLocal8Bit(file.readAll()));
    m_savedText = scriptBytes();
    if (const std::optional<FileStamp> stamp = stampOf(m_savedPath))
        m_known.insert(QFileInfo(m_savedPath).canonicalFilePath(), *stamp);
}

std::optional<QString> ScriptWindow::chooseFile()
{
    QFileDialog dialog(this, tr("Save script"));
    dialog.setObjectName(u"dlgSave"_qs);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(tr("Sphere scripts (*.scp)"));
    dialog.setDefaultSuffix(u"scp"_qs);
    dialog.setDirectory(m_lastFolder.isEmpty() ? QDir::currentPath() : m_lastFolder);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

bool ScriptWindow::mayReplace(const QString &fileName)
{
    const QFileInfo info(fileName);
    // Only an existing file is replaced; anything else is refused by the
    // save with its own reason.
    if (!info.isFile())
        return true;
    // Another program (another copy of this one, too) may have written it or
    // put a file of its own there since.
    const FileStamp now = stampOf(fileName).value_or(FileStamp{});
    const auto known = m_known.constFind(info.canonicalFilePath());
    if (known != m_known.cend() && *known == now)
        return true;
    QMessageBox box(this);
    box.setIcon(QMessageBox::Question);
    box.setWindowTitle(tr("Replace file"));
    box.setText(tr("Replace \"%1\"?").arg(shownPath(info.fileName(), box)));
    const QString folder = shownPath(info.absolutePath(), box);
    box.setInformativeText(known == m_known.cend()
                               ? tr("It already exists in %1").arg(folder)
                               : tr("It is in %1, and it changed since you saved it.").arg(folder));
    QPushButton *replace = box.addButton(tr("&Replace"), QMessageBox::AcceptRole);
    QPushButton *cancel = box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() != replace)
        return false;
    m_known.insert(info.canonicalFilePath(), now);
    return true;
}

void ScriptWindow::cmdSave_Click()
{
    auto *nameField = control<QLineEdit>(QStringLiteral("txtName"));
    QString fileName = nameField->text();
    // "*.scp" is the field's own invitation to choose a file.
    if (isWildcardName(fileName)) {
        const std::optional<QString> chosen = chooseFile();
        if (!chosen)
            return;
        // The dialog asked before it let an existing file be chosen.
        if (const QFileInfo info(*chosen); info.isFile())
            m_known.insert(info.canonicalFilePath(), stampOf(*chosen).value_or(FileStamp{}));
        fileName = QDir::toNativeSeparators(*chosen);
        nameField->setText(fileName);
    }
    const QList<Finding> found = findings(fileName);
    if (!found.isEmpty() && !ShardPrompts::saveAnyway(this, fileName, found))
        return;
    if (!mayReplace(fileName))
        return;

    const SaveOutcome outcome = save(fileName);
    QMessageBox box(this);
    if (outcome.saved) {
        box.setIcon(QMessageBox::Information);
        box.setWindowTitle(tr("Great!"));
        box.setText(tr("The file save was a success"));
        QString where = shownPath(outcome.path, box);
        // Saved, but the server would not see it.
        for (const Finding &f : found)
            if (f.kind == Finding::Kind::NotLoaded)
                where += u"\n\n"_qs + f.message;
        box.setInformativeText(where);
    } else {
        box.setIcon(QMessageBox::Warning);
        box.setWindowTitle(tr("Save failed"));
        box.setText(shownMessage(outcome, box));
        if (!outcome.path.isEmpty())
            box.setInformativeText(shownPath(outcome.path, box));
    }
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
}

void ScriptWindow::cmdClose_Click()
{
    m_shell.hideWindow(Window::frmCode);
}

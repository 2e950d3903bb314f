#include "scriptwindow.h"

#include "core/fieldtext.h"
#include "core/forms.h"
#include "core/scripttext.h"
#include "core/settings.h"
#include "shard/hookedfile.h"
#include "shard/shardwatcher.h"
#include "hookdialog.h"
#include "pathbox.h"
#include "shardprompts.h"
#include "findingmarks.h"
#include "huetips.h"
#include "scriptedit.h"
#include "scripthighlighter.h"
#include "scriptcompletion.h"
#include "scriptnavigation.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QThreadPool>
#include <QScreen>
#include <QShortcut>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <map>
#include <optional>

namespace {

// A long path is cut in the middle, where it is least telling, so that both
// the disk or home folder and the file's own name stay readable, and short
// enough for a box that fits the screen. The box keeps it on one line.
QString shownPath(const QString &path, PathBox &box)
{
    const QFontMetrics metrics(box.font());
    int room = 90 * metrics.averageCharWidth();
    if (const QScreen *screen = box.screen())
        room = std::min(room, screen->availableGeometry().width() / 2);
    const QString shown = metrics.elidedText(QDir::toNativeSeparators(path), Qt::ElideMiddle, room);
    box.keepWhole(shown);
    return shown;
}

// The message with every name it quotes shown as above.
QString shownMessage(const SaveOutcome &outcome, PathBox &box)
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

ScriptWindow::ScriptWindow(Shell &shell)
    : FormWindow(Design::scriptWindowForm()), m_shell(shell)
{
    auto *script = control<ScriptEdit>(QStringLiteral("txtScript"));
    m_history = std::make_unique<BoundedUndo>(*script->document(), keptTexts);
    // Undo and redo bring back where a text goes with the text.
    m_history->onFileNameRestored([this](const QString &name) {
        control<QLineEdit>(QStringLiteral("txtName"))->setText(name);
        updateMarks();
    });
    m_highlighter = new ScriptHighlighter(script);
    m_marks = new FindingMarks(script);
    HueTips::attach(script, shell.hues());
    m_navigation = new ScriptNavigation(*this, m_shell, script);
    m_completion = new ScriptCompletion(script, [this] { return m_shell.shard().index(); });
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
    auto *openKey = new QShortcut(QKeySequence::Open, this);
    openKey->setAutoRepeat(false);
    connect(openKey, &QShortcut::activated, this, &ScriptWindow::openScript);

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
                             m_shell.generatedName(), false, m_shell.server()};
    // A new text is checked by the marks themselves; only a new shard or a
    // new file name needs a new checker.
    if (index == m_marksIndex && (!index || (target.path == m_marksTarget.path
                                             && target.typedName == m_marksTarget.typedName
                                             && target.server == m_marksTarget.server)))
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

QString ScriptWindow::scriptText() const
{
    return ScriptText::saved(rawText());
}

ScriptForm ScriptWindow::scriptForm() const
{
    return m_history->form;
}

QByteArray ScriptWindow::scriptBytes() const
{
    // A file opened keeps its own encoding and line ends.
    if (m_history->form != ScriptForm{})
        return encodeScript(scriptText(), m_history->form);
    return ScriptText::savedBytes(rawText());
}

QString ScriptWindow::rawText() const
{
    // Taking megabytes out of a document that keeps its undo steps costs more
    // than encoding them; the text as last set is at hand until an edit.
    return m_setText ? *m_setText : control<QPlainTextEdit>(QStringLiteral("txtScript"))->document()->toRawText();
}

void ScriptWindow::setScriptText(const QString &text, ScriptForm form, const std::optional<QString> &fileName)
{
    auto *nameField = control<QLineEdit>(QStringLiteral("txtName"));
    const QString nameBefore = nameField->text();
    // The name first, so that the text is checked at once as that file.
    if (fileName)
        setFileName(*fileName);
    // Like a fresh text: read from the top.
    m_highlighter->showNextChangeFromStart();
    control<ScriptEdit>(QStringLiteral("txtScript"))->showFromTop([&] {
        m_setText = m_history->setText(text, form, nameField->text(), nameBefore);
    });
    // Generating and switching servers are checked at once, not after a pause.
    m_marks->checkNow();
}

SaveOutcome ScriptWindow::save(const QString &fileName)
{
    const QByteArray text = scriptBytes();
    // A folder of the shard's own that is not there yet, such as the custom/
    // a stock pack leaves out, is made: the metal window names files there.
    makeFolderInShard(fileName, m_shell.shard().folder());
    const SaveOutcome outcome = saveScriptBytes(fileName, text);
    if (outcome.saved) {
        const QFileInfo saved(outcome.path);
        know(outcome.path, outcome.stamp);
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
    return checkScript(scriptText(), index.get(), {fileName, m_shell.generatedName(), false, m_shell.server()});
}

bool ScriptWindow::canHook()
{
    return whyNoHook().isEmpty();
}

QString ScriptWindow::whyNoHook()
{
    if (m_shell.shard().folder().isEmpty())
        return tr("no shard folder chosen");
    const auto index = m_shell.shard().index();
    if (!index)
        return tr("the shard is still being read");
    if (m_hooking)
        return tr("a hook is being worked out");
    if (m_savedPath.isEmpty())
        return tr("save the script into the shard first");
    const QString folder = QFileInfo(index->folder()).canonicalFilePath();
    const QString file = QFileInfo(m_savedPath).canonicalFilePath();
    if (folder.isEmpty() || !file.startsWith(folder + u'/'))
        return tr("the script is saved outside the shard");
    if (scriptBytes() != m_savedText)
        return tr("the text changed since it was saved");
    return {};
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
    const QString typedName = m_shell.generatedName(); // for the captions, as typed
    const QPointer<ScriptWindow> window(this);
    QThreadPool::globalInstance()->start([window, file, index, text, typedName] {
        auto error = std::make_shared<QString>();
        auto plan = std::make_shared<std::optional<Hook::Plan>>(
            Hook::plan({file}, *index, std::nullopt, error.get(), typedName));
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
                // It names files: kept whole on their lines.
                PathBox box(window);
                box.setIcon(QMessageBox::Warning);
                box.setWindowTitle(HookDialog::tr("Hook into the shard"));
                box.setText(*error);
                box.setStandardButtons(QMessageBox::Ok);
                box.exec();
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
    const OpenedScript opened = ::openScript(m_savedPath);
    if (!opened.text)
        return;
    setScriptText(*opened.text, opened.form);
    m_savedText = scriptBytes();
    if (opened.stamp)
        know(m_savedPath, opened.stamp);
}

void ScriptWindow::know(const QString &fileName, std::optional<FileStamp> stamp)
{
    m_known = KnownFile{QFileInfo(fileName).canonicalFilePath(), stamp.value_or(FileStamp{})};
}

void ScriptWindow::setFileName(const QString &fileName)
{
    control<QLineEdit>(QStringLiteral("txtName"))->setText(QDir::toNativeSeparators(fileName));
    updateMarks();
}

void ScriptWindow::openScript()
{
    QFileDialog dialog(this, tr("Open script"));
    dialog.setObjectName(u"dlgOpen"_qs);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(tr("Sphere scripts (*.scp)"));
    QString start = m_lastFolder;
    if (start.isEmpty())
        start = m_shell.shard().folder();
    dialog.setDirectory(start.isEmpty() ? QDir::currentPath() : start);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    openFile(dialog.selectedFiles().constFirst());
}

bool ScriptWindow::openFile(const QString &fileName)
{
    const OpenedScript opened = ::openScript(fileName);
    if (!opened.text) {
        // Over this window when it is shown; else (a file named at start-up)
        // where the user looks, not where the hidden window would be.
        PathBox box(isVisible() ? this : QApplication::activeWindow());
        box.setIcon(QMessageBox::Warning);
        box.setWindowTitle(tr("Open failed"));
        const QString quoted = u'"' + QDir::toNativeSeparators(fileName) + u'"';
        box.setText(QString(opened.message)
                        .replace(quoted, u'"' + shownPath(QDir::toNativeSeparators(fileName), box) + u'"'));
        box.setStandardButtons(QMessageBox::Ok);
        box.exec();
        return false;
    }
    setScriptText(*opened.text, opened.form, fileName);
    // As if this run had saved it: Save writes it back without asking, and
    // it may be hooked into the shard it lies in.
    const QFileInfo info(opened.path);
    know(opened.path, opened.stamp);
    m_lastFolder = info.absolutePath();
    m_savedPath = opened.path;
    m_savedText = scriptBytes();
    return true;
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
    const bool known = m_known && m_known->path == info.canonicalFilePath();
    if (known && m_known->stamp == now)
        return true;
    PathBox box(this);
    box.setIcon(QMessageBox::Question);
    box.setWindowTitle(tr("Replace file"));
    box.setText(tr("Replace \"%1\"?").arg(shownPath(info.fileName(), box)));
    const QString folder = shownPath(info.absolutePath(), box);
    box.setInformativeText(!known ? tr("It already exists in %1").arg(folder)
                               : tr("It is in %1, and it changed since you saved it.").arg(folder));
    QPushButton *replace = box.addButton(tr("&Replace"), QMessageBox::AcceptRole);
    QPushButton *cancel = box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() != replace)
        return false;
    m_known = KnownFile{info.canonicalFilePath(), now};
    return true;
}

bool ScriptWindow::mayReplaceHooked(const QString &fileName)
{
    const QFileInfo info(fileName);
    if (!info.isFile())
        return true;
    // A file Open would refuse holds no metal of Kestrith's.
    const OpenedScript there = ::openScript(fileName);
    if (!there.text)
        return true;
    const std::optional<HookedMetal> hooked = otherHookedMetal(*there.text, scriptText());
    if (!hooked)
        return true;
    PathBox box(this);
    box.setIcon(QMessageBox::Warning);
    box.setWindowTitle(tr("Replace a hooked metal"));
    box.setText(tr("\"%1\" holds another metal, hooked into the shard (its ingot is \"%2\").")
                    .arg(shownPath(info.fileName(), box), hooked->name));
    box.setInformativeText(tr("Saving this script over it takes away its %1, and what links to them in the shard's "
                              "files then points at nothing. Save it under another name, or replace the file on "
                              "purpose.")
                               .arg(hooked->sections.join(u", "_qs)));
    QPushButton *replace = box.addButton(tr("Replace &Anyway"), QMessageBox::DestructiveRole);
    QPushButton *cancel = box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() != replace)
        return false;
    // Agreed: the replace question need not be asked again.
    know(fileName, stampOf(fileName));
    return true;
}

void ScriptWindow::cmdSave_Click()
{
    saveAndReport(true);
}

bool ScriptWindow::saveAndReport(bool offerHook)
{
    auto *nameField = control<QLineEdit>(QStringLiteral("txtName"));
    QString fileName = nameField->text();
    // "*.scp" is the field's own invitation to choose a file.
    if (isWildcardName(fileName)) {
        const std::optional<QString> chosen = chooseFile();
        if (!chosen)
            return false;
        // The dialog asked before it let an existing file be chosen.
        if (const QFileInfo info(*chosen); info.isFile())
            know(*chosen, stampOf(*chosen));
        fileName = QDir::toNativeSeparators(*chosen);
        nameField->setText(fileName);
    }
    const QList<Finding> found = findings(fileName);
    if (!found.isEmpty() && !ShardPrompts::saveAnyway(this, fileName, found))
        return false;
    if (!mayReplaceHooked(fileName) || !mayReplace(fileName))
        return false;

    const SaveOutcome outcome = save(fileName);
    PathBox box(this);
    QPushButton *hook = nullptr;
    if (outcome.saved) {
        box.setIcon(outcome.warning.isEmpty() ? QMessageBox::Information : QMessageBox::Warning);
        box.setWindowTitle(tr("Great!"));
        box.setText(tr("The file save was a success"));
        QString where = shownPath(outcome.path, box);
        // Saved, but the server would not see it.
        for (const Finding &f : found)
            if (f.kind == Finding::Kind::NotLoaded)
                where += u"\n\n"_qs + f.message;
        if (!outcome.warning.isEmpty())
            where += u"\n\n"_qs + outcome.warning;
        box.setInformativeText(where);
        // A whole metal is made to be hooked in.
        if (offerHook && m_shell.showsGeneratedBy(Window::frmMetal) && canHook())
            hook = box.addButton(tr("&Hook into the shard…"), QMessageBox::ActionRole);
    } else {
        box.setIcon(QMessageBox::Warning);
        box.setWindowTitle(tr("Save failed"));
        box.setText(shownMessage(outcome, box));
        if (!outcome.path.isEmpty())
            box.setInformativeText(shownPath(outcome.path, box));
    }
    box.addButton(QMessageBox::Ok);
    box.exec();
    if (hook && box.clickedButton() == hook)
        hookIntoShard();
    return outcome.saved;
}

void ScriptWindow::cmdClose_Click()
{
    if (mayLeaveText())
        m_shell.hideWindow(Window::frmCode);
}

bool ScriptWindow::hasUnsavedEdits()
{
    const QString text = scriptText();
    const QByteArray bytes = scriptBytes();
    if (text.isEmpty() || bytes == m_savedText || bytes == m_discardedText)
        return false;
    for (Window editor : {Window::frmArmors, Window::frmOres, Window::frmBow, Window::frmSwords, Window::frmAxes,
                          Window::frmMetal})
        if (m_shell.showsGeneratedBy(editor))
            return false;
    return true;
}

bool ScriptWindow::mayLeaveText()
{
    if (!hasUnsavedEdits())
        return true;
    // The text in question in sight, as the box asks about it.
    m_shell.showWindow(Window::frmCode);
    const QString name = control<QLineEdit>(QStringLiteral("txtName"))->text();
    PathBox box(this);
    box.setIcon(QMessageBox::Warning);
    box.setWindowTitle(tr("Unsaved changes"));
    box.setText(isWildcardName(name) ? tr("Do you want to save the changes to the script?")
                                     : tr("Do you want to save the changes to \"%1\"?")
                                           .arg(shownPath(QFileInfo(name).fileName(), box)));
    box.setInformativeText(tr("Your changes are lost if you do not save them."));
    box.setStandardButtons(QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
    box.setDefaultButton(QMessageBox::Save);
    box.setEscapeButton(QMessageBox::Cancel);
    switch (box.exec()) {
    case QMessageBox::Save:
        // The program may end right after: no hook is offered.
        return saveAndReport(false);
    case QMessageBox::Discard:
        m_discardedText = scriptBytes();
        return true;
    default:
        return false;
    }
}

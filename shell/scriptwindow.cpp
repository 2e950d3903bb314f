#include "scriptwindow.h"

#include "core/forms.h"
#include "findingmarks.h"
#include "scripthighlighter.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QActionGroup>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTextCursor>

#include <algorithm>
#include <optional>

namespace {

// A long path is cut in the middle, where it is least telling, so that both
// the disk or home folder and the file's own name stay readable.
QString shownPath(const QString &path, const QWidget &box)
{
    const QFontMetrics metrics(box.font());
    return metrics.elidedText(QDir::toNativeSeparators(path), Qt::ElideMiddle, 90 * metrics.averageCharWidth());
}

bool isWildcardName(const QString &name)
{
    return name.isEmpty() || name.contains(u'*') || name.contains(u'?');
}

} // namespace

ScriptWindow::ScriptWindow(Shell &shell) : FormWindow(Design::scriptWindowForm()), m_shell(shell)
{
    // First, as the highlighter gives the text box the document that
    // everything else then follows.
    auto *script = control<QPlainTextEdit>(QStringLiteral("txtScript"));
    new ScriptHighlighter(script);
    m_marks = new FindingMarks(script);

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
    // Points given for a scroll area are the viewport's.
    menu->exec(script->viewport()->mapToGlobal(at));
}

QString ScriptWindow::scriptText() const
{
    // The document keeps paragraphs (and Shift+Enter line separators) rather
    // than line ends; each becomes the CR LF of a script line. The raw text
    // keeps every other character, non-breaking spaces included.
    const QString raw = control<QPlainTextEdit>(QStringLiteral("txtScript"))->document()->toRawText();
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

void ScriptWindow::setScriptText(const QString &text)
{
    // setPlainText() would empty the undo stack; a replacement through a
    // cursor is one step that Ctrl+Z takes back. Line ends of any kind, and
    // U+2029, U+FDD0 and U+FDD1, become paragraphs as in a paste, so what is
    // shown is what a save writes.
    auto *edit = control<QPlainTextEdit>(QStringLiteral("txtScript"));
    QTextCursor cursor(edit->document());
    cursor.beginEditBlock();
    cursor.select(QTextCursor::Document);
    cursor.insertText(text);
    cursor.endEditBlock();
    // Like a fresh text: read from the top.
    edit->setTextCursor(QTextCursor(edit->document()));
    m_marks->checkNow();
}

SaveOutcome ScriptWindow::save(const QString &fileName)
{
    const SaveOutcome outcome = saveScript(fileName, scriptText());
    if (outcome.saved) {
        const QFileInfo saved(outcome.path);
        m_known.insert(saved.canonicalFilePath());
        m_lastFolder = saved.absolutePath();
    }
    return outcome;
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
    if (!info.isFile() || m_known.contains(info.canonicalFilePath()))
        return true;
    QMessageBox box(this);
    box.setIcon(QMessageBox::Question);
    box.setWindowTitle(tr("Replace file"));
    box.setText(tr("Replace \"%1\"?").arg(info.fileName()));
    box.setInformativeText(tr("It already exists in %1").arg(shownPath(info.absolutePath(), box)));
    QPushButton *replace = box.addButton(tr("&Replace"), QMessageBox::AcceptRole);
    QPushButton *cancel = box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() != replace)
        return false;
    m_known.insert(info.canonicalFilePath());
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
            m_known.insert(info.canonicalFilePath());
        fileName = QDir::toNativeSeparators(*chosen);
        nameField->setText(fileName);
    }
    if (!mayReplace(fileName))
        return;

    const SaveOutcome outcome = save(fileName);
    QMessageBox box(this);
    if (outcome.saved) {
        box.setIcon(QMessageBox::Information);
        box.setWindowTitle(tr("Great!"));
        box.setText(tr("The file save was a success"));
        box.setInformativeText(QDir::toNativeSeparators(outcome.path));
    } else {
        box.setIcon(QMessageBox::Warning);
        box.setWindowTitle(tr("Save failed"));
        box.setText(outcome.message);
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

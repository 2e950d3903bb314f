#include "scriptwindow.h"

#include "core/forms.h"
#include "core/scriptfile.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>

ScriptWindow::ScriptWindow(Shell &shell) : FormWindow(Design::scriptWindowForm()), m_shell(shell)
{
    connect(control<QPushButton>(QStringLiteral("cmdSave")), &QPushButton::clicked, this,
            &ScriptWindow::cmdSave_Click);
    connect(control<QPushButton>(QStringLiteral("cmdClose")), &QPushButton::clicked, this,
            &ScriptWindow::cmdClose_Click);
}

QString ScriptWindow::scriptText() const
{
    // The document keeps paragraphs (and Shift+Enter line separators) rather
    // than line ends; each becomes the CR LF of a script line. The raw text
    // keeps every other character, non-breaking spaces included.
    QString text = control<QPlainTextEdit>(QStringLiteral("txtScript"))->document()->toRawText();
    text.replace(QChar::ParagraphSeparator, u"\r\n"_qs);
    text.replace(QChar::LineSeparator, u"\r\n"_qs);
    return text;
}

void ScriptWindow::setScriptText(const QString &text)
{
    control<QPlainTextEdit>(QStringLiteral("txtScript"))->setPlainText(text);
}

void ScriptWindow::cmdSave_Click()
{
    const QString fileName = control<QLineEdit>(QStringLiteral("txtName"))->text();
    const SaveOutcome outcome = saveScript(fileName, scriptText());
    QMessageBox box(this);
    if (outcome.saved) {
        box.setIcon(QMessageBox::Information);
        box.setWindowTitle(tr("Great!"));
        box.setText(tr("The file save was a success"));
    } else {
        box.setIcon(QMessageBox::Warning);
        box.setWindowTitle(tr("Save failed"));
        box.setText(outcome.message);
    }
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
}

void ScriptWindow::cmdClose_Click()
{
    m_shell.hideWindow(Window::frmCode);
}

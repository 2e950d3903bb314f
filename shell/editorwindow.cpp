/*
 * Connects a designed form to the script generator of its family. The controls hold the only
 * state: each request for a script reads them anew into an Inputs, which the family turns into
 * text for the given server. The buttons pass the result, or a change of window, to the shell.
 */
#include "editorwindow.h"

#include "hueswatch.h"
#include "scriptwindow.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

// The shell and the editor are kept by reference, so both must outlive the window.
EditorWindow::EditorWindow(Shell &shell, Window self, const Editor &editor)
    : FormWindow(editor.form), m_shell(shell), m_self(self), m_editor(editor)
{
    // A form without List1 is allowed here, whereas the three buttons below are used unchecked.
    if (auto *list = control<QListWidget>(QStringLiteral("List1")))
        list->addItems(editor.family.listEntries());
    connect(control<QPushButton>(QStringLiteral("cmdGenerate")), &QPushButton::clicked, this,
            &EditorWindow::cmdGenerate_Click);
    connect(control<QPushButton>(QStringLiteral("cmdFinish")), &QPushButton::clicked, this,
            &EditorWindow::cmdFinish_Click);
    connect(control<QPushButton>(QStringLiteral("cmdExit")), &QPushButton::clicked, this,
            &EditorWindow::cmdExit_Click);
    HueSwatch::attachAll(this, shell.hues());
}

Inputs EditorWindow::inputs() const
{
    Inputs in;
    // Values are keyed by object name, so renaming a control changes what the generator finds.
    for (const QLineEdit *field : findChildren<QLineEdit *>(Qt::FindDirectChildrenOnly))
        in.fields.insert(field->objectName(), field->text());
    for (const QRadioButton *option : findChildren<QRadioButton *>(Qt::FindDirectChildrenOnly))
        in.options.insert(option->objectName(), option->isChecked());
    // The selected entry, not the current one: a list that takes the focus
    // gets a current row without anything being selected.
    if (const auto *list = control<QListWidget>(QStringLiteral("List1"))) {
        const QList<QListWidgetItem *> selected = list->selectedItems();
        if (!selected.isEmpty())
            in.selected = selected.first()->text();
    }
    return in;
}

std::optional<QString> EditorWindow::script(Server server) const
{
    return m_editor.family.generate(inputs(), server);
}

void EditorWindow::cmdGenerate_Click()
{
    // The code window comes up even when no script results; setGeneratedScript is then not called.
    m_shell.showWindow(Window::frmCode);
    if (const std::optional<QString> text = script(m_shell.server()))
        m_shell.setGeneratedScript(m_self, *text);
}

void EditorWindow::cmdFinish_Click()
{
    // The close box takes this path too, so closing an editor leads back to frmChoice.
    m_shell.hideWindow(m_self);
    m_shell.showWindow(Window::frmChoice);
}

void EditorWindow::cmdExit_Click()
{
    m_shell.endProgram();
}

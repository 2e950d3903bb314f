#include "shell.h"

#include "core/settings.h"
#include "shard/shardwatcher.h"
#include "editorwindow.h"
#include "generators/editors.h"
#include "mainmenu.h"
#include "scriptwindow.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>

Shell::Shell(std::function<void()> endProgram)
    : m_endProgram(std::move(endProgram)), m_shard(std::make_unique<ShardWatcher>())
{
    if (!m_endProgram)
        m_endProgram = [] { QCoreApplication::exit(0); };
}

Shell::~Shell() = default;

std::unique_ptr<FormWindow> Shell::create(Window which)
{
    switch (which) {
    case Window::frmChoice:
        return std::make_unique<MainMenu>(*this);
    case Window::frmArmors:
        return std::make_unique<EditorWindow>(*this, which, armorsEditor());
    case Window::frmOres:
        return std::make_unique<EditorWindow>(*this, which, oresEditor());
    case Window::frmBow:
        return std::make_unique<EditorWindow>(*this, which, bowEditor());
    case Window::frmSwords:
        return std::make_unique<EditorWindow>(*this, which, swordsEditor());
    case Window::frmAxes:
        return std::make_unique<EditorWindow>(*this, which, axesEditor());
    case Window::frmCode:
        return std::make_unique<ScriptWindow>(*this);
    }
    Q_UNREACHABLE();
}

FormWindow *Shell::window(Window which)
{
    auto &slot = m_windows.at(static_cast<std::size_t>(which));
    if (!slot)
        slot = create(which);
    return slot.get();
}

bool Shell::isCreated(Window which) const
{
    return m_windows.at(static_cast<std::size_t>(which)) != nullptr;
}

void Shell::showWindow(Window which)
{
    FormWindow *w = window(which);
    bool &placed = m_placed.at(static_cast<std::size_t>(which));
    if (!placed) {
        // Later showings find the window where it was left.
        placed = true;
        if (w->form().placement == Design::Placement::Centred) {
            if (const QScreen *screen = QGuiApplication::primaryScreen())
                w->move(screen->availableGeometry().center() - w->rect().center());
        }
    }
    w->show();
    w->raise();
    w->activateWindow();
}

void Shell::hideWindow(Window which)
{
    window(which)->hide();
}

void Shell::endProgram()
{
    for (const auto &w : m_windows)
        if (w)
            w->hide();
    m_endProgram();
}

void Shell::setGeneratedScript(Window editor, const QString &text)
{
    scriptWindow()->setScriptText(text);
    // What the window shows, as it will compare later, and the name it was
    // written under, for the check before a save.
    const auto *from = static_cast<const EditorWindow *>(window(editor));
    m_generated = Generated{editor, scriptWindow()->scriptText(), from->inputs().fields.value(u"txtName"_qs)};
    scriptWindow()->updateMarks(); // under the name it was written with
}

void Shell::setServer(Server server)
{
    m_server = server;
    if (!m_generated || !isCreated(Window::frmCode) || scriptWindow()->scriptText() != m_generated->text)
        return;
    // From the same editor's values as they are now.
    const auto *editor = static_cast<const EditorWindow *>(window(m_generated->editor));
    if (const std::optional<QString> text = editor->script(server))
        setGeneratedScript(m_generated->editor, *text);
}

void Shell::chooseServer(Server server)
{
    setServer(server);
    rememberServer(server);
}

void Shell::setScriptsFolder(const QString &folder)
{
    m_shard->setFolder(folder);
}

bool Shell::chooseScriptsFolder(const QString &folder)
{
    setScriptsFolder(folder);
    return rememberScriptsFolder(folder);
}

QString Shell::generatedName()
{
    if (!m_generated || !isCreated(Window::frmCode) || scriptWindow()->scriptText() != m_generated->text)
        return {};
    return m_generated->typedName;
}

ScriptWindow *Shell::scriptWindow()
{
    return static_cast<ScriptWindow *>(window(Window::frmCode));
}

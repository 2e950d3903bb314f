/*
 * Owns the program's windows and the state they share: the server written for, the shard watcher,
 * the hue source and a record of the last generated script. Windows are made on demand by
 * window(), so code that must not bring one into being tests isCreated() first. m_generated pairs
 * an editor with the text it wrote; comparing that with the script window's present text tells
 * whether the user has changed it, and so whether a change of server may rewrite it.
 */
#include "shell.h"

#include "core/settings.h"
#include "shard/shardwatcher.h"
#include "editorwindow.h"
#include "huesource.h"
#include "generators/editors.h"
#include "mainmenu.h"
#include "metalwindow.h"
#include "placement.h"
#include "scriptwindow.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>

// HueSource takes a reference to the watcher, so m_shard must stay declared before m_hues: members
// are built in that order and destroyed in reverse.
Shell::Shell(std::function<void()> endProgram)
    : m_endProgram(std::move(endProgram)), m_shard(std::make_unique<ShardWatcher>()),
      m_hues(std::make_unique<HueSource>(*m_shard))
{
    // An empty function is replaced here, so endProgram() can call m_endProgram without testing
    // it.
    if (!m_endProgram)
        m_endProgram = [] { QCoreApplication::exit(0); };
}

// Defined where ShardWatcher and HueSource are complete types, as their unique_ptr members
// require; the header only declares them.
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
    case Window::frmMetal:
        return std::make_unique<MetalWindow>(*this);
    }
    // Each enumerator has returned by now, and arriving here would be undefined behaviour. A new
    // window needs a case above and a larger windowCount.
    Q_UNREACHABLE();
}

FormWindow *Shell::window(Window which)
{
    // The enumerator's value is the index. The slot stays empty while create() runs, so a window
    // whose constructor asked for itself here would start a second one.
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
            // Lines up the two centres: an 800 by 600 window on a 1920 by 1040 area at the origin
            // moves to 959 - 399 = 560, 519 - 299 = 220.
            if (const QScreen *screen = QGuiApplication::primaryScreen())
                w->move(screen->availableGeometry().center() - w->rect().center());
        }
    }
    w->show();
    w->raise();
    // Asking for the focus waits for the display to answer; a window that
    // has it already need not ask.
    if (!w->isActiveWindow())
        w->activateWindow();
}

void Shell::showWindowBeside(Window which, Window other)
{
    FormWindow *w = window(which);
    bool &placed = m_placed.at(static_cast<std::size_t>(which));
    const QScreen *screen = QGuiApplication::primaryScreen();
    // isCreated(other) is tested before window(other), which would otherwise create the window
    // just to ask whether it is visible.
    if (!w->isVisible() && screen && isCreated(other) && window(other)->isVisible()) {
        const QWidget *o = window(other);
        // A window not yet shown has no frame: take the other's edges.
        const QSize frame = w->size() + (o->frameGeometry().size() - o->size());
        QRect opens(w->pos(), frame);
        // Works out where showWindow() would open it: centred if it was never placed, else where
        // it stands now. Only an overlap there calls for another position.
        if (!placed && w->form().placement == Design::Placement::Centred)
            opens.moveCenter(screen->availableGeometry().center());
        if (opens.intersects(o->frameGeometry()))
            if (const std::optional<QPoint> at = besidePosition(o->frameGeometry(), frame, screen->availableGeometry())) {
                w->move(*at);
                // Keeps showWindow() below from centring the window again. Without a position
                // beside the other, the flag is left alone and the usual placing applies.
                placed = true;
            }
    }
    showWindow(which);
}

void Shell::hideWindow(Window which)
{
    window(which)->hide();
}

void Shell::endProgram()
{
    // Edits no file keeps are asked about first; the user may stay.
    if (isCreated(Window::frmCode) && !scriptWindow()->mayLeaveText())
        return;
    // Reached only once the user has agreed to leave, so a refusal above hides nothing. Empty
    // slots are passed over rather than filled.
    for (const auto &w : m_windows)
        if (w)
            w->hide();
    m_endProgram();
}

void Shell::setGeneratedScript(Window editor, const QString &text, const std::optional<QString> &fileName)
{
    scriptWindow()->setScriptText(text, {}, fileName);
    // What the window shows, as it will compare later, and the name it was
    // written under, for the check before a save.
    m_generated = Generated{editor, scriptWindow()->scriptText(), typedName(editor)};
    scriptWindow()->updateMarks(); // under the name it was written with
}

QString Shell::typedName(Window editor)
{
    // The cast below holds only for the five editors. frmMetal is dealt with here; frmChoice and
    // frmCode must not be passed, and the same goes for regenerated().
    if (editor == Window::frmMetal)
        return metalWindow()->request(m_server).name;
    // The one field, not the whole form read again.
    const auto *name = static_cast<const EditorWindow *>(window(editor))->control<QLineEdit>(u"txtName"_qs);
    return name ? name->text() : QString();
}

std::optional<QString> Shell::regenerated(Window editor, Server server)
{
    if (editor == Window::frmMetal)
        return metalWindow()->script(server).text;
    return static_cast<const EditorWindow *>(window(editor))->script(server);
}

bool Shell::showsGeneratedBy(Window editor)
{
    // isCreated() comes before scriptWindow(), so asking never creates the script window.
    return m_generated && m_generated->editor == editor && isCreated(Window::frmCode)
           && scriptWindow()->scriptText() == m_generated->text;
}

void Shell::setServer(Server server)
{
    // Set before anything is rewritten, because typedName(), reached through setGeneratedScript()
    // below, reads m_server.
    m_server = server;
    if (isCreated(Window::frmMetal))
        metalWindow()->showServer();
    if (isCreated(Window::frmCode))
        scriptWindow()->updateMarks(); // its keys are judged by the server's tables
    // One character changed by hand is enough to stop the rewrite. If regenerated() then gives
    // nothing, the old text and its record both stay.
    if (!m_generated || !isCreated(Window::frmCode) || scriptWindow()->scriptText() != m_generated->text)
        return;
    // From the same editor's values as they are now.
    if (const std::optional<QString> text = regenerated(m_generated->editor, server))
        setGeneratedScript(m_generated->editor, *text);
}

void Shell::chooseServer(Server server)
{
    m_serverChosen = true;
    setServer(server);
    rememberServer(server);
}

void Shell::chooseServerForRun(Server server)
{
    m_serverChosen = true;
    setServer(server);
}

bool Shell::serverChosen() const
{
    // setServer() alone does not set the flag, so a server merely loaded at start-up does not pass
    // for a choice made in this run.
    return m_serverChosen || serverRemembered();
}

void Shell::setScriptsFolder(const QString &folder)
{
    // The watcher gets the folder before the metal window is told to show it.
    m_shard->setFolder(folder);
    if (isCreated(Window::frmMetal))
        metalWindow()->showShard();
}

bool Shell::chooseScriptsFolder(const QString &folder)
{
    setScriptsFolder(folder);
    // The folder is already in use by now, so false affects only the next run.
    return rememberScriptsFolder(folder);
}

QString Shell::generatedName()
{
    if (!m_generated || !isCreated(Window::frmCode) || scriptWindow()->scriptText() != m_generated->text)
        return {};
    // The name as it was when the text was generated; later typing in the editor's field does not
    // alter it.
    return m_generated->typedName;
}

ScriptWindow *Shell::scriptWindow()
{
    // The cast relies on create() making a ScriptWindow for frmCode. The call creates the window
    // if there is none yet.
    return static_cast<ScriptWindow *>(window(Window::frmCode));
}

MetalWindow *Shell::metalWindow()
{
    return static_cast<MetalWindow *>(window(Window::frmMetal));
}

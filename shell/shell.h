#pragma once

// Kestrith's shell. Eight windows, each a single instance known by its name:
// the main menu, five editors, the whole-metal window and the script window. A window is created the
// first time it is shown or hidden and lives until the program ends; hiding
// keeps everything in it. The main menu and the editors take turns (a menu
// button hides the menu, then shows its editor; "I'm finished here!" does the
// reverse; the metal window takes its turn like an editor), while the script
// window is shown and hidden on its own.

#include "core/server.h"

#include <QtGlobal>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class FormWindow;
class HueSource;
class MetalWindow;
class ScriptWindow;
class ShardWatcher;

enum class Window { frmChoice, frmArmors, frmOres, frmBow, frmSwords, frmAxes, frmCode, frmMetal };

class Shell
{
public:
    // endProgram is what ends the process; by default the event loop quits
    // and main() returns 0.
    explicit Shell(std::function<void()> endProgram = {});
    ~Shell();
    Q_DISABLE_COPY_MOVE(Shell)

    FormWindow *window(Window which); // creates it on first reference
    bool isCreated(Window which) const;

    void showWindow(Window which);
    // Shows which as showWindow does, but beside other rather than over it
    // when it is not shown yet and would cover other where it would open.
    void showWindowBeside(Window which, Window other);
    void hideWindow(Window which);
    void endProgram();

    ScriptWindow *scriptWindow();
    MetalWindow *metalWindow();

    // Puts the text an editor (or the metal window) generated into the
    // script window, and keeps in mind who wrote it for a change of server;
    // fileName, when given, names the file it is saved to.
    void setGeneratedScript(Window editor, const QString &text, const std::optional<QString> &fileName = {});
    // Whether the script window's text is still exactly what editor last
    // generated.
    bool showsGeneratedBy(Window editor);

    // The server the editors write for. A change rewrites the script
    // window's text for the new server when it is still exactly what the
    // last "Generate Script" wrote; a text edited by hand is left alone.
    Server server() const { return m_server; }
    void setServer(Server server);
    // The user's choice: as setServer, and remembered for the next run.
    void chooseServer(Server server);
    // A server given for this run only (--server): a choice, not remembered.
    void chooseServerForRun(Server server);
    // Whether the server was ever chosen: in this run, or remembered.
    bool serverChosen() const;

    // The shard's scripts folder the script window checks against; read
    // off the user-interface thread, and again when its files change.
    ShardWatcher &shard() { return *m_shard; }
    void setScriptsFolder(const QString &folder); // empty for none
    // The user's choice: as setScriptsFolder, and remembered for the next
    // run; false when it could not be remembered.
    bool chooseScriptsFolder(const QString &folder);

    // The client's hues and the shard's colour names, for the colour fields.
    HueSource &hues() { return *m_hues; }

    // The name typed in the editor that wrote the script window's text,
    // while the text is still what it wrote; empty otherwise.
    QString generatedName();

private:
    std::unique_ptr<FormWindow> create(Window which);

    QString typedName(Window editor);
    std::optional<QString> regenerated(Window editor, Server server);

    static constexpr std::size_t windowCount = 8;
    std::array<std::unique_ptr<FormWindow>, windowCount> m_windows;
    std::array<bool, windowCount> m_placed{};
    std::function<void()> m_endProgram;
    Server m_server = defaultServer;
    bool m_serverChosen = false;
    std::unique_ptr<ShardWatcher> m_shard;
    std::unique_ptr<HueSource> m_hues;
    struct Generated
    {
        Window editor;
        QString text;
        QString typedName;
    };
    std::optional<Generated> m_generated;
};

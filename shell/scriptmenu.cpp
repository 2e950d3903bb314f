// The script text's own menu: the editing entries Qt gives every text box,
// then Open…, the server the editors write for, and the shard the text is
// checked against and hooked into. Reached by the right button, the menu key
// or Shift+F10, and from the keyboard alone, entries that are off included.

#include "scriptwindow.h"

#include "scriptnavigation.h"

#include "accessibleleaf.h"
#include "huesource.h"
#include "core/server.h"
#include "core/settings.h"
#include "shard/shardwatcher.h"
#include "shardprompts.h"

#include <QAccessible>
#include <QActionGroup>
#include <QDir>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleOption>

#include <memory>

namespace {

// Lets the arrow keys stop at a menu's entries that are off, which then say
// why to a screen reader instead of being passed over.
class ReachableMenuStyle : public QProxyStyle
{
public:
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        if (hint == SH_Menu_AllowActiveAndDisabled)
            return true;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }

    // The style shows no selection on an entry that is off: a frame in the
    // menu's own text colour marks where the keys are.
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget) const override
    {
        QProxyStyle::drawControl(element, option, painter, widget);
        if (element != CE_MenuItem || !(option->state & State_Selected) || (option->state & State_Enabled))
            return;
        painter->save();
        painter->setPen(QPen(option->palette.color(QPalette::Active, QPalette::WindowText), 1));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(option->rect.adjusted(1, 0, -2, -1));
        painter->restore();
    }
};

// A menu entry that is one of an exclusive group (the servers) reads to a
// screen reader as the radio button it is, not as a plain entry.
class RadioEntryAccessible : public AccessibleLeaf
{
public:
    RadioEntryAccessible(QAction *action, QMenu *menu) : m_action(action), m_menu(menu) {}

    static QAccessibleInterface *create(const QString &className, QObject *object)
    {
        auto *action = qobject_cast<QAction *>(object);
        if (className != u"QAction"_qs || !action || !action->isCheckable() || !action->actionGroup()
            || action->actionGroup()->exclusionPolicy() != QActionGroup::ExclusionPolicy::Exclusive)
            return nullptr;
        for (QObject *owner : action->associatedObjects())
            if (auto *menu = qobject_cast<QMenu *>(owner))
                return new RadioEntryAccessible(action, menu);
        return nullptr;
    }

    bool isValid() const override { return m_action && m_menu; }
    QObject *object() const override { return m_action; }
    QWindow *window() const override { return m_menu ? m_menu->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(m_menu); }
    QString text(QAccessible::Text t) const override
    {
        if (!isValid())
            return {};
        if (t == QAccessible::Name)
            return QString(m_action->text()).remove(u'&');
        if (t == QAccessible::Accelerator)
            return QKeySequence::mnemonic(m_action->text()).toString(QKeySequence::NativeText);
        return {};
    }
    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect r = m_menu->actionGeometry(m_action);
        return QRect(m_menu->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override { return QAccessible::RadioButton; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        s.checkable = true;
        s.checked = m_action->isChecked();
        s.focusable = true;
        s.focused = m_menu->isVisible() && m_menu->activeAction() == m_action;
        s.disabled = !m_action->isEnabled();
        s.invisible = !m_action->isVisible() || !m_menu->isVisible();
        return s;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString &name) override
    {
        if (isValid() && name == pressAction())
            m_action->activate(QAction::Trigger);
    }

private:
    QPointer<QAction> m_action;
    QPointer<QMenu> m_menu;
};

} // namespace

void ScriptWindow::showScriptMenu(const QPoint &at)
{
    auto *script = control<QPlainTextEdit>(QStringLiteral("txtScript"));
    const std::unique_ptr<QMenu> menu(script->createStandardContextMenu(at));
    menu->setObjectName(QStringLiteral("scriptMenu"));
    menu->addSeparator();
    static const bool radioEntries = [] {
        QAccessible::installFactory(&RadioEntryAccessible::create);
        return true;
    }();
    Q_UNUSED(radioEntries);
    // The arrow keys stop at entries that are off too, so that a keyboard
    // user hears which shard is chosen and why the hook is off.
    auto *reachable = new ReachableMenuStyle;
    reachable->setParent(menu.get());
    menu->setStyle(reachable);
    // The name where the menu was asked for: where clicked, or the caret.
    const int position = script->cursorForPosition(at).position();
    QAction *definition = menu->addAction(tr("Go to &Definition"), this, [this, position] {
        m_navigation->goToDefinition(position);
    });
    definition->setObjectName(u"actGoToDefinition"_qs);
    definition->setShortcut(QKeySequence(Qt::Key_F12)); // shown; the box's own shortcut takes the key
    definition->setShortcutContext(Qt::WidgetShortcut);
    definition->setEnabled(m_navigation->nameAt(position).has_value());
    QAction *uses = menu->addAction(tr("Find Us&es"), this, [this, position] { m_navigation->showUses(position); });
    uses->setObjectName(u"actFindUses"_qs);
    uses->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F12));
    uses->setShortcutContext(Qt::WidgetShortcut);
    uses->setEnabled(definition->isEnabled());
    menu->addSeparator();
    QAction *open = menu->addAction(tr("Open…"), this, &ScriptWindow::openScript);
    open->setObjectName(u"actOpen"_qs);
    open->setShortcut(QKeySequence::Open); // shown; the window's own shortcut takes the key
    open->setShortcutContext(Qt::WidgetShortcut);
    menu->addSeparator();
    QMenu *servers = menu->addMenu(tr("&Server"));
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
    QAction *folder = menu->addAction(tr("Shard scripts &folder…"), this, &ScriptWindow::chooseShardFolder);
    folder->setObjectName(u"actShardFolder"_qs);
    QAction *none = menu->addAction(tr("&No shard folder"), this, &ScriptWindow::clearShardFolder);
    none->setObjectName(u"actNoShardFolder"_qs);
    none->setEnabled(!m_shell.shard().folder().isEmpty());
    const QString noHook = whyNoHook();
    QAction *hook = menu->addAction(noHook.isEmpty() ? tr("&Hook into the shard…")
                                                     : tr("&Hook into the shard… (%1)").arg(noHook),
                                    this, &ScriptWindow::hookIntoShard);
    hook->setObjectName(u"actHook"_qs);
    hook->setEnabled(noHook.isEmpty());

    // Where the colour fields' hues come from.
    menu->addSeparator();
    QAction *hues = menu->addAction(m_shell.hues().said());
    hues->setObjectName(u"huesStatus"_qs);
    hues->setEnabled(false);
    QAction *client = menu->addAction(tr("Client f&iles folder…"), this, &ScriptWindow::chooseClientFolder);
    client->setObjectName(u"actClientFolder"_qs);

    // Points given for a scroll area are the viewport's.
    menu->exec(script->viewport()->mapToGlobal(at));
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

void ScriptWindow::chooseClientFolder()
{
    HueSource &hues = m_shell.hues();
    QFileDialog dialog(this, tr("Client files folder"));
    dialog.setObjectName(u"dlgClient"_qs);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setLabelText(QFileDialog::Accept, tr("&Choose"));
    dialog.setDirectory(hues.clientFolder().isEmpty() ? QDir::currentPath() : hues.clientFolder());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const bool kept = hues.chooseClientFolder(QDir::cleanPath(dialog.selectedFiles().constFirst()));
    // Found or not, the user is told where the hues now come from.
    QMessageBox box(hues.file() ? QMessageBox::Information : QMessageBox::Warning, tr("Client files folder"),
                    hues.said(), QMessageBox::Ok, this);
    box.setObjectName(u"msgClient"_qs);
    if (!kept)
        box.setInformativeText(tr("The choice holds for this run only: %1.").arg(settingsNotKept()));
    box.exec();
}

#include "metalwindow.h"

#include "core/forms.h"
#include "core/scriptname.h"
#include "editorwindow.h"
#include "pathbox.h"
#include "hueswatch.h"
#include "scriptwindow.h"
#include "shard/scriptsserver.h"
#include "shard/shardwatcher.h"
#include "shardprompts.h"

#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

#include <algorithm>

namespace {

// The family windows by the words the metal knows them by.
struct FamilyWindow
{
    QStringView word;
    Window window;
};
constexpr FamilyWindow familyWindows[] = {
    {u"ores", Window::frmOres},     {u"armor", Window::frmArmors}, {u"swords", Window::frmSwords},
    {u"axes", Window::frmAxes},     {u"bows", Window::frmBow},
};

// Source-X first: the server most shards run.
constexpr Server listedServers[] = {Server::SourceX, Server::Sphere55i};

} // namespace

MetalWindow::MetalWindow(Shell &shell) : FormWindow(Design::metalWindowForm()), m_shell(shell)
{
    auto *colour = control<QLineEdit>(u"txtColor"_qs);
    m_colour = colour->text();
    connect(colour, &QLineEdit::textEdited, this, &MetalWindow::colourTyped);

    auto *servers = control<QComboBox>(u"cboServer"_qs);
    for (Server server : listedServers)
        servers->addItem(nameOf(server).title.toString(), int(server));
    showServer();
    // The user's choice only: the window's own showing of the shell's
    // server is no choice.
    connect(servers, &QComboBox::activated, this, [this, servers](int row) {
        m_shell.chooseServer(Server(servers->itemData(row).toInt()));
    });

    // The note can be selected and copied (its menu's Copy), and stays out
    // of the keys' way.
    auto *note = control<QLabel>(u"lblNote"_qs);
    note->setTextInteractionFlags(Qt::TextSelectableByMouse);
    note->setFocusPolicy(Qt::NoFocus);

    auto *like = control<QComboBox>(u"cboLike"_qs);
    connect(like, &QComboBox::activated, this, [this, like](int row) {
        m_likeChosen = row > 0 ? like->itemText(row) : QString();
    });

    auto *folder = control<QLineEdit>(u"txtFolder"_qs);
    folder->setReadOnly(true);
    folder->setPlaceholderText(tr("none"));
    showShard();
    connect(&m_shell.shard(), &ShardWatcher::indexChanged, this, [this] {
        fillLike();
        takeServerFromShard();
    });

    control<QPushButton>(u"cmdGenerate"_qs)->setDefault(true); // what Return in a field presses
    connect(control<QPushButton>(u"cmdGenerate"_qs), &QPushButton::clicked, this, &MetalWindow::cmdGenerate_Click);
    connect(control<QPushButton>(u"cmdFolder"_qs), &QPushButton::clicked, this, &MetalWindow::cmdFolder_Click);
    connect(control<QPushButton>(u"cmdFinish"_qs), &QPushButton::clicked, this, &MetalWindow::cmdFinish_Click);
    connect(control<QPushButton>(u"cmdExit"_qs), &QPushButton::clicked, this, &MetalWindow::cmdExit_Click);
    HueSwatch::attachAll(this, shell.hues());
}

QString MetalWindow::fiveFamilies()
{
    return tr("Kestrith's five families");
}

void MetalWindow::colourTyped(const QString &colour)
{
    for (const QString &name : {u"txtColor_ore"_qs, u"txtColor_ingot"_qs}) {
        auto *field = control<QLineEdit>(name);
        if (field->text() == m_colour)
            field->setText(colour);
    }
    m_colour = colour;
}

MetalRequest MetalWindow::request(Server server) const
{
    MetalRequest request;
    request.name = control<QLineEdit>(u"txtName"_qs)->text();
    request.colour = control<QLineEdit>(u"txtColor"_qs)->text();
    request.oreColour = control<QLineEdit>(u"txtColor_ore"_qs)->text();
    request.ingotColour = control<QLineEdit>(u"txtColor_ingot"_qs)->text();
    const auto *like = control<QComboBox>(u"cboLike"_qs);
    if (like->currentIndex() > 0)
        request.like = like->currentText();
    request.server = server;
    // Each family window as it stands; one never opened holds its defaults.
    for (const FamilyWindow &f : familyWindows)
        if (m_shell.isCreated(f.window))
            request.windows.insert(f.word.toString(),
                                   static_cast<const EditorWindow *>(m_shell.window(f.window))->inputs());
    return request;
}

MetalOutcome MetalWindow::script(Server server) const
{
    const auto index = m_shell.shard().index();
    return makeMetal(request(server), index.get());
}

void MetalWindow::showServer()
{
    auto *servers = control<QComboBox>(u"cboServer"_qs);
    servers->setCurrentIndex(servers->findData(int(m_shell.server())));
    // What was said of the shard's server holds only while it is the one.
    if (m_takenServer && *m_takenServer != m_shell.server()) {
        m_takenServer.reset();
        m_serverNote.clear();
        showNote();
    }
}

void MetalWindow::showShard()
{
    control<QLineEdit>(u"txtFolder"_qs)->setText(QDir::toNativeSeparators(m_shell.shard().folder()));
    fillLike();
    takeServerFromShard();
}

void MetalWindow::fillLike()
{
    auto *like = control<QComboBox>(u"cboLike"_qs);
    const QString chosen = m_likeChosen.isEmpty() ? like->currentText() : m_likeChosen;
    QStringList entries{fiveFamilies()};
    if (const auto index = m_shell.shard().index(); index && !m_shell.shard().folder().isEmpty())
        entries += shardMaterials(*index);
    QStringList shown;
    for (int i = 0; i < like->count(); ++i)
        shown.append(like->itemText(i));
    if (shown == entries)
        return;
    like->clear();
    like->addItems(entries);
    // A material the shard still has stays chosen.
    like->setCurrentIndex(std::max(0, int(entries.indexOf(chosen))));
}

void MetalWindow::takeServerFromShard()
{
    const QString folder = m_shell.shard().folder();
    if (m_serverTaken || folder.isEmpty() || !m_shell.shard().index() || m_shell.serverChosen())
        return;
    const std::optional<Server> server = serverOfScripts(folder);
    if (!server)
        return;
    m_serverTaken = true;
    m_takenServer = server;
    m_shell.chooseServer(*server);
    showServer(); // the shell tells no window still being made

    m_serverNote = tr("The shard's item scripts are written for %1, so Kestrith writes for it too.")
                       .arg(nameOf(*server).title.toString());
    showNote();
}

void MetalWindow::showNote()
{
    QStringList lines;
    for (const QString &line : {m_serverNote, m_tooLong, m_leftOut})
        if (!line.isEmpty())
            lines.append(line);
    auto *label = control<QLabel>(u"lblNote"_qs);
    label->setText(lines.join(u'\n'));
    label->setToolTip(label->text());
    // A long list of items left out needs more lines than the design gives:
    // the window grows to show all of it, as far as the screen allows, the
    // buttons keeping below the note.
    const int needed = label->heightForWidth(label->width());
    if (needed > label->height()) {
        int most = QWIDGETSIZE_MAX;
        if (const QScreen *s = screen())
            most = s->availableGeometry().height() - (frameGeometry().height() - height());
        resize(width(), std::min(height() + needed - label->height(), most));
    }
}

void MetalWindow::keyPressEvent(QKeyEvent *event)
{
    // A field passes Return on; a button has its own keys.
    const QWidget *focus = focusWidget();
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && (qobject_cast<const QLineEdit *>(focus) || qobject_cast<const QComboBox *>(focus))) {
        control<QPushButton>(u"cmdGenerate"_qs)->animateClick();
        return;
    }
    FormWindow::keyPressEvent(event);
}

void MetalWindow::cmdGenerate_Click()
{
    // Beside, not over, the fields it is made from.
    m_shell.showWindowBeside(Window::frmCode, Window::frmMetal);
    const MetalOutcome outcome = script(m_shell.server());
    if (!outcome.text) {
        PathBox box(this); // the reason may name a file
        box.setIcon(QMessageBox::Warning);
        box.setWindowTitle(tr("No metal"));
        box.setText(outcome.error);
        box.setStandardButtons(QMessageBox::Ok);
        box.exec();
        return;
    }
    m_leftOut = outcome.leftOutLine;
    m_tooLong = outcome.tooLongLine;
    showNote();
    // Into the shard's custom/ folder, under the metal's own name.
    const QString folder = m_shell.shard().folder();
    const QString name = ScriptName::of(control<QLineEdit>(u"txtName"_qs)->text());
    std::optional<QString> file;
    if (!folder.isEmpty() && !name.isEmpty())
        file = QDir(folder).filePath(u"custom/"_qs + name + u".scp"_qs);
    m_shell.setGeneratedScript(Window::frmMetal, *outcome.text, file);
}

void MetalWindow::cmdFolder_Click()
{
    if (const std::optional<QString> folder = ShardPrompts::askFolder(this, m_shell.shard().folder()))
        m_shell.chooseScriptsFolder(*folder);
}

void MetalWindow::cmdFinish_Click()
{
    m_shell.hideWindow(Window::frmMetal);
    m_shell.showWindow(Window::frmChoice);
}

void MetalWindow::cmdExit_Click()
{
    m_shell.endProgram();
}

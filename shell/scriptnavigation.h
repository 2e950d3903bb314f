#pragma once

// Going from a name in the script window's text to where it is defined, and
// back: F12, Ctrl+click and "Go to Definition" open the definition the server
// keeps (a name defined more than once offers each, the kept one first), in
// the text itself or in the shard's file, at its line; Alt+Left goes back to
// where each jump started. Shift+F12 lists every use of the name, each a
// click away, and Ctrl+K, Ctrl+I shows at the caret what the pointer's
// tooltip would: what the name is.
//
// The queries are NameLookup's, on the shard's index; this only asks and
// shows. A jump to another file asks first about edits no file keeps (save,
// discard or cancel, as Close does), then opens it as Open… does, one step
// Ctrl+Z takes back; the text left behind is kept with the place it was left
// at, so that going back brings it back as it was, edits included.

#include "core/scriptfile.h"
#include "shard/namelookup.h"

#include <QCursor>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>

class QPlainTextEdit;
class ScriptWindow;
class Shell;

class ScriptNavigation : public QObject
{
    Q_OBJECT
public:
    ScriptNavigation(ScriptWindow &window, Shell &shell, QPlainTextEdit *box);

    // The name at position of the text (a document position), if the server
    // looks it up.
    std::optional<NameLookup::NameAt> nameAt(int position) const;

    // At position: the definition (asking which, when there are several),
    // every use, or what the name is. False when there is no name there, or
    // it is defined nowhere (which is said, at the caret).
    bool goToDefinition(int position);
    bool showUses(int position);
    // Back to where the last jump started; false when there is none.
    bool back();

    // What the pointer's tooltip says of the name at position: its kind, its
    // NAME=, where the server keeps it.
    QString describe(const NameLookup::NameAt &name) const;

    static constexpr int keptJumps = 50;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    // A jump or a step back has put the caret at its place.
    void arrived();

private:
    struct Location
    {
        QString fileName; // as the name field held it
        QString text;     // the document's raw text
        ScriptForm form;
        int position = 0;
    };
    Location here() const;
    bool go(const NameLookup::Definition &to);
    void moveTo(int line, int column);
    void say(const QString &message);
    void focusBox();
    // The link under the pointer, at the character position; none for -1.
    void showLink(int position);
    QString textFile() const;
    std::shared_ptr<const ShardIndex> index() const;

    ScriptWindow &m_window;
    Shell &m_shell;
    QPlainTextEdit *m_box;
    // Known apart: while the box is destroyed its viewport still sends
    // events, and the box is no longer a box to ask.
    QWidget *m_viewport;
    QList<Location> m_back;
    bool m_linkShown = false;
    QCursor m_pointerBefore;
};

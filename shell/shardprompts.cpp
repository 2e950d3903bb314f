/*
 * Puts the questions about the shard to the user in modal boxes, and words the shard's state for
 * display. askFolder runs a folder dialog, passes the choice through folderProblem and hands back
 * a path only when that finds nothing against it. saveAnyway turns a list of findings into a
 * yes-or-no question, and status only reads the watcher. Nothing is stored here: the caller gets
 * the answer and acts on it.
 */
#include "shardprompts.h"

#include "pathbox.h"
#include "shard/shardwatcher.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

namespace ShardPrompts {

namespace {

// What the prompts say to the user, under the context their translations
// are kept by.
struct Texts
{
    Q_DECLARE_TR_FUNCTIONS(ShardPrompts)
};

constexpr qsizetype listed = 10; // findings named in the question; the rest are counted

// A box about folder, which it quotes.
void say(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text, const QString &more,
         const QString &folder)
{
    PathBox box(parent);
    box.setIcon(icon);
    box.setWindowTitle(title);
    box.setText(text);
    box.setInformativeText(more);
    box.setStandardButtons(QMessageBox::Ok);
    box.keepWhole(folder);
    box.exec();
}

} // namespace

QString folderProblem(const QString &folder)
{
    // The order decides which reason is given: a path that does not exist also fails isDir(), so
    // it is told apart first. On Unix a folder needs read permission to list its files and execute
    // permission to open them by name.
    const QFileInfo info(folder);
    if (!info.exists())
        return Texts::tr("It does not exist.");
    if (!info.isDir())
        return Texts::tr("It is a file, not a folder.");
    if (!info.isReadable() || !info.isExecutable())
        return Texts::tr("Its files cannot be read (permission denied).");
    return {};
}

std::optional<QString> askFolder(QWidget *parent, const QString &current)
{
    QFileDialog dialog(parent, Texts::tr("Shard scripts folder"));
    dialog.setObjectName(u"dlgScripts"_qs);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setLabelText(QFileDialog::Accept, Texts::tr("&Choose"));
    dialog.setDirectory(current.isEmpty() ? QDir::currentPath() : current);
    // Cancelling and accepting with nothing selected both count as no answer, so constFirst()
    // below never meets an empty list.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    // cleanPath gives one spelling of the path, turning "/srv/x/../scripts/" into "/srv/scripts".
    // This form is returned; the native separators are only for the boxes.
    const QString folder = QDir::cleanPath(dialog.selectedFiles().constFirst());
    const QString shown = QDir::toNativeSeparators(folder);
    if (const QString problem = folderProblem(folder); !problem.isEmpty()) {
        say(parent, QMessageBox::Warning, Texts::tr("Shard scripts folder"),
            Texts::tr("\"%1\" cannot be the shard's scripts folder.").arg(shown), problem, shown);
        return std::nullopt;
    }
    // A note, not a refusal: the box has just an OK button and the folder is returned after it. A
    // folder named spheretables.scp does not count as the file.
    if (!QFileInfo(QDir(folder).filePath(u"spheretables.scp"_qs)).isFile()) {
        say(parent, QMessageBox::Information, Texts::tr("Shard scripts folder"),
            Texts::tr("\"%1\" holds no spheretables.scp.").arg(shown),
            Texts::tr("Kestrith checks names against its scripts, but cannot tell what the server loads. The scripts "
               "folder is the one that holds spheretables.scp."),
            shown);
    }
    return folder;
}

bool saveAnyway(QWidget *parent, const QString &fileName, const QList<Finding> &findings)
{
    PathBox box(parent);
    box.setObjectName(u"boxFindings"_qs);
    box.setIcon(QMessageBox::Warning);
    box.setWindowTitle(Texts::tr("Check before saving"));
    box.setText(findings.size() == 1
                    ? Texts::tr("The shard check found one problem in this script.")
                    : Texts::tr("The shard check found %1 problems in this script.").arg(findings.size()));
    const QString shownName = QFileInfo(fileName).fileName();
    QStringList lines;
    // With 13 findings this writes ten lines and then "and 3 more"; with exactly ten, no such line
    // follows.
    for (qsizetype i = 0; i < std::min(findings.size(), listed); ++i)
        lines.append(findingLine(findings.at(i), shownName));
    if (findings.size() > listed)
        lines.append(Texts::tr("and %1 more").arg(findings.size() - listed));
    box.setInformativeText(lines.join(u'\n'));
    QPushButton *anyway = box.addButton(Texts::tr("&Save anyway"), QMessageBox::AcceptRole);
    QPushButton *cancel = box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.exec();
    // Only a click on the one button returns true. Cancel is both default and escape button, so
    // Enter on opening, Escape and closing the box all give false.
    return box.clickedButton() == anyway;
}

QString status(const ShardWatcher &shard)
{
    if (shard.folder().isEmpty())
        return Texts::tr("No shard folder chosen");
    const QString folder = QDir::toNativeSeparators(shard.folder());
    const auto index = shard.index();
    // A null index is shown as a reading still under way; an index with an error shows that error
    // in place of the file count.
    if (!index)
        return Texts::tr("Shard: %1 (reading…)").arg(folder);
    if (!index->error().isEmpty())
        return Texts::tr("Shard: %1 (%2)").arg(folder, index->error());
    return index->fileCount() == 1 ? Texts::tr("Shard: %1 (one file)").arg(folder)
                                   : Texts::tr("Shard: %1 (%2 files)").arg(folder).arg(index->fileCount());
}

} // namespace ShardPrompts

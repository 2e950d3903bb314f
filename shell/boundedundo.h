#pragma once

#include "core/scriptfile.h"

#include <QString>

#include <functional>
#include <memory>

class QTextDocument;

// A text document's undo history has no limit, and keeps every text it ever
// removed: thousands of texts set by the program would hold megabytes. This
// keeps the document's history to the last keptTexts texts set through it,
// each one step that undo takes back; hand edits made between two of them
// become one step of their own once older steps are let go. Each text set
// carries how a save spells it (encoding and line ends), which undo and redo
// bring back with the text.
class BoundedUndo
{
public:
    BoundedUndo(QTextDocument &document, int keptTexts);
    BoundedUndo(const BoundedUndo &) = delete;
    BoundedUndo &operator=(const BoundedUndo &) = delete;

    // Replaces the whole text as one undoable step, and lets the oldest steps
    // go once half as many again as are kept are held. A cursor within the
    // old text ends at the start of the new one, and undo of the step leaves
    // the caret at the start of the text it brings back. Returns the
    // document's raw text as it now stands. fileName is the name the text
    // is saved under and fileNameBefore that of the text it replaces; undo
    // and redo hand the step's one to the callback set by
    // onFileNameRestored.
    QString setText(const QString &text, ScriptForm textForm, const QString &fileName = {},
                    const QString &fileNameBefore = {});
    void onFileNameRestored(std::function<void(const QString &)> restored);

    int keptTexts() const { return m_keptTexts; }

private:
    struct History;
    class HistoryMark;
    void replaceText(const QString &text, ScriptForm textForm, const QString &fileName, const QString &fileNameBefore);
    void keepRecentTexts();

    QTextDocument &m_document;
    const int m_keptTexts;
    std::shared_ptr<History> m_history; // the texts set that the undo stack holds

public:
    // How a save spells the text now: that of the last text set, or of the
    // step undo or redo went to. Read only; kept in m_history, where the
    // steps on the undo stack set it.
    const ScriptForm &form;
};

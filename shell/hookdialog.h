#pragma once

#include "shard/hook.h"

#include <QDialog>
#include <QMessageBox>

#include <optional>

class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;

class ShardIndex;

// "Hook into the shard": the changes Hook::plan worked out, one checkable
// row each with what it makes possible and where, the exact lines of the
// current row, and the region type's weight. Apply writes the ticked ones
// (all or none) and says what was written; Cancel writes nothing.
class HookDialog : public QDialog
{
    Q_OBJECT
public:
    explicit HookDialog(Hook::Plan plan, QWidget *parent = nullptr);

    // Works out the changes for file, a script saved into the shard, and
    // shows them. Returns what Apply wrote, or nothing when the dialog was
    // cancelled or the file could not be hooked (said in a box). The script
    // window should then read the file again: it has more lines than its text.
    static std::optional<Hook::Outcome> run(QWidget *parent, const QString &file, const ShardIndex &index);

    const Hook::Plan &plan() const { return m_plan; }
    // After Apply.
    const std::optional<Hook::Outcome> &outcome() const { return m_outcome; }

    void cmdApply_Click();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    // A box in the dialog's name, its paths kept whole.
    static void tell(QWidget *parent, QMessageBox::Icon icon, const QString &text);
    void showPreview();
    void weightEdited();
    void updateApply();

    Hook::Plan m_plan;
    std::optional<Hook::Outcome> m_outcome;
    QTreeWidget *m_changes = nullptr;
    QLabel *m_previewLabel = nullptr;
    QPlainTextEdit *m_preview = nullptr;
    QLineEdit *m_weight = nullptr;
    QLabel *m_weightProblem = nullptr;
    QPushButton *m_apply = nullptr;
};

#include "hookdialog.h"

#include "core/fieldtext.h"
#include "shard/shardindex.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFontDatabase>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

QString bulleted(const QStringList &sentences)
{
    QStringList lines;
    for (const QString &s : sentences)
        lines.append(u"• "_qs + s);
    return lines.join(u'\n');
}

} // namespace

HookDialog::HookDialog(Hook::Plan plan, QWidget *parent) : QDialog(parent), m_plan(std::move(plan))
{
    setObjectName(QStringLiteral("frmHook"));
    setWindowTitle(tr("Hook into the shard"));
    auto *layout = new QVBoxLayout(this);

    bool mining = false;
    for (const Hook::Change &c : std::as_const(m_plan.changes))
        mining = mining || c.kind == Hook::Change::Kind::Mining;

    auto *intro = new QLabel(m_plan.changes.isEmpty()
                                 ? tr("There is nothing to write.")
                                 : tr("These changes make what the script defines reachable in the game. "
                                      "Tick the ones to write; nothing is written before Apply."),
                             this);
    intro->setObjectName(QStringLiteral("lblIntro"));
    intro->setWordWrap(true);
    layout->addWidget(intro);

    m_changes = new QTreeWidget(this);
    m_changes->setObjectName(QStringLiteral("lstChanges"));
    m_changes->setAccessibleName(tr("Proposed changes"));
    m_changes->setRootIsDecorated(false);
    // The line before the file, whose long paths would push it out of sight.
    m_changes->setHeaderLabels({tr("What it makes possible"), tr("After line"), tr("File")});
    for (const Hook::Change &c : std::as_const(m_plan.changes)) {
        auto *row = new QTreeWidgetItem(m_changes, {c.purpose, QString::number(c.afterLine), c.shownFile});
        row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
        row->setCheckState(0, c.ticked ? Qt::Checked : Qt::Unchecked);
    }
    m_changes->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    m_changes->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    m_changes->setVisible(!m_plan.changes.isEmpty());
    layout->addWidget(m_changes, 1);
    connect(m_changes, &QTreeWidget::currentItemChanged, this, &HookDialog::showPreview);
    connect(m_changes, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *row) {
        m_plan.changes[m_changes->indexOfTopLevelItem(row)].ticked = row->checkState(0) == Qt::Checked;
        updateApply();
    });

    m_previewLabel = new QLabel(this);
    m_previewLabel->setObjectName(QStringLiteral("lblPreview"));
    m_preview = new QPlainTextEdit(this);
    m_preview->setObjectName(QStringLiteral("txtPreview"));
    m_preview->setReadOnly(true);
    m_preview->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_preview->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_previewLabel->setBuddy(m_preview);
    m_previewLabel->setVisible(!m_plan.changes.isEmpty());
    m_preview->setVisible(!m_plan.changes.isEmpty());
    layout->addWidget(m_previewLabel);
    layout->addWidget(m_preview, 1);

    if (mining) {
        auto *weightLabel = new QLabel(tr("&Weight of the ore in the rock region type:"), this);
        m_weight = new QLineEdit(Hook::weightText(m_plan.weightTenths), this);
        m_weight->setObjectName(QStringLiteral("txtWeight"));
        m_weight->setMaximumWidth(m_weight->fontMetrics().horizontalAdvance(u"00000.0"_qs) * 2);
        weightLabel->setBuddy(m_weight);
        auto *row = new QHBoxLayout;
        row->addWidget(weightLabel);
        row->addWidget(m_weight);
        row->addStretch();
        layout->addLayout(row);
        m_weightProblem = new QLabel(tr("Write a number above 0 with at most one decimal, such as 2.0."), this);
        m_weightProblem->setObjectName(QStringLiteral("lblWeightProblem"));
        m_weightProblem->hide();
        layout->addWidget(m_weightProblem);
        auto *note = new QLabel(tr("2.0 is the stock weight of gold; iron has 50.0. The server prints one "
                                   "\"Redefinition\" warning for the region type at every start: that is "
                                   "expected, the ore is added to the stock list."),
                                this);
        note->setObjectName(QStringLiteral("lblWeightNote"));
        note->setWordWrap(true);
        layout->addWidget(note);
        connect(m_weight, &QLineEdit::textEdited, this, &HookDialog::weightEdited);
    }

    QStringList said = m_plan.notes;
    for (const QString &hand : std::as_const(m_plan.byHand))
        said.append(tr("By hand: %1").arg(hand));
    if (!said.isEmpty()) {
        auto *notes = new QLabel(bulleted(said), this);
        notes->setObjectName(QStringLiteral("lblNotes"));
        notes->setWordWrap(true);
        notes->setTextInteractionFlags(Qt::TextSelectableByMouse);
        layout->addWidget(notes);
    }

    auto *buttons = new QDialogButtonBox(this);
    m_apply = buttons->addButton(tr("&Apply"), QDialogButtonBox::AcceptRole);
    m_apply->setObjectName(QStringLiteral("cmdApply"));
    QPushButton *cancel = buttons->addButton(QDialogButtonBox::Cancel);
    cancel->setObjectName(QStringLiteral("cmdCancel"));
    layout->addWidget(buttons);
    connect(m_apply, &QPushButton::clicked, this, &HookDialog::cmdApply_Click);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    if (m_changes->topLevelItemCount() > 0)
        m_changes->setCurrentItem(m_changes->topLevelItem(0));
    updateApply();
    resize(760, 560);
}

void HookDialog::showPreview()
{
    const int index = m_changes->indexOfTopLevelItem(m_changes->currentItem());
    if (index < 0)
        return;
    const Hook::Change &c = m_plan.changes.at(index);
    m_previewLabel->setText(tr("&Lines added to %1 after line %2:").arg(c.shownFile).arg(c.afterLine));
    m_preview->setPlainText(c.lines.join(u'\n'));
}

void HookDialog::weightEdited()
{
    const std::optional<int> tenths = Hook::parseWeight(m_weight->text());
    m_weightProblem->setVisible(!tenths);
    if (tenths) {
        Hook::setWeight(m_plan, *tenths);
        showPreview();
    }
    updateApply();
}

void HookDialog::updateApply()
{
    const bool anyTicked = std::any_of(m_plan.changes.cbegin(), m_plan.changes.cend(),
                                       [](const Hook::Change &c) { return c.ticked; });
    m_apply->setEnabled(anyTicked && (!m_weight || Hook::parseWeight(m_weight->text())));
}

void HookDialog::cmdApply_Click()
{
    const Hook::Outcome outcome = Hook::apply(m_plan);
    QMessageBox box(this);
    box.setWindowTitle(windowTitle());
    box.setStandardButtons(QMessageBox::Ok);
    if (!outcome.ok) {
        // The dialog stays, for another try or Cancel.
        box.setIcon(QMessageBox::Warning);
        box.setText(outcome.message);
        box.exec();
        return;
    }
    m_outcome = outcome;
    box.setIcon(QMessageBox::Information);
    QStringList written;
    for (const Hook::Change &c : std::as_const(m_plan.changes))
        if (c.ticked)
            written.append(tr("%1 (%2, after line %3)")
                               .arg(c.purpose, FieldText::heldTogether(QDir::toNativeSeparators(c.shownFile)))
                               .arg(c.afterLine));
    // All in the main text, which a box wraps only past half the screen: as
    // its informative text the list would be wrapped to the width of
    // "Written:". A path is never broken.
    box.setText(tr("Written:") + u'\n' + bulleted(written));
    box.exec();
    accept();
}

std::optional<Hook::Outcome> HookDialog::run(QWidget *parent, const QString &file, const ShardIndex &index)
{
    QString error;
    std::optional<Hook::Plan> plan = Hook::plan({file}, index, Hook::defaultWeightTenths, &error);
    if (!plan) {
        QMessageBox::warning(parent, tr("Hook into the shard"), error);
        return std::nullopt;
    }
    HookDialog dialog(std::move(*plan), parent);
    dialog.exec();
    return dialog.outcome();
}

#include "hookdialog.h"
#include "accessibleleaf.h"
#include "pathbox.h"

#include "shard/shardindex.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QDialogButtonBox>
#include <QDir>
#include <QFontDatabase>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyleOption>
#include <QScreen>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Puts each sentence on a line of its own behind a bullet: "a" and "b" give "• a", a newline and
// "• b". An empty list gives an empty string.
QString bulleted(const QStringList &sentences)
{
    QStringList lines;
    for (const QString &s : sentences)
        lines.append(u"• "_qs + s);
    return lines.join(u'\n');
}

// The current row's focus frame: a solid line, two pixels wide, in black or
// white, whichever stands out more from the row it is drawn on (the
// selection's colour, or the list's base when the row is not selected).
class RowFocusStyle : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget) const override
    {
        if (element != PE_FrameFocusRect) {
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            return;
        }
        const QColor under = option->palette.color(option->state & State_Selected ? QPalette::Highlight : QPalette::Base);
        const qreal l = luminance(under);
        const bool black = (l + 0.05) / 0.05 >= 1.05 / (l + 0.05);
        painter->save();
        painter->setPen(QPen(black ? Qt::black : Qt::white, 2));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(QRectF(option->rect).adjusted(1, 1, -1, -1));
        painter->restore();
    }

private:
    static qreal luminance(const QColor &c)
    {
        const auto linear = [](qreal v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
    }
};

} // namespace

// The proposed changes, one row each, ticked or not. A screen reader gets a
// list of check boxes, each named after what the change makes possible and
// described by where it goes; the tree's own cells (a table of three columns
// whose current cell always claims the focus) would tell neither that a row
// can be ticked nor whether the list has the focus.
class ChangeList : public QTreeWidget
{
    Q_OBJECT
public:
    explicit ChangeList(QWidget *parent) : QTreeWidget(parent)
    {
        setRootIsDecorated(false);
        setAllColumnsShowFocus(true);
        auto *style = new RowFocusStyle;
        style->setParent(this);
        setStyle(style);
    }

    // Tells a screen reader that row was ticked or unticked.
    void announceTick(int row);
    int currentRow() const { return currentIndex().isValid() ? currentIndex().row() : -1; }

protected:
    void focusInEvent(QFocusEvent *event) override
    {
        QTreeWidget::focusInEvent(event);
        // After the list's own focus event, which a reader would otherwise
        // read last: the row it is on.
        QMetaObject::invokeMethod(this, &ChangeList::announceCurrent, Qt::QueuedConnection);
    }
    void focusOutEvent(QFocusEvent *event) override
    {
        QTreeWidget::focusOutEvent(event);
        announceFocused(currentRow(), false);
    }

    // The tree's versions number their events by its table of cells; the
    // list's rows are told of here instead.
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override
    {
        QAbstractItemView::currentChanged(current, previous);
        viewport()->update();
        if (hasFocus()) {
            announceFocused(previous.row(), false);
            announceCurrent();
        }
    }
    void selectionChanged(const QItemSelection &selected, const QItemSelection &deselected) override
    {
        QAbstractItemView::selectionChanged(selected, deselected);
    }

private:
    void announceCurrent();
    void announceFocused(int row, bool focused);
};

// The list, for a screen reader.
class ChangeListAccessible : public QAccessibleWidget
{
public:
    explicit ChangeListAccessible(ChangeList *list) : QAccessibleWidget(list, QAccessible::List) {}
    ~ChangeListAccessible() override
    {
        for (const QAccessible::Id id : std::as_const(m_rows))
            QAccessible::deleteAccessibleInterface(id);
    }

    static QAccessibleInterface *create(const QString &className, QObject *object)
    {
        if (className == QLatin1StringView(ChangeList::staticMetaObject.className()))
            return new ChangeListAccessible(static_cast<ChangeList *>(object));
        return nullptr;
    }

    int childCount() const override { return list()->topLevelItemCount(); }
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        for (qsizetype i = 0; i < m_rows.size(); ++i)
            if (QAccessible::accessibleInterface(m_rows.at(i)) == child)
                return int(i);
        return -1;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        const QPoint at = list()->viewport()->mapFromGlobal(QPoint(x, y));
        const QModelIndex index = list()->indexAt(at);
        return index.isValid() ? child(index.row()) : nullptr;
    }
    QAccessibleInterface *focusChild() const override
    {
        return list()->hasFocus() && list()->currentRow() >= 0 ? child(list()->currentRow()) : nullptr;
    }

    ChangeList *list() const { return static_cast<ChangeList *>(widget()); }

private:
    mutable QList<QAccessible::Id> m_rows;
};

// One row: a check box.
class ChangeRowAccessible : public AccessibleLeaf
{
public:
    ChangeRowAccessible(ChangeList *list, int row) : m_list(list), m_row(row) {}

    bool isValid() const override { return m_list && m_row < m_list->topLevelItemCount(); }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_list ? m_list->window()->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(m_list); }

    QString text(QAccessible::Text t) const override
    {
        if (!isValid())
            return {};
        const QTreeWidgetItem *item = m_list->topLevelItem(m_row);
        switch (t) {
        case QAccessible::Name:
            return item->text(0);
        case QAccessible::Description:
            return item->data(1, Qt::UserRole).toBool() ? HookDialog::tr("Line %1 of %2").arg(item->text(1), item->text(2))
                                                        : HookDialog::tr("After line %1 of %2").arg(item->text(1), item->text(2));
        default:
            return {};
        }
    }
    QRect rect() const override
    {
        if (!isValid())
            return {};
        QRect r = m_list->visualItemRect(m_list->topLevelItem(m_row));
        r.setLeft(0);
        r.setWidth(m_list->viewport()->width());
        return QRect(m_list->viewport()->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override { return QAccessible::CheckBox; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        const QTreeWidgetItem *item = m_list->topLevelItem(m_row);
        s.checkable = true;
        s.checked = item->checkState(0) == Qt::Checked;
        s.focusable = true;
        s.selectable = true;
        s.selected = item->isSelected();
        // Only while the list has the focus: the row stays current after.
        s.focused = m_list->hasFocus() && m_list->currentRow() == m_row;
        if (!m_list->isEnabled())
            s.disabled = true;
        if (!m_list->isVisible() || !m_list->viewport()->rect().intersects(m_list->visualItemRect(item)))
            s.invisible = true;
        return s;
    }

    QStringList actionNames() const override { return {toggleAction(), setFocusAction()}; }
    void doAction(const QString &name) override
    {
        if (!isValid())
            return;
        QTreeWidgetItem *item = m_list->topLevelItem(m_row);
        if (name == toggleAction()) {
            item->setCheckState(0, item->checkState(0) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
        } else if (name == setFocusAction()) {
            m_list->setFocus(Qt::OtherFocusReason);
            m_list->setCurrentItem(item);
        }
    }
    QStringList keyBindingsForAction(const QString &name) const override
    {
        return name == toggleAction() ? QStringList{QKeySequence(Qt::Key_Space).toString(QKeySequence::NativeText)}
                                      : QStringList{};
    }

private:
    QPointer<ChangeList> m_list;
    int m_row;
};

QAccessibleInterface *ChangeListAccessible::child(int index) const
{
    if (index < 0 || index >= childCount())
        return nullptr;
    while (m_rows.size() <= index)
        m_rows.append(QAccessible::registerAccessibleInterface(new ChangeRowAccessible(list(), int(m_rows.size()))));
    return QAccessible::accessibleInterface(m_rows.at(index));
}

void ChangeList::announceCurrent()
{
    if (hasFocus())
        announceFocused(currentRow(), true);
}

void ChangeList::announceFocused(int row, bool focused)
{
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(this);
    QAccessibleInterface *entry = list && row >= 0 ? list->child(row) : nullptr;
    if (!entry)
        return;
    if (focused) {
        QAccessibleEvent event(entry, QAccessible::Focus);
        QAccessible::updateAccessibility(&event);
    }
    QAccessible::State changed;
    changed.focused = true;
    QAccessibleStateChangeEvent event(entry, changed);
    QAccessible::updateAccessibility(&event);
}

void ChangeList::announceTick(int row)
{
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(this);
    QAccessibleInterface *entry = list ? list->child(row) : nullptr;
    if (!entry)
        return;
    QAccessible::State changed;
    changed.checked = true;
    QAccessibleStateChangeEvent event(entry, changed);
    QAccessible::updateAccessibility(&event);
}

HookDialog::HookDialog(Hook::Plan plan, QWidget *parent) : QDialog(parent), m_plan(std::move(plan))
{
    setObjectName(QStringLiteral("frmHook"));
    setWindowTitle(tr("Hook into the shard"));
    auto *layout = new QVBoxLayout(this);

    bool mining = false;
    for (const Hook::Change &c : std::as_const(m_plan.changes))
        mining = mining || c.kind == Hook::Change::Kind::Mining;

    // A file hooked in part is said first: the user learns of it on opening.
    QStringList introLines = m_plan.partly;
    introLines.append(m_plan.changes.isEmpty()
                          ? tr("There is nothing to write.")
                          : tr("These changes make what the script defines reachable in the game. "
                               "Tick the ones to write; nothing is written before Apply."));
    auto *intro = new QLabel(introLines.join(u'\n'), this);
    intro->setObjectName(QStringLiteral("lblIntro"));
    intro->setWordWrap(true);
    layout->addWidget(intro);

    static const bool factoryInstalled = [] {
        QAccessible::installFactory(&ChangeListAccessible::create);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    auto *changes = new ChangeList(this);
    m_changes = changes;
    m_changes->setObjectName(QStringLiteral("lstChanges"));
    m_changes->setAccessibleName(tr("Proposed changes"));
    // The line before the file, whose long paths would push it out of sight.
    m_changes->setHeaderLabels({tr("What it makes possible"), tr("After line"), tr("File")});
    for (const Hook::Change &c : std::as_const(m_plan.changes)) {
        // A line enabled in place is shown by its own number.
        auto *row = new QTreeWidgetItem(m_changes, {c.purpose, QString::number(c.replaces > 0 ? c.replaces : c.afterLine),
                                                    QDir::toNativeSeparators(c.shownFile)});
        row->setData(1, Qt::UserRole, c.replaces > 0);
        row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
        row->setCheckState(0, c.ticked ? Qt::Checked : Qt::Unchecked);
    }
    // A path cut short keeps its file's name: its middle goes.
    m_changes->setTextElideMode(Qt::ElideMiddle);
    m_changes->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    m_changes->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    m_changes->setVisible(!m_plan.changes.isEmpty());
    layout->addWidget(m_changes, 1);
    connect(m_changes, &QTreeWidget::currentItemChanged, this, &HookDialog::showPreview);
    connect(m_changes, &QTreeWidget::itemChanged, this, [this, changes](QTreeWidgetItem *row) {
        const int index = m_changes->indexOfTopLevelItem(row);
        const bool ticked = row->checkState(0) == Qt::Checked;
        if (m_plan.changes[index].ticked == ticked)
            return;
        m_plan.changes[index].ticked = ticked;
        changes->announceTick(index);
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
        // Its room is kept while it is hidden: the dialog does not jump.
        QSizePolicy keepRoom = m_weightProblem->sizePolicy();
        keepRoom.setRetainSizeWhenHidden(true);
        m_weightProblem->setSizePolicy(keepRoom);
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

    // Return in the list or the weight must not write the shard's files, nor
    // close the dialog: no button is ever the default, not even one that had
    // the focus, and Apply is pressed on purpose (Alt+A, or Return or Space
    // while it has the focus).
    auto *buttons = new QDialogButtonBox(this);
    m_apply = buttons->addButton(tr("&Apply"), QDialogButtonBox::ApplyRole);
    m_apply->setObjectName(QStringLiteral("cmdApply"));
    QPushButton *cancel = buttons->addButton(QDialogButtonBox::Cancel);
    cancel->setObjectName(QStringLiteral("cmdCancel"));
    for (QPushButton *b : {m_apply, cancel})
        b->setAutoDefault(false);
    layout->addWidget(buttons);
    connect(m_apply, &QPushButton::clicked, this, &HookDialog::cmdApply_Click);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    if (m_changes->topLevelItemCount() > 0)
        m_changes->setCurrentItem(m_changes->topLevelItem(0));
    updateApply();
    resize(760, 560);
    // Centred on the window it is about, each time it opens, rather than
    // wherever the window manager would put a second one.
    if (parent) {
        QRect at(QPoint(), size());
        at.moveCenter(parent->window()->frameGeometry().center());
        if (const QScreen *screen = parent->screen()) {
            const QRect room = screen->availableGeometry();
            at.moveLeft(std::clamp(at.left(), room.left(), std::max(room.left(), room.right() + 1 - at.width())));
            at.moveTop(std::clamp(at.top(), room.top(), std::max(room.top(), room.bottom() + 1 - at.height())));
        }
        move(at.topLeft());
    }
}

void HookDialog::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // What has the focus takes Return; a button presses itself, as it
        // does for Space.
        if (auto *button = qobject_cast<QPushButton *>(focusWidget()); button && button->isEnabled())
            button->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void HookDialog::showPreview()
{
    const int index = m_changes->indexOfTopLevelItem(m_changes->currentItem());
    if (index < 0)
        return;
    const Hook::Change &c = m_plan.changes.at(index);
    m_previewLabel->setText(c.replaces > 0 ? tr("&Line %2 of %1 becomes:").arg(QDir::toNativeSeparators(c.shownFile)).arg(c.replaces)
                                           : tr("&Lines added to %1 after line %2:").arg(QDir::toNativeSeparators(c.shownFile)).arg(c.afterLine));
    m_preview->setPlainText(c.lines.join(u'\n'));
}

void HookDialog::weightEdited()
{
    const std::optional<int> tenths = Hook::parseWeight(m_weight->text());
    m_weightProblem->setVisible(!tenths);
    // A reader hears why along with the field.
    m_weight->setAccessibleDescription(tenths ? QString() : m_weightProblem->text());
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
    // A null m_weight means that no weight is asked for, and the ticks alone decide. any_of over
    // an empty list is false, so a plan without changes leaves Apply disabled.
    m_apply->setEnabled(anyTicked && (!m_weight || Hook::parseWeight(m_weight->text())));
}

void HookDialog::cmdApply_Click()
{
    const Hook::Outcome outcome = Hook::apply(m_plan);
    PathBox box(this);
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
    for (const Hook::Change &c : std::as_const(m_plan.changes)) {
        if (!c.ticked)
            continue;
        const QString file = QDir::toNativeSeparators(c.shownFile);
        box.keepWhole(file);
        written.append(c.replaces > 0 ? tr("%1 (%2, line %3)").arg(c.purpose, file).arg(c.replaces)
                                      : tr("%1 (%2, after line %3)").arg(c.purpose, file).arg(c.afterLine));
    }
    // All in the main text, which a box wraps only past half the screen: as
    // its informative text the list would be wrapped to the width of
    // "Written:". A path is never broken.
    box.setText(tr("Written:") + u'\n' + bulleted(written));
    box.exec();
    accept();
}

void HookDialog::tell(QWidget *parent, QMessageBox::Icon icon, const QString &text)
{
    PathBox box(parent);
    box.setIcon(icon);
    box.setWindowTitle(tr("Hook into the shard"));
    box.setText(text);
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
}

std::optional<Hook::Outcome> HookDialog::run(QWidget *parent, const QString &file, const ShardIndex &index)
{
    QString error;
    std::optional<Hook::Plan> plan = Hook::plan({file}, index, std::nullopt, &error);
    if (!plan) {
        tell(parent, QMessageBox::Warning, error);
        return std::nullopt;
    }
    if (plan->changes.isEmpty()) {
        // Already hooked: only what there is to say.
        QStringList said = plan->notes;
        for (const QString &hand : std::as_const(plan->byHand))
            said.append(tr("By hand: %1").arg(hand));
        tell(parent, QMessageBox::Information,
             said.isEmpty()      ? tr("There is nothing to write.")
             : said.size() == 1 ? said.constFirst()
                                : bulleted(said));
        return std::nullopt;
    }
    HookDialog dialog(std::move(*plan), parent);
    dialog.exec();
    // The keys go back to the window the dialog came from, whichever window
    // the window manager would give them to.
    if (parent)
        parent->activateWindow();
    return dialog.outcome();
}

#include "hookdialog.moc"

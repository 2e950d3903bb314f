/*
 * Shows the hues of a hue file in a searchable list and returns the one picked. A model turns each
 * hue into a row, a proxy filter keeps the rows that match the search, and a delegate paints the
 * hue's colours as bands before its text. The dialog joins them: typed text goes to the filter,
 * arrow and page keys go on to the list, and the list's current row is the answer. The view works
 * with the filter's indexes, so a hue's row in the model has to be mapped before the list can use
 * it.
 */
#include "huepicker.h"

#include "huesource.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

HueListModel::HueListModel(std::shared_ptr<const HuesFile> file, const ShardColours &colours, QObject *parent)
    : QAbstractListModel(parent), m_file(std::move(file))
{
    // Sized first, because the loop writes by row number. A hue may gather several shard names;
    // names for hues the file does not hold are dropped.
    m_shardNames.resize(m_file->count());
    for (const ShardColours::Name &n : colours.names())
        if (m_file->holds(n.hue))
            m_shardNames[rowOf(n.hue)].append(n.name);
}

int HueListModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: rows have no children of their own.
    return parent.isValid() ? 0 : m_file->count();
}

QVariant HueListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_file->count())
        return {};
    // Rows count from 0 and hues from 1: row 1108 is hue 1109, which is 0x455.
    const int hue = index.row() + 1;
    const QStringList &shard = m_shardNames.at(index.row());
    switch (role) {
    case HueRole:
        return hue;
    case NumberRole:
        return Hues::written(hue);
    case NameRole:
        return m_file->name(hue);
    case ShardNamesRole:
        return shard;
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole: {
        QString text = Hues::written(hue) + u"  "_qs + m_file->name(hue);
        if (!shard.isEmpty())
            text += u"  ("_qs + shard.join(u", "_qs) + u')';
        return text;
    }
    case Qt::ToolTipRole:
        // The name goes in last, so that a "%1" inside it is not taken for a place still to be
        // filled.
        return tr("Hue %1 (%2 in decimal): %3").arg(Hues::written(hue)).arg(hue).arg(m_file->name(hue));
    default:
        return {};
    }
}

// Works out once per search which number the text can stand for, so that the rows need only
// compare. "1109" is read as decimal and "0455" as hex, and both find hue 1109; "455" is decimal
// 455. A lone "0" has no number reading and is looked for in the names only.
void HueFilter::setSearch(const QString &search)
{
    m_search = search.trimmed();
    m_decimal.reset();
    m_hex.reset();
    // isDigit() also accepts the digits of other scripts, hence the ASCII limit; all_of is true
    // for an empty text, hence the first test.
    const bool digits = !m_search.isEmpty()
        && std::all_of(m_search.begin(), m_search.end(), [](QChar c) { return c.isDigit() && c.unicode() < 0x80; });
    bool ok = false;
    if (digits && !m_search.startsWith(u'0')) {
        m_decimal = m_search.toInt(&ok);
        // Digits too many for an int make toInt() return 0, which must not stay as a number to
        // match.
        if (!ok)
            m_decimal.reset();
    }
    // 0455 is hex, as the server reads it, and so is a search for 0x455; the
    // flags are no part of the number.
    if (m_search.size() > 1 && m_search.startsWith(u'0')) {
        // "0x455" is handed on as "0455"; a bare "0x" has no digits to move and goes as it is.
        const bool cStyle = m_search.size() > 2 && (m_search[1] == u'x' || m_search[1] == u'X');
        m_hex = Hues::parse(cStyle ? u'0' + m_search.mid(2) : m_search);
    }
    invalidateRowsFilter();
}

bool HueFilter::filterAcceptsRow(int row, const QModelIndex &parent) const
{
    if (m_search.isEmpty())
        return true;
    const QModelIndex index = sourceModel()->index(row, 0, parent);
    const int hue = index.data(HueListModel::HueRole).toInt();
    // Numbers match whole, names in part: a search for digits still goes on to the names below.
    if ((m_decimal && hue == *m_decimal) || (m_hex && hue == *m_hex))
        return true;
    if (index.data(HueListModel::NameRole).toString().contains(m_search, Qt::CaseInsensitive))
        return true;
    const QStringList shard = index.data(HueListModel::ShardNamesRole).toStringList();
    return std::any_of(shard.begin(), shard.end(),
                       [this](const QString &n) { return n.contains(m_search, Qt::CaseInsensitive); });
}

QRect HueDelegate::rampRect(const QRect &row)
{
    return QRect(row.left() + 4, row.top() + 2, bandWidth * HuesFile::rampLength, row.height() - 4);
}

void HueDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QRect ramp = rampRect(opt.rect);
    // The row as the style draws it (selection, focus), its text after the ramp.
    opt.rect.setLeft(ramp.right() + 8);
    QStyle *style = opt.widget ? opt.widget->style() : QApplication::style();
    // Drawn over the full row first: the item itself now starts after the ramp, and would leave
    // the strip under it without the selection's colour.
    QStyleOptionViewItem background = option;
    background.text.clear();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &background, painter, opt.widget);
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);

    // The index may come from the filter or straight from the model; the ramp needs the model
    // behind it. With neither, the row keeps its text alone.
    const auto *model = qobject_cast<const HueListModel *>(index.model());
    const auto *filter = qobject_cast<const QSortFilterProxyModel *>(index.model());
    if (filter)
        model = qobject_cast<const HueListModel *>(filter->sourceModel());
    if (!model)
        return;
    const HuesFile::Ramp colours = model->file().ramp(index.data(HueListModel::HueRole).toInt());
    for (int i = 0; i < HuesFile::rampLength; ++i)
        painter->fillRect(QRect(ramp.left() + i * bandWidth, ramp.top(), bandWidth, ramp.height()),
                          QColor::fromRgb(colours[size_t(i)]));
}

QSize HueDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // Room for the ramp, the margin before it and the gap after it; the least height of 20 leaves
    // 16 for the bands.
    size.setWidth(size.width() + bandWidth * HuesFile::rampLength + 12);
    size.setHeight(std::max(size.height(), 20));
    return size;
}

// The source must have a file: the model reads it at once. choose() checks this first.
HuePicker::HuePicker(HueSource &hues, int current, QWidget *parent) : QDialog(parent)
{
    setObjectName(u"dlgHues"_qs);
    setWindowTitle(tr("Kestrith — Hues"));
    const std::shared_ptr<const HuesFile> file = hues.sharedFile();
    m_model = new HueListModel(file, hues.colours(), this);
    m_filter = new HueFilter(this);
    m_filter->setSourceModel(m_model);

    auto *findLabel = new QLabel(tr("&Find (number or name):"), this);
    m_search = new QLineEdit(this);
    m_search->setObjectName(u"txtFind"_qs);
    m_search->setAccessibleName(tr("Find a hue"));
    findLabel->setBuddy(m_search);
    m_search->installEventFilter(this);

    m_list = new QListView(this);
    m_list->setObjectName(u"lstHues"_qs);
    m_list->setAccessibleName(tr("Hues"));
    m_list->setModel(m_filter);
    // The view does not own its delegate; the parent given here deletes it.
    m_list->setItemDelegate(new HueDelegate(m_list));
    m_list->setUniformItemSizes(true); // one row's size for all: no pass over every row
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(m_list, &QListView::activated, this, [this] {
        if (currentHue())
            accept();
    });

    auto *from = new QLabel(hues.said(), this);
    from->setObjectName(u"lblFrom"_qs);
    from->setWordWrap(true);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (currentHue())
            accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(findLabel);
    layout->addWidget(m_search);
    layout->addWidget(m_list, 1);
    layout->addWidget(from);
    layout->addWidget(buttons);
    resize(420, 480);

    connect(m_search, &QLineEdit::textChanged, this, &HuePicker::searched);
    // A hue the file does not hold selects nothing here.
    if (file->holds(current)) {
        const QModelIndex at = m_filter->mapFromSource(m_model->index(m_model->rowOf(current)));
        m_list->setCurrentIndex(at);
        m_list->scrollTo(at, QAbstractItemView::PositionAtCenter);
    }
    m_search->setFocus();
}

std::optional<int> HuePicker::currentHue() const
{
    const QModelIndex current = m_list->currentIndex();
    if (!current.isValid())
        return std::nullopt;
    return current.data(HueListModel::HueRole).toInt();
}

void HuePicker::searched(const QString &text)
{
    // Read before the filter changes, which can remove the current row.
    const std::optional<int> was = currentHue();
    m_filter->setSearch(text);
    // The hue that was current stays so when the search keeps it; else the first found.
    QModelIndex at = was ? m_filter->mapFromSource(m_model->index(m_model->rowOf(*was))) : QModelIndex();
    if (!at.isValid())
        at = m_filter->index(0, 0);
    // When nothing matches, this index is invalid and clears the current row, so OK and Return do
    // nothing.
    m_list->setCurrentIndex(at);
    if (at.isValid())
        m_list->scrollTo(at);
}

bool HuePicker::eventFilter(QObject *watched, QEvent *event)
{
    // The search keeps the focus while the arrows and pages move in the list,
    // as in a combo box's search.
    if (watched == m_search && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        switch (key->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            // The list moves its own current row; returning true keeps the key from the search
            // field.
            QApplication::sendEvent(m_list, event);
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Handled even when no hue is current, so that Return does not go on to the dialog's
            // buttons.
            if (currentHue())
                accept();
            return true;
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

std::optional<int> HuePicker::choose(QWidget *field, HueSource &hues, int current)
{
    if (!hues.file())
        return std::nullopt;
    HuePicker picker(hues, current, field->window());
    if (picker.exec() != QDialog::Accepted)
        return std::nullopt;
    // The picker still exists after exec(), so its list can be asked for the hue.
    return picker.currentHue();
}

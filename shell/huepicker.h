#pragma once

// The hue picker: every hue of the client's file as its ramp, with its
// number and name and the shard's colour names for it, in a list a search
// narrows by number (decimal, or hex with the server's leading 0) or by
// name. The list is a QListView over a model of the file, drawn by a
// delegate, so that it costs what a bare list of as many rows does; a
// screen reader reads each row's number and names.

#include "shard/hues.h"

#include <QAbstractListModel>
#include <QDialog>
#include <QSortFilterProxyModel>
#include <QStyledItemDelegate>

#include <memory>
#include <optional>

class HueSource;
class QLineEdit;
class QListView;
class ShardColours;

class HueListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role { HueRole = Qt::UserRole + 1, NumberRole, NameRole, ShardNamesRole };

    HueListModel(std::shared_ptr<const HuesFile> file, const ShardColours &colours, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    const HuesFile &file() const { return *m_file; }
    int rowOf(int hue) const { return hue - 1; }

private:
    std::shared_ptr<const HuesFile> m_file; // the picker's own, whatever the folder becomes meanwhile
    QList<QStringList> m_shardNames; // by row
};

// Keeps the hues a search names: its number in decimal (1109) or, with a
// leading 0, in hex (0455); or a part of the hue's name or of one of the
// shard's names for it, in any case.
class HueFilter : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    void setSearch(const QString &search);

protected:
    bool filterAcceptsRow(int row, const QModelIndex &parent) const override;

private:
    QString m_search;
    std::optional<int> m_decimal, m_hex;
};

// A row: the ramp, then the number, the name and the shard's names.
class HueDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // Where a row draws its ramp: each colour a band this wide, in points.
    static constexpr int bandWidth = 3;
    static QRect rampRect(const QRect &row);
};

class HuePicker : public QDialog
{
    Q_OBJECT
public:
    // hues must have a file (HueSource::file()).
    HuePicker(HueSource &hues, int current, QWidget *parent = nullptr);

    // Opens the picker over field's window on the hue current (0 for none)
    // and waits; the hue picked, or nothing when cancelled.
    static std::optional<int> choose(QWidget *field, HueSource &hues, int current);

    QLineEdit *search() const { return m_search; }
    QListView *list() const { return m_list; }
    // The hue of the current row, or nothing.
    std::optional<int> currentHue() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void searched(const QString &text);

    HueListModel *m_model;
    HueFilter *m_filter;
    QLineEdit *m_search;
    QListView *m_list;
};

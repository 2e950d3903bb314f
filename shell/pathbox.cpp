#include "pathbox.h"

#include <QLabel>
#include <QLayout>
#include <QRegularExpression>
#include <QScreen>
#include <QTextLayout>

#include <algorithm>

PathBox::PathBox(QWidget *parent) : QMessageBox(parent) {}

QList<QLabel *> PathBox::textLabels() const
{
    QList<QLabel *> labels;
    for (QLabel *label : findChildren<QLabel *>())
        if (!label->text().isEmpty() && (label->text() == text() || label->text() == informativeText()))
            labels.append(label);
    return labels;
}

bool PathBox::breaksAPath(const QLabel &label, int extra) const
{
    if (!label.wordWrap())
        return false;
    const QString shown = label.text();
    // The label's text laid out at its width as it paints it, each line of
    // the text a paragraph of its own.
    const int width = label.contentsRect().width() - 2 * label.margin() + extra;
    QList<qsizetype> starts;
    qsizetype from = 0;
    for (const QString &paragraph : shown.split(u'\n')) {
        QTextLayout layout(paragraph, label.font());
        QTextOption option;
        option.setWrapMode(QTextOption::WordWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            starts.append(from + line.textStart());
        }
        layout.endLayout();
        from += paragraph.size() + 1;
    }
    // Besides the paths named, any word with a slash in it.
    QStringList paths = m_paths;
    for (const QString &word : shown.split(QRegularExpression(u"\\s+"_qs), Qt::SkipEmptyParts))
        if (word.contains(u'/') || word.contains(u'\\'))
            paths.append(word);
    for (const QString &path : std::as_const(paths)) {
        if (path.isEmpty())
            continue;
        for (qsizetype at = shown.indexOf(path); at >= 0; at = shown.indexOf(path, at + 1)) {
            const qsizetype end = at + path.size();
            if (std::any_of(starts.cbegin(), starts.cend(), [&](qsizetype start) { return start > at && start < end; }))
                return true;
        }
    }
    return false;
}

bool PathBox::event(QEvent *event)
{
    const bool done = QMessageBox::event(event);
    // The box settles its size when shown and again whenever its layout asks.
    if (event->type() == QEvent::Show || event->type() == QEvent::LayoutRequest)
        widenForPaths();
    return done;
}

void PathBox::widenForPaths()
{
    if (m_paths.isEmpty() || !layout() || !isVisible())
        return;
    const QList<QLabel *> labels = textLabels();
    const int widest = screen() ? screen()->availableGeometry().width() : 4096;
    const int step = std::max(8, fontMetrics().averageCharWidth() * 4);
    // Measured at the widths the labels would have: a window that is shown
    // takes its new size only once the window system has made it.
    const auto broken = [&](int extra) {
        return std::any_of(labels.cbegin(), labels.cend(),
                           [this, extra](const QLabel *l) { return breaksAPath(*l, extra); });
    };
    int extra = 0;
    while (broken(extra) && width() + extra < widest)
        extra = std::min(extra + step, widest - width());
    if (extra > 0) {
        const int w = width() + extra;
        setFixedSize(w, layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(w) : height());
    }
}

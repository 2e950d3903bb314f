#include "pathbox.h"

#include <QLabel>
#include <QLayout>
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

bool PathBox::breaksAPath(const QLabel &label) const
{
    if (!label.wordWrap())
        return false;
    const QString shown = label.text();
    // The label's text laid out at its width, as it paints it.
    QTextLayout layout(shown, label.font());
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    const int width = label.contentsRect().width() - 2 * label.margin();
    QList<int> starts;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        starts.append(line.textStart());
    }
    layout.endLayout();
    for (const QString &path : m_paths) {
        if (path.isEmpty())
            continue;
        for (qsizetype at = shown.indexOf(path); at >= 0; at = shown.indexOf(path, at + 1)) {
            const qsizetype end = at + path.size();
            if (std::any_of(starts.cbegin(), starts.cend(), [&](int start) { return start > at && start < end; }))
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
    const auto broken = [&] {
        return std::any_of(labels.cbegin(), labels.cend(), [this](const QLabel *l) { return breaksAPath(*l); });
    };
    while (broken() && width() < widest) {
        const int was = width();
        const int w = std::min(widest, was + step);
        setFixedSize(w, layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(w) : height());
        layout()->activate();
        if (width() == was)
            break;
    }
}

#pragma once

#include <QMessageBox>
#include <QStringList>

// A message box that quotes paths. A box wraps its text where a line may
// break, and a path may break after any slash; this one is made wider, as
// far as the screen allows, until no path it was told of (nor any word with
// a slash) is broken over two lines. Its text stays exactly as set, for a
// screen reader and a copy alike.
class PathBox : public QMessageBox
{
    Q_OBJECT
public:
    explicit PathBox(QWidget *parent = nullptr);

    // A path as it appears in the text or the informative text.
    void keepWhole(const QString &path) { m_paths.append(path); }

protected:
    bool event(QEvent *event) override;

private:
    // Whether label, at its width now and extra pixels more, breaks one of
    // the paths over two lines.
    bool breaksAPath(const QLabel &label, int extra) const;
    QList<QLabel *> textLabels() const;
    void widenForPaths();

    QStringList m_paths;
};

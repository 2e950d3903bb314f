#pragma once

#include <QColor>
#include <QPushButton>

// A push button whose caption wraps onto a second line when it does not fit
// its width ("I'm finished here!"). Given a face colour, it is drawn in the
// graphical style instead: a flat face in that colour with a raised edge.
class DesignButton : public QPushButton
{
    Q_OBJECT
public:
    explicit DesignButton(const QString &text, QWidget *parent = nullptr, QColor face = {});

    QColor face() const { return m_face; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_face;
};

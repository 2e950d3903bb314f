#pragma once

#include "core/design.h"

#include <QWidget>

// A top-level window laid out from its design table. Its frame's close box
// does what the window's own way out does (see closeBox()).
class FormWindow : public QWidget
{
    Q_OBJECT
public:
    explicit FormWindow(const Design::Form &form);

    const Design::Form &form() const { return m_form; }

    template<typename T = QWidget>
    T *control(const QString &name) const
    {
        return findChild<T *>(name, Qt::FindDirectChildrenOnly);
    }

protected:
    void closeEvent(QCloseEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    virtual void closeBox() = 0;

private:
    const Design::Form &m_form;
};

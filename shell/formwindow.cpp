#include "formwindow.h"

#include "formbuilder.h"

#include <QAccessibleWidget>
#include <QCloseEvent>
#include <QHideEvent>
#include <QTimer>

namespace {

// A plain top-level widget is a "filler" to a screen reader; Kestrith's
// windows are windows, announced by their accessible names.
QAccessibleInterface *formWindowAccessible(const QString &, QObject *object)
{
    if (auto *window = qobject_cast<FormWindow *>(object))
        return new QAccessibleWidget(window, QAccessible::Window);
    return nullptr;
}

} // namespace

FormWindow::FormWindow(const Design::Form &form) : m_form(form)
{
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(formWindowAccessible);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    Design::buildForm(this, form);
}

void FormWindow::closeEvent(QCloseEvent *event)
{
    // Windows are never closed, only hidden or ended with the program.
    event->ignore();
    closeBox();
}

void FormWindow::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // A hidden window would keep its pixels in memory shared with the
    // display (some 650 KB for an editor): the program's own hiding lets
    // them go, with the native window, made anew where it was when the
    // window is shown again. A window minimised keeps them.
    if (event->spontaneous())
        return;
    QTimer::singleShot(0, this, [this] {
        if (isVisible() || !testAttribute(Qt::WA_WState_Created))
            return;
        const QPoint where = pos();
        destroy();
        move(where);
    });
}

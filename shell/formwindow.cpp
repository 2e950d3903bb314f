#include "formwindow.h"

#include "formbuilder.h"

#include <QAccessibleWidget>
#include <QCloseEvent>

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

#include "formwindow.h"

#include "formbuilder.h"

#include <QCloseEvent>

FormWindow::FormWindow(const Design::Form &form) : m_form(form)
{
    Design::buildForm(this, form);
}

void FormWindow::closeEvent(QCloseEvent *event)
{
    // Windows are never closed, only hidden or ended with the program.
    event->ignore();
    closeBox();
}

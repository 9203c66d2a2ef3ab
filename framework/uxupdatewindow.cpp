/*
 * Holds one factory pointer for the whole process; create() uses whichever was set last.
 */
#include "uxupdatewindow.h"

namespace {
UxUpdateWindow::Factory s_factory = nullptr;
}

void UxUpdateWindow::setFactory(Factory factory)
{
    s_factory = factory;
}

UxUpdateWindow *UxUpdateWindow::create(QWidget *parent, Qt::WindowFlags flags)
{
    return s_factory ? s_factory(parent, flags) : nullptr;
}

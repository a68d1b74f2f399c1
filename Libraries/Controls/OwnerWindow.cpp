#include "OwnerWindow.h"

#include <QApplication>
#include <QThread>
#include <QWidget>
#include <QWindow>

QWidget* Controls::OwnerWindow()
{
    if (!qApp || QThread::currentThread() != qApp->thread())
        return nullptr;
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    return QApplication::activeWindow();
}

void Controls::TieToOwner(QWidget* window)
{
    if (!window || window->parentWidget() || !window->isWindow())
        return;
    QWidget* owner = OwnerWindow();
    if (!owner)
        return;
    owner = owner->window();
    if (owner == window || !owner->isVisible())
        return;
    // The native windows exist from here on; the window manager learns the owner when the window is
    // mapped.
    window->winId();
    owner->winId();
    if (QWindow* handle = window->windowHandle())
        handle->setTransientParent(owner->windowHandle());
}

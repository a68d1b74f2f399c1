/*
 * Runs the virtual OnEnterPage when a posted custom event arrives, then emits entered, so
 * listeners find the page's own work done. Other events go on to CScrollableDialog.
 */
#include "DastropePage.h"

#include "Resource.h"

#include <QCoreApplication>
#include <QEvent>

namespace
{
// The posted enter message of the page protocol.
const QEvent::Type kDastropeEnterEvent = static_cast<QEvent::Type>(QEvent::User + Dastrope::WM_PAGE_ENTER);
} // namespace

CDastropePage::CDastropePage(int dialogId, QWidget* parent) : CScrollableDialog(dialogId, parent) { SetChildWindow(); }

int CDastropePage::OnLeavePage(int) { return 0; }

int CDastropePage::OnEnterPage() { return 0; }

bool CDastropePage::PreTranslateKey(QKeyEvent*, QWidget*) { return false; }

// The event queue takes ownership and deletes the event, so it must come from new.
void CDastropePage::PostEnter() { QCoreApplication::postEvent(this, new QEvent(kDastropeEnterEvent)); }

bool CDastropePage::event(QEvent* event)
{
    if (event->type() == kDastropeEnterEvent)
    {
        OnEnterPage();
        emit entered();
        return true;
    }
    return CScrollableDialog::event(event);
}

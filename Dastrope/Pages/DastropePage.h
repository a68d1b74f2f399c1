// A workflow page of the selection program's main dialog: a child dialog that the main dialog
// asks before it hides it (leave: a non-zero answer keeps the page) and tells after it showed it
// (enter, posted: it runs once the switch is over).
#pragma once

#include "ScrollableDialog.h"

class QKeyEvent;

class CDastropePage : public CScrollableDialog
{
    Q_OBJECT

public:
    CDastropePage(int dialogId, QWidget* parent);

    // The leave message (WM_USER+33): wParam 2 when the substance page is left for a page other
    // than the results page, else 0. Non-zero keeps the page. The default lets it go.
    virtual int OnLeavePage(int wParam);
    // The enter message (WM_USER+32); 0.
    virtual int OnEnterPage();
    // Posts the enter message: OnEnterPage runs from the event loop.
    void PostEnter();
    // A key pressed inside the page before the main dialog's own rule; true when it was handled.
    virtual bool PreTranslateKey(QKeyEvent* event, QWidget* focus);

signals:
    // The posted enter message was handled.
    void entered();

protected:
    bool event(QEvent* event) override;
};

// What a TavorB page answers to a write that would carry fields the device never gave: the
// device's records go back whole, so a record that was not read is not written.
#pragma once

#include "HartTextIds.h"
#include "XMessageBox.h"

// The text of that refusal in the plug-in's string table.
constexpr int TavorBTextNotRead = 1058;

// The text in an error box over the page; FALSE, the write refused.
inline BOOL TavorBRefuseUnread(QWidget* page)
{
    XMessageBox(page, HartText(TavorBTextNotRead), HartText(GetHartTextIds().error), MB_OK | MB_ICONERROR);
    return FALSE;
}

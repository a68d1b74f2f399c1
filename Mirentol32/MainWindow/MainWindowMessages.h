// The messages of the main window that stay inside the calibration program.
//
// The status message (WM_USER + 31): wParam is the append flag, lParam the address
// of a QString to show in the message pane, or 0 when only the status panes are to be refreshed. A
// sender that passes a text sends the message (the text must live during the call); one that only
// wants the panes refreshed may post it. A text posted from another thread travels as the message's
// payload (UTF-8) with lParam 0.
//
// The page command (WM_COMMAND to a page): the main window hands a command to one of its pages
// (posted): wParam is the command id, lParam its argument. The calculation drop-down of the tool
// bar sends "select calculation" as SelectCalculationCommand with the calculation's index in
// lParam (so that no index runs into the ids after it) and "new calculation" as
// NewCalculationCommand; the transmitter page gets the commands of its own tool bar, chosen in the
// menu "&Funktionen", with lParam 0.
#pragma once

#include "WinTypes.h"

#include <QString>

class QObject;

namespace MainWindowMessage
{
constexpr UINT SelectCalculationCommand = 33100;
constexpr UINT NewCalculationCommand = 33201;

UINT StatusMessage();
UINT PageCommand();

// Sends the status message to the main window: the text into the message pane (appended after
// " -- " with append), then the panes refreshed.
void SendStatusText(QObject* mainWindow, const QString& text, bool append);
// Posts the refresh of the status panes.
void PostStatusRefresh(QObject* mainWindow);
} // namespace MainWindowMessage

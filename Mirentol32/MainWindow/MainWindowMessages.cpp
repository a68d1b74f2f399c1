/*
 * Fixes the status message's number, registers the page command's at run time, and wraps the
 * sending and posting of the status message.
 */
#include "MainWindowMessages.h"

#include "RegisteredMessages.h"

namespace MainWindowMessage
{
UINT StatusMessage() { return WM_USER + 31; }

UINT PageCommand()
{
    // Registered at the first call, then kept.
    static const UINT id = Platform::RegisterWindowMessage(QStringLiteral("MIRENTOL_PAGE_COMMAND"));
    return id;
}

void SendStatusText(QObject* mainWindow, const QString& text, bool append)
{
    Platform::SendMessage(mainWindow, StatusMessage(), append ? 1 : 0, reinterpret_cast<LPARAM>(&text));
}

void PostStatusRefresh(QObject* mainWindow) { Platform::PostMessage(mainWindow, StatusMessage(), 0, 0); }
} // namespace MainWindowMessage

/*
 * Carries out the automation run's requests on the program itself, by passing each call to the
 * main window, its transmitter and protocol pages, the loaded HART module, the application object
 * or the calibration document. The class keeps nothing between calls. Where the window, module,
 * application or document is missing, a call answers with a plain value such as 0, FALSE, -1 or an
 * empty text, or does nothing. Loading and saving a record return their result directly, but page
 * commands are only posted, so their outcome is not known on return. What the module has to say
 * must be asked before EndTransmitterLink unloads it.
 */
#include "MainWindowAutomationHost.h"

#include "MainWindowMessages.h"
#include "Mirentol32App.h"
#include "Mirentol32Dlg.h"
#include "PageTransmitterProtocol.h"
#include "ProcessObjects.h"

#include "RegisteredMessages.h"
#include "TqsData.h"
#include "TransmitterHartModule.h"

#include <QPointer>

namespace
{
// Null while there is no application object or its main window pointer is not set; callers test
// the result before using it.
CMirentol32Dlg* AutomationMainWindow()
{
    CMirentol32App* app = GetMirentol32App();
    return app ? app->m_pMainDlg : nullptr;
}
} // namespace

bool CMainWindowAutomationHost::IsMainWindowReady()
{
    CMirentol32Dlg* window = AutomationMainWindow();
    return window && window->GetActivePage() && window->GetActivePage()->isVisible();
}

bool CMainWindowAutomationHost::IsTransmitterPageActive()
{
    CMirentol32Dlg* window = AutomationMainWindow();
    return window && window->GetActivePage() == &window->m_pageTransmitter;
}

void CMainWindowAutomationHost::ActivateTransmitterPage()
{
    if (CMirentol32Dlg* window = AutomationMainWindow())
        window->ActivatePage(&window->m_pageTransmitter);
}

int CMainWindowAutomationHost::CanReadProductionDb() { return g_bCanReadData; }

int CMainWindowAutomationHost::LoadRecord(const TqsOrderKey& key, int lock)
{
    CMirentol32App* app = GetMirentol32App();
    return app ? app->LoadRecord(key, lock) : 0;
}

int CMainWindowAutomationHost::SaveRecord(int interactive)
{
    CMirentol32App* app = GetMirentol32App();
    return app ? app->SaveRecord(interactive) : 0;
}

int CMainWindowAutomationHost::DeviceCount() { return g_data ? static_cast<int>(g_data->m_Devices.size()) : 0; }

// -1 without a document, so that it cannot be taken for the first device, whose index is 0.
int CMainWindowAutomationHost::CurrentDevice() { return g_data ? g_data->m_CurrentDevice : -1; }

void CMainWindowAutomationHost::SelectDevice(int index)
{
    if (CMirentol32Dlg* window = AutomationMainWindow())
        window->UpdateNavigationBar(index, 0);
}

bool CMainWindowAutomationHost::HasLoadedModule()
{
    CMirentol32Dlg* window = AutomationMainWindow();
    return window && window->m_pageTransmitter.GetModule();
}

// FALSE stands for a missing module as well as for a module that refused.
BOOL CMainWindowAutomationHost::StartLinearization()
{
    CMirentol32Dlg* window = AutomationMainWindow();
    CTransmitterHartModule* module = window ? window->m_pageTransmitter.GetModule() : nullptr;
    return module ? module->OpenTableWithNextWrite() : FALSE;
}

CAutomationHost::DeviceLeft CMainWindowAutomationHost::EndInterruptedRun()
{
    CMirentol32Dlg* window = AutomationMainWindow();
    CTransmitterHartModule* module = window ? window->m_pageTransmitter.GetModule() : nullptr;
    if (!module)
        return DeviceLeft::NoModule;
    // A module that answers false is reported apart from a missing one: NotConfirmed means there
    // was a device to close.
    return module->EndInterruptedRun() ? DeviceLeft::Closed : DeviceLeft::NotConfirmed;
}

QString CMainWindowAutomationHost::ClosingWords()
{
    CMirentol32Dlg* window = AutomationMainWindow();
    CTransmitterHartModule* module = window ? window->m_pageTransmitter.GetModule() : nullptr;
    return module ? module->GetClosingWords() : QString();
}

// Without a module the state counts as Nothing, which sets valid to true. The pointer may be null
// when only the text is wanted.
QString CMainWindowAutomationHost::TableLeftText(bool* valid)
{
    CMirentol32Dlg* window = AutomationMainWindow();
    CTransmitterHartModule* module = window ? window->m_pageTransmitter.GetModule() : nullptr;
    const HartTableLeft left = module ? module->GetTableLeft() : HartTableLeft::Nothing;
    if (valid)
        *valid = left == HartTableLeft::Nothing || left == HartTableLeft::TableBeforeValid || left == HartTableLeft::TableValid;
    return CPageTransmitterProtocol::TableLeftText(left, module ? module->GetTableLeftDevice() : QString());
}

void CMainWindowAutomationHost::NoteUnattendedRun()
{
    if (CMirentol32App* app = GetMirentol32App())
        app->NoteUnattendedRun();
}

void CMainWindowAutomationHost::NoteRunFinished()
{
    if (CMirentol32App* app = GetMirentol32App())
        app->NoteUnattendedRunFinished();
}

QString CMainWindowAutomationHost::EndTransmitterLink()
{
    CMirentol32Dlg* window = AutomationMainWindow();
    if (!window)
        return QString();
    CPageTransmitterProtocol& protocol = window->m_pageTransmitter.GetProtocolPage();
    // Unload first, then read: the warning is taken from the protocol page because the module that
    // was unloaded can no longer be asked.
    protocol.UnloadModule();
    return protocol.GetLastProtectionWarning();
}

QString CMainWindowAutomationHost::ProtectionWarning()
{
    CMirentol32Dlg* window = AutomationMainWindow();
    CTransmitterHartModule* module = window ? window->m_pageTransmitter.GetModule() : nullptr;
    return module ? module->GetProtectionWarning() : QString();
}

// Posted, not sent: the call returns before the page has handled the command, which travels in the
// first message parameter.
void CMainWindowAutomationHost::PostTransmitterCommand(UINT id)
{
    if (CMirentol32Dlg* window = AutomationMainWindow())
        Platform::PostMessage(&window->m_pageTransmitter, MainWindowMessage::PageCommand(), id, 0);
}

void CMainWindowAutomationHost::PostProtocolCommand(UINT id)
{
    if (CMirentol32Dlg* window = AutomationMainWindow())
        Platform::PostMessage(&window->m_pageTransmitter.GetProtocolPage(), MainWindowMessage::PageCommand(), id, 0);
}

void CMainWindowAutomationHost::QuitProgram()
{
    // As a quit message ends a modal loop: the main window's run ends without its closing question,
    // once the automation's own loop has returned.
    QPointer<CMirentol32Dlg> window = AutomationMainWindow();
    // The queued call runs from the event loop after this method has returned. The QPointer
    // becomes null if the window is destroyed in between, hence the second test inside.
    if (window)
        QMetaObject::invokeMethod(
            window.data(),
            [window] {
                if (window)
                    window->EndDialog(IDCANCEL);
            },
            Qt::QueuedConnection);
}

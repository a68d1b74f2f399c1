/*
 * Connects the wizards to the running application by forwarding each request to the main window's
 * pages or to the global document. The window is looked up afresh on every call, so no pointer to
 * it is kept between calls. Without a main window the actions do nothing and the queries return
 * null or false.
 */
#include "ConversionWizardHost.h"

#include "Mirentol32App.h"
#include "Mirentol32Dlg.h"
#include "ProcessObjects.h"

#include <QMetaObject>
#include <QPointer>

namespace
{
CMirentol32Dlg* WizardMainWindow()
{
    CMirentol32App* app = GetMirentol32App();
    return app ? app->m_pMainDlg : nullptr;
}
} // namespace

CTqsData* CMainWindowWizardHost::Document() { return g_data; }

QWidget* CMainWindowWizardHost::OwnerWindow() { return WizardMainWindow(); }

void CMainWindowWizardHost::ActivateTransmitterPage()
{
    if (CMirentol32Dlg* window = WizardMainWindow())
        window->ActivatePage(&window->m_pageTransmitter);
}

void CMainWindowWizardHost::ActivateDevicePage()
{
    if (CMirentol32Dlg* window = WizardMainWindow())
        window->ActivateDevicePage();
}

void CMainWindowWizardHost::ShowScaleEditor()
{
    if (CMirentol32Dlg* window = WizardMainWindow())
    {
        // The page is activated before its editor is chosen as the sub page shown within it.
        window->ActivatePage(&window->m_pageScale);
        window->m_pageScale.ShowSubPage(&window->m_pageScale.scaleEditor);
    }
}

bool CMainWindowWizardHost::HasReadTransmitter()
{
    CMirentol32Dlg* window = WizardMainWindow();
    return window && window->m_pageTransmitter.HasReadSinceLoad();
}

void CMainWindowWizardHost::SendTransmitterCommand(UINT id)
{
    // This is a direct call, so the page's handler has returned before the wizard continues,
    // unlike the queued PostMainWindowCommand.
    if (CMirentol32Dlg* window = WizardMainWindow())
        window->m_pageTransmitter.OnCommand(id);
}

void CMainWindowWizardHost::PostMainWindowCommand(UINT id)
{
    QPointer<CMirentol32Dlg> window = WizardMainWindow();
    if (!window)
        return;
    // Queuing lets the caller's step finish before the command starts. The window may be destroyed
    // in between, so the guarded pointer, which then becomes null, is tested again when the call
    // runs.
    QMetaObject::invokeMethod(
        window.data(),
        [window, id] {
            if (window)
                window->OnCommand(static_cast<WPARAM>(id), 0);
        },
        Qt::QueuedConnection);
}

void CMainWindowWizardHost::SelectDevice(int index)
{
    if (CMirentol32Dlg* window = WizardMainWindow())
        window->UpdateNavigationBar(index, 0);
}

void CMainWindowWizardHost::FillConversionCombos()
{
    if (CMirentol32Dlg* window = WizardMainWindow())
        window->m_pageScale.scaleEditor.FillConversionCombos();
}

void CMainWindowWizardHost::OnConversion1Changed()
{
    if (CMirentol32Dlg* window = WizardMainWindow())
        window->m_pageScale.scaleEditor.OnConversion1Changed();
}

void CMainWindowWizardHost::OnConversion2Changed()
{
    if (CMirentol32Dlg* window = WizardMainWindow())
        window->m_pageScale.scaleEditor.OnConversion2Changed();
}

#include "HartProgress.h"

#include "BusyWork.h"
#include "ProgressDialog.h"

CHartProgress::CHartProgress() : m_dialog(std::make_unique<svProgressDialog>()) {}

CHartProgress::~CHartProgress() { Platform::BusyWork::DisallowInput(m_dialog.get()); }

BOOL CHartProgress::Create(const QString& title, const QString& text, int maximum, BOOL showCancel)
{
    if (!m_dialog->Create(title, text, maximum, showCancel))
        return FALSE;
    // The dialog paints and its cancel button answers while the commands are on the line.
    Platform::BusyWork::AllowInput(m_dialog.get());
    return TRUE;
}

void CHartProgress::SetPos(int position) { m_dialog->SetPos(position); }

BOOL CHartProgress::IsCancelled() { return m_dialog->IsCancelled() ? TRUE : FALSE; }

void CHartProgress::Close()
{
    Platform::BusyWork::DisallowInput(m_dialog.get());
    m_dialog->Close();
}

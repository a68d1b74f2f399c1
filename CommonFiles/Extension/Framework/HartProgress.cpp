/*
 * Passes the calls of the IHartProgress interface on to a progress dialog that this object creates
 * and owns, turning the dialog's answers into TRUE or FALSE.
 */
#include "HartProgress.h"

#include "ProgressDialog.h"

CHartProgress::CHartProgress() : m_dialog(std::make_unique<svProgressDialog>()) {}

CHartProgress::~CHartProgress() = default;

BOOL CHartProgress::Create(const QString& title, const QString& text, int maximum, BOOL showCancel)
{
    return m_dialog->Create(title, text, maximum, showCancel) ? TRUE : FALSE;
}

void CHartProgress::SetPos(int position) { m_dialog->SetPos(position); }

BOOL CHartProgress::IsCancelled() { return m_dialog->IsCancelled() ? TRUE : FALSE; }

void CHartProgress::Close() { m_dialog->Close(); }

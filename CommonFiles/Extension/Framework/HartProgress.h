// The progress of a longer command run, shown in the framework's progress dialog.
#pragma once

#include "TransmitterHartModule.h"

#include <memory>

class svProgressDialog;

class CHartProgress : public IHartProgress
{
public:
    CHartProgress();
    ~CHartProgress() override;

    BOOL Create(const QString& title, const QString& text, int maximum, BOOL showCancel) override;
    void SetPos(int position) override;
    BOOL IsCancelled() override;
    void Close() override;

private:
    std::unique_ptr<svProgressDialog> m_dialog;
};

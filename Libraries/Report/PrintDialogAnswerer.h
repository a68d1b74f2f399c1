// The print dialog, asked through the prompt interface: the program's interactive answer is the
// system print dialog on the job's printer; tests and the unattended run answer it like any other
// question (OK prints with the printer as it is set, Cancel stops).
#pragma once

#include "Prompt.h"

#include <QString>

struct ReportPrintDialogData;

class CPrintDialogAnswerer : public Platform::CPromptAnswerer
{
public:
    static constexpr int kOk = 1;
    static constexpr int kCancel = 2;

    explicit CPrintDialogAnswerer(ReportPrintDialogData& data) : m_data(data) {}
    // Shows the print dialog on the data's printer and page range; kOk when it was accepted.
    uint32_t Answer(const Platform::PromptRequest& request) override;

private:
    ReportPrintDialogData& m_data;
};

// Asks for the print dialog; true when it was accepted (the data then carries the chosen printer
// and page range).
bool RunPrintDialog(const QString& documentName, ReportPrintDialogData& data);

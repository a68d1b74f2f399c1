// The print dialog, asked through the prompt interface: the program's interactive answer is the
// system print dialog on the job's printer; tests and the unattended run answer it like any other
// question (OK prints with the printer as it is set, Cancel stops).
#pragma once

#include "Prompt.h"

#include <QString>

#include <memory>

class QPrinter;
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

// The printer of a print that asks no question: the application's (its print set-up, else the
// system's default printer). Without one the print dialog asks on a printer of the job's own,
// made in `own`, and offers the printers there are and a PDF file. The printer, also in
// data.printer, or none when the dialog was cancelled.
QPrinter* PrinterForJob(const QString& documentName, ReportPrintDialogData& data, std::unique_ptr<QPrinter>& own);

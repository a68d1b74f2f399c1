/*
 * Puts the system print dialog behind the prompt interface. RunPrintDialog passes Platform::Prompt
 * a request together with an answerer that refers to the caller's data; Answer runs the dialog on
 * data.printer and writes page range and copies back into that data. PrinterForJob goes this way
 * only when CPrinterSettings::GetDefault returns no printer.
 */
#include "PrintDialogAnswerer.h"

#include "PrinterSettings.h"
#include "ReportDocument.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>

#include <algorithm>

uint32_t CPrintDialogAnswerer::Answer(const Platform::PromptRequest& request)
{
    // QPrintDialog is a widget and needs a QApplication; a plain QCoreApplication is not enough.
    if (!m_data.printer || !qobject_cast<QApplication*>(QCoreApplication::instance()))
        return kCancel;
    QPrintDialog dialog(m_data.printer, QApplication::activeWindow());
    dialog.setWindowTitle(request.caption);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, (m_data.flags & PD_NOSELECTION) == 0);
    // This also guarantees ordered bounds for the std::clamp calls below, which are undefined when
    // the lower bound exceeds the upper.
    const bool pageNumbers =
        (m_data.flags & PD_NOPAGENUMS) == 0 && m_data.minPage > 0 && m_data.maxPage >= m_data.minPage;
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, pageNumbers);
    // A set-up prints nothing: its button takes the choice, in the words of Qt's own buttons.
    if (m_data.flags & PD_PRINTSETUP)
        if (auto* buttons = dialog.findChild<QDialogButtonBox*>())
            if (QPushButton* take = buttons->button(QDialogButtonBox::Ok))
                take->setText(QCoreApplication::translate("QPlatformTheme", "OK"));
    if (pageNumbers)
    {
        dialog.setMinMax(m_data.minPage, m_data.maxPage);
        // The end is clamped against the new start, so the range never runs backwards: with pages
        // 1 to 5, a request for 4 to 2 becomes 4 to 4.
        const int from = std::clamp(m_data.fromPage, m_data.minPage, m_data.maxPage);
        m_data.printer->setFromTo(from, std::clamp(m_data.toPage, from, m_data.maxPage));
    }
    if (dialog.exec() != QDialog::Accepted)
        return kCancel;
    if (pageNumbers && m_data.printer->printRange() == QPrinter::PageRange)
    {
        m_data.fromPage = m_data.printer->fromPage();
        m_data.toPage = m_data.printer->toPage();
    }
    else if (pageNumbers)
    {
        // Any choice other than a page range reports the full range; when page numbers are off,
        // both fields keep the caller's values.
        m_data.fromPage = m_data.minPage;
        m_data.toPage = m_data.maxPage;
    }
    m_data.copies = m_data.printer->copyCount();
    return kOk;
}

bool RunPrintDialog(const QString& documentName, ReportPrintDialogData& data)
{
    Platform::PromptRequest request;
    request.text =
        (data.flags & PD_PRINTSETUP) ? QStringLiteral("Druckereinrichtung") : QStringLiteral("Drucken");
    request.caption = documentName;
    request.buttons = {{CPrintDialogAnswerer::kOk, QStringLiteral("OK")},
                       {CPrintDialogAnswerer::kCancel, QStringLiteral("Abbrechen")}};
    request.defaultId = CPrintDialogAnswerer::kOk;
    request.escapeResult = CPrintDialogAnswerer::kCancel;
    CPrintDialogAnswerer dialog(data);
    return Platform::Prompt(request, &dialog) == CPrintDialogAnswerer::kOk;
}

QPrinter* PrinterForJob(const QString& documentName, ReportPrintDialogData& data, std::unique_ptr<QPrinter>& own)
{
    data.printer = CPrinterSettings::GetDefault();
    // This printer stays owned by CPrinterSettings, and own is left untouched.
    if (data.printer)
        return data.printer;
    // No printer set and none in the system: the print dialog chooses one (or a PDF file).
    own = std::make_unique<QPrinter>(QPrinter::HighResolution);
    own->setDocName(documentName);
    // Has to be set before the dialog is asked for, because Answer cancels when there is no
    // printer.
    data.printer = own.get();
    if (RunPrintDialog(documentName, data))
        return data.printer;
    data.printer = nullptr;
    return nullptr;
}

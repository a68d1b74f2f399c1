/*
 * Keeps one QPrinter for the whole process, created from the system default on first need and
 * replaced through SetDefault. RunSetup lets the user change a copy and installs it only after the
 * dialog was accepted, so cancelling leaves the current settings alone. Pointers from GetDefault
 * are not owned by the caller and dangle once SetDefault replaces the printer.
 */
#include "PrinterSettings.h"

#include "PrintDialogAnswerer.h"
#include "ReportDocument.h"

#include <QCoreApplication>
#include <QDir>
#include <QPrinter>
#include <QPrinterInfo>
#include <QStandardPaths>

namespace
{
std::unique_ptr<QPrinter>& Current()
{
    static std::unique_ptr<QPrinter> printer;
    // The printer goes with the application object, not after it at the end of the process.
    static const bool cleanup = [] {
        // The static's initialiser runs once, so the routine is registered on the first call only.
        qAddPostRoutine([] { Current().reset(); });
        return true;
    }();
    Q_UNUSED(cleanup);
    return printer;
}
} // namespace

QPrinter* CPrinterSettings::GetDefault()
{
    std::unique_ptr<QPrinter>& current = Current();
    if (!current)
    {
        // A missing default is not remembered: the next call asks the system again.
        const QPrinterInfo system = QPrinterInfo::defaultPrinter();
        if (system.isNull())
            return nullptr;
        current = std::make_unique<QPrinter>(system, QPrinter::HighResolution);
    }
    return current.get();
}

void CPrinterSettings::SetDefault(std::unique_ptr<QPrinter> printer)
{
    Current() = std::move(printer);
}

void CPrinterSettings::CopySettings(const QPrinter& from, QPrinter& to)
{
    to.setOutputFormat(from.outputFormat());
    // In Qt, setting a valid printer name switches the output to the native format, so the name is
    // copied only when the source is native.
    if (from.outputFormat() == QPrinter::NativeFormat)
        to.setPrinterName(from.printerName());
    to.setOutputFileName(from.outputFileName());
    to.setPageLayout(from.pageLayout());
    to.setCopyCount(from.copyCount());
    to.setColorMode(from.colorMode());
    to.setDuplex(from.duplex());
    to.setFullPage(from.fullPage());
}

bool CPrinterSettings::RunSetup(const QString& programName)
{
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    // Without a current printer the dialog starts from a QPrinter with Qt's own defaults.
    if (const QPrinter* current = GetDefault())
        CopySettings(*current, *printer);
    ReportPrintDialogData data;
    data.flags = PD_ALLPAGES | PD_NOSELECTION | PD_NOPAGENUMS | PD_PRINTSETUP;
    data.printer = printer.get();
    if (!RunPrintDialog(programName, data))
        return false;
    // Without a printer the prints go into a PDF file.
    if (printer->outputFormat() != QPrinter::PdfFormat && printer->printerName().isEmpty())
        printer->setOutputFormat(QPrinter::PdfFormat);
    // Also catches a printer just switched to PDF above. A program named "Report" gets Report.pdf
    // in the documents folder, or in the home folder when there is none.
    if (printer->outputFormat() == QPrinter::PdfFormat && printer->outputFileName().isEmpty())
    {
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        printer->setOutputFileName((folder.isEmpty() ? QDir::homePath() : folder) + QLatin1Char('/') + programName +
                                   QStringLiteral(".pdf"));
    }
    SetDefault(std::move(printer));
    return true;
}

QString CPrinterSettings::Describe(const QPrinter& printer)
{
    return printer.outputFormat() == QPrinter::PdfFormat ? printer.outputFileName() : printer.printerName();
}

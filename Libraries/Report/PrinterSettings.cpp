#include "PrinterSettings.h"

#include <QCoreApplication>
#include <QPrinter>
#include <QPrinterInfo>

namespace
{
std::unique_ptr<QPrinter>& Current()
{
    static std::unique_ptr<QPrinter> printer;
    // The printer goes with the application object, not after it at the end of the process.
    static const bool cleanup = [] {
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
    if (from.outputFormat() == QPrinter::NativeFormat)
        to.setPrinterName(from.printerName());
    to.setOutputFileName(from.outputFileName());
    to.setPageLayout(from.pageLayout());
    to.setCopyCount(from.copyCount());
    to.setColorMode(from.colorMode());
    to.setDuplex(from.duplex());
    to.setFullPage(from.fullPage());
}

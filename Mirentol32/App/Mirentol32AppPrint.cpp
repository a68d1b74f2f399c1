// Printing the document: the report, the calibration protocols of chosen devices and the series of
// stored records. A print that goes into a PDF file writes one file per printed document when a
// command prints several, so that no document overwrites the one before.
#include "Mirentol32App.h"

#include "FillText.h"
#include "Mirentol32Dlg.h"
#include "ProcessObjects.h"
#include "Resource.h"
#include "SelectDbRecordsDlg.h"
#include "SelectDevicesDlg.h"
#include "WaitCursor.h"

#include "TqsData.h"
#include "TqsProductionDb.h"
#include "TqsReport.h"

#include "PrinterSettings.h"

#include "XMessageBox.h"

#include <QFileInfo>
#include <QPrinter>

#include <vector>

namespace
{
const char* const kReportFolder = "Reports/";
const char* const kReportFile = "MIRENTOL_Report.xml";
const char* const kProtocolReportFile = "TQS_Calibration_Report.xml";
const char* const kConversionReportFile = "Mirentol_Report_extended.xml";

// While a command prints several documents into a PDF file, each goes into a file of its own:
// the chosen name with "_001", "_002" ... before its extension. The chosen name is back afterwards.
class CPdfJobFiles
{
public:
    CPdfJobFiles() : m_printer(CPrinterSettings::GetDefault())
    {
        if (m_printer && m_printer->outputFormat() == QPrinter::PdfFormat && !m_printer->outputFileName().isEmpty())
            m_chosen = m_printer->outputFileName();
    }
    ~CPdfJobFiles()
    {
        if (!m_chosen.isEmpty())
            m_printer->setOutputFileName(m_chosen);
    }
    CPdfJobFiles(const CPdfJobFiles&) = delete;
    CPdfJobFiles& operator=(const CPdfJobFiles&) = delete;

    void NextJob()
    {
        if (m_chosen.isEmpty())
            return;
        const QFileInfo file(m_chosen);
        const QString suffix = file.suffix().isEmpty() ? QString() : QLatin1Char('.') + file.suffix();
        m_printer->setOutputFileName(file.path() + QLatin1Char('/') + file.completeBaseName() +
                                     QStringLiteral("_%1").arg(++m_jobs, 3, 10, QLatin1Char('0')) + suffix);
    }

private:
    QPrinter* m_printer;
    QString m_chosen;
    int m_jobs = 0;
};
} // namespace

bool CMirentol32App::ReadyToPrint()
{
    if (g_data->m_DeviceData.DeviceDataId <= 0 && g_data->m_DeviceData.UseStandardData)
    {
        AppMessageBox(IDS_NO_DEVICE_CHOSEN, MB_OK | MB_ICONWARNING);
        return false;
    }
    return CheckCalculationsUpToDate() == 0;
}

int CMirentol32App::PrintReport(const QString& reportFile, int deviceIndex, int toDefaultPrinter, int extraFlowRow)
{
    CTqsReport report(g_tqsDb, g_substanceDb);
    if (m_pMainDlg)
    {
        m_pMainDlg->UpdatePageData(0, nullptr);
        m_pMainDlg->UpdatePageData(1, nullptr);
    }
    if (!ReadyToPrint())
        return 0;
    if (!report.LoadFromFile(GetAppFolder() + QLatin1String(kReportFolder) + reportFile))
    {
        AppMessageBox(GetString(IDS_REPORT_NOT_OPENED) + QLatin1Char('\n') + reportFile, MB_OK | MB_ICONERROR);
        return 0;
    }
    const int current = g_data->m_CurrentCalculation;
    const CalculationData* calculation =
        current >= 0 && current < g_data->m_Calculations.size() ? &g_data->m_Calculations[current] : nullptr;
    report.FillFields(g_data, calculation, deviceIndex, GetLanguage(), extraFlowRow);
    const QString title = GetString(IDS_PROGRAM_NAME);
    const BOOL printed = toDefaultPrinter ? report.PrintToDefaultPrinter(title, TRUE)
                                          : report.PrintWithDialog(title, TRUE, nullptr, TRUE);
    if (!printed)
        m_logger.Warn("%s[%d] %s not printed", TRACE_FILE, __LINE__, qUtf8Printable(reportFile));
    return printed ? 1 : 0;
}

void CMirentol32App::OnFilePrint() { PrintReport(QLatin1String(kReportFile), g_data->m_CurrentDevice, 1, 0); }

void CMirentol32App::OnPrint() { PrintReport(QLatin1String(kReportFile), g_data->m_CurrentDevice, 0, 0); }

void CMirentol32App::OnPrintCalibrationProtocol() { PrintDeviceProtocols(QLatin1String(kProtocolReportFile)); }

void CMirentol32App::OnConversionSeriesPrint() { PrintDeviceProtocols(QLatin1String(kConversionReportFile)); }

void CMirentol32App::PrintDeviceProtocols(const QString& reportFile)
{
    CSelectDevicesDlg dialog(m_pMainDlg);
    QList<int> devices;
    if (!ReadyToPrint())
        return;
    if (dialog.SelectDevices(devices) != 1)
        return;
    CPdfJobFiles files;
    for (const int device : std::as_const(devices))
    {
        files.NextJob();
        PrintReport(reportFile, device, 1, 1);
    }
}

void CMirentol32App::OnSeriesPrint()
{
    CSelectDbRecordsDlg dialog(m_pMainDlg);
    QList<TqsOrderKey> keys;
    const QString definition = GetAppFolder() + QLatin1String(kReportFolder) + QLatin1String(kReportFile);
    {
        CTqsReport check;
        if (!check.LoadFromFile(definition))
        {
            AppMessageBox(IDS_REPORT_NOT_OPENED, MB_OK | MB_ICONERROR);
            return;
        }
    }
    if (!dialog.GetSelectedIds(keys, GetString(IDS_PRINT_ACTION), GetString(IDS_PRINT_BUTTON)) || keys.isEmpty())
        return;
    // The records are read on the worker, each into a document of its own; the series prints here
    // once all are read.
    std::vector<CTqsData> records(static_cast<size_t>(keys.size()));
    std::vector<bool> read(static_cast<size_t>(keys.size()), false);
    const QString user = g_data->m_UserName;
    for (qsizetype i = 0; i < keys.size(); ++i)
    {
        CTqsData& record = records[static_cast<size_t>(i)];
        record.m_UserName = user;
        record.m_Commission.PaNo = keys[i].BARC;
        record.m_Commission.VkNo = keys[i].KOMN;
        record.m_Commission.PositionNo = keys[i].POSI;
    }
    ProductionDbFailure lost;
    const int done =
        OpenProductionDb(ReadNote(IDS_DB_LOADING_SERIES, QStringLiteral("the load of a series of %1 records").arg(keys.size())),
                         1, 1, 1,
                         [&](CTqsProductionDb& db) {
                             for (size_t i = 0; i < records.size(); ++i)
                             {
                                 read[i] = db.LoadOrder(&records[i]);
                                 // A server that stopped answering is not asked for the rest.
                                 if (!read[i] && (db.GetFailure().kind == ProductionDbFailure::ConnectionLost ||
                                                  db.GetSession().IsAway()))
                                     break;
                             }
                         },
                         &lost);
    // A server lost during the series (or not answering in time): the records read whole are
    // printed, the rest named with the reason. A database that did not open said so already; a
    // read the session's end stopped prints nothing.
    if (!done && lost.kind == ProductionDbFailure::None)
        return;
    const QString cause = lost.kind == ProductionDbFailure::None ? QString() : ServerNotAnsweringCause(lost);
    CWaitCursor wait;
    CPdfJobFiles files;
    const QString title = GetString(IDS_PROGRAM_NAME);
    // The records not printed, each with why: the operator hears of them, not only the trace log.
    QStringList notPrinted;
    const auto shownKey = [](const TqsOrderKey& key) {
        return QStringLiteral("PA %1, VK %2, Pos. %3").arg(key.BARC, key.KOMN).arg(key.POSI, POSITION_NUMBER_WIDTH, 10, QLatin1Char('0'));
    };
    for (qsizetype i = 0; i < keys.size(); ++i)
    {
        const TqsOrderKey& key = keys[i];
        CTqsData& record = records[static_cast<size_t>(i)];
        const QString name = QStringLiteral("%1-%2-%3").arg(key.BARC, key.KOMN).arg(key.POSI, 3, 10, QLatin1Char('0'));
        m_logger.Debug("%s[%d] printing record %s", TRACE_FILE, __LINE__, qUtf8Printable(name));
        if (!read[static_cast<size_t>(i)])
        {
            m_logger.Error("%s[%d] could not load record %s", TRACE_FILE, __LINE__, qUtf8Printable(name));
            notPrinted << shownKey(key) + QStringLiteral(": ") + GetString(IDS_SERIES_NOT_LOADED);
            continue;
        }
        // The units of the record join the program's list of units, on the windows' thread.
        record.m_pUserUnits = g_data->m_pUserUnits;
        record.RegisterUserUnits();
        // Loading the definition anew empties the fields of the record before.
        CTqsReport report(g_tqsDb, g_substanceDb);
        if (!report.LoadFromFile(definition))
        {
            m_logger.Error("%s[%d] %s could not be read", TRACE_FILE, __LINE__, qUtf8Printable(definition));
            for (qsizetype rest = i; rest < keys.size(); ++rest)
                notPrinted << shownKey(keys[rest]) + QStringLiteral(": ") + GetString(IDS_SERIES_NO_TEMPLATE);
            break;
        }
        report.FillFields(&record, record.m_Calculations.isEmpty() ? nullptr : &record.m_Calculations.first(), 0,
                          GetLanguage(), 0);
        files.NextJob();
        if (!report.PrintToDefaultPrinter(title, TRUE))
        {
            m_logger.Warn("%s[%d] record %s not printed", TRACE_FILE, __LINE__, qUtf8Printable(name));
            notPrinted << shownKey(key) + QStringLiteral(": ") + GetString(IDS_SERIES_PRINT_FAILED);
        }
    }
    wait.End();
    if (!notPrinted.isEmpty())
        AppMessageBox(GetString(IDS_SERIES_NOT_PRINTED) + QLatin1Char('\n') + notPrinted.join(QLatin1Char('\n')) +
                          (cause.isEmpty() ? QString() : QStringLiteral("\n\n") + cause),
                      MB_OK | MB_ICONERROR);
}

void CMirentol32App::OnFilePrintSetup()
{
    if (!CPrinterSettings::RunSetup(GetString(IDS_PROGRAM_NAME)))
        return;
    if (const QPrinter* printer = CPrinterSettings::GetDefault())
        m_logger.Info("%s[%d] printer: %s", TRACE_FILE, __LINE__, qUtf8Printable(CPrinterSettings::Describe(*printer)));
}

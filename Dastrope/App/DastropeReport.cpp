// The selection report of the chosen device.
#include "DastropeDlg.h"

#include "DastropeObjects.h"
#include "DastropeSettings.h"
#include "PageResults.h"
#include "Resource.h"
#include "ResultListCtrl.h"

#include "SubstanceDb.h"
#include "Tqs32Db.h"
#include "TqsData.h"
#include "TqsReport.h"
#include "WinAppEx.h"
#include "XMessageBox.h"

using namespace Dastrope;

namespace
{
constexpr int IDS_REPORT_NO_DEVICE = 151;

// The report fields' fixed words by the calibration program's numbers, in this program's table.
struct DastropeReportTextPair
{
    int reportId;
    int dastropeId;
};
constexpr DastropeReportTextPair kDastropeReportTexts[] = {
    {75, 4412},  // "Kompr. Faktor"
    {84, 165},   // density at normal conditions
    {85, 166},   // density at operating conditions
    {134, 167},  // mass flow
    {135, 168},  // volume flow
    {175, 158},  // "abs."
    {176, 157},  // gauge
    {206, 4410}, // "Bitte Prüfen:"
    {239, 4411}, // "Erweiterter Messbereich"
    {241, 143},  // below atmosphere
    {288, 169},  // volume at normal conditions
    {289, 170},  // volume at operating conditions
    {386, 175},  // "mit Dämpfung"
};

QString DastropeReportText(int id, const QString& language)
{
    for (const DastropeReportTextPair& pair : kDastropeReportTexts)
        if (pair.reportId == id)
            return GetAppString(pair.dastropeId, language);
    return QStringLiteral("?");
}
} // namespace

void CDastropeDlg::FillReportVariables(CTqsReport& report)
{
    CTqsReport::SetTextSource(&DastropeReportText);
    report.FillFromData(g_data, GetAppLanguage(), 0);
    report.SetVariable(QStringLiteral("REPORT_EXTRA_TEXT"),
                       g_settings ? g_settings->m_reportExtraText : QString());
    report.SetVariable(QStringLiteral("SALES_CONTACT"), g_settings ? g_settings->m_salesContact : QString());
}

void CDastropeDlg::PrintReport()
{
    if (m_pageResults->ResultList()->SelectionMark() < 0)
    {
        XMessageBox(this, GetAppString(IDS_REPORT_NO_DEVICE),
                    GetAppString(IDS_PROGRAM_NAME) + QStringLiteral(": ") + GetAppString(IDS_WARNING),
                    MB_OK | MB_ICONWARNING);
        return;
    }
    if (!ValidateChosenDevice(-1))
        return;
    CTqsReport report(g_tqsDb, g_substanceDb);
    if (!report.LoadFromFile(GetAppFolder() + QStringLiteral("Reports/Dastrope_Report.xml")))
        return;
    FillReportVariables(report);
    report.PrintToDefaultPrinter(QStringLiteral("DASTROPE"), TRUE);
}

// The selection report of the chosen device.
#include "DastropeDlg.h"

#include "DastropeObjects.h"
#include "DastropeSettings.h"
#include "PageResults.h"
#include "Resource.h"
#include "ResultListCtrl.h"

#include "ReportPage.h"
#include "ReportText.h"
#include "SubstanceDb.h"
#include "Tqs32Db.h"
#include "TqsData.h"
#include "TqsReport.h"
#include "WinAppEx.h"
#include "XMessageBox.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QTextOption>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

using namespace Dastrope;

namespace
{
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

// The report's labels: variables that the definition names, in the program's language.
struct DastropeReportLabel
{
    const char* variable;
    int textId;
};
constexpr DastropeReportLabel kDastropeReportLabels[] = {
    {"TEXT_TITLE", 233},      {"TEXT_CUSTOMER_DATA", 234}, {"TEXT_CUSTOMER", 235},
    {"TEXT_REFERENCE", 236},  {"TEXT_TAG_NO", 237},        {"TEXT_DEVICE", 179},
    {"TEXT_V_NUMBER", 57349}, {"TEXT_DEVICE_TYPE", 238},   {"TEXT_CONE", 57350},
    {"TEXT_PIPE_SIZE", 183},  {"TEXT_FLOAT", 57351},       {"TEXT_MATERIAL", 239},
    {"TEXT_FLUID", 133},      {"TEXT_TEMPERATURE", 20245}, {"TEXT_PRESSURE", 20174},
    {"TEXT_DENSITY", 240},    {"TEXT_VISCOSITY", 241},     {"TEXT_FLOW", 242},
    {"TEXT_FLOW_RANGE", 180}, {"TEXT_FULL_SCALE", 243},    {"TEXT_FLOW_TYPE", 244},
    {"TEXT_REMARKS", 245},    {"TEXT_SALES_CONTACT", 246}, {"TEXT_DATABASE", 247},
};
// The customer's texts: their boxes wrap and grow with their lines. (The tag's box holds the
// longest tag the field takes.)
const char* const kDastropeGrowingTexts[] = {"$CUSTOMER", "$CUSTOMER_REFERENCE"};

// The height (tenths of a millimetre) a wrapping box needs for its text as the sheet prints it: 0
// for a box that prints nothing. Measured with the report's font on a device of 254 dots per inch,
// where a dot is a tenth of a millimetre; a little narrower than the box and with half a line more,
// since the printer may set a word a hair wider.
int DastropeNeededHeight(const CReportDocument& report, QPainter& painter, const CReportText& box)
{
    if (!box.EvaluateCondition())
        return 0;
    const QString text = CReportText::UnescapeText(report.ReplaceVariables(box.m_text));
    if (text.trimmed().isEmpty())
        return 0;
    QFont font;
    if (!report.SelectFont(&painter, box.m_fontName, font, 1.0))
        return box.m_height;
    painter.setFont(font);
    QTextOption option(Qt::AlignTop | Qt::AlignLeft);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    const QRectF lines = painter.boundingRect(QRectF(0, 0, box.m_width * 0.97, 1e6), text, option);
    return static_cast<int>(std::ceil(lines.height() + painter.fontMetrics().lineSpacing() / 2.0));
}

// The sheet as its texts need it: the boxes of the customer's texts grow with their lines and push
// what stands below them down; the room they took is taken back from the wrapping boxes further
// down where they leave it free (no warnings, a short remark), so that the sheet stays one page.
void DastropeLayOutSheet(CReportDocument& report)
{
    CReportPage* page = report.GetTemplate(0);
    if (!page)
        return;
    QImage device(16, 16, QImage::Format_RGB32);
    device.setDotsPerMeterX(10000);
    device.setDotsPerMeterY(10000);
    QPainter painter(&device);
    std::vector<CReportText*> texts;
    for (const auto& element : page->GetElements())
        if (auto* text = dynamic_cast<CReportText*>(element.get()); text && text->m_wordWrap && text->m_angle == 0)
            texts.push_back(text);
    std::stable_sort(texts.begin(), texts.end(),
                     [](const CReportText* a, const CReportText* b) { return a->GetY() < b->GetY(); });
    // Every element from a height on moves by dy.
    const auto moveFrom = [page](int from, int dy)
    {
        for (const auto& element : page->GetElements())
            if (element->GetY() >= from)
                element->Offset(0, dy);
    };
    int grown = 0;
    int grownBottom = 0;
    for (CReportText* box : texts)
    {
        const bool growing = std::any_of(std::begin(kDastropeGrowingTexts), std::end(kDastropeGrowingTexts),
                                         [box](const char* name) { return box->m_text == QLatin1String(name); });
        if (!growing)
            continue;
        const int need = DastropeNeededHeight(report, painter, *box);
        if (need > box->m_height)
        {
            const int bottom = box->GetY() + box->m_height;
            grown += need - box->m_height;
            moveFrom(bottom, need - box->m_height);
            box->m_height = need;
        }
        grownBottom = std::max(grownBottom, box->GetY() + box->m_height);
    }
    for (CReportText* box : texts)
    {
        if (grown <= 0)
            break;
        if (box->GetY() < grownBottom)
            continue;
        // A box gives no room its row still needs: the label beside an empty box keeps its height.
        const int bottom = box->GetY() + box->m_height;
        int keep = DastropeNeededHeight(report, painter, *box);
        for (const auto& element : page->GetElements())
            if (const auto* other = dynamic_cast<const CReportText*>(element.get());
                other && other != box && other->GetY() >= box->GetY() && other->GetY() < bottom)
                keep = std::max(keep, other->GetY() + other->m_height - box->GetY());
        const int take = std::min(grown, box->m_height - keep);
        if (take <= 0)
            continue;
        box->m_height -= take;
        moveFrom(bottom, -take);
        grown -= take;
    }
}
} // namespace

void CDastropeDlg::FillReportVariables(CTqsReport& report)
{
    CTqsReport::SetTextSource(&DastropeReportText);
    const QString language = GetAppLanguage();
    if (g_data && g_data->m_CurrentCalculation >= 0 &&
        g_data->m_CurrentCalculation < g_data->m_Calculations.size())
    {
        // The sheet's full scale is the chosen device's end value (the upper of its two flow rows),
        // not the flow asked for, which a customer would read as the device's.
        CalculationData sheet = g_data->m_Calculations[g_data->m_CurrentCalculation];
        if (!sheet.Results.ResultData.isEmpty())
            sheet.Flow[0].MaxFlow.Value = sheet.Results.ResultData.last().FlowSubstance;
        report.FillFields(g_data, &sheet, g_data->m_CurrentDevice, language, 0);
    }
    report.SetVariable(QStringLiteral("REPORT_EXTRA_TEXT"),
                       g_settings ? g_settings->m_reportExtraText : QString());
    report.SetVariable(QStringLiteral("SALES_CONTACT"), g_settings ? g_settings->m_salesContact : QString());
    for (const DastropeReportLabel& label : kDastropeReportLabels)
        report.SetVariable(QLatin1String(label.variable), GetAppString(label.textId, language));
    // The customer as the fluid page took it: customer and reference apart, the tag line left out
    // (the tag number is the device's).
    if (g_data)
    {
        QString customer;
        QString reference;
        SplitDocumentCustomer(&customer, &reference);
        report.SetVariable(QStringLiteral("CUSTOMER"),
                           customer.replace(QLatin1String("\r\n"), QLatin1String("\n")));
        report.SetVariable(QStringLiteral("CUSTOMER_REFERENCE"), reference);
    }
}

void CDastropeDlg::PrintReport()
{
    if (!TakeChosenDevice())
        return;
    CTqsReport report(g_tqsDb, g_substanceDb);
    if (!report.LoadFromFile(GetAppFolder() + QStringLiteral("Reports/Dastrope_Report.xml")))
        return;
    FillReportVariables(report);
    DastropeLayOutSheet(report);
    report.PrintToDefaultPrinter(QStringLiteral("DASTROPE"), TRUE);
}

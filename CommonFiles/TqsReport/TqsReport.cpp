#include "TqsReport.h"

#include "TqsData.h"

#include <QDate>
#include <QLocale>

namespace
{
// Position numbers have four digits in the protocol ("%04d").
QString PositionText(int position) { return QStringLiteral("%1").arg(position, 4, 10, QLatin1Char('0')); }

QLocale ReportLocale(const QString& language)
{
    const QLocale locale(language);
    return locale.language() == QLocale::C ? QLocale() : locale;
}
} // namespace

CTqsReport::CTqsReport() : m_logger(CTraceLog::GetInstance()->GetLogger("CTqsReport", LOG_PARENT)) {}

void CTqsReport::FillFields(const CTqsData* data, const CalculationData* calculation, int deviceIndex,
                            const QString& language, int withZeroRow)
{
    (void)withZeroRow;
    if (!calculation)
        return;
    SetVariable(QStringLiteral("Language"), language);
    SetVariable(QStringLiteral("CALC_NAME"), calculation->Name);
    SetVariable(QStringLiteral("DATE"), ReportLocale(language).toString(QDate::currentDate(), QLocale::ShortFormat));
    if (!data)
        return;
    const CommissionData& c = data->m_Commission;
    SetVariable(QStringLiteral("PA_NO"), c.PaNo);
    SetVariable(QStringLiteral("VK_NO"), c.VkNo);
    SetVariable(QStringLiteral("POS_NO"), PositionText(c.PositionNo));
    SetVariable(QStringLiteral("SERIAL_NO"), c.VkNo + QLatin1Char('.') + PositionText(c.PositionNo));
    SetVariable(QStringLiteral("REVISION"), QString::number(c.Revision));
    SetVariable(QStringLiteral("REMARKS"), c.Remarks);
    const bool device = deviceIndex >= 0 && deviceIndex < data->m_Devices.size();
    SetVariable(QStringLiteral("DEVICE_IDX"), device ? QStringLiteral("%1").arg(deviceIndex + 1, 3, 10, QLatin1Char('0')) : QString());
    SetVariable(QStringLiteral("DEVICE_SERIAL"), device ? data->GetDeviceCommissionNo(deviceIndex + 1) : QString());
}

void CTqsReport::FillFromData(const CTqsData* data, const QString& language, int withZeroRow)
{
    if (!data || data->m_CurrentCalculation < 0 || data->m_CurrentCalculation >= data->m_Calculations.size())
        return;
    FillFields(data, &data->m_Calculations[data->m_CurrentCalculation], data->m_CurrentDevice, language, withZeroRow);
}

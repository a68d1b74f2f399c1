// What the transmitter page puts into the record. The values the module sends go into the current
// device's transmitter values; those a device read gave go there as the device's, so that a device
// holding another linearisation table than the record puts its table on the pages while the record
// keeps its own (CTqsTransmitterData). The record takes the device's table only when the operator
// says so: "Transmitter -> TQS" with a table that fits the record, or "Ja" to the question before a
// save that names both tables and what the save would replace.
#include "PageTransmitter.h"

#include "DoubleFormat.h"
#include "FillText.h"
#include "LinearizationSeries.h"
#include "Mirentol32App.h"
#include "ProcessObjects.h"
#include "ProgramEnvironment.h"
#include "TqsData.h"
#include "XMessageBox.h"

namespace
{
enum PageTransmitterRecordTableText
{
    IDS_PTR_PROGRAM_NAME = 63,
    IDS_PTR_CONFIRMATION = 76,
    IDS_PTR_DEVICE_TABLE_DIFFERS = 4890,
    IDS_PTR_TABLE_SUMMARY = 4891,
    IDS_PTR_NO_TABLE = 4892,
    IDS_PTR_DEVICE_NUMBER = 4893
};

// A table as the question names it: its upper range value and how many currents it holds.
QString RecordTableSummary(const QList<TransmitterVariable>& variables)
{
    const auto row = LinearizationSeries::TableOf(variables, QString(), true).Rows();
    int currents = 0;
    for (int k = 0; k < 100; ++k)
        if (LinearizationSeries::IsRecordedCurrent(row(LinearizationSeries::TableRowName("I", k))))
            ++currents;
    const std::optional<double> maximum = LinearizationSeries::SeriesNumber(row(QStringLiteral("FlowMax")));
    if (!maximum && currents == 0)
        return ProgramText(IDS_PTR_NO_TABLE);
    return FillText(ProgramText(IDS_PTR_TABLE_SUMMARY),
                    {maximum ? FormatSignificant(*maximum, 6, true) : QStringLiteral("-"), QString::number(currents)});
}
} // namespace

LRESULT CPageTransmitter::OnSetElement(WPARAM wParam, LPARAM lParam)
{
    const auto* variable = reinterpret_cast<const TransmitterVariable*>(lParam);
    if (!variable || !m_pData || m_pData->m_CurrentDevice < 0 || m_pData->m_CurrentDevice >= m_pData->m_Devices.size())
        return 0;
    CTqsTransmitterData& values = m_pData->m_Devices[m_pData->m_CurrentDevice].Transmitter;
    const bool edited = values.HeldTableEdited();
    values.StoreSentValue(*variable, static_cast<int>(wParam));
    // A device's table the record has not taken, changed on a page: the operator's work, which the
    // record keeps only when a save takes that table.
    if (!edited && values.HeldTableEdited())
        if (CMirentol32App* app = GetMirentol32App())
            app->MarkWorkUnsaved();
    return 0;
}

void CPageTransmitter::RecordTakesDeviceTable(const char* why)
{
    if (!m_pData || m_pData->m_CurrentDevice < 0 || m_pData->m_CurrentDevice >= m_pData->m_Devices.size())
        return;
    CTqsTransmitterData& values = m_pData->m_Devices[m_pData->m_CurrentDevice].Transmitter;
    if (values.HoldsDeviceTable())
        m_logger.Info("%s[%d] device %d: the record takes the linearisation table the pages hold (%s)", TRACE_FILE,
                      __LINE__, m_pData->m_CurrentDevice + 1, why);
    values.TakeDeviceTable();
}

BOOL CPageTransmitter::AgreeOnDeviceTables()
{
    if (!m_pData)
        return TRUE;
    for (int d = 0; d < m_pData->m_Devices.size(); ++d)
    {
        CTqsTransmitterData& values = m_pData->m_Devices[d].Transmitter;
        if (!values.HoldsDeviceTable())
            continue;
        const QString device = RecordTableSummary(values.GetVariables());
        const QString record = RecordTableSummary(values.GetRecordVariables());
        // Nobody to ask (the unattended run, the session's end): the record keeps what it holds.
        if (CPageTransmitterProtocol::Unattended())
        {
            m_logger.Info("%s[%d] device %d: the pages hold another linearisation table than the record (%s; the "
                          "record's: %s): the record keeps its own",
                          TRACE_FILE, __LINE__, d + 1, qUtf8Printable(device), qUtf8Printable(record));
            continue;
        }
        const QString which =
            m_pData->m_Devices.size() > 1 ? FillText(Text(IDS_PTR_DEVICE_NUMBER), {QString::number(d + 1)}) : QString();
        const int answer = static_cast<int>(
            XMessageBox(this, FillText(Text(IDS_PTR_DEVICE_TABLE_DIFFERS), {which, device, record}),
                        Text(IDS_PTR_PROGRAM_NAME) + QStringLiteral(": ") + Text(IDS_PTR_CONFIRMATION),
                        MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2) &
            0xFFFF);
        if (answer == IDYES)
        {
            m_logger.Info("%s[%d] device %d: the operator has the record take the linearisation table the pages hold "
                          "(%s; the record's was: %s)",
                          TRACE_FILE, __LINE__, d + 1, qUtf8Printable(device), qUtf8Printable(record));
            values.TakeDeviceTable();
        }
        else if (answer == IDNO)
            m_logger.Info("%s[%d] device %d: the record keeps its own linearisation table (%s), the pages show the "
                          "device's (%s)",
                          TRACE_FILE, __LINE__, d + 1, qUtf8Printable(record), qUtf8Printable(device));
        else
            return FALSE;
    }
    return TRUE;
}

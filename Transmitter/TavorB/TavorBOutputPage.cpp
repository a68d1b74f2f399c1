#include "TavorBOutputPage.h"

#include "HartComboBox.h"
#include "HartEdit.h"
#include "HartTextIds.h"
#include "TavorBLayout.h"
#include "TavorBValues.h"
#include "TavorBWrites.h"
#include "XMessageBox.h"

#include <QGridLayout>

namespace
{
constexpr int kTavorBOutputInformationRead = 202;
constexpr int kTavorBOutputInformationWrite = 210;
const QString kTavorBOutputCutoff = QStringLiteral("Low Flow Cutoff");
} // namespace

CTavorBOutputPage::CTavorBOutputPage(CHartDeviceModule* module, QWidget* parent, const HartPageDescriptor& descriptor)
    : CPageOutputValues(module, parent, descriptor, Profile())
{
    // The cut-off in percent takes the place of the switch of the other transmitters, above the
    // damping.
    m_lowFlowCutoff = NewEdit(IDC_LOW_FLOW_CUTOFF);
    QLabel* label = NewLabel(IDC_LOW_FLOW_CUTOFF_LABEL, QStringLiteral("Schleichmenge"));
    QLabel* unit = NewLabel(IDC_LOW_FLOW_CUTOFF_UNIT, QStringLiteral("%"));
    if (QGridLayout* flow = TavorBGridOf(layout(), m_damping))
    {
        int row = 0, column = 0, rows = 0, columns = 0;
        flow->getItemPosition(flow->indexOf(m_damping), &row, &column, &rows, &columns);
        const int cutoffRow = row - 1;
        flow->addWidget(label, cutoffRow, 0);
        flow->addWidget(m_lowFlowCutoff, cutoffRow, column, 1, columns);
        flow->addWidget(unit, cutoffRow, column + columns);
    }
    // The live value's unit is the device's, as the range's units are.
    m_flowUnit->setEnabled(false);
    m_messageMap.On(QStringLiteral("HART_TIMER_DATA_AVAILABLE"), [this](WPARAM, LPARAM) {
        ShowLiveFlow();
        return LRESULT(0);
    });
}

CTavorBOutputPage::~CTavorBOutputPage() = default;

OutputValuesProfile CTavorBOutputPage::Profile()
{
    OutputValuesProfile profile;
    profile.thirdVariable = false;
    profile.userUnits = false;
    profile.flowTypeUnits = false;
    profile.readCommands = {14, 15, kTavorBOutputInformationRead, 203};
    profile.writeCommands = {kTavorBOutputInformationWrite};
    return profile;
}

void CTavorBOutputPage::FillComboBoxes()
{
    CPageOutputValues::FillComboBoxes();
    // No totaliser and no cut-off switch on this transmitter.
    ShowControls({IDC_ON, IDC_OFF, IDC_LFC_ON_VALUE, IDC_LFC_OFF_VALUE, IDC_LFC_LABEL, IDC_LFC_ON_LABEL, IDC_LFC_OFF_LABEL,
                  IDC_COUNTER, IDC_COUNTER_UNIT, IDC_COUNTER_LABEL, IDC_COUNTER_UNIT_LABEL, IDC_COUNTER_START,
                  IDC_COUNTER_STOP, IDC_COUNTER_RESET},
                 false);
}

void CTavorBOutputPage::BindDataControls()
{
    // The cut-off is the only value the document keeps of this page.
    ClearDataBoundControls();
    AddDataBoundControl(m_lowFlowCutoff, DataKey(QStringLiteral("OutputValues"), QStringLiteral("SmuValue")));
}

void CTavorBOutputPage::SetEditFilters() { m_lowFlowCutoff->SetNumericDecimal(true, true); }

void CTavorBOutputPage::BindCommandFields(CHartCommand& command, HartBindingList& bindings, bool readList, int occurrence)
{
    // 210 is built from 202 when the cut-off changed; 14 and 15 are bound as on every transmitter.
    if (!readList)
        return;
    if (command.number != 203)
    {
        CPageOutputValues::BindCommandFields(command, bindings, readList, occurrence);
        return;
    }
    Bind(bindings, m_calibrationValue, QStringLiteral("Upper Flow Range"));
    Bind(bindings, m_calibrationUnit, QStringLiteral("Flow Unit Code"));
}

int CTavorBOutputPage::setData()
{
    const int result = CHartPage::setData();
    // Entering the page opens every edit for the access level; the live flow is the device's alone.
    m_flow->SetEditable(FALSE);
    m_flowUnit->SetEditable(FALSE);
    m_flowUnit->setEnabled(false);
    return result;
}

void CTavorBOutputPage::ShowLiveFlow()
{
    CHartCommand reading;
    if (!ReadTimerCommand(0, reading))
        return;
    QString value, unit;
    reading.GetValueText(QStringLiteral("PV Value"), value);
    reading.GetValueText(QStringLiteral("PV Unit Code"), unit);
    m_flow->SetReadValue(value);
    m_flowUnit->SetReadValue(unit);
}

void CTavorBOutputPage::UpdateAfterRead()
{
    m_lowFlowCutoff->SetState(CHartControlTexts::StateError, HartText(GetHartTextIds().commandNotSent));
    CHartCommand* information = FindCommand(kTavorBOutputInformationRead, TRUE);
    NoteReadSuccess({kTavorBOutputInformationRead});
    // Only a cut-off the device gave is shown; after a failed read the edit keeps its mark.
    WORD cutoff = 0;
    if (WasRead(kTavorBOutputInformationRead) && information->GetRevInt16(kTavorBOutputCutoff, &cutoff))
        m_lowFlowCutoff->SetReadValue(TavorBValues::CutoffPercentText(cutoff));
    CHartPage::UpdateAfterRead();
}

BOOL CTavorBOutputPage::UpdateBeforeWrite(std::vector<CHartCommand*>& moduleList)
{
    if (!CHartPage::UpdateBeforeWrite(moduleList))
        return FALSE;
    if (!m_lowFlowCutoff->IsModified(FALSE))
        return TRUE;
    CHartCommand* read = FindCommand(kTavorBOutputInformationRead, TRUE);
    CHartCommand* write = FindCommand(kTavorBOutputInformationWrite, FALSE);
    if (!read || !write)
        return TRUE;
    // The rest of the record goes back as the device gave it: never values of a failed read.
    if (!WasRead(kTavorBOutputInformationRead))
        return RefuseUnreadWrite();
    const QString shown = m_lowFlowCutoff->GetGuiValue();
    uint16_t cutoff = 0;
    if (!TavorBValues::CutoffFromPercent(shown, cutoff))
    {
        XMessageBox(this, HartText(TextCutoffInvalid).arg(shown.trimmed()), HartText(GetHartTextIds().error),
                    MB_OK | MB_ICONERROR);
        return FALSE;
    }
    TavorBWrites::CopyReadFields(*read, *write,
                                 {"Scale Factor Q", "Linearization Flag", "Low Flow Cutoff", "Number of Calibration Points"});
    write->SetRevInt16(kTavorBOutputCutoff, cutoff, TRUE);
    TavorBWrites::RestoreDefinedPriority(GetDriver(), *write);
    TavorBWrites::Queue(moduleList, write);
    return TRUE;
}

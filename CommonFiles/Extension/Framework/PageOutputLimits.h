// The output-limits page of a HART transmitter plug-in: the two limit switches B1 and B2 (their
// allocation to a function, contact type, flow limit with hysteresis and unit, counter limit with
// unit, and their live state from the additional status), the pulse output, the binary input B3 and
// the alarm selection of the current output, which is offered only from a firmware version on.
// Only the fields that belong to a switch's allocation are editable; a field the allocation has
// disabled never makes its command count as changed.
#pragma once

#include "HartDeviceModule.h"
#include "HartPage.h"

#include <QByteArray>
#include <QStringList>

class QPlainTextEdit;

// What a family configures: its enumeration tables, the oldest firmware text that has the alarm
// selection (compared as text), and the status keys of the switches' bits.
struct OutputLimitsProfile
{
    int allocationTable = 1557;
    int binaryInputTable = 1565;
    int pulseWidthTable = 1559;
    int contactTable = 1560;
    int alarmSelectionTable = 1564;
    QByteArray alarmFirmware = "02.2.0_";
    // "StatusByte 4" of command 48: bits 0 to 3 for B1, bits 4 to 7 for B2.
    QStringList switchStatusKeys[2] = {
        {QStringLiteral("Binary Output B1 (IO Module) is activated"), QStringLiteral("PV >= PV switch point limit"),
         QStringLiteral("PV < (PV switch point limit-PV switch point hysteresis)"),
         QStringLiteral("SV >= SV switch point limit")},
        {QStringLiteral("Binary Output B2 (IO Module) is activated"), QStringLiteral("PV >= PV switch point limit"),
         QStringLiteral("PV < (PV switch point limit-PV switch point hysteresis)"),
         QStringLiteral("SV >= SV switch point limit")}};
    // The status byte of each switch and the first of its four bits.
    QString switchStatusFields[2] = {QStringLiteral("StatusByte 4"), QStringLiteral("StatusByte 4")};
    int switchStatusShift[2] = {0, 4};
    // One command pair per switch (153/154: function, flow and counter limits with their units)
    // in place of the separate pairs of the I/O module's transmitters, and without contact type,
    // pulse output, binary input and alarm selection.
    bool combinedSwitchCommand = false;
    // The page reads command 179 itself: "Status" 1 (an I/O module) unlocks the contact types and
    // keeps "Pulses" in the allocation lists; else the module's I/O-module state decides.
    bool readsIoModule = false;

    // The families with the combined commands: B1's state in "StatusByte 2", B2's in "StatusByte 3",
    // bits 0 to 3 each ("B<n> active", "B<n> Flow >= limit", "B<n> Flow < limit", "B<n> Counter > limit").
    static OutputLimitsProfile CombinedSwitches();
};

class CPageOutputLimits : public CHartPage
{
    Q_OBJECT

public:
    enum ControlId : int
    {
        IDC_TYPE_B1 = 1419,
        IDC_TYPE_B2 = 1421,
        IDC_CONTACT_B1 = 1424,
        IDC_CONTACT_B2 = 1425,
        IDC_FLOW_LIMIT_B1 = 1172,
        IDC_FLOW_LIMIT_B2 = 1180,
        IDC_HYSTERESIS_B1 = 1209,
        IDC_HYSTERESIS_B2 = 1211,
        IDC_FLOW_UNIT_B1 = 1176,
        IDC_FLOW_UNIT_B2 = 1184,
        IDC_COUNTER_LIMIT_B1 = 1122,
        IDC_COUNTER_LIMIT_B2 = 1130,
        IDC_COUNTER_UNIT_B1 = 1126,
        IDC_COUNTER_UNIT_B2 = 1134,
        IDC_STATUS_B1 = 1174,
        IDC_STATUS_B2 = 1182,
        // The counter's state beside the flow's (families with the combined switch commands).
        IDC_COUNTER_STATUS_B1 = 1124,
        IDC_COUNTER_STATUS_B2 = 1132,
        IDC_COUNTER_STATUS_LABEL_B1 = 1125,
        IDC_COUNTER_STATUS_LABEL_B2 = 1133,
        // The flow and the counter as read (families with the combined switch commands).
        IDC_FLOW_B1 = 1170,
        IDC_FLOW_B2 = 1178,
        IDC_FLOW_LABEL_B1 = 1171,
        IDC_FLOW_LABEL_B2 = 1179,
        IDC_COUNTER_B1 = 1120,
        IDC_COUNTER_B2 = 1128,
        IDC_COUNTER_LABEL_B1 = 1121,
        IDC_COUNTER_LABEL_B2 = 1129,
        IDC_BINARY_INPUT = 1427,
        IDC_PULSE_WIDTH = 1445,
        IDC_PULSES_PER_UNIT = 1446,
        IDC_PULSE_UNIT = 1455,
        IDC_ALARM_SELECTION = 1450,
        IDC_ALARM_SELECTION_LABEL = 1451,
        // Static controls.
        IDC_GROUP_B1 = 1470,
        IDC_GROUP_B2 = 1471,
        IDC_GROUP_B3 = 1472,
        IDC_GROUP_PULSES = 1473,
        IDC_GROUP_CURRENT = 1474,
        IDC_TYPE_LABEL_B1 = 1480,
        IDC_CONTACT_LABEL_B1 = 1481,
        IDC_FLOW_LIMIT_LABEL_B1 = 1482,
        IDC_HYSTERESIS_LABEL_B1 = 1483,
        IDC_FLOW_UNIT_LABEL_B1 = 1484,
        IDC_COUNTER_LIMIT_LABEL_B1 = 1485,
        IDC_COUNTER_UNIT_LABEL_B1 = 1486,
        IDC_STATUS_LABEL_B1 = 1487,
        IDC_TYPE_LABEL_B2 = 1490,
        IDC_CONTACT_LABEL_B2 = 1491,
        IDC_FLOW_LIMIT_LABEL_B2 = 1492,
        IDC_HYSTERESIS_LABEL_B2 = 1493,
        IDC_FLOW_UNIT_LABEL_B2 = 1494,
        IDC_COUNTER_LIMIT_LABEL_B2 = 1495,
        IDC_COUNTER_UNIT_LABEL_B2 = 1496,
        IDC_STATUS_LABEL_B2 = 1497,
        IDC_BINARY_INPUT_LABEL = 1498,
        IDC_PULSE_WIDTH_LABEL = 1499,
        IDC_PULSES_PER_UNIT_LABEL = 1500,
        IDC_PULSE_UNIT_LABEL = 1501,
    };

    // The controls of one limit switch.
    struct Switch
    {
        CHartComboBox* type = nullptr;
        CHartComboBox* contact = nullptr;
        CHartEdit* flowLimit = nullptr;
        CHartEdit* hysteresis = nullptr;
        CHartComboBox* flowUnit = nullptr;
        CHartEdit* counterLimit = nullptr;
        CHartComboBox* counterUnit = nullptr;
        QPlainTextEdit* status = nullptr;
        // Read-only: "PV Value" and "SV Value" of command 3 and the counter's state (null without
        // combined commands, where the one status box serves both).
        CHartEdit* flow = nullptr;
        CHartEdit* counter = nullptr;
        QPlainTextEdit* counterStatus = nullptr;
    };

    CPageOutputLimits(CHartDeviceModule* module, QWidget* parent,
                      const HartPageDescriptor& descriptor = StandardDescriptor(HartPageRole::OutputLimits),
                      OutputLimitsProfile profile = OutputLimitsProfile());
    ~CPageOutputLimits() override;

    int setData() override;

    BOOL UpdateBeforeRead() override;
    void UpdateAfterRead() override;
    BOOL UpdateBeforeWrite(std::vector<CHartCommand*>& moduleList) override;

    // Enables the fields of limit switch k (0: B1, 1: B2) by its allocation.
    void UpdateLimitControls(int k);
    // The state texts of both switches from their status bytes of a copy of command 48; with
    // the combined commands a switch's text goes to its flow box when it supervises the flow,
    // else to its counter box, and the other box keeps its text.
    void GetLimitStatusText(CHartCommand* command);
    // Shows the alarm selection when the firmware has it.
    void UpdateAlarmSelection();
    // Both allocation lists, without "Pulses" when the transmitter has no I/O module.
    void FillAllocationCombos();
    // Whether a firmware text is at least the profile's (as text, character by character).
    bool FirmwareHasAlarmSelection(const QString& firmware) const;
    bool HasAlarmSelection() const { return m_alarmSelectionFlag; }
    bool IsPulseSwitch(int k) const { return m_pulseFlags[k & 1]; }
    // Whether the transmitter has an I/O module: the page's own read of 179 or the module's state.
    bool HasIoModule() const;

    Switch m_switches[2];
    CHartComboBox* m_binaryInput = nullptr;
    CHartComboBox* m_pulseWidth = nullptr;
    CHartEdit* m_pulsesPerUnit = nullptr;
    CHartComboBox* m_pulseUnit = nullptr;
    CHartComboBox* m_alarmSelection = nullptr;

protected:
    void FillComboBoxes() override;
    void BindDataControls() override;
    void BindCommandFields(CHartCommand& command, HartBindingList& bindings, bool readList, int occurrence) override;

private:
    void BuildLayout();
    bool IsDocumentReadOnly();
    void OnTimerDataAvailable();

    OutputLimitsProfile m_profile;
    bool m_pulseFlags[2] = {false, false};
    bool m_alarmSelectionFlag = false;
    bool m_ioModule = false;
};

// The output-values page of a HART transmitter plug-in: the flow range (calibration full-scale
// value and unit, sensor limits, range values and the operating unit), the measured values (flow,
// totaliser and electronics temperature, flow and temperature with the status of their device
// variable), the low-flow cutoff, the damping, the units of flow, totaliser and temperature and the
// user-defined units of flow and totaliser; buttons switch the low-flow cutoff and start, stop and
// reset the totaliser at once. The unit lists follow the flow type and reference that the
// linearisation page keeps.
#pragma once

#include "HartDeviceModule.h"
#include "HartPage.h"

#include <set>
#include <vector>

class CHartCheckButton;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

// What a family configures: the flow type and reference controls of its linearisation page, the
// standard-volume unit codes, the level meter's excluded unit code and the user-unit transaction.
struct OutputValuesProfile
{
    int linearizationFlowTypeId = 1188;
    int linearizationFlowReferenceId = 1186;
    std::set<int> standardVolumeCodes = {121, 122, 123, 175, 176, 178, 179, 180, 181,
                                         182, 183, 184, 185, 186, 187, 188, 189, 190};
    int levelExcludedUnit = 253;
    int userUnitTransaction = 21;
    // The HART 5 form: flow type 1 offers the volume units, 2 the mass units, any other all
    // units; unit writes keep their fixed variable codes; the polled command 191 also shows the
    // flow (with userUnits false: no user-defined units).
    bool hart5Units = false;
    // The third dynamic variable (electronics temperature, its unit written as the second 53) and
    // the status of PV and TV (command 191).
    bool thirdVariable = true;
    // The user-defined units of flow and counter (247/248).
    bool userUnits = true;
    // The unit lists follow the flow type and reference, and a counter unit is written for the
    // totaliser variable of the flow type; otherwise every unit with a code is offered once and the
    // counter unit goes to variable 1.
    bool flowTypeUnits = true;
    // The low-flow cutoff buttons: command 180 with "LFC" alone, or 135 with "LFC" and the two
    // percentages as the page shows them (refused while one of them is empty).
    int cutoffCommand = 180;
    // The field of command 144 that gives the calibration's flow unit.
    QString calibrationUnitField = QStringLiteral("Calibration Unit Code");
    // A family's own read and write lists (each entry mergeable) in place of the standard ones;
    // both empty: the standard lists above.
    std::vector<int> readCommands;
    std::vector<int> writeCommands;

    // The families with the short command set: two dynamic variables, no user units, every unit
    // offered once, the low-flow cutoff by command 135.
    static OutputValuesProfile ShortCommandSet();
};

class CPageOutputValues : public CHartPage
{
    Q_OBJECT

public:
    enum ControlId : int
    {
        IDC_CALIBRATION_VALUE = 1335,
        IDC_CALIBRATION_UNIT = 1337,
        IDC_LOWER_LIMIT = 1260,
        IDC_LOWER_RANGE = 1378,
        IDC_UPPER_RANGE = 1155,
        IDC_UPPER_LIMIT = 1426,
        IDC_LIMITS_UNIT = 1257,
        IDC_FLOW = 1330,
        IDC_FLOW_UNIT = 1332,
        IDC_FLOW_STATUS = 1334,
        IDC_FLOW_STATUS_BYTE = 1340,
        IDC_ON = 1297,
        IDC_OFF = 1294,
        IDC_LFC_ON_VALUE = 1298,
        IDC_LFC_OFF_VALUE = 1295,
        IDC_DAMPING = 1399,
        IDC_COUNTER = 1119,
        IDC_COUNTER_UNIT = 1140,
        IDC_TEMPERATURE = 1341,
        IDC_TEMPERATURE_UNIT = 1342,
        IDC_TEMPERATURE_STATUS = 1345,
        IDC_TEMPERATURE_STATUS_BYTE = 1347,
        IDC_USER_UNIT_NAME = 1538,
        IDC_USER_UNIT_FACTOR = 1539,
        IDC_USER_UNIT_COUNTER_NAME = 1540,
        IDC_USER_UNIT_COUNTER_FACTOR = 1541,
        IDC_COUNTER_START = 1138,
        IDC_COUNTER_STOP = 1139,
        IDC_COUNTER_RESET = 1137,
        // Static controls.
        IDC_LFC_LABEL = 1207,
        IDC_LFC_ON_LABEL = 1299,
        IDC_LFC_OFF_LABEL = 1296,
        IDC_LFC_ON_PERCENT = 1461,
        IDC_LFC_OFF_PERCENT = 1462,
        IDC_RIGHT_SEPARATOR = 1542,
        IDC_RANGE_HEADER = 1200,
        IDC_MEASURED_HEADER = 1201,
        IDC_CALIBRATION_LABEL = 1202,
        IDC_OPERATION_LABEL = 1203,
        IDC_CALIBRATION_VALUE_LABEL = 1210,
        IDC_CALIBRATION_UNIT_LABEL = 1211,
        IDC_LOWER_LIMIT_LABEL = 1212,
        IDC_LOWER_RANGE_LABEL = 1213,
        IDC_UPPER_RANGE_LABEL = 1214,
        IDC_UPPER_LIMIT_LABEL = 1215,
        IDC_LIMITS_UNIT_LABEL = 1216,
        IDC_FLOW_LABEL = 1217,
        IDC_FLOW_UNIT_LABEL = 1218,
        IDC_FLOW_STATUS_LABEL = 1219,
        IDC_DAMPING_LABEL = 1220,
        IDC_DAMPING_UNIT = 1221,
        IDC_COUNTER_LABEL = 1222,
        IDC_COUNTER_UNIT_LABEL = 1223,
        IDC_TEMPERATURE_LABEL = 1224,
        IDC_TEMPERATURE_UNIT_LABEL = 1225,
        IDC_TEMPERATURE_STATUS_LABEL = 1226,
        IDC_USER_UNIT_GROUP = 1227,
        IDC_USER_UNIT_COUNTER_GROUP = 1228,
        IDC_USER_UNIT_NAME_LABEL = 1229,
        IDC_USER_UNIT_FACTOR_LABEL = 1230,
        IDC_USER_UNIT_COUNTER_NAME_LABEL = 1231,
        IDC_USER_UNIT_COUNTER_FACTOR_LABEL = 1232,
    };
    static constexpr int NoVariable = 255;
    static constexpr int TemperatureVariable = 7;

    CPageOutputValues(CHartDeviceModule* module, QWidget* parent,
                      const HartPageDescriptor& descriptor = StandardDescriptor(HartPageRole::OutputValues),
                      OutputValuesProfile profile = OutputValuesProfile());
    ~CPageOutputValues() override;

    int setData() override;

    void MapCommandFields() override;
    void UpdateAfterRead() override;
    BOOL UpdateBeforeWrite(std::vector<CHartCommand*>& moduleList) override;

    // Refills the flow, calibration, limits and counter unit lists for a flow type and reference
    // (negative: the document's), keeping the values shown; with preset the default units follow.
    void FillUnitCombos(int flowType, int flowReference, BOOL preset);
    // The unit lists of the HART 5 form for the device's flow type (-1: the document's).
    void FillHart5UnitCombos(int flowType);
    // Every flow-rate unit with a code into the three flow lists, mass and volume units once into
    // the counter's (families whose lists do not follow the flow type).
    void FillAllUnits();
    // Presets the unit lists from a flow unit (negative: the document's) and the totaliser unit
    // that belongs to it; only lists without a choice unless forced.
    void SelectDefaultUnits(int flowUnit, int flowType, int flowReference, BOOL force);
    // Hides the low-flow cutoff of a level meter.
    void UpdateLowFlowCutoffControls();
    // The state of a device variable from bits 4 to 6 of its status byte.
    static QString FormatVariableStatus(BOOL bit4, BOOL bit5, BOOL bit6, const QString& separator);
    void ShowVariableStatus(CHartCommand* command);
    void ShowDynamicVariables(CHartCommand* command);
    // Binds the user-unit fields of the device variables the flow settings name (read and write).
    void MapUserUnitFields();

    // The device variables of the flow and of the totaliser for a flow type and reference (255: none).
    static int FlowVariable(int flowType, int flowReference);
    static int TotalizerVariable(int flowType, int flowReference);
    // The totaliser unit that belongs to a flow unit code; -1 when none does.
    static int TotalizerUnitForFlowUnit(int flowUnit);

    CHartEdit* m_calibrationValue = nullptr;
    CHartComboBox* m_calibrationUnit = nullptr;
    CHartEdit* m_lowerLimit = nullptr;
    CHartEdit* m_lowerRange = nullptr;
    CHartEdit* m_upperRange = nullptr;
    CHartEdit* m_upperLimit = nullptr;
    CHartComboBox* m_limitsUnit = nullptr;
    CHartEdit* m_flow = nullptr;
    CHartComboBox* m_flowUnit = nullptr;
    QPlainTextEdit* m_flowStatus = nullptr;
    QLineEdit* m_flowStatusByte = nullptr;
    CHartCheckButton* m_lfcOn = nullptr;
    CHartCheckButton* m_lfcOff = nullptr;
    CHartEdit* m_lfcOnValue = nullptr;
    CHartEdit* m_lfcOffValue = nullptr;
    CHartEdit* m_damping = nullptr;
    CHartEdit* m_counter = nullptr;
    CHartComboBox* m_counterUnit = nullptr;
    CHartEdit* m_temperature = nullptr;
    CHartComboBox* m_temperatureUnit = nullptr;
    QPlainTextEdit* m_temperatureStatus = nullptr;
    QLineEdit* m_temperatureStatusByte = nullptr;
    CHartEdit* m_userUnitName = nullptr;
    CHartEdit* m_userUnitFactor = nullptr;
    CHartEdit* m_userUnitCounterName = nullptr;
    CHartEdit* m_userUnitCounterFactor = nullptr;
    QRadioButton* m_counterStart = nullptr;
    QRadioButton* m_counterStop = nullptr;
    QPushButton* m_counterReset = nullptr;

    void OnBnClickedLowFlowCutoffOn();
    void OnBnClickedLowFlowCutoffOff();
    // The cutoff switch with the profile's command.
    void SendLowFlowCutoff(const QString& state);
    void OnBnClickedCounterStart();
    void OnBnClickedCounterStop();
    void OnBnClickedCounterReset();

protected:
    void FillComboBoxes() override;
    void BindDataControls() override;
    void SetEditFilters() override;
    void BindCommandFields(CHartCommand& command, HartBindingList& bindings, bool readList, int occurrence) override;

private:
    void BuildLayout();
    void OnTimerDataAvailable();
    // The flow type or reference of the current device's named values (-1 without current device).
    int DocumentFlowSetting(const char* name);
    // The user-unit entry of a device variable in a list.
    void AddUserUnitItem(CHartComboBox* combo, int variable);
    // The value of a control of the linearisation page ("" when there is none).
    QString LinearizationValue(int controlId);

    OutputValuesProfile m_profile;
    CTraceLogger m_pageLogger;
    // "Unit System" of the last answered 144; -1 before one.
    int m_unitSystem = -1;
};

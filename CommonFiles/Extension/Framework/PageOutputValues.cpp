#include "PageOutputValues.h"

#include "HartButtonCommand.h"
#include "HartCheckButton.h"
#include "HartComboBox.h"
#include "HartDataTable.h"
#include "HartEdit.h"
#include "HartTextIds.h"
#include "MessageBeep.h"
#include "XMessageBox.h"
#include "TqsData.h"

#include <QFont>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

namespace
{
const QString kOutputValuesGroup = QStringLiteral("OutputValues");
const QString kLinearizationGroup = QStringLiteral("Linearization");

// Totaliser units of flow unit codes.
const struct
{
    std::initializer_list<int> flowUnits;
    int totalizerUnit;
} kTotalizerUnits[] = {
    {{15, 26, 27, 130}, 112}, {{16, 22, 136, 235}, 40}, {{17, 24, 138}, 41}, {{18, 30, 31, 137}, 42},
    {{19, 28, 29, 131}, 43},  {{70, 71, 72}, 60},        {{73, 74, 75, 76}, 61}, {{77, 78, 79}, 62},
    {{80, 81, 82, 83}, 63},   {{84, 85, 86}, 64},        {{87, 88}, 65},         {{121, 181, 182, 183}, 166},
    {{122, 175, 176}, 167},   {{123, 184, 185, 186}, 168}, {{132, 133, 134, 135}, 46}, {{178, 179, 180}, 171},
    {{187, 188, 189, 190}, 172},
};

QString OutputValuesScientific(CHartCommand& command, const char* field)
{
    // The value itself: its text is written in the operator's locale (a decimal comma in German).
    float value = 0.0f;
    if (!command.GetFloat(QLatin1String(field), &value))
        return QString();
    return QString::asprintf("%E", static_cast<double>(value));
}

void OutputValuesShowStatus(QPlainTextEdit* text, QLineEdit* byte, CHartCommand* command, const char* field)
{
    BYTE status = 0;
    if (!command || !command->GetInt8(QLatin1String(field), &status))
    {
        text->clear();
        byte->clear();
        return;
    }
    auto bit = [status](int n) { return (status & (1 << n)) == (1 << n) ? TRUE : FALSE; };
    text->setPlainText(CPageOutputValues::FormatVariableStatus(bit(4), bit(5), bit(6), QStringLiteral("\n")));
    byte->setText(QString::asprintf("0x%02x", status));
}
} // namespace

OutputValuesProfile OutputValuesProfile::ShortCommandSet()
{
    OutputValuesProfile profile;
    profile.thirdVariable = false;
    profile.userUnits = false;
    profile.flowTypeUnits = false;
    profile.cutoffCommand = 135;
    return profile;
}

CPageOutputValues::CPageOutputValues(CHartDeviceModule* module, QWidget* parent, const HartPageDescriptor& descriptor,
                                     OutputValuesProfile profile)
    : CHartPage(descriptor, module, parent), m_profile(std::move(profile)),
      m_pageLogger(CTraceLog::GetInstance()->GetLogger("CPageOutputValues", LOG_PARENT))
{
    BuildLayout();
    if (!m_profile.readCommands.empty() || !m_profile.writeCommands.empty())
    {
        for (int number : m_profile.readCommands)
            AddReadEntry(number, 1);
        for (int number : m_profile.writeCommands)
            AddWriteEntry(number, 1);
    }
    else
    {
        for (int number : {3, 14, 15, 134, 144})
            AddReadEntry(number, 1);
        if (m_profile.thirdVariable)
            AddReadEntry(191, 1);
        for (int i = 0; m_profile.userUnits && i < 7; ++i)
            AddReadEntry(247, 0);
        for (int number : {34, 44, 53})
            AddWriteEntry(number, 1);
        if (m_profile.thirdVariable)
            AddWriteEntry(53, 1);
        AddWriteEntry(135, 1);
        if (m_profile.userUnits)
        {
            AddWriteEntry(248, 0);
            AddWriteEntry(248, 0);
        }
    }
    connect(m_lfcOn, &QAbstractButton::clicked, this, &CPageOutputValues::OnBnClickedLowFlowCutoffOn);
    connect(m_lfcOff, &QAbstractButton::clicked, this, &CPageOutputValues::OnBnClickedLowFlowCutoffOff);
    connect(m_counterStart, &QAbstractButton::clicked, this, &CPageOutputValues::OnBnClickedCounterStart);
    connect(m_counterStop, &QAbstractButton::clicked, this, &CPageOutputValues::OnBnClickedCounterStop);
    connect(m_counterReset, &QAbstractButton::clicked, this, &CPageOutputValues::OnBnClickedCounterReset);
    m_messageMap.On(QStringLiteral("HART_TIMER_DATA_AVAILABLE"), [this](WPARAM, LPARAM) {
        OnTimerDataAvailable();
        return LRESULT(0);
    });
}

CPageOutputValues::~CPageOutputValues() = default;

void CPageOutputValues::BuildLayout()
{
    m_calibrationValue = NewEdit(IDC_CALIBRATION_VALUE, true);
    m_calibrationUnit = NewCombo(IDC_CALIBRATION_UNIT);
    m_calibrationUnit->setEnabled(false);
    m_lowerLimit = NewEdit(IDC_LOWER_LIMIT, true);
    m_lowerRange = NewEdit(IDC_LOWER_RANGE, true);
    m_upperRange = NewEdit(IDC_UPPER_RANGE, true);
    m_upperLimit = NewEdit(IDC_UPPER_LIMIT, true);
    m_limitsUnit = NewCombo(IDC_LIMITS_UNIT);
    m_limitsUnit->setEnabled(false);
    m_flow = NewEdit(IDC_FLOW, true);
    m_flowUnit = NewCombo(IDC_FLOW_UNIT);
    m_flowStatus = new QPlainTextEdit(this);
    m_flowStatusByte = new QLineEdit(this);
    m_lfcOn = new CHartCheckButton(QStringLiteral("Ein"), this);
    m_lfcOff = new CHartCheckButton(QStringLiteral("Aus"), this);
    m_lfcOnValue = NewEdit(IDC_LFC_ON_VALUE);
    m_lfcOffValue = NewEdit(IDC_LFC_OFF_VALUE);
    m_damping = NewEdit(IDC_DAMPING);
    m_counter = NewEdit(IDC_COUNTER, true);
    m_counterUnit = NewCombo(IDC_COUNTER_UNIT);
    m_temperature = NewEdit(IDC_TEMPERATURE, true);
    m_temperatureUnit = NewCombo(IDC_TEMPERATURE_UNIT);
    m_temperatureStatus = new QPlainTextEdit(this);
    m_temperatureStatusByte = new QLineEdit(this);
    m_userUnitName = NewEdit(IDC_USER_UNIT_NAME);
    m_userUnitFactor = NewEdit(IDC_USER_UNIT_FACTOR);
    m_userUnitCounterName = NewEdit(IDC_USER_UNIT_COUNTER_NAME);
    m_userUnitCounterFactor = NewEdit(IDC_USER_UNIT_COUNTER_FACTOR);
    m_counterStart = new QRadioButton(QStringLiteral("Start"), this);
    m_counterStop = new QRadioButton(QStringLiteral("Stop"), this);
    m_counterReset = new QPushButton(QStringLiteral("Rücksetzen"), this);
    m_counterReset->setAutoDefault(false);
    const struct
    {
        QWidget* widget;
        int id;
    } plain[] = {{m_flowStatus, IDC_FLOW_STATUS},
                 {m_flowStatusByte, IDC_FLOW_STATUS_BYTE},
                 {m_lfcOn, IDC_ON},
                 {m_lfcOff, IDC_OFF},
                 {m_temperatureStatus, IDC_TEMPERATURE_STATUS},
                 {m_temperatureStatusByte, IDC_TEMPERATURE_STATUS_BYTE},
                 {m_counterStart, IDC_COUNTER_START},
                 {m_counterStop, IDC_COUNTER_STOP},
                 {m_counterReset, IDC_COUNTER_RESET}};
    for (const auto& p : plain)
        Platform::SetControlId(p.widget, p.id);
    for (QPlainTextEdit* status : {m_flowStatus, m_temperatureStatus})
    {
        status->setReadOnly(true);
        status->setFixedHeight(3 * status->fontMetrics().lineSpacing() + 10);
    }
    for (QLineEdit* byte : {m_flowStatusByte, m_temperatureStatusByte})
    {
        byte->setReadOnly(true);
        byte->setMaximumWidth(byte->fontMetrics().horizontalAdvance(QStringLiteral("0x000")) + 16);
    }

    // Flow range: calibration and operation.
    auto* range = new QGridLayout;
    range->setColumnStretch(1, 1);
    range->setColumnStretch(4, 1);
    range->setColumnMinimumWidth(2, 16);
    range->addWidget(NewLabel(IDC_CALIBRATION_LABEL, QStringLiteral("Kalibrierung:")), 0, 0, 1, 2);
    range->addWidget(NewLabel(IDC_CALIBRATION_VALUE_LABEL, QStringLiteral("Endwert")), 1, 0);
    range->addWidget(m_calibrationValue, 1, 1);
    range->addWidget(NewLabel(IDC_CALIBRATION_UNIT_LABEL, QStringLiteral("Einheit")), 2, 0);
    range->addWidget(m_calibrationUnit, 2, 1);
    range->addWidget(NewLabel(IDC_OPERATION_LABEL, QStringLiteral("Betrieb:")), 0, 3, 1, 2);
    range->addWidget(NewLabel(IDC_LOWER_LIMIT_LABEL, QStringLiteral("untere Grenze")), 1, 3);
    range->addWidget(m_lowerLimit, 1, 4);
    range->addWidget(NewLabel(IDC_LOWER_RANGE_LABEL, QStringLiteral("Anfangswert")), 2, 3);
    range->addWidget(m_lowerRange, 2, 4);
    range->addWidget(NewLabel(IDC_UPPER_RANGE_LABEL, QStringLiteral("Endwert")), 3, 3);
    range->addWidget(m_upperRange, 3, 4);
    range->addWidget(NewLabel(IDC_UPPER_LIMIT_LABEL, QStringLiteral("obere Grenze")), 4, 3);
    range->addWidget(m_upperLimit, 4, 4);
    range->addWidget(NewLabel(IDC_LIMITS_UNIT_LABEL, QStringLiteral("Einheit")), 5, 3);
    range->addWidget(m_limitsUnit, 5, 4);

    // Measured values: flow with the low-flow cutoff and damping on the left, counter and
    // temperature on the right.
    auto* flow = new QGridLayout;
    flow->setColumnStretch(1, 1);
    flow->addWidget(NewLabel(IDC_FLOW_LABEL, QStringLiteral("Durchfluss")), 0, 0);
    flow->addWidget(m_flow, 0, 1, 1, 3);
    flow->addWidget(NewLabel(IDC_FLOW_UNIT_LABEL, QStringLiteral("Einheit")), 1, 0);
    flow->addWidget(m_flowUnit, 1, 1, 1, 3);
    flow->addWidget(NewLabel(IDC_FLOW_STATUS_LABEL, QStringLiteral("Status")), 2, 0, Qt::AlignTop);
    flow->addWidget(m_flowStatus, 2, 1, 1, 2);
    flow->addWidget(m_flowStatusByte, 2, 3, Qt::AlignTop);
    flow->addWidget(NewLabel(IDC_LFC_LABEL, QStringLiteral("Schleichmenge in %:")), 3, 0);
    auto* lfcButtons = new QHBoxLayout;
    lfcButtons->addWidget(m_lfcOn);
    lfcButtons->addWidget(m_lfcOff);
    lfcButtons->addStretch(1);
    flow->addLayout(lfcButtons, 3, 1, 1, 3);
    flow->addWidget(NewLabel(IDC_LFC_ON_LABEL, QStringLiteral("Einschaltwert")), 4, 0);
    flow->addWidget(m_lfcOnValue, 4, 1, 1, 2);
    flow->addWidget(NewLabel(IDC_LFC_ON_PERCENT, QStringLiteral("%")), 4, 3);
    flow->addWidget(NewLabel(IDC_LFC_OFF_LABEL, QStringLiteral("Ausschaltwert")), 5, 0);
    flow->addWidget(m_lfcOffValue, 5, 1, 1, 2);
    flow->addWidget(NewLabel(IDC_LFC_OFF_PERCENT, QStringLiteral("%")), 5, 3);
    flow->addWidget(NewLabel(IDC_DAMPING_LABEL, QStringLiteral("Zeitkonstante")), 6, 0);
    flow->addWidget(m_damping, 6, 1, 1, 2);
    flow->addWidget(NewLabel(IDC_DAMPING_UNIT, QStringLiteral("s")), 6, 3);

    auto* counter = new QGridLayout;
    counter->setColumnStretch(1, 1);
    counter->addWidget(NewLabel(IDC_COUNTER_LABEL, QStringLiteral("Zähler")), 0, 0);
    counter->addWidget(m_counter, 0, 1, 1, 2);
    counter->addWidget(NewLabel(IDC_COUNTER_UNIT_LABEL, QStringLiteral("Einheit")), 1, 0);
    counter->addWidget(m_counterUnit, 1, 1, 1, 2);
    auto* counterButtons = new QHBoxLayout;
    counterButtons->addWidget(m_counterStart);
    counterButtons->addWidget(m_counterStop);
    counterButtons->addWidget(m_counterReset);
    counterButtons->addStretch(1);
    counter->addLayout(counterButtons, 2, 1, 1, 2);
    counter->addWidget(NewLabel(IDC_TEMPERATURE_LABEL, QStringLiteral("Elektronik Temperatur")), 3, 0);
    counter->addWidget(m_temperature, 3, 1, 1, 2);
    counter->addWidget(NewLabel(IDC_TEMPERATURE_UNIT_LABEL, QStringLiteral("Einheit")), 4, 0);
    counter->addWidget(m_temperatureUnit, 4, 1, 1, 2);
    counter->addWidget(NewLabel(IDC_TEMPERATURE_STATUS_LABEL, QStringLiteral("Status")), 5, 0, Qt::AlignTop);
    counter->addWidget(m_temperatureStatus, 5, 1);
    counter->addWidget(m_temperatureStatusByte, 5, 2, Qt::AlignTop);
    counter->setRowStretch(6, 1);

    auto* measured = new QHBoxLayout;
    measured->addLayout(flow, 1);
    measured->addSpacing(12);
    measured->addLayout(counter, 1);

    auto* main = new QVBoxLayout;
    main->addWidget(NewHeading(IDC_RANGE_HEADER, QStringLiteral("Messbereich")));
    main->addWidget(NewSeparator(IDC_SEPARATOR_1));
    main->addLayout(range);
    main->addWidget(NewHeading(IDC_MEASURED_HEADER, QStringLiteral("Messwert")));
    main->addWidget(NewSeparator(IDC_SEPARATOR_2));
    main->addLayout(measured);

    // The right strip: the user-defined units.
    auto userGroup = [this](int groupId, const char* title, int nameLabel, CHartEdit* name, int factorLabel,
                            CHartEdit* factor) {
        QGroupBox* group = NewGroup(groupId, QString::fromUtf8(title));
        auto* grid = new QGridLayout(group);
        grid->setColumnStretch(1, 1);
        grid->addWidget(NewLabel(nameLabel, QStringLiteral("Name")), 0, 0);
        grid->addWidget(name, 0, 1);
        grid->addWidget(NewLabel(factorLabel, QStringLiteral("Faktor")), 1, 0);
        grid->addWidget(factor, 1, 1);
        return group;
    };
    auto* right = new QHBoxLayout;
    right->addWidget(userGroup(IDC_USER_UNIT_GROUP, "Benutzerdefinierte Einheit (Dfl.)", IDC_USER_UNIT_NAME_LABEL,
                               m_userUnitName, IDC_USER_UNIT_FACTOR_LABEL, m_userUnitFactor));
    right->addWidget(userGroup(IDC_USER_UNIT_COUNTER_GROUP, "Benutzerdefinierte Einheit (Zähler)",
                               IDC_USER_UNIT_COUNTER_NAME_LABEL, m_userUnitCounterName,
                               IDC_USER_UNIT_COUNTER_FACTOR_LABEL, m_userUnitCounterFactor));

    // The user-defined units below the measured values, split off by a line.
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    Platform::SetControlId(line, IDC_RIGHT_SEPARATOR);

    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(9, 9, 9, 9);
    page->addLayout(main);
    if (m_profile.hart5Units || !m_profile.userUnits)
    {
        // No user-defined units: their strip is not shown.
        line->hide();
        for (int id : {IDC_USER_UNIT_GROUP, IDC_USER_UNIT_COUNTER_GROUP})
            if (QWidget* group = Platform::FindControl(this, id))
            {
                right->removeWidget(group);
                group->hide();
            }
        delete right;
    }
    else
    {
        page->addWidget(line);
        page->addLayout(right);
    }
    page->addStretch(1);
}

void CPageOutputValues::FillComboBoxes()
{
    // What a family does not have stays hidden (the combo boxes have their twins by now).
    if (!m_profile.thirdVariable)
        ShowControls({IDC_FLOW_STATUS, IDC_FLOW_STATUS_BYTE, IDC_FLOW_STATUS_LABEL, IDC_TEMPERATURE, IDC_TEMPERATURE_UNIT,
                      IDC_TEMPERATURE_STATUS, IDC_TEMPERATURE_STATUS_BYTE, IDC_TEMPERATURE_LABEL,
                      IDC_TEMPERATURE_UNIT_LABEL, IDC_TEMPERATURE_STATUS_LABEL, IDC_LFC_ON_PERCENT, IDC_LFC_OFF_PERCENT,
                      IDC_DAMPING_UNIT},
                     false);
    if (!m_profile.userUnits)
        ShowControls({IDC_USER_UNIT_GROUP, IDC_USER_UNIT_COUNTER_GROUP}, false);
    if (!m_profile.flowTypeUnits)
        FillAllUnits();
    FillUnitCombos(-1, -1, FALSE);
    CHartDataTable units;
    LoadUnitTable(units, QStringLiteral("Key_MDB_Factor_UTemperature"), QString(), FALSE, QStringLiteral("Id"));
    units.FillComboBox(m_temperatureUnit);
    // The device's "LFC" 1 selects On, 0 selects Off.
    m_lfcOn->SetValueStrings(QStringLiteral("1"), QStringLiteral("0"));
    m_lfcOff->SetValueStrings(QStringLiteral("0"), QStringLiteral("1"));
}

void CPageOutputValues::BindDataControls()
{
    const struct
    {
        CHartControl* control;
        const QString& group;
        const char* name;
    } keys[] = {
        {m_flowUnit, kOutputValuesGroup, "FlowUnit"},
        {m_lfcOn, kOutputValuesGroup, "LfcOn"},
        {m_lfcOff, kOutputValuesGroup, "LfcOff"},
        {m_lfcOnValue, kOutputValuesGroup, "LfcOnValue"},
        {m_lfcOffValue, kOutputValuesGroup, "LfcOffValue"},
        {m_damping, kOutputValuesGroup, "TimeConstant"},
        {m_counterUnit, kOutputValuesGroup, "CounterUnit"},
        {m_temperatureUnit, kOutputValuesGroup, "ElectronicTemperatureUnit"},
        {m_userUnitName, kLinearizationGroup, "UserUnitName"},
        {m_userUnitFactor, kLinearizationGroup, "UserUnitFactor"},
        {m_userUnitCounterName, kLinearizationGroup, "UserUnitCounterName"},
        {m_userUnitCounterFactor, kLinearizationGroup, "UserUnitCounterFactor"},
    };
    for (const auto& key : keys)
        if (((m_profile.userUnits && !m_profile.hart5Units) || &key.group != &kLinearizationGroup) &&
            (m_profile.thirdVariable || key.control != m_temperatureUnit))
            AddDataBoundControl(key.control, DataKey(key.group, QLatin1String(key.name)));
}

void CPageOutputValues::SetEditFilters()
{
    for (CHartEdit* factor : {m_userUnitFactor, m_userUnitCounterFactor})
    {
        factor->SetNumericDecimal(true, true);
        factor->SetAllowedChars(QStringLiteral("0123456789+-,.eE"));
    }
}

void CPageOutputValues::BindCommandFields(CHartCommand& command, HartBindingList& bindings, bool readList,
                                          int occurrence)
{
    auto bind = [&](CHartControl* control, const char* field, int keepEditable = 0) {
        Bind(bindings, control, QLatin1String(field), keepEditable);
    };
    if (readList)
        switch (command.number)
        {
        case 3:
            bind(m_flow, "PV Value");
            bind(m_flowUnit, "PV Unit Code");
            bind(m_counter, "SV Value");
            bind(m_counterUnit, "SV Unit Code");
            if (m_profile.thirdVariable)
            {
                bind(m_temperature, "TV Value");
                bind(m_temperatureUnit, "TV Unit Code");
            }
            break;
        case 14:
            bind(m_lowerLimit, "PV Lower Sensor Limit");
            bind(m_upperLimit, "PV Upper Sensor Limit");
            break;
        case 15:
            bind(m_lowerRange, "PV Lower Range Value");
            bind(m_upperRange, "PV Upper Range Value");
            bind(m_limitsUnit, "PV Unit Code");
            bind(m_damping, "PV Damping Value");
            break;
        case 134:
            bind(m_lfcOn, "LFC");
            bind(m_lfcOff, "LFC", 1);
            bind(m_lfcOnValue, "LFC On Percent");
            bind(m_lfcOffValue, "LFC Off Percent");
            break;
        case 144:
            bind(m_calibrationValue, "FS Calibration Value");
            Bind(bindings, m_calibrationUnit, m_profile.calibrationUnitField);
            break;
        default: break; // 191 and 247: status and user units are bound elsewhere
        }
    else
        switch (command.number)
        {
        case 34: bind(m_damping, "PV Damping Value"); break;
        case 44: bind(m_flowUnit, "PV Unit"); break;
        case 53:
        {
            const int k = occurrence + 1;
            BindFixed(bindings, QStringLiteral("Variable Code"), QString::number(k));
            if (k == 1)
                bind(m_counterUnit, "Unit Code");
            else if (k == 2)
                bind(m_temperatureUnit, "Unit Code");
            else
            {
                bind(nullptr, "Unit Code");
                m_pageLogger.Error("wrong unitCodeIdx=%d for CMD 53", k);
            }
            break;
        }
        case 135:
            // Command 135 has no "LFC": a changed On button only makes the percentages go out.
            bind(m_lfcOn, "LFC");
            bind(m_lfcOnValue, "LFC On Percent");
            bind(m_lfcOffValue, "LFC Off Percent");
            break;
        default: break;
        }
}

void CPageOutputValues::MapCommandFields()
{
    CHartPage::MapCommandFields();
    MapUserUnitFields();
}

int CPageOutputValues::FlowVariable(int flowType, int flowReference)
{
    switch (flowType)
    {
    case 1: return flowReference == 0 ? 1 : 0;
    case 2: return 2;
    case 3: return 3;
    default: return NoVariable;
    }
}

int CPageOutputValues::TotalizerVariable(int flowType, int flowReference)
{
    switch (flowType)
    {
    case 1: return flowReference == 0 ? 5 : 4;
    case 2: return 6;
    default: return NoVariable;
    }
}

int CPageOutputValues::TotalizerUnitForFlowUnit(int flowUnit)
{
    for (const auto& entry : kTotalizerUnits)
        if (std::find(entry.flowUnits.begin(), entry.flowUnits.end(), flowUnit) != entry.flowUnits.end())
            return entry.totalizerUnit;
    return -1;
}

int CPageOutputValues::DocumentFlowSetting(const char* name)
{
    CTqsTransmitterData* values = CurrentDeviceValues();
    if (!values)
        return -1;
    return values->GetText(DataKey(kLinearizationGroup, QLatin1String(name))).toInt();
}

void CPageOutputValues::MapUserUnitFields()
{
    // Before the module has loaded the command copies there is nothing to bind yet.
    if (GetReadCount() == 0 && GetWriteCount() == 0)
        return;
    if (!ListsMatch())
    {
        Controls::MessageBeep(MB_ICONERROR);
        return;
    }
    int flowVariable = NoVariable;
    int totalizerVariable = NoVariable;
    if (CurrentDeviceValues())
    {
        const int flowType = DocumentFlowSetting("FlowType");
        const int flowReference = DocumentFlowSetting("FlowReference");
        flowVariable = FlowVariable(flowType, flowReference);
        totalizerVariable = TotalizerVariable(flowType, flowReference);
    }
    const QString transaction = QString::number(m_profile.userUnitTransaction);
    int variable = 0;
    for (int i = 0; i < GetReadCount(); ++i)
    {
        CHartCommand* command = GetReadCommand(i);
        HartBindingList* bindings = GetReadBindings(i);
        if (!command || !bindings || GetReadEntries()[i].number != 247)
            continue;
        command->SetInt8(QStringLiteral("Transaction Number"), static_cast<BYTE>(m_profile.userUnitTransaction), TRUE);
        command->SetInt8(QStringLiteral("Device Variable Code"), static_cast<BYTE>(variable), TRUE);
        bindings->clear();
        if (variable == flowVariable)
        {
            Bind(*bindings, m_userUnitName, QStringLiteral("User Defined Unit Name"));
            Bind(*bindings, m_userUnitFactor, QStringLiteral("User Defined Unit Conversion Factor"));
        }
        else if (variable == totalizerVariable)
        {
            Bind(*bindings, m_userUnitCounterName, QStringLiteral("User Defined Unit Name"));
            Bind(*bindings, m_userUnitCounterFactor, QStringLiteral("User Defined Unit Conversion Factor"));
        }
        ++variable;
    }
    int written = 0;
    for (int i = 0; i < GetWriteCount(); ++i)
    {
        CHartCommand* command = GetWriteCommand(i);
        HartBindingList* bindings = GetWriteBindings(i);
        if (!command || !bindings || GetWriteEntries()[i].number != 248)
            continue;
        const bool flow = written++ == 0;
        const int target = flow ? flowVariable : totalizerVariable;
        bindings->clear();
        BindFixed(*bindings, QStringLiteral("Transaction Number"), transaction);
        BindFixed(*bindings, QStringLiteral("Device Variable Code"), QString::number(target));
        // The copy carries them too: a write collected already goes out with the new settings.
        command->SetInt8(QStringLiteral("Transaction Number"), static_cast<BYTE>(m_profile.userUnitTransaction), TRUE);
        command->SetInt8(QStringLiteral("Device Variable Code"), static_cast<BYTE>(target), TRUE);
        Bind(*bindings, flow ? m_userUnitName : m_userUnitCounterName, QStringLiteral("User Defined Unit Name"));
        Bind(*bindings, flow ? m_userUnitFactor : m_userUnitCounterFactor,
             QStringLiteral("User Defined Unit Conversion Factor"));
    }
}

void CPageOutputValues::AddUserUnitItem(CHartComboBox* combo, int variable)
{
    if (variable < 0 || variable >= 7)
        return;
    const HartTextIds& ids = GetHartTextIds();
    if (ids.variableNames[variable] < 0)
        return;
    combo->AddItem(240 + variable, -1,
                   HartText(ids.userDefinedUnit) + QStringLiteral(" (") + HartText(ids.variableNames[variable]) +
                       QLatin1Char(')'));
}

void CPageOutputValues::FillHart5UnitCombos(int flowType)
{
    if (flowType < 0)
        flowType = DocumentFlowSetting("FlowType");
    CHartComboBox* flowCombos[] = {m_flowUnit, m_calibrationUnit, m_limitsUnit};
    const QString plain = QStringLiteral("[$TABLE].[$IDX_FIELD]>=0");
    QString flowFilter = plain;
    QStringList counterTables = {QStringLiteral("Key_MDB_Factor_UMass"), QStringLiteral("Key_MDB_Factor_UVolume")};
    if (flowType == 1)
    {
        flowFilter += QStringLiteral(" AND [$TABLE].[FlowType]=\"V\"");
        counterTables = {QStringLiteral("Key_MDB_Factor_UVolume")};
    }
    else if (flowType == 2)
    {
        flowFilter += QStringLiteral(" AND [$TABLE].[FlowType]=\"M\"");
        counterTables = {QStringLiteral("Key_MDB_Factor_UMass")};
    }
    // Each list keeps the unit it shows where that unit is still offered.
    CHartDataTable units;
    LoadUnitTable(units, QStringLiteral("Key_MDB_Factor_UFlowRate"), flowFilter);
    units.FillComboBox(flowCombos[0]);
    units.Clear();
    LoadUnitTable(units, QStringLiteral("Key_MDB_Factor_UFlowRate"), plain);
    units.FillComboBox(flowCombos[1]);
    units.FillComboBox(flowCombos[2]);
    units.Clear();
    for (const QString& table : counterTables)
        LoadUnitTable(units, table, plain, TRUE, QStringLiteral("Id"));
    units.FillComboBox(m_counterUnit);
}

void CPageOutputValues::FillAllUnits()
{
    CHartDataTable units;
    LoadUnitTable(units, QStringLiteral("Key_MDB_Factor_UFlowRate"), QString());
    for (CHartComboBox* combo : {m_flowUnit, m_calibrationUnit, m_limitsUnit})
        units.FillComboBox(combo);
    // Mass and volume units for the counter, each once.
    CHartDataTable counterUnits;
    LoadUnitTable(counterUnits, QStringLiteral("Key_MDB_Factor_UMass"), QString(), FALSE, QStringLiteral("Id"));
    LoadUnitTable(counterUnits, QStringLiteral("Key_MDB_Factor_UVolume"), QString(), TRUE, QStringLiteral("Id"));
    counterUnits.RemoveDuplicates();
    counterUnits.FillComboBox(m_counterUnit);
}

void CPageOutputValues::FillUnitCombos(int flowType, int flowReference, BOOL preset)
{
    if (m_profile.hart5Units)
    {
        FillHart5UnitCombos(flowType);
        return;
    }
    // A family whose lists do not follow the flow type filled them once.
    if (!m_profile.flowTypeUnits)
        return;
    if (flowType < 0)
        flowType = DocumentFlowSetting("FlowType");
    if (flowReference < 0)
        flowReference = DocumentFlowSetting("FlowReference");
    CHartComboBox* flowCombos[] = {m_flowUnit, m_calibrationUnit, m_limitsUnit};
    QString shown[3];
    for (int i = 0; i < 3; ++i)
    {
        shown[i] = flowCombos[i]->GetGuiValue();
        flowCombos[i]->ResetContent();
    }
    const QString counterShown = m_counterUnit->GetGuiValue();
    m_counterUnit->ResetContent();
    if (flowType <= 0)
        return;
    const QString normVolume = QStringLiteral(" AND ([$TABLE].[IsNormVolume]=") +
                               (flowReference == 0 ? QStringLiteral("true") : QStringLiteral("false")) +
                               QLatin1Char(')');
    QString filter = QStringLiteral("([$TABLE].[$IDX_FIELD]>=0)");
    switch (flowType)
    {
    case 1: filter += QStringLiteral(" AND ([$TABLE].[FlowType]=\"V\")") + normVolume; break;
    case 2: filter += QStringLiteral(" AND ([$TABLE].[FlowType]=\"M\")"); break;
    case 3:
        filter += QStringLiteral(" AND ([$TABLE].[FlowType]=\"\" OR [$TABLE].[FlowType] IS NULL)"
                                 " AND ([$TABLE].[Aggregate]=\"\" OR [$TABLE].[Aggregate] IS NULL)"
                                 " AND ([$TABLE].[$IDX_FIELD]<>") +
                  QString::number(m_profile.levelExcludedUnit) + QLatin1Char(')');
        break;
    default: return;
    }
    CHartDataTable units;
    LoadUnitTable(units, QStringLiteral("Key_MDB_Factor_UFlowRate"), filter);
    if (flowType == 1)
    {
        // Standard volume units for the standard reference, all others for the operating one.
        CHartDataTable kept;
        for (int i = 0; i < units.GetCount(); ++i)
            if ((m_profile.standardVolumeCodes.count(units.GetAt(i).idx) > 0) == (flowReference == 0))
                kept.AddEntry(units.GetAt(i));
        units = kept;
    }
    const int flowVariable = FlowVariable(flowType, flowReference);
    for (int i = 0; i < 3; ++i)
    {
        units.FillComboBox(flowCombos[i]);
        AddUserUnitItem(flowCombos[i], flowVariable);
        flowCombos[i]->SetGuiValue(shown[i]);
    }
    units.Clear();
    const QString plain = QStringLiteral("([$TABLE].[$IDX_FIELD]>=0)");
    bool counterTable = true;
    if (flowType == 1)
        LoadUnitTable(units, QStringLiteral("Key_MDB_Factor_UVolume"), plain + normVolume, FALSE, QStringLiteral("Id"));
    else if (flowType == 2)
        LoadUnitTable(units, QStringLiteral("Key_MDB_Factor_UMass"), plain, FALSE, QStringLiteral("Id"));
    else
        counterTable = false;
    if (counterTable)
    {
        units.FillComboBox(m_counterUnit);
        AddUserUnitItem(m_counterUnit, TotalizerVariable(flowType, flowReference));
        m_counterUnit->SetGuiValue(counterShown);
    }
    MapUserUnitFields();
    if (preset)
        SelectDefaultUnits(-1, flowType, flowReference, FALSE);
}

void CPageOutputValues::SelectDefaultUnits(int flowUnit, int flowType, int flowReference, BOOL force)
{
    QString flowUnitText;
    if (flowUnit < 0)
    {
        if (CTqsTransmitterData* values = CurrentDeviceValues())
            flowUnitText = values->GetText(DataKey(kLinearizationGroup, QStringLiteral("FlowUnit")));
    }
    else
        flowUnitText = QString::number(flowUnit);
    int totalizerUnit = -1;
    switch (flowType)
    {
    case 1: totalizerUnit = flowReference == 0 ? 167 : 41; break;
    case 2: totalizerUnit = 61; break;
    case 3: totalizerUnit = 45; break;
    default: break;
    }
    bool changed = false;
    if (!flowUnitText.isEmpty())
    {
        for (CHartComboBox* combo : {m_flowUnit, m_calibrationUnit, m_limitsUnit})
            if (force || !combo->HasSelection())
            {
                combo->SetGuiValue(flowUnitText);
                changed = true;
            }
        bool isNumber = false;
        const int code = flowUnitText.toInt(&isNumber);
        if (const int listed = isNumber ? TotalizerUnitForFlowUnit(code) : -1; listed >= 0)
            totalizerUnit = listed;
    }
    if (totalizerUnit >= 0 && (force || !m_counterUnit->HasSelection()))
    {
        m_counterUnit->SetGuiValue(QString::number(totalizerUnit));
        changed = true;
    }
    if (changed)
        SaveToData(GetTqsData());
}

void CPageOutputValues::UpdateLowFlowCutoffControls()
{
    const bool level = m_module && m_module->IsLevelMeter() == 1;
    ShowControls({IDC_ON, IDC_OFF, IDC_LFC_ON_VALUE, IDC_LFC_OFF_VALUE, IDC_LFC_LABEL, IDC_LFC_ON_LABEL,
                  IDC_LFC_OFF_LABEL},
                 !level);
}

QString CPageOutputValues::FormatVariableStatus(BOOL bit4, BOOL bit5, BOOL bit6, const QString& separator)
{
    const int bits = (bit6 ? 4 : 0) | (bit5 ? 2 : 0) | (bit4 ? 1 : 0);
    switch (bits)
    {
    case 0: return QStringLiteral("start up");
    case 1: return QStringLiteral("bad") + separator + QStringLiteral("module failure");
    case 2: return QStringLiteral("bad") + separator + QStringLiteral("sensor failure");
    case 3: return QStringLiteral("bad") + separator + QStringLiteral("configuration failure");
    case 4: return QStringLiteral("bad") + separator + QStringLiteral("non specific failure");
    case 5: return QStringLiteral("uncertain") + separator + QStringLiteral("substitute");
    case 6: return QStringLiteral("uncertain") + separator + QStringLiteral("reduced accuracy");
    default: return QStringLiteral("good");
    }
}

void CPageOutputValues::ShowVariableStatus(CHartCommand* command)
{
    if (!command || command->number != 191)
    {
        for (CHartEdit* edit : {m_flow, m_temperature})
            edit->SetReadValue(QString());
        OutputValuesShowStatus(m_flowStatus, m_flowStatusByte, nullptr, "PV Status");
        OutputValuesShowStatus(m_temperatureStatus, m_temperatureStatusByte, nullptr, "TV Status");
        return;
    }
    OutputValuesShowStatus(m_flowStatus, m_flowStatusByte, command, "PV Status");
    OutputValuesShowStatus(m_temperatureStatus, m_temperatureStatusByte, command, "TV Status");
    m_temperature->SetReadValue(OutputValuesScientific(*command, "TV"));
    if (m_profile.hart5Units)
        m_flow->SetReadValue(OutputValuesScientific(*command, "PV"));
}

void CPageOutputValues::ShowDynamicVariables(CHartCommand* command)
{
    const bool present = command && command->number == 3;
    if (!m_profile.thirdVariable)
    {
        // Without an electronics temperature the values show as the command gives them.
        QString flow, counter;
        if (command)
        {
            command->GetValueText(QStringLiteral("PV Value"), flow);
            command->GetValueText(QStringLiteral("SV Value"), counter);
        }
        m_flow->SetReadValue(flow);
        m_counter->SetReadValue(counter);
        return;
    }
    m_flow->SetReadValue(present ? OutputValuesScientific(*command, "PV Value") : QString());
    m_temperature->SetReadValue(present ? OutputValuesScientific(*command, "TV Value") : QString());
    m_counter->SetReadValue(present ? OutputValuesScientific(*command, "SV Value") : QString());
}

void CPageOutputValues::OnTimerDataAvailable()
{
    CHartCommand first;
    CHartCommand second;
    ShowDynamicVariables(ReadTimerCommand(0, first) ? &first : nullptr);
    if (m_profile.thirdVariable)
        ShowVariableStatus(ReadTimerCommand(1, second) ? &second : nullptr);
}

void CPageOutputValues::UpdateAfterRead()
{
    // The unit system of the last read that answered 144: a failed read keeps the unit lists.
    CHartCommand* calibration = FindCommand(144, TRUE);
    BYTE unitSystem = 0;
    if (calibration && calibration->number == 144 && !calibration->HasError() &&
        calibration->GetInt8(QStringLiteral("Unit System"), &unitSystem))
        m_unitSystem = unitSystem;
    FillUnitCombos(m_unitSystem, -1, FALSE);
    CHartPage::UpdateAfterRead();
    UpdateLowFlowCutoffControls();
    if (m_profile.thirdVariable)
        ShowVariableStatus(FindCommand(191, TRUE));
    ShowDynamicVariables(FindCommand(3, TRUE));
}

QString CPageOutputValues::LinearizationValue(int controlId)
{
    CHartPage* page = m_module ? m_module->GetRolePage(HartPageRole::Linearization) : nullptr;
    auto* control = page ? dynamic_cast<CHartControl*>(Platform::FindControl(page, controlId)) : nullptr;
    if (!control)
        return QString();
    const QString value = control->GetGuiValue();
    return value.isNull() ? QStringLiteral("") : value;
}

BOOL CPageOutputValues::UpdateBeforeWrite(std::vector<CHartCommand*>& moduleList)
{
    if (!CHartPage::UpdateBeforeWrite(moduleList))
        return FALSE;
    // The unit writes of the HART 5 form, and the counter unit of a family without flow-type
    // units, go out as bound (fixed variable codes).
    if (m_profile.hart5Units || !m_profile.flowTypeUnits)
        return TRUE;
    std::vector<CHartCommand*> unitWrites;
    for (CHartCommand* command : moduleList)
        if (command && command->number == 53)
            unitWrites.push_back(command);
    if (!unitWrites.empty() && !m_module)
    {
        m_pageLogger.Error("no pModule");
        return FALSE;
    }
    // The linearisation page's current choice; without that page, the stored flow settings.
    QString flowType = LinearizationValue(m_profile.linearizationFlowTypeId);
    QString reference = LinearizationValue(m_profile.linearizationFlowReferenceId);
    if (flowType.isNull())
        flowType = QString::number(DocumentFlowSetting("FlowType"));
    if (reference.isNull())
        reference = QString::number(DocumentFlowSetting("FlowReference"));
    const int totalizerVariable = flowType == QLatin1String("2")   ? 6
                                  : flowType == QLatin1String("1") ? (reference == QLatin1String("0") ? 5 : 4)
                                                                   : NoVariable;
    const QString temperatureUnit = m_temperatureUnit->GetGuiValue();
    const QString counterUnit = m_counterUnit->GetGuiValue();
    for (CHartCommand* command : unitWrites)
    {
        QString unit;
        if (!command->GetValueText(QStringLiteral("Unit Code"), unit))
        {
            m_pageLogger.Error("could not find field '%s' in command #%d", "Unit Code", command->number);
            continue;
        }
        if (unit == temperatureUnit)
            command->SetInt8(QStringLiteral("Variable Code"), TemperatureVariable, TRUE);
        else if (unit == counterUnit && totalizerVariable != NoVariable)
            command->SetInt8(QStringLiteral("Variable Code"), static_cast<BYTE>(totalizerVariable), TRUE);
        else if (unit == counterUnit)
        {
            // Without a volume or mass flow there is no totaliser: variable 0 would be the flow.
            m_pageLogger.Error("no totalizer for flow type '%s': unit %s of CMD #%d not written",
                               qPrintable(flowType), qPrintable(unit), command->number);
            moduleList.erase(std::remove(moduleList.begin(), moduleList.end(), command), moduleList.end());
        }
        else
            m_pageLogger.Error("unit code '%s' of CMD #%d matches neither unit", qPrintable(unit), command->number);
    }
    // Also without unit writes: a user unit of no device variable (255) is never sent.
    MapUserUnitFields();
    moduleList.erase(std::remove_if(moduleList.begin(), moduleList.end(),
                                    [](CHartCommand* command) {
                                        if (!command || command->number != 248)
                                            return false;
                                        BYTE variable = NoVariable;
                                        return !command->GetInt8(QStringLiteral("Device Variable Code"), &variable) ||
                                               variable == NoVariable;
                                    }),
                     moduleList.end());
    return TRUE;
}

int CPageOutputValues::setData()
{
    if (!m_module)
        return FALSE;
    FillUnitCombos(-1, -1, FALSE);
    LoadToGui(GetTqsData());
    ApplyAccessLevel(GetTqsData(), this);
    UpdateLowFlowCutoffControls();
    for (QPlainTextEdit* status : {m_flowStatus, m_temperatureStatus})
        status->setReadOnly(true);
    for (QLineEdit* byte : {m_flowStatusByte, m_temperatureStatusByte})
        byte->setReadOnly(true);
    if (CTqsData* document = GetTqsData(); document && document->m_Commission.WriteProtected)
        SetReadOnly(TRUE);
    return TRUE;
}

void CPageOutputValues::SendLowFlowCutoff(const QString& state)
{
    if (m_profile.cutoffCommand != 135)
    {
        CHartButtonCommand::Send(m_module, m_profile.cutoffCommand, {{QStringLiteral("LFC"), state}}, this);
        return;
    }
    // The percentages go as the page shows them: an empty one would set the device's value to 0.
    const QString on = m_lfcOnValue->GetGuiValue();
    const QString off = m_lfcOffValue->GetGuiValue();
    if (on.trimmed().isEmpty() || off.trimmed().isEmpty())
    {
        XMessageBox(this, HartText(GetHartTextIds().lowFlowCutoffValuesMissing), HartText(GetHartTextIds().error),
                    MB_OK | MB_ICONERROR);
        return;
    }
    CHartButtonCommand::Send(m_module, 135,
                             {{QStringLiteral("LFC"), state},
                              {QStringLiteral("LFC On Percent"), on},
                              {QStringLiteral("LFC Off Percent"), off}},
                             this);
}

void CPageOutputValues::OnBnClickedLowFlowCutoffOn()
{
    m_lfcOn->setChecked(true);
    m_lfcOff->setChecked(false);
    SendLowFlowCutoff(QStringLiteral("1"));
}

void CPageOutputValues::OnBnClickedLowFlowCutoffOff()
{
    m_lfcOff->setChecked(true);
    m_lfcOn->setChecked(false);
    SendLowFlowCutoff(QStringLiteral("0"));
}

void CPageOutputValues::OnBnClickedCounterStart()
{
    CHartButtonCommand::Send(m_module, 136, {{QStringLiteral("Counter Control"), QStringLiteral("1")}}, this);
}

void CPageOutputValues::OnBnClickedCounterStop()
{
    CHartButtonCommand::Send(m_module, 136, {{QStringLiteral("Counter Control"), QStringLiteral("0")}}, this);
}

void CPageOutputValues::OnBnClickedCounterReset() { CHartButtonCommand::Send(m_module, 137, {}, this); }

/*
 * Builds a device page in German that shows a transmitter's identity, temperature data and
 * statistics, sends special commands from buttons, and records measured values to a CSV file. A
 * profile decides which commands are read or written, which field names they use and which
 * controls stay visible. Values travel between controls and commands through the bindings made in
 * BindCommandFields, and between controls and the document through data keys. Before a write, the
 * page checks that command 190 was read since the last document load, so that one transmitter's
 * identity does not reach another by accident. That check rests on state shared by
 * ClearControlStatus, LoadToGui and UpdateAfterRead. Logging is driven by a timer message and runs
 * while the log file is open.
 */
#include "PageFactory.h"

#include "FormatText.h"
#include "HartButtonCommand.h"
#include "HartButtonRun.h"
#include "HartComboBox.h"
#include "HartDriver.h"
#include "HartEdit.h"
#include "HartTextIds.h"
#include "PageOutputValues.h"
#include "TqsData.h"
#include "XMessageBox.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

namespace
{
const QString kFactoryPageGroup = QStringLiteral("Factory");
constexpr int kFactoryIdentity = 0;
constexpr int kFactoryUnique = 190;
constexpr int kFactoryHartStatistics = 205;
constexpr int kFactoryDeviceStatistics = 206;
constexpr int kFactoryDefaults = 139;
constexpr int kFactoryUniqueWrite = 155;
constexpr int kFactoryProtection = 166;
constexpr int kFactoryResetLinearization = 228;
// The class a user below access level 3 opens the device to for the identifier and the reset.
constexpr int kFactoryUnlockLevel = 2;

// The position in this array is the link to the controls: BindCommandFields binds entry i to
// m_statistics[i], whose id and label come from entry i of two arrays in BuildLayout. Reorder all
// of them together, or a count appears under the wrong label.
const char* const kFactoryHartFields[8] = {"Received Frames", "Foreign Frames", "Framing Errors", "Overrun Errors",
                                           "Parity Errors",   "Checksum Errors", "Discarded Frames", "Operating Minutes"};
// Runs in step with deviceIds and deviceLabels in BuildLayout; entry 4, for example, is the
// minimum temperature in all three.
const char* const kFactoryDeviceFields[8] = {"Operating Minutes", "Warmstarts",      "Coldstarts",      "User Restarts",
                                             "Min Temperature",   "Max Temperature", "Avg Temperature", "Cur Temperature"};
} // namespace

// Sets just the two field names; everything else keeps the defaults of the profile type.
FactoryPageProfile FactoryPageProfile::Hart5Identity()
{
    FactoryPageProfile profile;
    profile.manufacturerField = QStringLiteral("Manufacturer ID");
    profile.deviceTypeField = QStringLiteral("Device Type");
    return profile;
}

// Starts from Hart5Identity, so a change there also reaches this profile. With readsIdentity off,
// command 0 is not read and the manufacturer comes from command 190 instead.
FactoryPageProfile FactoryPageProfile::MagneticField()
{
    FactoryPageProfile profile = Hart5Identity();
    profile.readsIdentity = false;
    profile.serialField = QStringLiteral("Device ID");
    profile.coefficientField = QStringLiteral("Temperature Compensation Coefficient");
    // The five function values belong together: control id, label, command field, resource table
    // and document key all describe the one combo box m_silMode.
    profile.functionId = 1262;
    profile.functionLabel = QStringLiteral("Magnetfeld");
    profile.functionField = QStringLiteral("Flag.Bit1");
    profile.functionTable = 1556;
    profile.functionKey = QStringLiteral("MagneticField");
    profile.resetLinearization = false;
    // Turns off the level 3 rules of this page: the default button then depends on the
    // transmitter's access level, and command 155 goes out without protection commands around it.
    profile.protectedIdentity = false;
    profile.logDynamicVariables = true;
    return profile;
}

// The seven columns must match the order in which FormatLogLine appends its values.
const char* const CPageFactory::LogHeader =
    "\"Timestamp\",\"PV Value\",\"PV Status\",\"PV Status (hex)\",\"TV Value\",\"TV Status\",\"TV Status (hex)\"\n";
// The four columns must match FormatDynamicLogLine: the time first, then the three fields of its
// loop.
const char* const CPageFactory::DynamicLogHeader = "\"Timestamp\",\"PV Current\",\"PV Value\",\"SV Value\"\n";

// The profile is stored before the body runs because BuildLayout already needs its function id,
// label and visibility flags.
CPageFactory::CPageFactory(CHartDeviceModule* module, QWidget* parent, const HartPageDescriptor& descriptor,
                           FactoryPageProfile profile)
    : CHartPage(descriptor, module, parent), m_profile(std::move(profile))
{
    BuildLayout();
    if (m_profile.readsIdentity)
        AddReadEntry(kFactoryIdentity, 1);
    // With identityOnly set, the page has no write entry at all and reads at most command 0.
    // Otherwise it reads 190, 205 and 206 and has write entries for 139 and 155.
    for (int number : {kFactoryUnique, kFactoryHartStatistics, kFactoryDeviceStatistics})
        if (!m_profile.identityOnly)
            AddReadEntry(number, 1);
    for (int number : {kFactoryDefaults, kFactoryUniqueWrite})
        if (!m_profile.identityOnly)
            AddWriteEntry(number, 1);
    m_messageMap.On(QStringLiteral("HART_TIMER_DATA_AVAILABLE"),
                    [this](WPARAM wParam, LPARAM lParam) { return OnTimerDataAvailable(wParam, lParam); });
}

CPageFactory::~CPageFactory() = default;

// Creates every control whatever the profile says and hides the unwanted ones at the end, so the
// binding methods can use the member pointers without null checks.
void CPageFactory::BuildLayout()
{
    m_manufacturer = NewCombo(IDC_MANUFACTURER);
    m_deviceType = NewCombo(IDC_DEVICE_TYPE);
    m_serialNo = NewEdit(IDC_SERIAL_NO);
    m_learningPhase = NewCombo(IDC_LEARNING_PHASE);
    m_temperatureCoefficient = NewEdit(IDC_TEMP_COEFFICIENT);
    m_silMode = NewCombo(m_profile.functionId);
    m_referenceTemperature = NewEdit(IDC_REFERENCE_TEMP, true);
    m_offsetA = NewEdit(IDC_TK_OFF_A, true);
    m_offsetB = NewEdit(IDC_TK_OFF_B, true);

    // Puts the label in column 0, the control in column 1 and, if given, the unit in column 2. The
    // texts are decoded as UTF-8, which the degree sign and umlauts need.
    auto row = [this](QGridLayout* grid, int line, int labelId, const char* label, QWidget* control,
                      const char* unit = nullptr) {
        grid->addWidget(NewLabel(labelId, QString::fromUtf8(label)), line, 0);
        grid->addWidget(control, line, 1);
        if (unit)
            grid->addWidget(new QLabel(QString::fromUtf8(unit), this), line, 2);
    };

    QGroupBox* identity = NewGroup(IDC_IDENTITY_GROUP, QStringLiteral("Eindeutige Hersteller Identifikation (Geräteadresse)"));
    auto* identityGrid = new QGridLayout(identity);
    identityGrid->setColumnStretch(1, 1);
    row(identityGrid, 0, IDC_MANUFACTURER_LABEL, "Hersteller", m_manufacturer);
    row(identityGrid, 1, IDC_DEVICE_TYPE_LABEL, "Typ", m_deviceType);
    row(identityGrid, 2, IDC_SERIAL_NO_LABEL, "Seriennummer", m_serialNo);

    QGroupBox* temperature = NewGroup(IDC_TEMPERATURE_GROUP, QStringLiteral("Temperaturprüfung"));
    auto* temperatureGrid = new QGridLayout(temperature);
    temperatureGrid->setColumnStretch(1, 1);
    row(temperatureGrid, 0, IDC_LEARNING_PHASE_LABEL, "Lernphase", m_learningPhase);
    row(temperatureGrid, 1, IDC_TEMP_COEFFICIENT_LABEL, "Temperaturkoeffizient", m_temperatureCoefficient, "1/K");
    row(temperatureGrid, 2, IDC_REFERENCE_TEMP_LABEL, "Bezugstemperatur", m_referenceTemperature, "°C");
    row(temperatureGrid, 3, IDC_TK_OFF_A_LABEL, "TK-Offset Sensor A", m_offsetA, "Digit/K");
    row(temperatureGrid, 4, IDC_TK_OFF_B_LABEL, "TK-Offset Sensor B", m_offsetB, "Digit/K");

    m_setDefault = new QPushButton(QStringLiteral("Setze Default Werte"), this);
    Platform::SetControlId(m_setDefault, IDC_SET_DEFAULT);
    m_resetLinearization = new QPushButton(QStringLiteral("Linearisierung zurücksetzen"), this);
    Platform::SetControlId(m_resetLinearization, IDC_RESET_LINEARIZATION);
    QGroupBox* functions = NewGroup(IDC_FUNCTIONS_GROUP, QStringLiteral("Funktionen"));
    auto* functionGrid = new QGridLayout(functions);
    functionGrid->setColumnStretch(1, 1);
    // The temporary byte array lives until this statement ends, which is long enough because the
    // lambda copies the text into a QString at once.
    row(functionGrid, 0, IDC_FUNCTION_LABEL, m_profile.functionLabel.toUtf8().constData(), m_silMode);
    functionGrid->addWidget(m_setDefault, 1, 0, 1, 2);
    functionGrid->addWidget(m_resetLinearization, 2, 0, 1, 2);

    // Same order as kFactoryHartFields, since the index alone joins id, label and command field.
    const int statisticIds[8] = {IDC_RECEIVED_FRAMES, IDC_FOREIGN_FRAMES, IDC_FRAMING_ERRORS, IDC_OVERRUN_ERRORS,
                                 IDC_PARITY_ERRORS,   IDC_CHECKSUM_ERRORS, IDC_FAULTY_FRAMES, IDC_TIME_SINCE_RESTART};
    const char* statisticLabels[8] = {"empfangene Frames", "Frames anderer Geräte", "Framing Error", "Overrun Error",
                                      "Parity Error",      "Checksum Error",        "ungültige Frames",
                                      "Laufzeit seit Restart (min)"};
    QGroupBox* hart = NewGroup(IDC_HART_GROUP, QStringLiteral("HART® Statistik"));
    auto* hartGrid = new QGridLayout(hart);
    hartGrid->setColumnStretch(1, 1);
    for (int i = 0; i < 8; ++i)
    {
        m_statistics[i] = NewEdit(statisticIds[i], true);
        // Label ids are counted up from the base id, so the base and the seven ids after it must
        // stay reserved for these labels.
        row(hartGrid, i, IDC_HART_STATISTIC_LABEL + i, statisticLabels[i], m_statistics[i]);
    }
    const int deviceIds[8] = {IDC_TOTAL_TIME, IDC_WARMBOOTS, IDC_COLDBOOTS, IDC_USER_RESTARTS,
                              IDC_TEMP_MIN,   IDC_TEMP_MAX,  IDC_TEMP_MED,  IDC_TEMP_CUR};
    const char* deviceLabels[8] = {"Gesamtlaufzeit (min)", "Warmstarts",          "Kaltstarts",
                                   "User Restarts",        "Einsatz Temp. (min)", "Einsatz Temp. (max)",
                                   "Einsatz Temp. (mittel)", "akt. Temp"};
    QGroupBox* device = NewGroup(IDC_DEVICE_GROUP, QStringLiteral("Geräte Statistik"));
    auto* deviceGrid = new QGridLayout(device);
    deviceGrid->setColumnStretch(1, 1);
    for (int i = 0; i < 8; ++i)
    {
        m_device[i] = NewEdit(deviceIds[i], true);
        row(deviceGrid, i, IDC_DEVICE_STATISTIC_LABEL + i, deviceLabels[i], m_device[i]);
    }

    m_fileName = new QLineEdit(QStringLiteral("Transmitter.csv"), this);
    Platform::SetControlId(m_fileName, IDC_FILE_NAME);
    m_startStopLog = new QPushButton(QStringLiteral("Start"), this);
    // A checkable button changes its state before clicked is emitted, so the handler finds the
    // wanted state: checked means start, unchecked means stop.
    m_startStopLog->setCheckable(true);
    Platform::SetControlId(m_startStopLog, IDC_START_STOP_LOG);
    m_refresh = new QPushButton(QStringLiteral("Refresh"), this);
    Platform::SetControlId(m_refresh, IDC_REFRESH);
    QGroupBox* log = NewGroup(IDC_LOG_GROUP, QStringLiteral("Messwert aufzeichnen"));
    auto* logRow = new QHBoxLayout(log);
    logRow->addWidget(NewLabel(IDC_FILE_NAME_LABEL, QStringLiteral("Dateiname")));
    logRow->addWidget(m_fileName, 1);
    logRow->addWidget(m_startStopLog);

    auto* refreshRow = new QHBoxLayout;
    refreshRow->addStretch(1);
    refreshRow->addWidget(m_refresh);
    auto* left = new QVBoxLayout;
    left->addWidget(identity);
    left->addWidget(temperature);
    left->addWidget(functions);
    left->addWidget(log);
    left->addLayout(refreshRow);
    left->addStretch(1);
    auto* right = new QVBoxLayout;
    right->addWidget(hart);
    right->addWidget(device);
    right->addStretch(1);
    auto* page = new QHBoxLayout(this);
    page->setContentsMargins(9, 9, 9, 9);
    page->addLayout(left, 1);
    page->addLayout(right, 1);

    connect(m_setDefault, &QPushButton::clicked, this, [this] { OnBnClickedSetDefault(); });
    // The button is created in any case and only taken out of the grid and hidden here, so
    // connecting it below stays valid.
    if (!m_profile.resetLinearization)
    {
        functionGrid->removeWidget(m_resetLinearization);
        m_resetLinearization->hide();
    }
    connect(m_resetLinearization, &QPushButton::clicked, this, [this] { OnBnClickedResetLinearization(); });
    connect(m_refresh, &QPushButton::clicked, this, [this] { OnBnClickedRefresh(); });
    // Identity group and log group remain visible in this mode; the hidden controls still exist
    // for the code that refers to them.
    if (m_profile.identityOnly)
    {
        for (QWidget* widget : {static_cast<QWidget*>(temperature), static_cast<QWidget*>(functions),
                                static_cast<QWidget*>(hart), static_cast<QWidget*>(device),
                                static_cast<QWidget*>(m_refresh)})
            widget->hide();
        // Without statistics the left column takes the page.
        page->setStretch(1, 0);
    }
    connect(m_startStopLog, &QPushButton::clicked, this, [this] { OnBnClickedStartStopLog(); });
}

void CPageFactory::FillComboBoxes()
{
    FillFromResourceTable(m_manufacturer, TableManufacturer);
    FillFromResourceTable(m_deviceType, TableTransmitterType);
    FillFromResourceTable(m_learningPhase, TableLearningPhase);
    // The choices of this combo box depend on the profile, as its meaning does.
    FillFromResourceTable(m_silMode, m_profile.functionTable);
}

// Ties the editable values to keys in the document. The reference temperature, sensor offsets and
// statistics are not listed, so this method gives them no key.
void CPageFactory::BindDataControls()
{
    const struct
    {
        CHartControl* control;
        const char* name;
    } keys[] = {{m_manufacturer, "Manufacturer"},
                {m_deviceType, "DeviceType"},
                {m_serialNo, "SerialNo"},
                {m_learningPhase, "LearningPhase"},
                {m_temperatureCoefficient, "TemperatureCoefficient"},
                {m_silMode, nullptr}};
    // A null name stands for the function combo box, whose key comes from the profile;
    // MagneticField, for example, stores it under its own key rather than a shared one.
    for (const auto& key : keys)
        AddDataBoundControl(key.control, DataKey(kFactoryPageGroup, key.name ? QLatin1String(key.name) : m_profile.functionKey));
}

// Maps command fields to controls for both directions. Commands 190 and 155 bind the same
// controls, so what a read puts on the page is also what a write takes from it.
void CPageFactory::BindCommandFields(CHartCommand& command, HartBindingList& bindings, bool readList, int)
{
    auto bind = [&](CHartControl* control, const char* field) { Bind(bindings, control, QLatin1String(field)); };
    const FactoryPageProfile& p = m_profile;
    switch (command.number)
    {
    case kFactoryIdentity:
        // Command 0 fills the manufacturer only when read; as a write it gets no binding.
        if (readList)
            Bind(bindings, m_manufacturer, p.manufacturerField);
        break;
    case kFactoryUnique:
        // Where command 0 is not read, the unique identifier names the manufacturer too.
        if (!p.readsIdentity)
            Bind(bindings, m_manufacturer, p.manufacturerField);
        Bind(bindings, m_deviceType, p.deviceTypeField);
        Bind(bindings, m_serialNo, p.serialField);
        bind(m_learningPhase, "Flag.Bit0");
        Bind(bindings, m_temperatureCoefficient, p.coefficientField);
        bind(m_referenceTemperature, "Reference Temperature");
        bind(m_offsetA, "Temperature Offset Sensor A");
        bind(m_offsetB, "Temperature Offset Sensor B");
        Bind(bindings, m_silMode, p.functionField);
        break;
    case kFactoryHartStatistics:
        for (int i = 0; i < 8; ++i)
            bind(m_statistics[i], kFactoryHartFields[i]);
        break;
    case kFactoryDeviceStatistics:
        for (int i = 0; i < 8; ++i)
            bind(m_device[i], kFactoryDeviceFields[i]);
        break;
    // UpdateBeforeWrite copies values from command 190 by the field names bound here, so each name
    // must exist in both commands. The reference temperature and the two offsets are read with 190
    // but not bound for writing.
    case kFactoryUniqueWrite:
        Bind(bindings, m_manufacturer, p.manufacturerField);
        Bind(bindings, m_deviceType, p.deviceTypeField);
        Bind(bindings, m_serialNo, p.serialField);
        bind(m_learningPhase, "Flag.Bit0");
        Bind(bindings, m_temperatureCoefficient, p.coefficientField);
        Bind(bindings, m_silMode, p.functionField);
        break;
    default: break; // 139 is sent by its button only
    }
}

int CPageFactory::setData()
{
    if (!CHartPage::setData())
        return FALSE;
    // A missing document counts as no access: the first branch disables the button, the second
    // passes level 0.
    const CTqsData* document = GetTqsData();
    if (m_profile.protectedIdentity)
        m_setDefault->setEnabled(document && document->HasAccessLevel(3));
    else
        EnableSetDefault(document ? document->GetTransmitterAccessLevel() : 0);
    return TRUE;
}

void CPageFactory::EnableSetDefault(int transmitterLevel)
{
    // The button sends command 139 alone: it is offered to the transmitter classes that may send it.
    CHartCommand defaults;
    CHartDriver* driver = GetDriver();
    // The order of the conditions matters, because minaccesslevel means something only after
    // GetCommand has filled the command. If that level were 2, a transmitter at level 1 would find
    // the button disabled and one at level 2 enabled. Without a driver or without command 139 it
    // stays disabled.
    m_setDefault->setEnabled(driver && driver->GetCommand(kFactoryDefaults, defaults) &&
                             transmitterLevel >= defaults.minaccesslevel);
}

// The base class runs first so that the stricter rules below have the last word. Profiles without
// a protected identity keep the base class's editing state and adjust only the default button.
void CPageFactory::UpdateControlState(int accessLevel)
{
    CHartPage::UpdateControlState(accessLevel);
    if (!m_profile.protectedIdentity)
    {
        EnableSetDefault(accessLevel);
        return;
    }
    const CTqsData* document = GetTqsData();
    const bool full = document && document->HasAccessLevel(3);
    m_setDefault->setVisible(full);
    // Only these three fields are tied to level 3 here; the other controls keep what the base
    // class decided.
    for (CHartControl* control : std::initializer_list<CHartControl*>{m_serialNo, m_learningPhase, m_temperatureCoefficient})
        control->SetEditable(full ? TRUE : FALSE);
}

// Passes on command 190 because UpdateBeforeWrite later asks WasRead about exactly that number
// before it lets command 155 out.
void CPageFactory::UpdateAfterRead()
{
    NoteReadSuccess({kFactoryUnique});
    CHartPage::UpdateAfterRead();
}

void CPageFactory::ClearControlStatus()
{
    // A loaded or new document shows its own identity: the device's answer no longer stands
    // behind the page.
    ForgetReads();
    CHartPage::ClearControlStatus();
    // Makes the next LoadToGui take a new snapshot. Until then IdentityChangedSinceLoad does not
    // use the old one, which belongs to the previous document.
    m_identityLoadPending = true;
}

// Takes the snapshot on the first load after ClearControlStatus only. Later loads leave it alone,
// since a new snapshot would absorb the operator's edits and make them look unchanged. The base
// class must fill the controls first, because the snapshot reads the displayed values.
void CPageFactory::LoadToGui(CTqsData* document)
{
    CHartPage::LoadToGui(document);
    const HartBindingList* bindings = m_identityLoadPending ? UniqueWriteBindings() : nullptr;
    if (!bindings)
        return;
    // What the load put there: the operator's changes are told from it.
    m_identityLoadPending = false;
    m_loadedIdentity.clear();
    // The value is normalized here and again at the comparison, so both sides have the same form.
    for (const HartControlBinding& binding : *bindings)
        if (binding.control)
            m_loadedIdentity[binding.control] = binding.control->NormalizeValue(binding.control->GetGuiValue());
}

// Searches the write entries for command 155 and returns its bindings, or null when the page has
// no such entry, as with an identityOnly profile. Callers must handle the null.
const HartBindingList* CPageFactory::UniqueWriteBindings()
{
    for (int i = 0; i < GetWriteCount(); ++i)
        if (const CHartCommand* command = GetWriteCommand(i); command && command->number == kFactoryUniqueWrite)
            return GetWriteBindings(i);
    return nullptr;
}

// Tells whether any control bound to command 155 differs from the snapshot. A control without a
// snapshot value, or a load still pending, falls back to the control's own modified flag. Without
// bindings there is nothing to compare and the answer is false.
bool CPageFactory::IdentityChangedSinceLoad()
{
    const HartBindingList* bindings = UniqueWriteBindings();
    if (!bindings)
        return false;
    for (const HartControlBinding& binding : *bindings)
    {
        if (!binding.control)
            continue;
        const auto loaded = m_loadedIdentity.find(binding.control);
        // Without a load seen yet, what differs from the device's answer counts.
        const bool changed = (m_identityLoadPending || loaded == m_loadedIdentity.end())
                                 ? binding.control->IsModified(FALSE) != FALSE
                                 : binding.control->NormalizeValue(binding.control->GetGuiValue()) != loaded->second;
        if (changed)
            return true;
    }
    return false;
}

// Decides what happens to command 155 in a pending write. With 190 read it stays, and untouched
// fields get the device's own values back. With 190 unread it is removed, and the whole write is
// refused if the operator changed the identity. Returning TRUE after removal lets the other
// commands go on.
BOOL CPageFactory::UpdateBeforeWrite(std::vector<CHartCommand*>& list)
{
    if (!CHartPage::UpdateBeforeWrite(list))
        return FALSE;
    const auto write = std::find_if(list.begin(), list.end(),
                                    [](const CHartCommand* c) { return c && c->number == kFactoryUniqueWrite; });
    // A write without command 155 does not touch the identity and needs none of the checks below.
    if (write == list.end())
        return TRUE;
    CHartCommand* unique = *write;
    // The unique identifier is this transmitter's own: its address on the line and its
    // temperature data. What the page shows goes to the device only once the device has answered
    // 190 on this link since the last load of a document; before that the page may show another
    // transmitter's record.
    CHartCommand* read = FindCommand(kFactoryUnique, TRUE);
    if (!read || !WasRead(kFactoryUnique))
    {
        // Removed before the question of refusal is settled, so on both paths the list no longer
        // holds the command. The iterator is invalid from here on.
        list.erase(write);
        // A loaded record's identity may be another transmitter's and stays out; a value the
        // operator typed is not dropped without a word: nothing is written until the device is read.
        if (IdentityChangedSinceLoad())
        {
            m_logger.Warn("write refused: the operator changed the device's identity, which is not read (command %d)",
                          kFactoryUnique);
            return RefuseUnreadWrite();
        }
        m_logger.Warn("command %d left out of the write: the device's identity is not read (command %d)",
                      kFactoryUniqueWrite, kFactoryUnique);
        return TRUE;
    }
    // What the operator left as the device gave it goes back as the device's bytes: a coefficient
    // through its text of seven digits would come back rounded.
    if (const HartBindingList* bindings = UniqueWriteBindings())
        for (const HartControlBinding& binding : *bindings)
            if (binding.control && !binding.control->IsModified(FALSE))
                unique->CopyFieldValue(*read, binding.fieldName, TRUE);
    // Leaves before the bit below is overwritten: MagneticField binds Flag.Bit1 to its combo box,
    // and copying the device's value over it would undo the operator's choice.
    if (!m_profile.protectedIdentity)
        return TRUE;
    // The magnetic-field orientation has no control here; the device gets back what it gave (or
    // what the linearisation page set).
    QString bit;
    read->GetValueText(QStringLiteral("Flag.Bit1"), bit);
    unique->SetValueText(QStringLiteral("Flag.Bit1"), bit, TRUE);
    const CTqsData* document = GetTqsData();
    if (document && document->HasAccessLevel(3))
        return TRUE;
    // Opened to class 2 for the identifier alone, then back to the user's class (class 1 for the
    // logins 1 and 2 who reach this).
    if (!m_module || !m_module->AddProtectionCommands(kFactoryUnlockLevel, kFactoryUniqueWrite, list))
        // Without protection commands the write goes alone; the device answers for itself.
        m_logger.Warn("no protection commands (%d) around command %d", kFactoryProtection, kFactoryUniqueWrite);
    return TRUE;
}

// Sends command 139 by itself. The command is a local object handed over by address, so that
// address must not be used after this handler returns.
void CPageFactory::OnBnClickedSetDefault()
{
    CHartButtonRun run(this);
    CHartCommand command;
    if (!run.Ready() || !run.Load(kFactoryDefaults, command))
        return;
    run.Run({&command}, command);
}

// Repeats the page's read commands outside a full device read, so it has to call UpdateBeforeRead
// and UpdateAfterRead itself; the latter also renews the record that 190 was read.
void CPageFactory::OnBnClickedRefresh()
{
    CHartButtonRun run(this);
    if (!run.Ready())
        return;
    UpdateBeforeRead();
    std::vector<CHartCommand*> list(GetReadCommands().begin(), GetReadCommands().end());
    // The module works from its own list of pointers, which is emptied after the run so that this
    // page's commands do not stay in it.
    m_module->m_commandList = list;
    m_module->ExecuteCommands(FALSE, TRUE, TRUE, nullptr, 0);
    m_module->m_commandList.clear();
    UpdateAfterRead();
}

// Resets the linearization and then sorts the outcome into four cases: program stopping, answer
// missing, reset not taken, and reset taken. The pages are read again where the reset was taken or
// may have been.
void CPageFactory::OnBnClickedResetLinearization()
{
    CHartButtonRun run(this);
    if (!run.Ready())
        return;
    // Loading the protection command serves as a precondition: if either command cannot be loaded,
    // nothing is sent. The commands placed around the reset come from the module, not from this
    // local object.
    CHartCommand reset, protection;
    if (!run.Load(kFactoryResetLinearization, reset) || !run.Load(kFactoryProtection, protection))
        return;
    // Must be set before the run, and applies only to this local copy of the command.
    reset.extrawait = ResetLinearizationWaitMs;
    std::vector<CHartCommand*> list{&reset};
    // Below access level 3 the device is opened to class 2 for the reset; either way the user's
    // class is set again after it (the reset may leave the device's protection otherwise), and
    // the run sends that whatever stops it.
    const CTqsData* document = GetTqsData();
    if (document && document->HasAccessLevel(3))
        m_module->AddRestoreCommand(kFactoryResetLinearization, list);
    else
        m_module->AddProtectionCommands(kFactoryUnlockLevel, kFactoryResetLinearization, list);
    // The unlock command is found by its role, not its position. If the list has none, the pointer
    // stays null and success is judged by the reset alone.
    const auto unlock = std::find_if(list.begin(), list.end(), [](const CHartCommand* c) {
        return c->m_protectionRole == HART_PROTECTION_UNLOCK;
    });
    const CHartCommand* opened = unlock == list.end() ? nullptr : *unlock;
    // Only a negative result counts against the reset by itself. With a result of 1 and no error
    // on the unlock or the reset, some other command failed, and the reset is still treated as
    // taken.
    const int failures = CHartButtonCommand::Run(m_module, list, true);
    // The program ends: the device was protected again by the run, and nothing more goes out.
    if (m_module->IsStopRequested())
        return;
    // Whether the device took the reset: answered, and not skipped after a refused unlock.
    const bool taken = failures >= 0 && !reset.HasError() && !(opened && opened->HasError());
    // A reset that went to the line and whose answer never came (lost, or a cancel before a
    // further try) may have gone through: that is said, and the pages read what the device holds.
    if (!taken && reset.m_lineOutcome == HART_LINE_UNANSWERED)
    {
        XMessageBox(this, HartText(GetHartTextIds().resetUnknown), HartText(GetHartTextIds().info),
                    MB_OK | MB_ICONWARNING);
        m_module->ReadAll(this);
        return;
    }
    if (!taken)
    {
        // A cancelled run is reported as a cancellation; error texts are collected only when the
        // commands themselves failed.
        if (m_module->WasRunCancelled())
            m_module->TellRunCancelled(false, this);
        else
        {
            // Equal texts are shown once: if unlock and reset fail with the same message, the
            // operator reads it one time instead of twice joined by a semicolon.
            QStringList texts;
            for (const CHartCommand* command : {opened, static_cast<const CHartCommand*>(&reset)})
                if (command && command->HasError() && !texts.contains(command->GetErrorText()))
                    texts << command->GetErrorText();
            CHartButtonCommand::ShowError(texts.join(QStringLiteral("; ")), this);
        }
        return;
    }
    // The device holds a table without points now, whatever came after the reset: a cancel in
    // the wait after it is told as what it was, and the pages read what the device holds.
    if (m_module->WasRunCancelled())
        XMessageBox(this, HartText(GetHartTextIds().resetAfterCancel), HartText(GetHartTextIds().info),
                    MB_OK | MB_ICONINFORMATION);
    m_module->ReadAll(this);
}

// Picks bits 4, 5 and 6 out of the status byte and leaves the wording to the output page. For 0x50
// bits 4 and 6 are set and bit 5 is clear, so the arguments are TRUE, FALSE, TRUE.
QString CPageFactory::FormatStatus(int status)
{
    auto bit = [status](int n) { return (status & (1 << n)) ? TRUE : FALSE; };
    return CPageOutputValues::FormatVariableStatus(bit(4), bit(5), bit(6), QStringLiteral(" - "));
}

// A field that cannot be read gives an empty column rather than a missing one, so the later values
// stay under their headings.
QString CPageFactory::FormatLogLine(CHartCommand& reading)
{
    QStringList columns;
    auto text = [&](const char* field) {
        QString value;
        return reading.GetValueText(QLatin1String(field), value) ? value : QString();
    };
    auto status = [&](const char* field, bool hex) {
        BYTE value = 0;
        if (!reading.GetInt8(QLatin1String(field), &value))
            return QString();
        return hex ? QString::asprintf("0x%02x", value) : FormatStatus(value);
    };
    int32_t timestamp = 0;
    // Read as signed but printed as unsigned, so a value past the signed range does not turn
    // negative: the bits of -1 appear as 4294967295.
    columns << (reading.GetInt32(QStringLiteral("Timestamp"), &timestamp)
                    ? QString::asprintf("%u", static_cast<uint32_t>(timestamp))
                    : QString());
    columns << text("PV") << status("PV Status", false) << status("PV Status", true);
    columns << text("TV") << status("TV Status", false) << status("TV Status", true);
    QString line = columns.join(QLatin1Char(';')) + QLatin1Char('\n');
    // The order of the two replacements matters. "7;1,5" becomes "7;1.5" and then "7,1.5"; done
    // the other way round, the separators would turn into points as well. Commas inside a status
    // text also become points.
    line.replace(QLatin1Char(','), QLatin1Char('.'));
    line.replace(QLatin1Char(';'), QLatin1Char(','));
    return line;
}

// Uses the time handed in, not one from the device, in the short format of the default locale. The
// time text goes through the same replacements as the values, so a comma in it becomes a point and
// cannot split the column.
QString CPageFactory::FormatDynamicLogLine(CHartCommand& reading, const QDateTime& time)
{
    QStringList columns{QLocale().toString(time, QLocale::ShortFormat)};
    for (const char* field : {"PV Current", "PV Value", "SV Value"})
    {
        QString value;
        reading.GetValueText(QLatin1String(field), value);
        columns << value;
    }
    // Decimal commas become points, then the field separator becomes the comma.
    QString line = columns.join(QLatin1Char(';')) + QLatin1Char('\n');
    line.replace(QLatin1Char(','), QLatin1Char('.'));
    line.replace(QLatin1Char(';'), QLatin1Char(','));
    return line;
}

// Common end for a normal stop and for a failure; an empty text means no message. The file is
// closed before the message box appears, so timer messages arriving meanwhile find no open log.
// Resetting the button by setChecked does not emit clicked, so the click handler is not entered
// again.
void CPageFactory::StopLog(const QString& error)
{
    if (m_log.isOpen())
        m_log.close();
    m_startStopLog->setChecked(false);
    m_startStopLog->setText(QStringLiteral("Start"));
    m_logError = error;
    if (!error.isEmpty())
        XMessageBox(this, error, HartText(GetHartTextIds().error), MB_OK | MB_ICONERROR);
}

void CPageFactory::OnBnClickedStartStopLog()
{
    if (!m_startStopLog->isChecked())
    {
        StopLog(QString());
        return;
    }
    // A QFile has to be closed before it gets a new name and is opened again.
    if (m_log.isOpen())
        m_log.close();
    m_log.setFileName(m_fileName->text());
    // Starting discards what the file held before. Writing and flushing the header at once brings
    // a full disk or an unwritable path to light here instead of at the first reading.
    if (!m_log.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text) ||
        m_log.write(m_profile.logDynamicVariables ? DynamicLogHeader : LogHeader) < 0 || !m_log.flush())
    {
        // The error text is built before StopLog closes the file, because closing resets the
        // device's error string.
        StopLog(QStringLiteral("%1: %2").arg(m_fileName->text(), m_log.errorString()));
        return;
    }
    m_logError.clear();
    m_startStopLog->setText(QStringLiteral("Stop"));
}

// Appends one line per timer message while a log is open. Without an open log, or when no reading
// can be fetched, the message is dropped without an error.
LRESULT CPageFactory::OnTimerDataAvailable(WPARAM, LPARAM)
{
    CHartCommand reading;
    if (!m_log.isOpen() || !ReadTimerCommand(0, reading))
        return 0;
    const QByteArray line = (m_profile.logDynamicVariables ? FormatDynamicLogLine(reading, QDateTime::currentDateTime())
                                                           : FormatLogLine(reading))
                                .toUtf8();
    // A partly written line counts as a failure too. Flushing after each line hands it to the
    // operating system at once, and after a failure the closed file makes further timer messages
    // return early.
    if (m_log.write(line) != line.size() || !m_log.flush())
        StopLog(QStringLiteral("%1: %2").arg(m_log.fileName(), m_log.errorString()));
    return 0;
}

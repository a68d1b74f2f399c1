/*
 * Makes the simulator behave like a device with a memory: accepted writes show up in later reads,
 * commands can be locked by protection level, and the linearisation table has to be opened and
 * closed. The constructor registers the rules, and Apply loads the tables, seeds the values and
 * installs the request hook. From then on a request passes through OnRequest, which decides on a
 * refusal, copies a write into its read, fills in indexed rows and leaves the remaining commands
 * to OnDeviceCommand. The hook and the accessors share their state under m_mutex. Indexed values
 * need the tables that Apply loads.
 */
#include "TavorDXSimulatorProfile.h"

#include <QFile>

namespace
{
constexpr int kSimulatedProtectionCommand = 166;
constexpr int kSimulatedTableStatusCommand = 143;
constexpr int kSimulatedAdditionalStatusCommand = 48;
constexpr int kSimulatedResetLinearization = 228;

// The TavorDX commands whose write feeds a read, with the request index field where they have one.
const struct
{
    int write;
    int read;
    // Null when the read holds a single record. Otherwise it names the request field that picks
    // the row: a write 147 with Index 3 feeds row 3 of read 146.
    const char* index;
} kPairs[] = {
    {6, 7, nullptr},          {17, 12, nullptr},          {18, 13, nullptr},          {19, 16, nullptr},
    {22, 20, nullptr},        {133, 132, nullptr},        {135, 134, nullptr},        {141, 140, nullptr},
    {145, 144, "Table Index"}, {147, 146, "Index"},       {150, 149, nullptr},        {152, 151, nullptr},
    {154, 153, "Limit Switch"}, {157, 156, nullptr},      {159, 158, nullptr},        {164, 163, nullptr},
    {169, 168, "Index"},      {171, 170, nullptr},        {173, 172, nullptr},        {174, 175, "Limit Switch"},
    {181, 184, "Limit Switch"}, {182, 183, nullptr},      {187, 188, nullptr},        {193, 192, nullptr},
    {201, 200, nullptr},      {203, 202, nullptr},        {211, 210, nullptr},        {213, 212, "Index"},
    {34, 15, nullptr},        {180, 134, nullptr},        {189, 162, nullptr},
    {248, 247, "Device Variable Code"},
};

// Returns a deep copy of the field's raw bytes, so the result stays valid after the command is
// gone. An unknown field gives an empty array.
QByteArray SimulatedFieldBytes(CHartCommand& command, const QString& name)
{
    BYTE* data = nullptr;
    int size = 0;
    return command.GetFieldData(name, &data, &size) && data ? QByteArray(reinterpret_cast<const char*>(data), size)
                                                             : QByteArray();
}

// Returns 0 to 255, or -1 when the command lacks the field. FeedRead takes -1 as a write without a
// row.
int SimulatedFieldIndex(CHartCommand& command, const QString& field)
{
    BYTE value = 0;
    return command.GetInt8(field, &value) ? value : -1;
}
} // namespace

// Builds the model from table files in a folder instead of the simulator's own documents. A file
// that cannot be opened leaves an empty document, and nothing is reported at this point.
CTavorDXSimulatorProfile::Model CTavorDXSimulatorProfile::TavorDModel(const QString& tablesFolder)
{
    const auto table = [&](const char* name) {
        QFile file(tablesFolder + QLatin1Char('/') + QLatin1String(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    Model model;
    model.baseTable = table("HartUniversal.xml");
    model.deviceTable = table("TavorDDevice.xml");
    model.manufacturer = 69;
    model.deviceType = 214;
    // Makes OnRequest refuse 145 and 147 until a 143 has opened the table.
    model.tableWritesNeedConfiguration = true;
    return model;
}

// Delegates with the simulator's own two table documents; the other model values keep their
// defaults.
CTavorDXSimulatorProfile::CTavorDXSimulatorProfile(CHartSimulator& simulator)
    : CTavorDXSimulatorProfile(simulator, Model{CHartSimulator::TableDocument(1545), CHartSimulator::TableDocument(1546)})
{
}

// Registers rules only; device values follow in Apply. m_tables gets no port, because it serves
// here to look up commands and convert fields, not to send. Two status maps are kept, the working
// one that requests change and the default one that command 525 restores.
CTavorDXSimulatorProfile::CTavorDXSimulatorProfile(CHartSimulator& simulator, Model model)
    : CSimulatorProfileBase(simulator), m_model(std::move(model)), m_tables(nullptr, FALSE), m_statusMap(StatusMapSize, 0), m_defaultStatusMap(StatusMapSize, 0)
{
    // A device's own mapping: the sensor and the blocked float fail, the rest asks for maintenance.
    for (int index : {121, 122, 123, 124, 125, 126, 127, 128, 129, 130, 135})
        m_defaultStatusMap[index] = 1;
    m_defaultStatusMap[133] = 3;
    m_defaultStatusMap[134] = 3;
    m_defaultStatusMap[75] = 4;
    m_statusMap = m_defaultStatusMap;
    for (const auto& pair : kPairs)
        AddWritePair(pair.write, pair.read, pair.index ? QString::fromLatin1(pair.index) : QString());
    // The linearisation conditions are one record whatever table index a write names; the table
    // status, the unique identifier and the pre-linearisation status read back what was written.
    AddWritePair(145, 144);
    // The loop above has registered 144 as indexed by "Table Index". Registering the pair again
    // without an index field replaces the write rule but does not remove that entry, so it is
    // erased here.
    m_indexedReads.erase(144);
    AddWritePair(143, 142);
    AddWritePair(155, 190);
    // The production order, type and level data of the device page need the second protection level.
    for (int command : {150, 164, 171})
        m_protected[command] = 2;
}

// The hook captures this, and the simulator is only referenced and can outlive the profile.
// Without the reset a later request would call into a destroyed object.
CTavorDXSimulatorProfile::~CTavorDXSimulatorProfile() { m_simulator.SetRequestHook(nullptr); }

// Loads the same documents twice: into the simulator, which answers from them, and into m_tables,
// which converts the indexed values. It returns false before a value is seeded when one of the
// loads fails. Calling it again puts the seeded values back to those below, so a test sets its own
// values afterwards.
bool CTavorDXSimulatorProfile::Apply()
{
    if (!m_simulator.LoadTables(m_model.baseTable, m_model.deviceTable) ||
        !m_tables.LoadDriverDataFromText(m_model.baseTable, QStringLiteral("en"), FALSE) ||
        !m_tables.LoadDriverDataFromText(m_model.deviceTable, QStringLiteral("en"), TRUE))
        return false;
    // Fields a model does not have are left out.
    CHartSimulator::Identity identity;
    identity.manufacturer = m_model.manufacturer;
    identity.deviceType = m_model.deviceType;
    m_simulator.SetIdentity(identity);
    m_simulator.SetValueText(0, QStringLiteral("Expanded Device Type"), QStringLiteral("17854"));
    m_simulator.SetValueText(0, QStringLiteral("Manufacturer Identification Code"), QStringLiteral("69"));
    m_simulator.SetValueText(0, QStringLiteral("Universal Command Revision"), QStringLiteral("7"));
    m_simulator.SetValueText(144, QStringLiteral("Unit System"), QStringLiteral("1"));
    m_simulator.SetValueText(179, QStringLiteral("Status"), QStringLiteral("1"));
    // The identity the device and process-conditions pages read.
    m_simulator.SetValueText(148, QStringLiteral("Firmware Version"), QStringLiteral("1.20"));
    m_simulator.SetValueText(176, QStringLiteral("Electronic Revision"), QStringLiteral("C"));
    m_simulator.SetValueText(179, QStringLiteral("Firmware Version"), QStringLiteral("1.03"));
    m_simulator.SetValueText(190, QStringLiteral("Expanded Device Type"), QStringLiteral("17854"));
    m_simulator.SetValueText(7, QStringLiteral("Loop Current Mode"), QStringLiteral("1"));
    // A VX70 of the catalogue: type, indicator, size, cone, float, material; the rod in l/h.
    const struct
    {
        const char* field;
        const char* value;
    } meter[] = {{"Meter Type", "4"}, {"Indicator Type", "4"}, {"Meter Size", "4"},
                 {"Cone Type", "20"}, {"Float Type", "10"},    {"Float Material", "1"}};
    for (const auto& m : meter)
        m_simulator.SetValueText(163, QLatin1String(m.field), QLatin1String(m.value));
    m_simulator.SetValueText(170, QStringLiteral("Rod Length Unit"), QStringLiteral("138"));
    // Water at 20 °C: the units of the fluid data and of the conversion factor.
    const struct
    {
        int command;
        const char* field;
        const char* value;
    } fluid[] = {{151, "Temperature Value", "20"}, {151, "Temperature Unit", "32"}, {151, "Pressure Value", "1"},
                 {151, "Pressure Unit", "7"},      {151, "Density Value", "1"},      {151, "Density Unit", "96"},
                 {151, "Viscosity Value", "1"},    {151, "Viscosity Unit", "55"},    {151, "Compressibility Factor", "1"},
                 {192, "Factor", "1"},             {192, "Volume Flow Unit", "138"}, {192, "Mass Flow Unit", "75"},
                 // A liquid, its flow and density at operating conditions: l/h is a unit of them.
                 {144, "Flags", "48"},
                 {13, "Tag", "FT-1001"},           {13, "Descriptor", "COOLING WATER"},
                 {12, "Message", "CALIBRATED"},    {158, "Type Coding", "VX70-DN15"}};
    for (const auto& f : fluid)
        m_simulator.SetValueText(f.command, QLatin1String(f.field), QLatin1String(f.value));
    // A device that has been through the factory carries real dates.
    m_simulator.SetValueText(13, QStringLiteral("Date"), QStringLiteral("14.03.2019"));
    m_simulator.SetValueText(200, QStringLiteral("Date"), QStringLiteral("14.03.2019"));
    // An empty linearisation table (negative flows), a closed table status, the statistics of a
    // device that has run for a while and its pre-linearisation table. The serial number's last
    // three bytes are the device id (a write of the unique identifier keeps the address).
    for (int index = 0; index < 13; ++index)
    {
        // An x of -1 marks a row as unused. The rows go into m_indexedValues and not into the
        // simulator's single record, because one read command has to answer thirteen different
        // rows.
        SetIndexedValueText(146, index, QStringLiteral("x Value"), QStringLiteral("-1"));
        SetIndexedValueText(146, index, QStringLiteral("y Value"), QStringLiteral("0"));
        SetIndexedValueText(168, index, QStringLiteral("x Value"), QStringLiteral("-1"));
        SetIndexedValueText(168, index, QStringLiteral("y Value"), QStringLiteral("0"));
        // Each row gets its own pair of numbers, so a mixed-up index shows: row 3 holds X 3000 and
        // Y 3017.
        SetIndexedValueText(212, index, QStringLiteral("X Value"), QString::number(index * 1000));
        SetIndexedValueText(212, index, QStringLiteral("Y Value"), QString::number(index * 1000 + 17));
    }
    // The serial number 66051 is 0x010203, so its last three bytes are 1, 2 and 3.
    const struct
    {
        int command;
        const char* field;
        const char* value;
    } factory[] = {{142, "Table Status", "1"},          {142, "Configuration Status", "0"},
                   {190, "Electronic Module Serial", "66051"}, {190, "Flag", "1"},
                   {190, "Temperature Compensation Coefficient Alpha", "0.0021"},
                   {190, "Reference Temperature", "20"},  {205, "Received Frames", "1520"},
                   {205, "Operating Minutes", "4711"},    {206, "Operating Minutes", "98765"},
                   {206, "Coldstarts", "12"},             {206, "Cur Temperature", "31"},
                   {210, "Status", "0"},                   {223, "Sensor A value", "30211"},
                   {223, "Reference temperature", "290"}, {200, "Calibrator ID", "FACTORY"}};
    for (const auto& f : factory)
        m_simulator.SetValueText(f.command, QLatin1String(f.field), QLatin1String(f.value));
    // Installed last, when the values are in place. The byte that OnRequest returns is the
    // response code of the request.
    m_simulator.SetRequestHook([this](int number, CHartCommand& answer, const std::function<CHartCommand&(int)>& state) {
        return OnRequest(number, answer, state);
    });
    return true;
}

// A later call for the same write command replaces its earlier rule. With an index field the read
// command is registered as well, so that AnswerIndexed fills its answers by row; without one, an
// existing entry in m_indexedReads stays.
void CTavorDXSimulatorProfile::AddWritePair(int writeCommand, int readCommand, const QString& indexField)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_writePairs[writeCommand] = {readCommand, indexField};
    if (!indexField.isEmpty())
        m_indexedReads[readCommand] = indexField;
}

// Converts the text by setting it on a scratch command and keeps the raw bytes of the field, the
// same form in which FeedRead stores a write. Returns false when the command is unknown or does
// not take the text, which includes a call before Apply has loaded the tables. The index is not
// checked against a range.
bool CTavorDXSimulatorProfile::SetIndexedValueText(int readCommand, int index, const QString& field,
                                                   const QString& text)
{
    CHartCommand command;
    if (!m_tables.GetCommand(readCommand, command) || !command.SetValueText(field, text, FALSE))
        return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_indexedValues[{readCommand, index}][field] = SimulatedFieldBytes(command, field);
    return true;
}

// Goes the opposite way to SetIndexedValueText: the stored bytes are put into a scratch command,
// which formats them as text. An empty string can mean an unknown command, a row or field never
// stored, or a failed conversion.
QString CTavorDXSimulatorProfile::IndexedValueText(int readCommand, int index, const QString& field) const
{
    CHartCommand command;
    if (!m_tables.GetCommand(readCommand, command))
        return QString();
    // The bytes are copied out under the lock, so that the conversion below runs without holding
    // it.
    QByteArray bytes;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto values = m_indexedValues.find({readCommand, index});
        if (values == m_indexedValues.end())
            return QString();
        const auto value = values->second.find(field);
        if (value == values->second.end())
            return QString();
        bytes = value->second;
    }
    QString text;
    if (!command.SetFieldData(field, reinterpret_cast<const BYTE*>(bytes.constData()), static_cast<int>(bytes.size()), 0,
                              FALSE) ||
        !command.GetValueText(field, text))
        return QString();
    return text;
}

// The position of a code decides its effect in OnProtection: the first unlocks to level 1, the
// second to level 2, the third locks again.
void CTavorDXSimulatorProfile::SetProtectionCodes(const ProtectionCode& level1, const ProtectionCode& level2,
                                                  const ProtectionCode& lock)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    m_codes[0] = level1;
    m_codes[1] = level2;
    m_codes[2] = lock;
}

// A level of 0 or less removes the protection. A positive level makes OnRequest refuse the command
// while the unlocked level is lower.
void CTavorDXSimulatorProfile::SetProtectedCommand(int command, int requiredLevel)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (requiredLevel > 0)
        m_protected[command] = requiredLevel;
    else
        m_protected.erase(command);
}

int CTavorDXSimulatorProfile::UnlockedLevel() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_unlockedLevel;
}

// Sets what command 48 reports in "StatusByte 2" while the table is closed. While it is open, the
// answer is 0x04 whatever is set here.
void CTavorDXSimulatorProfile::SetTableCheckResult(BYTE statusByte2)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_tableCheckResult = statusByte2;
}

bool CTavorDXSimulatorProfile::IsTableConfigurationOpen() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_tableOpen;
}

// Runs with m_mutex already held by OnRequest. A known protection level with a wrong password
// gives AccessRestricted, a level that none of the three codes has gives InvalidSelection. Either
// refusal leaves the unlocked level as it was.
BYTE CTavorDXSimulatorProfile::OnProtection(const CHartCommand& request)
{
    CHartCommand copy(request);
    BYTE level = 0;
    int32_t password = 0;
    copy.GetInt8(QStringLiteral("Protection Level"), &level);
    copy.GetInt32(QStringLiteral("Password"), &password);
    bool knownLevel = false;
    for (int i = 0; i < 3; ++i)
    {
        if (m_codes[i].protectionLevel != level)
            continue;
        // The search goes on after a wrong password, because several codes may share one
        // protection level and differ only in the password.
        knownLevel = true;
        if (m_codes[i].password == static_cast<uint32_t>(password))
        {
            // Slot 0 unlocks to level 1, slot 1 to level 2, and slot 2 is the lock and returns to
            // 0.
            m_unlockedLevel = i < 2 ? i + 1 : 0;
            return 0;
        }
    }
    return knownLevel ? AccessRestricted : InvalidSelection;
}

// Holds m_mutex for the whole request. The mutex is not recursive, so the helpers called from here
// work on the members directly and must not use the public methods that lock it. Refused requests
// are recorded in m_events just like accepted ones.
BYTE CTavorDXSimulatorProfile::OnRequest(int number, CHartCommand& answer, const std::function<CHartCommand&(int)>& state)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Event event;
    event.command = number;
    BYTE code = 0;
    // One branch is taken per request, so protection is checked before the state of the table.
    // Command 150 needs level 2: with level 1 unlocked, 1 < 2 refuses it. The protection command
    // itself is handled first and cannot be locked out by m_protected.
    if (number == kSimulatedProtectionCommand)
    {
        BYTE level = 0;
        answer.GetInt8(QStringLiteral("Protection Level"), &level);
        event.protectionLevel = level;
        code = OnProtection(answer);
    }
    else if (const auto it = m_protected.find(number); it != m_protected.end() && m_unlockedLevel < it->second)
        code = AccessRestricted;
    else if ((number == 145 || number == 147) && m_model.tableWritesNeedConfiguration && !m_tableOpen)
        code = NotUnderConfiguration;
    else if (number == kSimulatedTableStatusCommand)
    {
        // A value other than 0 opens the table and 0 closes it. Where the model demands it,
        // closing is refused until a 145 has arrived since the opening, and the table then stays
        // open.
        BYTE configuring = 0;
        answer.GetInt8(QStringLiteral("Configuration Status"), &configuring);
        if (configuring == 0 && m_tableOpen && !m_conditionsWritten && m_model.closeNeedsConditions)
            code = ConditionsNotWritten;
        else
        {
            // Only the step from closed to open forgets the conditions. Opening a table that is
            // already open keeps a 145 that has been written.
            if (configuring != 0 && !m_tableOpen)
                m_conditionsWritten = false;
            m_tableOpen = configuring != 0;
        }
    }
    else if (number == 145 && m_tableOpen)
        m_conditionsWritten = true;
    else if (number == kSimulatedResetLinearization)
    {
        // Marks the thirteen rows of both series as unused through x and leaves their y values. It
        // writes m_indexedValues directly, because SetIndexedValueText would lock m_mutex a second
        // time.
        for (int index = 0; index < 13; ++index)
            for (int table : {146, 168})
            {
                CHartCommand point;
                if (m_tables.GetCommand(table, point) && point.SetValueText(QStringLiteral("x Value"), QStringLiteral("-1"), FALSE))
                    m_indexedValues[{table, index}][QStringLiteral("x Value")] = SimulatedFieldBytes(point, QStringLiteral("x Value"));
            }
    }
    else if (number == kSimulatedAdditionalStatusCommand)
        answer.SetInt8(QStringLiteral("StatusByte 2"), m_tableOpen ? 0x04 : m_tableCheckResult, FALSE);
    // A request refused above changes no read and gets no indexed row.
    if (code == 0)
    {
        if (const auto pair = m_writePairs.find(number); pair != m_writePairs.end())
            FeedRead(pair->second.first, pair->second.second, answer, state);
        if (const auto indexed = m_indexedReads.find(number); indexed != m_indexedReads.end())
            AnswerIndexed(number, indexed->second, answer);
    }
    if (code == 0)
        code = OnDeviceCommand(number, answer, state);
    // Taken after OnDeviceCommand, which can still refuse, so the event holds the final code.
    event.responseCode = code;
    for (const HartCommandField& field : answer.GetFields())
    {
        // The command carries request and answer fields together; the event keeps only what the
        // host sent.
        if (!field.isinrequest)
            continue;
        // Fields of dynamic length are kept as raw bytes, the others as text under their names.
        if (field.type == HART_FIELD_DYNAMIC)
            event.data = SimulatedFieldBytes(answer, field.name);
        else
            answer.GetValueText(field.name, event.request[field.name]);
    }
    m_events.push_back(event);
    return code;
}

// Handles commands whose effect a write pair cannot express. It runs under the lock of OnRequest,
// and state gives access to the stored answer of another command. Commands without a case are
// accepted with 0.
BYTE CTavorDXSimulatorProfile::OnDeviceCommand(int number, CHartCommand& answer,
                                               const std::function<CHartCommand&(int)>& state)
{
    switch (number)
    {
    case 40:
        // Kept for the trims: after 4.0 commands 45 and 46 are accepted, after 0 they are refused
        // again.
        answer.GetFloat(QStringLiteral("Fixed PV Current Level"), &m_fixedCurrent);
        return 0;
    case 45:
    case 46:
        // A trim needs the loop on a fixed current.
        return m_fixedCurrent == 0.0f ? NotInProperCurrentMode : 0;
    case 44:
    {
        // One unit goes into two reads and under a different field name there. Write pairs match
        // fields by equal names, so the copy is made by hand.
        BYTE unit = 0;
        answer.GetInt8(QStringLiteral("PV Unit"), &unit);
        state(3).SetInt8(QStringLiteral("PV Unit Code"), unit, FALSE);
        state(15).SetInt8(QStringLiteral("PV Unit Code"), unit, FALSE);
        return 0;
    }
    case 53:
    {
        BYTE variable = 0;
        BYTE unit = 0;
        answer.GetInt8(QStringLiteral("Variable Code"), &variable);
        answer.GetInt8(QStringLiteral("Unit Code"), &unit);
        // Variables 4, 5 and 6 share the SV unit, and 7 has the TV unit. Other codes are refused,
        // as is a request without the field, because variable then stays 0.
        if (variable == 7)
            state(3).SetInt8(QStringLiteral("TV Unit Code"), unit, FALSE);
        else if (variable >= 4 && variable <= 6)
            state(3).SetInt8(QStringLiteral("SV Unit Code"), unit, FALSE);
        else
            return InvalidVariableCode;
        return 0;
    }
    case 523:
    case 524:
    {
        BYTE start = 0;
        BYTE count = 0;
        answer.GetInt8(QStringLiteral("Starting Status Map Index"), &start);
        answer.GetInt8(QStringLiteral("Number of Entries"), &count);
        // One byte packs two status codes, so an odd start would begin in the middle of a byte.
        if (start % 2 != 0)
            return number == 524 ? NotInProperCurrentMode : 2;
        if (number == 524)
        {
            // The low half of a byte belongs to the even index. With start 120, a first byte of
            // 0x31 stores 1 at 120 and 3 at 121. Codes beyond the requested count or the end of
            // the map are dropped, so an odd count ignores the last high half.
            const QByteArray data = SimulatedFieldBytes(answer, QStringLiteral("Data"));
            for (int i = 0; i < data.size(); ++i)
                for (int half = 0; half < 2; ++half)
                    if (const int index = start + 2 * i + half; index < StatusMapSize && 2 * i + half < count)
                        m_statusMap[index] = (static_cast<BYTE>(data[i]) >> (4 * half)) & 0x0F;
            return 0;
        }
        QByteArray data;
        // Rounds up to whole bytes: 5 entries take 3 bytes, and the last one then also carries the
        // code of a sixth index. Indexes past the map read as 0. With the default map, start 134
        // and count 2 give 3 and 1, packed as 0x13.
        for (int i = 0; i < (count + 1) / 2; ++i)
        {
            const int index = start + 2 * i;
            const BYTE low = index < StatusMapSize ? m_statusMap[index] : 0;
            const BYTE high = index + 1 < StatusMapSize ? m_statusMap[index + 1] : 0;
            data.append(static_cast<char>(low | (high << 4)));
        }
        answer.SetBytes(QStringLiteral("Data"), reinterpret_cast<const BYTE*>(data.constData()),
                        static_cast<int>(data.size()), FALSE);
        return 0;
    }
    // Discards what 524 and SetStatusCode have changed in the working map.
    case 525: m_statusMap = m_defaultStatusMap; return 0;
    default: return 0;
    }
}

// An index outside the map gives 0, which cannot be told from a stored 0.
BYTE CTavorDXSimulatorProfile::StatusCode(int index) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return index >= 0 && index < StatusMapSize ? m_statusMap[index] : 0;
}

// Changes only the working map, so a later 525 undoes it. An index outside the map is ignored.
void CTavorDXSimulatorProfile::SetStatusCode(int index, BYTE code)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (index >= 0 && index < StatusMapSize)
        m_statusMap[index] = code;
}

// The working map stays as it is until a 525 copies the new defaults into it. A short list is
// filled up with 0 and a long one is cut, which keeps both maps at StatusMapSize for the index
// checks.
void CTavorDXSimulatorProfile::SetDefaultStatusCodes(const std::vector<BYTE>& codes)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_defaultStatusMap = codes;
    m_defaultStatusMap.resize(StatusMapSize, 0);
}

// The level last sent with command 40, where 0 means that no current is fixed.
float CTavorDXSimulatorProfile::FixedCurrent() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_fixedCurrent;
}

// Must agree with FlowLogLine, which spells out this reading as text. The timestamp is above
// 2147483647, so it is only right where it is handled as an unsigned 32-bit number.
void CTavorDXSimulatorProfile::SetFlowLogReading()
{
    m_simulator.SetValueText(191, QStringLiteral("PV"), QStringLiteral("12.5"));
    m_simulator.SetValueText(191, QStringLiteral("PV Status"), QStringLiteral("240"));
    m_simulator.SetValueText(191, QStringLiteral("TV"), QStringLiteral("21.25"));
    m_simulator.SetValueText(191, QStringLiteral("TV Status"), QStringLiteral("16"));
    m_simulator.SetValueText(191, QStringLiteral("Timestamp"), QStringLiteral("4000000000"));
}

// The statuses appear as a word and in hexadecimal: 240 is 0xf0 and 16 is 0x10.
QString CTavorDXSimulatorProfile::FlowLogLine()
{
    return QStringLiteral("4000000000,12.5,good,0xf0,21.25,bad - module failure,0x10");
}

// Copies the raw bytes of each request field to the field of the same name in the read, and skips
// names that the read does not have. It runs under the lock of OnRequest and only for accepted
// writes.
void CTavorDXSimulatorProfile::FeedRead(int readCommand, const QString& indexField, const CHartCommand& write,
                                        const std::function<CHartCommand&(int)>& state)
{
    CHartCommand request(write);
    CHartCommand& read = state(readCommand);
    // With a row the values go to m_indexedValues, so a write 147 with Index 2 is stored under
    // {146, 2}. With -1 they go straight into the simulator's stored answer.
    const int index = indexField.isEmpty() ? -1 : SimulatedFieldIndex(request, indexField);
    for (const HartCommandField& field : request.GetFields())
    {
        // The index field only selects the row and is not stored as one of its values.
        if (!field.isinrequest || field.name == indexField)
            continue;
        HartCommandField target;
        if (!read.GetFieldInfo(field.name, target))
            continue;
        const QByteArray bytes = SimulatedFieldBytes(request, field.name);
        if (index >= 0)
            m_indexedValues[{readCommand, index}][field.name] = bytes;
        else
            read.SetFieldData(field.name, reinterpret_cast<const BYTE*>(bytes.constData()),
                              static_cast<int>(bytes.size()), 0, FALSE);
    }
}

// Lays the stored row over the answer that the simulator has prepared. For a row without stored
// values the answer is left as it is.
void CTavorDXSimulatorProfile::AnswerIndexed(int readCommand, const QString& indexField, CHartCommand& answer)
{
    const auto it = m_indexedValues.find({readCommand, SimulatedFieldIndex(answer, indexField)});
    if (it == m_indexedValues.end())
        return;
    // Only the stored fields are replaced; the others keep what the simulator put there.
    for (const auto& [name, bytes] : it->second)
        answer.SetFieldData(name, reinterpret_cast<const BYTE*>(bytes.constData()), static_cast<int>(bytes.size()), 0,
                            FALSE);
}

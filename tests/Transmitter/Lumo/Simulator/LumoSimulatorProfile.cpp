/*
 * Plays the device side of a HART link: it fills the simulator with one configured Lumo and then
 * takes part in each answer through a request hook. A request passes the access check, then the
 * linearisation table's own rules, and if both accept it, its fields are stored where the matching
 * read finds them. The request is logged with its response code either way. Plain values live in
 * the simulator's command records, indexed ones in m_indexedRecords by read command and index.
 * Apply has to succeed first, as it installs the hook last. The hook runs under m_mutex, which the
 * state accessors also take.
 */
#include "LumoSimulatorProfile.h"

#include "ModuleResources.h"

namespace
{
constexpr int kLumoSimulatedProtection = 166;
constexpr int kLumoSimulatedUniqueId = 155;
constexpr int kLumoSimulatedTableStatus = 143;
constexpr int kLumoSimulatedCondition = 145;
constexpr int kLumoSimulatedTableWrite = 147;
constexpr int kLumoSimulatedTableRead = 146;

// The writes whose request fields become the answer of a read, with the request index of the reads
// that take one.
const struct
{
    // Fields are carried over by name. After a write 135 with "LFC" 0, for example, a read 134
    // answers "LFC" 0.
    int write;
    int read;
    const char* index;
} kLumoSimulatedPairs[] = {
    {17, 12, nullptr},  {18, 13, nullptr},  {34, 15, nullptr},  {135, 134, nullptr},  {143, 142, nullptr},
    {145, 144, nullptr}, {147, 146, "Index"}, {150, 149, nullptr}, {152, 151, nullptr}, {154, 153, "Limit Switch"},
    {155, 190, nullptr}, {157, 156, nullptr}, {159, 158, nullptr}, {164, 163, nullptr}, {201, 200, nullptr},
    {203, 202, nullptr},
};

// Returns a copy of the field's raw bytes that outlives the command, or an empty array when the
// field is missing or has no data.
QByteArray LumoSimulatedBytes(CHartCommand& command, const QString& name)
{
    BYTE* data = nullptr;
    int size = 0;
    return command.GetFieldData(name, &data, &size) && data ? QByteArray(reinterpret_cast<const char*>(data), size)
                                                             : QByteArray();
}

// Copies bytes without converting them, so both fields need the same format. An absent source
// field leaves the target as it was.
void LumoSimulatedCopy(CHartCommand& from, const QString& fromName, CHartCommand& to, const QString& toName)
{
    const QByteArray bytes = LumoSimulatedBytes(from, fromName);
    if (!bytes.isEmpty())
        to.SetFieldData(toName, reinterpret_cast<const BYTE*>(bytes.constData()), static_cast<int>(bytes.size()), 0,
                        FALSE);
}

// Built on first use and then shared by every profile in the process. The language makes this
// initialisation thread-safe.
const Platform::CModuleResources& LumoSimulatorTables()
{
    static Platform::CModuleResources resources(QStringLiteral("LumoSimulator"));
    return resources;
}
} // namespace

CLumoSimulatorProfile::CLumoSimulatorProfile(CHartSimulator& simulator) : CSimulatorProfileBase(simulator), m_tables(nullptr, FALSE)
{
}

// The hook holds this object's pointer, so it has to go before the object does. The simulator must
// therefore outlive the profile.
CLumoSimulatorProfile::~CLumoSimulatorProfile() { m_simulator.SetRequestHook(nullptr); }

QByteArray CLumoSimulatorProfile::TableDocument(int resourceId) { return LumoSimulatorTables().LoadData(resourceId); }

// Returns false at the first table or value that cannot be loaded. The hook is then not installed
// by this call, though values set up to that point remain.
bool CLumoSimulatorProfile::Apply()
{
    const QByteArray base = TableDocument(1545);
    const QByteArray device = TableDocument(1546);
    // The same two documents go to the simulator, which answers from them, and to m_tables, which
    // OnRequest and CheckTable use to look up command definitions. Both need the base before the
    // device document.
    if (!m_simulator.LoadTables(base, device) ||
        !m_tables.LoadDriverDataFromText(base, QStringLiteral("en"), FALSE) ||
        !m_tables.LoadDriverDataFromText(device, QStringLiteral("en"), TRUE))
        return false;
    CHartSimulator::Identity identity;
    identity.manufacturer = ManufacturerId;
    identity.deviceType = DeviceType;
    // The three bytes are the number 0x003039, which is 12345, the same "Device ID" that command
    // 190 reports below. Change both together.
    identity.deviceId[0] = 0x00;
    identity.deviceId[1] = 0x30;
    identity.deviceId[2] = 0x39;
    m_simulator.SetIdentity(identity);
    // A Lumo that has been through the factory: its identity, meter and fluid, water at 20 °C.
    const struct
    {
        int command;
        const char* field;
        const char* value;
    } values[] = {
        {0, "Universal Command Revision", "5"},   {0, "Software Revision", "3"},
        {0, "Number Request Preambles", "5"},     {148, "Firmware Version", "LUMO 2.10"},
        {149, "Serial Number", "12/3456789.0105"}, {158, "Type Coding", "LUMO-E DN25"},
        {163, "Meter Type", "6"},                  {163, "Indicator Type", "4"},
        {163, "Meter Size", "5"},                  {163, "Cone Type", "50"},
        {163, "Float Type", "10"},                 {163, "Float Material", "1"},
        {13, "Tag", "FT-1001"},                    {13, "Descriptor", "COOLING WATER"},
        {13, "Date", "14.03.2019"},                {12, "Message", "S/N: 4711"},
        {156, "Operating Fluid", "Wasser"},       {151, "Temperature Value", "20"},
        {151, "Temperature Unit", "32"},           {151, "Pressure Value", "1"},
        {151, "Pressure Unit", "7"},               {151, "Density Value", "998.2"},
        {151, "Density Unit", "92"},               {151, "Viscosity Value", "1"},
        {151, "Viscosity Unit", "54"},             {151, "Compressibility Factor", "1"},
        {144, "Flow Type", "1"},                   {144, "FS Calibration Value", "1600"},
        {144, "Calibration Flow Unit Code", "138"}, {144, "Flags", "5"},
        {3, "PV Unit Code", "138"},                {3, "PV Value", "812.5"},
        {3, "SV Unit Code", "41"},                 {3, "SV Value", "1234.5"},
        {3, "PV Current", "12.125"},               {14, "PV Upper Sensor Limit", "2000"},
        {14, "PV Lower Sensor Limit", "0"},        {15, "PV Unit Code", "138"},
        {15, "PV Upper Range Value", "1600"},      {15, "PV Lower Range Value", "0"},
        {15, "PV Damping Value", "2"},             {15, "Write Protect Code", "0"},
        {134, "LFC", "1"},                         {134, "LFC On Percent", "2"},
        {134, "LFC Off Percent", "3"},             {142, "Table Status", "1"},
        {190, "Manufacturer ID", "69"},            {190, "Device Type", "230"},
        {190, "Device ID", "12345"},               {190, "Flag", "1"},
        {190, "Temperature Compensation Coefficient", "0.0021"}, {190, "Reference Temperature", "20"},
        {205, "Received Frames", "1520"},          {205, "Operating Minutes", "4711"},
        {206, "Operating Minutes", "98765"},       {206, "Coldstarts", "12"},
        {206, "Cur Temperature", "31"},
    };
    for (const auto& v : values)
        if (!m_simulator.SetValueText(v.command, QLatin1String(v.field), QLatin1String(v.value)))
            return false;
    // Its factory linearisation: the rest point and four points up to the end value.
    if (!SetTable({{0, 0}, {25, 25}, {50, 50}, {75, 75}, {100, 100}}))
        return false;
    // Installed last, when the values and the table are complete, so that no request is handled
    // with a half-filled device.
    m_simulator.SetRequestHook([this](int number, CHartCommand& answer, const std::function<CHartCommand&(int)>& state) {
        return OnRequest(number, answer, state);
    });
    return true;
}

// The parameter is a reference to an array of exactly three codes, so the compiler rejects any
// other size. The codes are copied, and the caller's may change afterwards.
void CLumoSimulatorProfile::SetProtectionCodes(const ProtectionCode (&classes)[3], const ProtectionCode& lock)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    for (int i = 0; i < 3; ++i)
        m_classes[i] = classes[i];
    m_lock = lock;
}

// 0 to 2 for the class last unlocked, -1 once the lock code was accepted.
int CLumoSimulatorProfile::UnlockedClass() const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_unlockedClass;
}

// Switches just the access level check of OnRequest. Command 166 is still compared with the codes
// when enforcement is off.
void CLumoSimulatorProfile::SetProtectionEnforced(bool enforced)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    m_enforced = enforced;
}

// Sets the answer of command 48, the status read. The bytes go in as decimal text, so 0xF0 is
// stored as "240".
void CLumoSimulatorProfile::SetStatusBytes(BYTE byte0, BYTE byte1, BYTE byte2, BYTE byte3)
{
    const BYTE bytes[4] = {byte0, byte1, byte2, byte3};
    for (int i = 0; i < 4; ++i)
        m_simulator.SetValueText(48, QStringLiteral("StatusByte %1").arg(i), QString::number(bytes[i]));
}

float CLumoSimulatorProfile::FixedCurrent() const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_fixedCurrent;
}

bool CLumoSimulatorProfile::SetIndexedValueText(int readCommand, int index, const QString& field, const QString& text)
{
    return StoreIndexedText(m_tables, readCommand, index, field, text);
}

QString CLumoSimulatorProfile::IndexedValueText(int readCommand, int index, const QString& field) const
{
    return IndexedText(m_tables, readCommand, index, field);
}

// Fills all 13 places: those beyond the given entries get x = -1 and y = 0, which also wipes a
// longer table set before. Expects at most 13 entries.
bool CLumoSimulatorProfile::SetTable(const std::vector<std::pair<double, double>>& entries)
{
    for (int index = 0; index < 13; ++index)
    {
        const bool given = index < static_cast<int>(entries.size());
        const double x = given ? entries[static_cast<size_t>(index)].first : -1.0;
        const double y = given ? entries[static_cast<size_t>(index)].second : 0.0;
        if (!SetIndexedValueText(kLumoSimulatedTableRead, index, QStringLiteral("x Value"), QString::number(x)) ||
            !SetIndexedValueText(kLumoSimulatedTableRead, index, QStringLiteral("y Value"), QString::number(y)))
            return false;
    }
    std::lock_guard<std::mutex> guard(m_mutex);
    // The index of the last point, not the number of points: five entries give 4. No entry and one
    // entry both give 0.
    m_tableIndex = entries.empty() ? 0 : static_cast<int>(entries.size()) - 1;
    return m_simulator.SetValueText(144, QStringLiteral("Table Index"), QString::number(m_tableIndex));
}

bool CLumoSimulatorProfile::IsTableUnderConfiguration() const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_configuring;
}

// Judges the points from index 0 to m_tableIndex and returns the faults as status bits, 0 for a
// valid table. It takes no lock itself, because it runs inside OnRequest, which already holds
// m_mutex.
BYTE CLumoSimulatorProfile::CheckTable()
{
    BYTE bits = 0;
    std::vector<std::pair<float, float>> points;
    for (int index = 0; index <= m_tableIndex; ++index)
    {
        // The records hold raw bytes, so each point is laid over a fresh copy of the read
        // command's definition, which knows how to decode them as floats.
        CHartCommand entry;
        if (!m_tables.GetCommand(kLumoSimulatedTableRead, entry))
            break;
        for (const auto& [name, bytes] : m_indexedRecords[{kLumoSimulatedTableRead, index}])
            entry.SetFieldData(name, reinterpret_cast<const BYTE*>(bytes.constData()), static_cast<int>(bytes.size()), 0,
                               FALSE);
        float x = -1, y = 0;
        entry.GetFloat(QStringLiteral("x Value"), &x);
        entry.GetFloat(QStringLiteral("y Value"), &y);
        points.emplace_back(x, y);
    }
    if (points.size() < 2)
        bits |= TooFewPoints;
    if (!points.empty() && points.front().first != 0.0f)
        bits |= FirstNotZero;
    // Both columns must rise strictly. With the points 0/0, 25/25 and 25/50 the third x equals the
    // second, and that already sets the bit.
    for (size_t i = 1; i < points.size(); ++i)
        if (points[i].first <= points[i - 1].first || points[i].second <= points[i - 1].second)
            bits |= NotIncreasing;
    return bits;
}

// Keeps the order of a table change: command 143 with "Configuration Status" 1 opens it, 145 sets
// the last index, 147 writes points, and 143 with another configuration status closes it. Returns
// 0 to accept, otherwise the response code. Other commands pass through.
BYTE CLumoSimulatorProfile::OnTable(int number, CHartCommand& request, const std::function<CHartCommand&(int)>& state)
{
    if (number == kLumoSimulatedCondition || number == kLumoSimulatedTableWrite)
    {
        // The condition and the points can be written just while a configuration is open.
        if (!m_configuring)
            return NotUnderConfiguration;
        if (number == kLumoSimulatedCondition)
        {
            BYTE index = 0;
            request.GetInt8(QStringLiteral("Table Index"), &index);
            m_tableIndex = index;
            m_conditionWritten = true;
        }
        // A point of command 147 is merely accepted here. OnRequest stores its fields afterwards,
        // under the index in the request.
        return 0;
    }
    if (number != kLumoSimulatedTableStatus)
        return 0;
    BYTE table = 0, configuration = 0;
    request.GetInt8(QStringLiteral("Table Status"), &table);
    request.GetInt8(QStringLiteral("Configuration Status"), &configuration);
    CHartCommand& status = state(48);
    BYTE byte1 = 0;
    status.GetInt8(QStringLiteral("StatusByte 1"), &byte1);
    if (configuration == 1)
    {
        // A table that the same request enables cannot be opened for changes, so the caller has to
        // send "Table Status" other than 1.
        if (table == 1)
            return EnabledTable;
        m_configuring = true;
        // Each opening asks for a new condition, so a 145 from an earlier round does not count.
        m_conditionWritten = false;
        // The flag is added to the bits already there, so earlier table faults stay visible during
        // the change.
        status.SetValueText(QStringLiteral("StatusByte 1"), QString::number(byte1 | TableUnderConfiguration), FALSE);
        return 0;
    }
    // Closing before a 145 was accepted is refused, and the configuration stays open for the
    // missing command.
    if (m_configuring && !m_conditionWritten)
        return ConditionMissing;
    m_configuring = false;
    // The byte is replaced and not merged, which clears the configuration flag and old faults. A
    // bad table is still accepted with code 0, and its faults show just in the status.
    status.SetValueText(QStringLiteral("StatusByte 1"), QString::number(CheckTable()), FALSE);
    return 0;
}

// Looks for the level and password of the request among the shipped codes and changes the unlocked
// class on a match. A wrong code is refused and leaves the class as it was.
BYTE CLumoSimulatorProfile::OnProtection(const CHartCommand& request)
{
    CHartCommand copy(request);
    BYTE level = 0;
    int32_t password = 0;
    copy.GetInt8(QStringLiteral("Protection Level"), &level);
    copy.GetInt32(QStringLiteral("Password"), &password);
    const auto matches = [&](const ProtectionCode& code) {
        // The password is read as a signed number but kept unsigned. The cast makes values from
        // 2^31 upwards match: 0xFFFFFFFF arrives as -1 and becomes 0xFFFFFFFF again.
        return code.protectionLevel == level && code.password == static_cast<uint32_t>(password);
    };
    if (matches(m_lock))
    {
        m_unlockedClass = -1;
        return 0;
    }
    // Searched from the highest class down, so if two classes had the same code, the higher one
    // would be granted.
    for (int c = 2; c >= 0; --c)
        if (matches(m_classes[c]))
        {
            m_unlockedClass = c;
            return 0;
        }
    return AccessRestricted;
}

// The answer parameter arrives with the fields of the request and leaves as the answer, while
// state gives the stored record of another command. The return value is the response code, 0 for
// done.
BYTE CLumoSimulatorProfile::OnRequest(int number, CHartCommand& answer, const std::function<CHartCommand&(int)>& state)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    Event event;
    event.command = number;
    // Taken before anything below can overwrite fields, so the log shows what was really sent.
    event.request = SimulatorRequestTexts(answer);
    BYTE code = 0;
    CHartCommand definition;
    m_tables.GetCommand(number, definition);
    // The protection command skips the level check, or a locked device could not be unlocked. For
    // the others the class must reach the command's level: at level 2, class 1 is refused and
    // class 2 passes. Level 0 is open even when locked.
    if (number == kLumoSimulatedProtection)
        code = OnProtection(answer);
    else if (m_enforced && definition.minaccesslevel > 0 && m_unlockedClass < definition.minaccesslevel)
        code = AccessRestricted;
    // Asked after the access check, because OnTable changes state and a request refused for its
    // level must not open or close a configuration.
    if (code == 0)
        code = OnTable(number, answer, state);
    if (code == 0)
    {
        for (const auto& pair : kLumoSimulatedPairs)
        {
            if (pair.write == number)
            {
                BYTE index = 0;
                // If the index cannot be read from the request, the fields go to the plain record
                // of the read.
                const bool indexed = pair.index && answer.GetInt8(QLatin1String(pair.index), &index);
                for (const HartCommandField& field : answer.GetFields())
                {
                    if (indexed)
                        m_indexedRecords[{pair.read, index}][field.name] = LumoSimulatedBytes(answer, field.name);
                    else
                        LumoSimulatedCopy(answer, field.name, state(pair.read), field.name);
                }
            }
            // An indexed read answers what was written for its index.
            if (pair.read == number && pair.index)
            {
                BYTE index = 0;
                answer.GetInt8(QLatin1String(pair.index), &index);
                for (const auto& [name, bytes] : m_indexedRecords[{number, index}])
                    answer.SetFieldData(name, reinterpret_cast<const BYTE*>(bytes.constData()),
                                        static_cast<int>(bytes.size()), 0, FALSE);
            }
        }
        // Command 44 is not among the pairs because its field has another name in the reads, and
        // two of them, 3 and 15, have to report the new unit.
        if (number == 44)
        {
            LumoSimulatedCopy(answer, QStringLiteral("PV Unit"), state(3), QStringLiteral("PV Unit Code"));
            LumoSimulatedCopy(answer, QStringLiteral("PV Unit"), state(15), QStringLiteral("PV Unit Code"));
        }
        // Just variable 1 has its unit kept, as the SV unit of command 3. For other variables
        // nothing is stored here.
        BYTE variable = 0;
        if (number == 53 && answer.GetInt8(QStringLiteral("Variable Code"), &variable) && variable == 1)
            LumoSimulatedCopy(answer, QStringLiteral("Unit Code"), state(3), QStringLiteral("SV Unit Code"));
        // Kept for FixedCurrent(). The level 0 that ends the test mode is stored like any other.
        if (number == 40)
            answer.GetFloat(QStringLiteral("Fixed PV Current Level"), &m_fixedCurrent);
        if (number == 167)
            for (int i = 0; i < 4; ++i)
                state(48).SetValueText(QStringLiteral("StatusByte %1").arg(i), QStringLiteral("0"), FALSE);
        // The change waits until the answer is out, since the master still expects this answer
        // from the old address.
        if (number == kLumoSimulatedUniqueId)
        {
            m_simulator.ChangeDeviceIdAfterAnswer(LumoSimulatedBytes(answer, QStringLiteral("Device ID")));
        }
    }
    // Refused requests are logged too, with their code, so an empty event list means that no such
    // request arrived.
    event.responseCode = code;
    m_events.push_back(event);
    return code;
}

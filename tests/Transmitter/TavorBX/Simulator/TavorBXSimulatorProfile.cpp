/*
 * Lets a simulated HART line behave like the transmitter by judging each request in a hook. Apply
 * loads the command tables into the simulator and into m_tables, seeds the device's values and
 * installs the hook last. From then on OnRequest logs each request, decides its response code from
 * the unlock class and the table state, and on success carries written fields over to the matching
 * read. The setters and getters for that state share m_mutex with the hook. Codes for command 166
 * come from SetProtectionCode; without them every unlock is answered with InvalidSelection.
 */
#include "TavorBXSimulatorProfile.h"

#include <QFile>

#include <algorithm>

namespace
{
// Writes whose request fields the device answers in a read, with the index field where a read
// addresses one record of several.
const struct
{
    int write;
    int read;
    // A null index means that the write feeds one shared set of values. With {147, 146, "Index"},
    // a write of 147 with Index 4 is kept as record 4 of command 146 and shows only when 146 asks
    // for 4.
    const char* index;
} kTavorBXPairs[] = {
    {17, 12, nullptr},  {34, 15, nullptr},   {135, 134, nullptr}, {143, 142, nullptr}, {145, 144, nullptr}, {147, 146, "Index"},
    {150, 149, nullptr}, {152, 151, nullptr}, {154, 153, "Limit Switch"}, {155, 190, nullptr}, {157, 156, nullptr},
    {159, 158, nullptr}, {164, 163, nullptr}, {169, 168, "Index"}, {171, 170, nullptr}, {201, 200, nullptr},
    {203, 202, nullptr},
};

// Writes the device refuses unless it was opened to the command's level.
const int kTavorBXProtected[] = {6, 59, 139, 150, 152, 155, 157, 159, 164, 171, 201};

// Copies the raw bytes out of the command, so the result does not depend on the command's buffer.
// A field that cannot be read gives an empty array.
QByteArray TavorBXFieldBytes(CHartCommand& command, const QString& name)
{
    BYTE* data = nullptr;
    int size = 0;
    return command.GetFieldData(name, &data, &size) && data ? QByteArray(reinterpret_cast<const char*>(data), size)
                                                             : QByteArray();
}

// A file that cannot be opened gives the same empty array as an empty file; Apply takes both as a
// failure.
QByteArray TavorBXReadFile(const char* path)
{
    QFile file(QString::fromUtf8(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

CTavorBXSimulatorProfile::CTavorBXSimulatorProfile(CHartSimulator& simulator)
    : CSimulatorProfileBase(simulator), m_tables(nullptr, FALSE)
{
    // A missing index name becomes an empty string, which OnRequest tests to tell single values
    // from indexed records.
    for (const auto& pair : kTavorBXPairs)
        m_writePairs[pair.write] = {pair.read, pair.index ? QString::fromLatin1(pair.index) : QString()};
}

// The hook captures this, so it must be gone before the members are destroyed. The simulator is
// held by reference and has to outlive the profile.
CTavorBXSimulatorProfile::~CTavorBXSimulatorProfile() { m_simulator.SetRequestHook(nullptr); }

QByteArray CTavorBXSimulatorProfile::BaseTable() { return TavorBXReadFile(MIRENTOL_TAVORBX_BASE_TABLE); }

QByteArray CTavorBXSimulatorProfile::DeviceTable() { return TavorBXReadFile(MIRENTOL_TAVORBX_DEVICE_TABLE); }

bool CTavorBXSimulatorProfile::Apply(BYTE deviceType)
{
    const QByteArray base = BaseTable();
    const QByteArray device = DeviceTable();
    // The base table goes in before the device table in both places. A failure returns before any
    // value is seeded or the hook is set.
    if (base.isEmpty() || device.isEmpty() || !m_simulator.LoadTables(base, device) ||
        !m_tables.LoadDriverDataFromText(base, QStringLiteral("en"), FALSE) ||
        !m_tables.LoadDriverDataFromText(device, QStringLiteral("en"), TRUE))
        return false;
    CHartSimulator::Identity identity;
    identity.manufacturer = 69;
    identity.deviceType = deviceType;
    // The three bytes 00 12 34 are 0x001234, decimal 4660, the same number that command 190 is
    // given as "Device ID" below.
    identity.deviceId[0] = 0x00;
    identity.deviceId[1] = 0x12;
    identity.deviceId[2] = 0x34;
    m_simulator.SetIdentity(identity);
    // A flow meter of the catalogue that has been through production.
    const struct
    {
        int command;
        const char* field;
        const char* value;
    } values[] = {{0, "Software Revision", "3"},      {12, "Message", "P/A: 4711.005"},
                  {15, "Write Protect Code", "0"},    {144, "Unit System", "1"},
                  {144, "FS Calibration Value", "1600"}, {144, "Calibration Unit Code", "138"},
                  {148, "Firmware Version", "2.10"},  {149, "Serial Number", "A1234567"},
                  {158, "Type Coding", "VX70-DN15"},  {163, "Meter Type", "5"},
                  {163, "Indicator Type", "4"},       {163, "Meter Size", "5"},
                  {163, "Cone Type", "41"},           {163, "Float Type", "21"},
                  {163, "Float Material", "1"},       {170, "Rod Length Unit", "138"},
                  {13, "Tag", "FT-1001"},         {13, "Descriptor", "COOLING WATER"},
                  {13, "Date", "14.03.2019"},         {200, "Date", "14.03.2019"},
                  {202, "Date", "14.03.2019"},        {142, "Table Status", "1"},         {142, "Configuration Status", "0"},
                  {190, "Manufacturer ID", "69"},     {190, "Device Type", "226"},
                  {190, "Device ID", "4660"},         {190, "Flag", "1"},
                  {190, "Temperature Compensation Coefficient", "0.0021"},
                  {205, "Received Frames", "1520"},   {205, "Operating Minutes", "4711"},
                  {206, "Operating Minutes", "98765"}, {206, "Coldstarts", "12"}};
    for (const auto& v : values)
        m_simulator.SetValueText(v.command, QLatin1String(v.field), QLatin1String(v.value));
    // An empty linearisation table: negative flows.
    for (int index = 0; index < 13; ++index)
        for (int table : {146, 168})
        {
            SetIndexedValueText(table, index, QStringLiteral("x Value"), QStringLiteral("-1"));
            SetIndexedValueText(table, index, QStringLiteral("y Value"), QStringLiteral("0"));
        }
    // The hook gets the answer with the request's fields already in it, may change it, and returns
    // the response code, where 0 means accepted.
    m_simulator.SetRequestHook([this](int number, CHartCommand& answer, const std::function<CHartCommand&(int)>& state) {
        return OnRequest(number, answer, state);
    });
    return true;
}

void CTavorBXSimulatorProfile::SetProtectionCode(int unlockClass, const ProtectionCode& code)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_codes[unlockClass] = code;
}

int CTavorBXSimulatorProfile::UnlockedClass() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_unlockedClass;
}

bool CTavorBXSimulatorProfile::SetIndexedValueText(int readCommand, int index, const QString& field,
                                                   const QString& text)
{
    return StoreIndexedText(m_tables, readCommand, index, field, text);
}

QString CTavorBXSimulatorProfile::IndexedValueText(int readCommand, int index, const QString& field)
{
    return IndexedText(m_tables, readCommand, index, field);
}

void CTavorBXSimulatorProfile::SetTableCheckResult(BYTE statusByte1)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A value of 0 leaves "StatusByte 1" of command 48 as it is. While a table configuration is
    // open, 0x04 is reported instead of this value.
    m_tableCheckResult = statusByte1;
}

bool CTavorBXSimulatorProfile::IsTableConfigurationOpen() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_tableOpen;
}

BYTE CTavorBXSimulatorProfile::OnRequest(int number, CHartCommand& answer, const std::function<CHartCommand&(int)>& state)
{
    // Held for the whole request. The mutex is not recursive, so nothing called from here may use
    // a locking method such as UnlockedClass.
    std::lock_guard<std::mutex> lock(m_mutex);
    Event event;
    event.command = number;
    // Taken before the branches below, because some of them overwrite fields of the answer.
    event.request = SimulatorRequestTexts(answer);
    BYTE code = 0;
    // LockClass is 3 and would otherwise compare as the highest level. Mapped to -1, a locked
    // device ranks like one never opened: a write of level 1 is refused at -1 and accepted at
    // class 1 or 2.
    const int openLevel = m_unlockedClass == LockClass ? -1 : m_unlockedClass;
    CHartCommand definition;
    m_tables.GetCommand(number, definition);
    if (number == 166)
    {
        BYTE level = 0;
        int32_t password = 0;
        answer.GetInt8(QStringLiteral("Protection Level"), &level);
        answer.GetInt32(QStringLiteral("Password"), &password);
        // Stands when no code has the requested protection level.
        code = InvalidSelection;
        for (const auto& [unlockClass, accepted] : m_codes)
            if (accepted.protectionLevel == level)
            {
                // The signed number is compared as unsigned, so -1 counts as 4294967295. A wrong
                // password leaves the current class as it was.
                code = accepted.password == static_cast<uint32_t>(password) ? 0 : AccessRestricted;
                if (code == 0)
                    m_unlockedClass = unlockClass;
                // The first class with this level decides, in ascending class order, even if its
                // password does not match.
                break;
            }
    }
    else if (std::find(std::begin(kTavorBXProtected), std::end(kTavorBXProtected), number) !=
                 std::end(kTavorBXProtected) &&
             openLevel < definition.minaccesslevel)
        code = AccessRestricted;
    else if (number == 143)
    {
        BYTE configuring = 0;
        answer.GetInt8(QStringLiteral("Configuration Status"), &configuring);
        // A configuration ends only after its conditions (145) since it was opened; else it
        // stays open.
        if (configuring == 0 && m_tableOpen && !m_conditionsWritten)
            code = ConditionsNotWritten;
        else
        {
            // Only the step from closed to open clears the flag; opening again keeps it. So 143
            // with 1, then 143 with 0 is refused, while 143 with 1, 145, 143 with 0 closes the
            // table.
            if (configuring != 0 && !m_tableOpen)
                m_conditionsWritten = false;
            m_tableOpen = configuring != 0;
        }
    }
    else if ((number == 145 || number == 147) && !m_tableOpen)
        code = NotUnderConfiguration;
    else if (number == 145)
        m_conditionsWritten = true;
    else if (number == 48 && (m_tableOpen || m_tableCheckResult != 0))
        answer.SetInt8(QStringLiteral("StatusByte 1"), m_tableOpen ? 0x04 : m_tableCheckResult, FALSE);
    // A refused request neither reads stored records nor changes values, but it is still logged
    // below.
    if (code == 0)
    {
        // A read of one record of several answers that record.
        for (const auto& [write, pair] : m_writePairs)
            if (pair.first == number && !pair.second.isEmpty())
            {
                BYTE index = 0;
                answer.GetInt8(pair.second, &index);
                // Without a stored record the answer keeps the values it came with; otherwise only
                // the fields stored for that index are replaced.
                const auto record = m_indexedRecords.find({number, index});
                if (record != m_indexedRecords.end())
                    for (const auto& [field, bytes] : record->second)
                        answer.SetFieldData(field, reinterpret_cast<const BYTE*>(bytes.constData()),
                                            static_cast<int>(bytes.size()), 0, FALSE);
                break;
            }
        // A write feeds the read of the same values.
        if (const auto pair = m_writePairs.find(number); pair != m_writePairs.end())
        {
            const auto& [read, indexField] = pair->second;
            BYTE index = 0;
            if (!indexField.isEmpty())
                answer.GetInt8(indexField, &index);
            // A reference to the read command's own state, so setting fields here changes what the
            // next read answers.
            CHartCommand& target = state(read);
            for (const auto& field : answer.GetFields())
            {
                // The index selects the record and is not part of its values. Fields that occur
                // only in the response are not written input.
                if (!field.isinrequest || field.name == indexField)
                    continue;
                // Raw bytes instead of text, so the read returns exactly what was written, with no
                // rounding by a text form.
                const QByteArray bytes = TavorBXFieldBytes(answer, field.name);
                if (indexField.isEmpty())
                    target.SetFieldData(field.name, reinterpret_cast<const BYTE*>(bytes.constData()),
                                        static_cast<int>(bytes.size()), 0, FALSE);
                else
                    m_indexedRecords[{read, index}][field.name] = bytes;
            }
        }
    }
    // Set last, so the event holds the final verdict, refusals included.
    event.responseCode = code;
    m_events.push_back(event);
    return code;
}

/*
 * Plays the device side of the line: Apply loads the command tables into the simulator, sets
 * identity, guard bytes and starting values, and installs OnRequest as the request hook. From then
 * on OnRequest judges requests against the busy time and the lock state, copies accepted value
 * writes into the matching read command, and logs the outcome as an event. The codes given to
 * SetPasswords decide what command 220 does. The lock state, codes and busy time are shared
 * between the hook and the caller's methods, so these hold m_mutex.
 */
#include "TavorBSimulatorProfile.h"

#include <QFile>

#include <algorithm>

namespace
{
// A file that cannot be opened gives an empty array, which Apply treats as a failure.
QByteArray TavorBReadFile(const char* path)
{
    QFile file(QString::fromUtf8(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The result is a copy of the field's raw bytes, so it stays valid after the command changes; a
// field without data gives an empty array.
QByteArray TavorBFieldBytes(CHartCommand& command, const QString& name)
{
    BYTE* data = nullptr;
    int size = 0;
    return command.GetFieldData(name, &data, &size) && data ? QByteArray(reinterpret_cast<const char*>(data), size)
                                                             : QByteArray();
}
} // namespace

CTavorBSimulatorProfile::CTavorBSimulatorProfile(CHartSimulator& simulator) : CSimulatorProfileBase(simulator) {}

// The hook captures this, so it has to be removed before the profile goes away.
CTavorBSimulatorProfile::~CTavorBSimulatorProfile() { m_simulator.SetRequestHook(nullptr); }

QByteArray CTavorBSimulatorProfile::GuardBytes() { return QByteArray::fromHex("5AA5"); }

QByteArray CTavorBSimulatorProfile::BaseTable() { return TavorBReadFile(MIRENTOL_TAVORB_BASE_TABLE); }

QByteArray CTavorBSimulatorProfile::DeviceTable() { return TavorBReadFile(MIRENTOL_TAVORB_DEVICE_TABLE); }

bool CTavorBSimulatorProfile::Apply(BYTE deviceType)
{
    const QByteArray base = BaseTable();
    const QByteArray device = DeviceTable();
    // Everything below refers to commands and fields of these tables, so nothing is set up unless
    // both were loaded.
    if (base.isEmpty() || device.isEmpty() || !m_simulator.LoadTables(base, device))
        return false;
    CHartSimulator::Identity identity;
    identity.manufacturer = 69;
    identity.deviceType = deviceType;
    identity.deviceId[0] = 0x01;
    identity.deviceId[1] = 0xE2;
    identity.deviceId[2] = 0x40;
    m_simulator.SetIdentity(identity);
    for (int command : GuardedCommands)
        m_simulator.SetGuardBytes(command, GuardBytes());
    const struct
    {
        int command;
        const char* field;
        const char* value;
    } values[] = {{201, "Year of Production", "19"}, {201, "Production Ordering", "123456"},
                  {201, "Unique Number", "007"},      {201, "Index of Change", "3"},
                  {201, "Polling Address", "0"},      {202, "Scale Factor Q", "0.0030517578"},
                  {202, "Number of Calibration Points", "11"}, {204, "Device Selection", "ABCDEF"},
                  {13, "Date", "01.02.1949"}};
    for (const auto& v : values)
        m_simulator.SetValueText(v.command, QLatin1String(v.field), QLatin1String(v.value));
    m_simulator.SetRequestHook([this](int number, CHartCommand& answer, const std::function<CHartCommand&(int)>& state) {
        return OnRequest(number, answer, state);
    });
    return true;
}

void CTavorBSimulatorProfile::SetPasswords(uint16_t unlock, uint16_t lock)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    m_unlock = unlock;
    m_lock = lock;
}

bool CTavorBSimulatorProfile::IsUnlocked() const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_unlocked;
}

BYTE CTavorBSimulatorProfile::OnRequest(int number, CHartCommand& answer, const std::function<CHartCommand&(int)>& state)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    Event event;
    event.command = number;
    // The fields are captured before the verdict, so refused requests are logged with their
    // contents too.
    for (const auto& field : answer.GetFields())
        if (field.isinrequest)
            event.request[field.name] = TavorBFieldBytes(answer, field.name);
    BYTE code = 0;
    const auto now = std::chrono::steady_clock::now();
    // The busy check comes first: within that time even 220 leaves the lock as it is, and a
    // repeated 217 does not extend the wait.
    if (now < m_busyUntil)
        code = Busy;
    else if (number == 217)
        m_busyUntil = now + std::chrono::milliseconds(CurveValidMs);
    else if (number == 220)
    {
        WORD password = 0;
        answer.GetInt16(QStringLiteral("Password"), &password);
        // The unlock code is compared first, so it wins if both codes are equal; a wrong code
        // leaves the lock state unchanged.
        if (password == m_unlock)
            m_unlocked = true;
        else if (password == m_lock)
            m_unlocked = false;
        else
            code = AccessRestricted;
    }
    else if (((number >= 194 && number <= 199) || (number >= 209 && number <= 216)) && !m_unlocked)
        code = AccessRestricted;
    else if (number >= 209 && number <= 216)
    {
        // The write's values become those of the matching read (201 to 208).
        CHartCommand& target = state(number - 8);
        for (const auto& field : answer.GetFields())
        {
            // Fields that occur only in the response carry nothing the sender wrote.
            if (!field.isinrequest)
                continue;
            QByteArray bytes = TavorBFieldBytes(answer, field.name);
            // A value the device takes least significant byte first but reads out most
            // significant byte first (the coefficients) is turned; one it reads out as it takes
            // it (the cut-off) is kept.
            const auto& readFields = target.GetFields();
            const auto readField = std::find_if(readFields.begin(), readFields.end(),
                                                [&field](const HartCommandField& each) { return each.name == field.name; });
            // For example, 0x1234 arrives as 34 12 and is stored as 12 34 when the read field has
            // another type.
            if (field.type == HART_FIELD_REV_INT16 && readField != readFields.end() && readField->type != HART_FIELD_REV_INT16)
                std::swap(bytes[0], bytes[1]);
            target.SetFieldData(field.name, reinterpret_cast<const BYTE*>(bytes.constData()),
                                static_cast<int>(bytes.size()), 0, FALSE);
        }
    }
    event.responseCode = code;
    m_events.push_back(event);
    return code;
}

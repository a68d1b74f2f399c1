// The TavorB transmitter on the simulated HART line, from the plug-in's own command tables: the
// identity (manufacturer 69, device type 242), the password lock of command 220 (writes of the
// device's own commands are refused with "Access Restricted" until 220 brought the configured
// unlock code; the lock code closes the device again) and writes that feed the reads of the same
// values (the coefficients arrive least significant byte first and are kept as the device reads
// them out, most significant byte first; the cut-off goes both ways least significant byte first).
// The serial-number and service commands (194, 197 to 199) are taken only with the firmware's two
// guard bytes between the command byte and the byte count; other requests of theirs go unanswered.
// Making a new linearisation curve valid (217) keeps the device busy for a while: it answers every
// request in that time with "Busy".
#pragma once

#include "HartDriver.h"
#include "SimulatorProfileBase.h"

#include <QString>

#include <chrono>
#include <map>
#include <mutex>
#include <vector>

class CTavorBSimulatorProfile : public CSimulatorProfileBase<SimulatorEvent<QByteArray>>
{
public:
    // One request as the device judged it (the request fields as sent, raw).
    using Event = SimulatorEvent<QByteArray>;

    static constexpr BYTE Busy = 32;
    // How long the device works on a new linearisation curve (the command table waits 2000 ms).
    static constexpr int CurveValidMs = 1800;

    explicit CTavorBSimulatorProfile(CHartSimulator& simulator);
    ~CTavorBSimulatorProfile();

    bool Apply(BYTE deviceType = 242);
    void SetPasswords(uint16_t unlock, uint16_t lock);
    bool IsUnlocked() const;

    // The guard bytes the firmware expects, and the commands that carry them.
    static QByteArray GuardBytes();
    static constexpr int GuardedCommands[] = {194, 197, 198, 199};

    static QByteArray BaseTable();
    static QByteArray DeviceTable();

private:
    BYTE OnRequest(int number, CHartCommand& answer, const std::function<CHartCommand&(int)>& state);

    uint16_t m_unlock = 0;
    uint16_t m_lock = 0;
    bool m_unlocked = false;
    std::chrono::steady_clock::time_point m_busyUntil{};
};

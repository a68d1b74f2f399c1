// The TavorBX transmitter on the simulated HART line, from the plug-in's own command tables: the
// identity (manufacturer 69, device type 226 or 121), writes that feed the reads of the same values
// (per "Index" or "Limit Switch" where the commands carry one), the parameter protection of
// command 166 with its three unlock classes and the lock class (a protected write is refused with
// "Access Restricted" while the device is not unlocked to the command's level), and the
// linearisation table that command 143 opens and closes (a close without the conditions, 145,
// since the opening is refused with response 9 and leaves it open) and command 48 reports in
// "StatusByte 1" (while it is open or a table check result is set; else the status is what the
// test set; the limit switches' "StatusByte 2" and "StatusByte 3" are what the test set).
#pragma once

#include "HartDriver.h"
#include "SimulatorProfileBase.h"

#include <QString>

#include <map>
#include <mutex>
#include <vector>

class CTavorBXSimulatorProfile : public CSimulatorProfileBase<SimulatorEvent<QString>>
{
public:
    using ProtectionCode = SimulatorProtectionCode;
    // One request as the device judged it (the request fields as texts).
    using Event = SimulatorEvent<QString>;

    static constexpr BYTE InvalidSelection = 2;
    static constexpr BYTE NotUnderConfiguration = 15;
    // "CMD#145 not executed before ending table configuration".
    static constexpr BYTE ConditionsNotWritten = 9;
    // The unlock classes of command 166: transmitter access level 0, 1, 2; and the lock.
    static constexpr int LockClass = 3;

    explicit CTavorBXSimulatorProfile(CHartSimulator& simulator);
    ~CTavorBXSimulatorProfile();

    // Loads the plug-in's tables (files of the source tree), the identity and the device's values.
    bool Apply(BYTE deviceType = 226);

    // The codes command 166 accepts, by class (0, 1, 2 and LockClass).
    void SetProtectionCode(int unlockClass, const ProtectionCode& code);
    // The class the device was last opened to (-1: never; LockClass: locked).
    int UnlockedClass() const;

    bool SetIndexedValueText(int readCommand, int index, const QString& field, const QString& text);
    QString IndexedValueText(int readCommand, int index, const QString& field);
    // What command 48 reports in "StatusByte 1" (the table status) once a table configuration is
    // closed.
    void SetTableCheckResult(BYTE statusByte1);
    bool IsTableConfigurationOpen() const;

    // The plug-in's command tables as the build embeds them.
    static QByteArray BaseTable();
    static QByteArray DeviceTable();

private:
    BYTE OnRequest(int number, CHartCommand& answer, const std::function<CHartCommand&(int)>& state);

    CHartDriver m_tables;
    // write command -> (read command, index field)
    std::map<int, std::pair<int, QString>> m_writePairs;
    std::map<int, ProtectionCode> m_codes;
    int m_unlockedClass = -1;
    BYTE m_tableCheckResult = 0;
    bool m_tableOpen = false;
    // A 145 came since the table configuration was opened.
    bool m_conditionsWritten = false;
};

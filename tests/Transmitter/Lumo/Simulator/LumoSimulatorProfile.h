// The Lumo transmitter on the simulated HART line: the Lumo command tables (universal 1545 and
// device 1546), its identity (manufacturer 69, device type 230), writes that feed the reads of the
// same values (per request index where the commands carry one), the parameter protection of
// command 166 by access class (a command whose class is above the unlocked one is refused with
// "Access Restricted"), the new unique identifier of command 155 taking effect as the device's
// address, the additional status of command 48 with its four status bytes, and the linearisation
// table under configuration: 143 puts it under configuration (refused with code 2 while the table is
// enabled) and ends it (code 6 without a 145 in between), 145 and 147 are refused with code 15
// outside it, and ending it checks the written table into the bits of "StatusByte 1".
#pragma once

#include "HartDriver.h"
#include "SimulatorProfileBase.h"

#include <QString>

#include <map>
#include <mutex>
#include <vector>

class CLumoSimulatorProfile : public CSimulatorProfileBase<SimulatorEvent<QString>>
{
public:
    using ProtectionCode = SimulatorProtectionCode;
    // One request as the device judged it (the request fields as texts).
    using Event = SimulatorEvent<QString>;

    static constexpr BYTE EnabledTable = 2;
    static constexpr BYTE ConditionMissing = 6;
    static constexpr BYTE NotUnderConfiguration = 15;
    // The bits of "StatusByte 1" the table check sets.
    static constexpr BYTE TableUnderConfiguration = 0x04;
    static constexpr BYTE TooFewPoints = 0x10;
    static constexpr BYTE NotIncreasing = 0x20;
    static constexpr BYTE FirstNotZero = 0x40;
    static constexpr BYTE ManufacturerId = 69;
    static constexpr BYTE DeviceType = 230;

    explicit CLumoSimulatorProfile(CHartSimulator& simulator);
    ~CLumoSimulatorProfile();

    // Loads the tables, sets the identity and the device's values and installs the behaviour.
    bool Apply();
    // The table documents of this library (1545, 1546).
    static QByteArray TableDocument(int resourceId);

    // The pairs command 166 accepts: one unlock per access class 0, 1 and 2, and the lock.
    void SetProtectionCodes(const ProtectionCode (&classes)[3], const ProtectionCode& lock);
    // The access class the device is unlocked to; -1 while it is locked.
    int UnlockedClass() const;
    // Whether the device checks the access class of each command (on after Apply).
    void SetProtectionEnforced(bool enforced);

    // The four status bytes of command 48, bytes 0 to 3.
    void SetStatusBytes(BYTE byte0, BYTE byte1, BYTE byte2, BYTE byte3);
    // The fixed loop current of command 40 (0: the loop follows the measurement).
    float FixedCurrent() const;

    // A value of an indexed read (153 per "Limit Switch", 146 per "Index") as the device holds it.
    bool SetIndexedValueText(int readCommand, int index, const QString& field, const QString& text);
    // That value as the device holds it now (a write included); empty when it holds none.
    QString IndexedValueText(int readCommand, int index, const QString& field) const;
    // The device's table: the entries (x, y in percent) from index 0 and "Table Index" of 144; the
    // indexes above answer x -1 and y 0.
    bool SetTable(const std::vector<std::pair<double, double>>& entries);
    bool IsTableUnderConfiguration() const;

private:
    BYTE OnRequest(int number, CHartCommand& answer, const std::function<CHartCommand&(int)>& state);
    BYTE OnProtection(const CHartCommand& request);
    // The table commands 143, 145 and 147 (0 to go on as any write).
    BYTE OnTable(int number, CHartCommand& request, const std::function<CHartCommand&(int)>& state);
    BYTE CheckTable();

    CHartDriver m_tables;
    ProtectionCode m_classes[3];
    ProtectionCode m_lock;
    int m_unlockedClass = -1;
    bool m_enforced = true;
    float m_fixedCurrent = 0.0f;
    bool m_configuring = false;
    bool m_conditionWritten = false;
    int m_tableIndex = 0;
};

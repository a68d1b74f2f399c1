// The TavorDX transmitter on the simulated HART line: the TavorDX command tables, its identity
// (expanded device type 0x45BE, device type 0xBE), a write that feeds the read of the same values
// (per request index where the commands carry one: "Limit Switch", "Index", "Table Index"), the
// parameter protection of command 166 that refuses protected writes while the device is locked,
// and the linearisation table status that command 143 opens and closes and command 48 reports.
//
// Tests of the plug-in's pages extend it with their own write/read pairs and protected commands.
#pragma once

#include "HartDriver.h"
#include "SimulatorProfileBase.h"

#include <QString>

#include <map>
#include <mutex>
#include <set>
#include <tuple>
#include <vector>

// One request as the TavorDX judged it.
struct TavorDXSimulatorEvent
{
    int command = 0;
    // For command 166: the protection level asked for; -1 otherwise.
    int protectionLevel = -1;
    BYTE responseCode = 0;
    // The request fields as texts, and the bytes of a dynamic request field.
    std::map<QString, QString> request;
    QByteArray data;
};

class CTavorDXSimulatorProfile : public CSimulatorProfileBase<TavorDXSimulatorEvent>
{
public:
    using ProtectionCode = SimulatorProtectionCode;
    using Event = TavorDXSimulatorEvent;

    static constexpr BYTE InvalidSelection = 2;
    static constexpr BYTE NotInProperCurrentMode = 9;
    static constexpr BYTE InvalidVariableCode = 11;
    static constexpr int StatusMapSize = 136;

    // The transmitter model: its command tables, identity bytes and table-write rule.
    struct Model
    {
        QByteArray baseTable;
        QByteArray deviceTable;
        BYTE manufacturer = 0x45;
        BYTE deviceType = 0xBE;
        // Linearisation data and conditions are refused ("Linearization Table not under
        // configuration") while no table configuration is open.
        bool tableWritesNeedConfiguration = false;
        // An open table configuration is ended (143 with configuration status 0) only after its
        // conditions (145) since the opening; else "CMD #145 not executed before ending table
        // configuration" and the configuration stays open.
        bool closeNeedsConditions = true;
    };
    static constexpr BYTE NotUnderConfiguration = 15;
    static constexpr BYTE ConditionsNotWritten = 9;

    // The TavorD on the same behaviour: the tables "HartUniversal.xml" and "TavorDDevice.xml" of the
    // folder, manufacturer 69, device type 214, table writes only under configuration.
    static Model TavorDModel(const QString& tablesFolder);

    explicit CTavorDXSimulatorProfile(CHartSimulator& simulator);
    // Another model of the family on the same behaviour.
    CTavorDXSimulatorProfile(CHartSimulator& simulator, Model model);
    ~CTavorDXSimulatorProfile();

    // Loads the tables, sets the identity and the device's defaults and installs the behaviour.
    bool Apply();

    // A write command whose request fields become the answer of the read command (by the request
    // index field when given).
    void AddWritePair(int writeCommand, int readCommand, const QString& indexField = QString());
    // A value of an indexed read (as the device holds it for that index).
    bool SetIndexedValueText(int readCommand, int index, const QString& field, const QString& text);
    // That value as the device holds it now (a write of the table included); empty when none.
    QString IndexedValueText(int readCommand, int index, const QString& field) const;

    // The codes command 166 accepts: unlock to level 1, unlock to level 2, lock.
    void SetProtectionCodes(const ProtectionCode& level1, const ProtectionCode& level2, const ProtectionCode& lock);
    // A write refused with "Access Restricted" unless the device is unlocked to at least the level.
    void SetProtectedCommand(int command, int requiredLevel);
    int UnlockedLevel() const;

    // What command 48 reports in "StatusByte 2" once a table configuration is closed (143 with
    // "Configuration Status" 0); while it is open, bit 2 ("under configuration").
    void SetTableCheckResult(BYTE statusByte2);
    bool IsTableConfigurationOpen() const;

    // The condensed status map (commands 523 to 525): the code of each status, and the defaults
    // that command 525 restores.
    BYTE StatusCode(int index) const;
    void SetStatusCode(int index, BYTE code);
    void SetDefaultStatusCodes(const std::vector<BYTE>& codes);
    // The fixed current (command 40): 0 while the loop follows the measurement.
    float FixedCurrent() const;
    // The cyclic reading of command 191 the flow-log tests give the device (PV 12.5 "good", TV
    // 21.25 "bad - module failure"), and the log line the factory page writes for it.
    void SetFlowLogReading();
    static QString FlowLogLine();
private:
    BYTE OnRequest(int number, CHartCommand& answer, const std::function<CHartCommand&(int)>& state);
    BYTE OnProtection(const CHartCommand& answer);
    void FeedRead(int readCommand, const QString& indexField, const CHartCommand& write,
                  const std::function<CHartCommand&(int)>& state);
    void AnswerIndexed(int readCommand, const QString& indexField, CHartCommand& answer);
    BYTE OnDeviceCommand(int number, CHartCommand& answer, const std::function<CHartCommand&(int)>& state);

    Model m_model;
    CHartDriver m_tables;
    // write command -> (read command, index field)
    std::map<int, std::pair<int, QString>> m_writePairs;
    // read command -> index field
    std::map<int, QString> m_indexedReads;
    // (read command, index) -> field -> raw bytes
    std::map<std::pair<int, int>, std::map<QString, QByteArray>> m_indexedValues;
    ProtectionCode m_codes[3];
    std::map<int, int> m_protected;
    int m_unlockedLevel = 0;
    BYTE m_tableCheckResult = 0;
    bool m_tableOpen = false;
    // A 145 came since the table configuration was opened.
    bool m_conditionsWritten = false;
    std::vector<BYTE> m_statusMap;
    std::vector<BYTE> m_defaultStatusMap;
    float m_fixedCurrent = 0.0f;
};

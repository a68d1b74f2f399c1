// The status mapping of the TavorDX transmitter: each device condition it reports (watchdog
// reset, extension modules, HART mode, binary inputs and outputs, configuration, totaliser,
// magnetic fields, pulsating flow, gas bubbles, blocked float, sensor failure, internal
// communication) is mapped to one of the condensed status signals: no effect, maintenance required,
// failure, outside the operating limits or function check. The dialog reads the mapping (command 523),
// writes it (524) or resets it to the device's defaults (525), one row of five radio buttons per
// condition. Its template is built in memory; its texts come from the translation under 7002.
#pragma once

#include "DynamicDialog.h"
#include "TraceLog.h"
#include "WinTypes.h"

#include <QByteArray>
#include <QString>

#include <array>

class CHartCommand;
class CHartDeviceModule;
class QButtonGroup;

class CStatusBitmappingDialog : public CDynamicDialog
{
    Q_OBJECT

public:
    static constexpr int IDD_STATUS_BITMAPPING_DLG = 7002;
    static constexpr int IDC_TEXT = 1000;
    static constexpr int IDC_READ = 1100;
    static constexpr int IDC_RESET = 1101;
    static constexpr int IDC_WRITE = 1102;
    static constexpr int IDOK = 1;
    // Statuses 0 to 135; the dialog works on 74 to 135 (an even start, as the device requires).
    static constexpr int StatusCount = 136;
    static constexpr int FirstIndex = 74;
    static constexpr int EntryCount = 62;
    // Radio button ids: column base + status index.
    static constexpr int NoEffectBase = 2500;
    static constexpr int MaintenanceBase = 3000;
    static constexpr int FailureBase = 3500;
    static constexpr int OutsideLimitsBase = 4000;
    static constexpr int FunctionCheckBase = 4500;
    static constexpr int NameBase = 2000;

    CStatusBitmappingDialog();
    ~CStatusBitmappingDialog() override;

    // Builds the template and runs the dialog modally over the parent with the module's link.
    int Run(QWidget* parent, CHartDeviceModule* module);

    // The name of a status index; empty for an index without a row.
    QString GetName(int index) const;
    int GetCode(int index) const { return index >= 0 && index < StatusCount ? m_codes[index] : -1; }
    void SetCode(int index, int code);

    // Takes over the data bytes of a read from a start index: low nibble for the even index, high
    // nibble for the odd one. Indices beyond the table are logged.
    void TakeOverData(int startIndex, const QByteArray& data);
    // The 31 bytes of the statuses 74 to 135, two per byte (even index in the low nibble).
    QByteArray PackCodes() const;
    // The radio buttons from the codes, and the codes from the radio buttons (a row without a
    // choice keeps its code).
    void SetButtonsFromCodes();
    void GetCodesFromButtons();

    void OnBnClickedRead();
    void OnBnClickedReset();
    void OnBnClickedWrite();

protected:
    bool OnInitDialog() override;
    void OnCommand(int id) override;

private:
    void BuildTemplate();
    // The request of command 523 (start 74, 62 entries).
    static void PrepareReadRequest(CHartCommand& command);
    // Takes over the response of a 523; false (with a message) when a field cannot be read.
    bool TakeOverResponse(CHartCommand& command);
    // Copies definitions from the driver; false (and the message) when one is missing.
    bool GetCommands(std::initializer_list<std::pair<int, CHartCommand*>> commands);
    int Execute(std::initializer_list<CHartCommand*> commands, bool reading);
    void ShowFailures(CHartCommand& first, CHartCommand& second);
    void Message(const QString& text, int captionId, uint32_t icon);

    CTraceLogger m_logger;
    CHartDeviceModule* m_module = nullptr;
    std::array<QString, StatusCount> m_names;
    std::array<BYTE, StatusCount> m_codes{};
    std::array<QButtonGroup*, StatusCount> m_groups{};
};

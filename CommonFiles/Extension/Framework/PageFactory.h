// The factory page of a HART transmitter plug-in: the transmitter's unique identity (manufacturer,
// device type, electronics serial number), its temperature test data and SIL mode, the HART
// communication and device statistics, three actions (the manufacturer's default values, a reset
// of the linearisation, a fresh read of the page) and the flow log: one comma-separated line per
// cyclic reading of PV, TV and their status into a file ("Transmitter.csv" by default).
#pragma once

#include "HartDeviceModule.h"
#include "HartPage.h"

#include <QDateTime>
#include <QFile>

#include <functional>
#include <map>

class QLineEdit;
class QPushButton;

// What a family's factory page reads and writes: the identity fields of the unique identifier
// (190 read, 155 written; the manufacturer also from command 0 where the family reads it), the
// sixth value of the identifier (a bit of "Flag" with its list, control and document name), the
// reset of the linearisation, the access rules (set-default button and identity edits from access
// level 3, a write of 155 unlocked below it) and the flow log's lines. The defaults are the
// TavorDX page.
struct FactoryPageProfile
{
    bool readsIdentity = true;
    QString manufacturerField = QStringLiteral("Manufacturer Identification Code");
    QString deviceTypeField = QStringLiteral("Expanded Device Type");
    QString serialField = QStringLiteral("Electronic Module Serial");
    QString coefficientField = QStringLiteral("Temperature Compensation Coefficient Alpha");
    int functionId = 1264;
    QString functionLabel = QStringLiteral("SIL Mode");
    QString functionField = QStringLiteral("Flag.Bit2");
    int functionTable = 1562;
    QString functionKey = QStringLiteral("SILMode");
    bool resetLinearization = true;
    bool protectedIdentity = true;
    // The log's lines: the status of PV and TV of the cyclic command 191, or the local time with
    // the loop current, PV and SV of command 3.
    bool logDynamicVariables = false;
    // A transmitter that names only its identity in command 0: no unique identifier (190, 155),
    // statistics, temperature test, functions or refresh; the family adds its own commands and
    // actions.
    bool identityOnly = false;

    // The families with the short command set: identity fields of command 0's names, the magnetic
    // field as the identifier's sixth value, no reset of the linearisation, the identity open to
    // every write, the log with the loop current and the dynamic variables.
    static FactoryPageProfile MagneticField();
    // The families whose command 0 names its identity fields as HART 5 does ("Manufacturer ID",
    // "Device Type").
    static FactoryPageProfile Hart5Identity();
};

class CPageFactory : public CHartPage
{
    Q_OBJECT

public:
    enum ControlId : int
    {
        IDC_MANUFACTURER = 1267,
        IDC_DEVICE_TYPE = 1418,
        IDC_SERIAL_NO = 1357,
        IDC_LEARNING_PHASE = 1255,
        IDC_TEMP_COEFFICIENT = 1382,
        IDC_SIL_MODE = 1264,
        IDC_REFERENCE_TEMP = 1349,
        IDC_TK_OFF_A = 1403,
        IDC_TK_OFF_B = 1406,
        IDC_TIME_SINCE_RESTART = 1401,
        IDC_RECEIVED_FRAMES = 1345,
        IDC_FOREIGN_FRAMES = 1190,
        IDC_FAULTY_FRAMES = 1159,
        IDC_FRAMING_ERRORS = 1192,
        IDC_OVERRUN_ERRORS = 1300,
        IDC_PARITY_ERRORS = 1302,
        IDC_CHECKSUM_ERRORS = 1108,
        IDC_TOTAL_TIME = 1409,
        IDC_COLDBOOTS = 1111,
        IDC_WARMBOOTS = 1438,
        IDC_USER_RESTARTS = 1432,
        IDC_TEMP_MIN = 1391,
        IDC_TEMP_MAX = 1387,
        IDC_TEMP_MED = 1389,
        IDC_TEMP_CUR = 1385,
        IDC_SET_DEFAULT = 1359,
        IDC_RESET_LINEARIZATION = 1458,
        IDC_REFRESH = 1352,
        IDC_FILE_NAME = 1161,
        IDC_START_STOP_LOG = 1377,
        IDC_IDENTITY_GROUP = 1203,
        IDC_TEMPERATURE_GROUP = 1204,
        IDC_FUNCTIONS_GROUP = 1205,
        IDC_HART_GROUP = 1206,
        IDC_DEVICE_GROUP = 1207,
        IDC_LOG_GROUP = 1208,
        IDC_FILE_NAME_LABEL = 1162,
        // The labels of the values, translated by these ids.
        IDC_MANUFACTURER_LABEL = 1601,
        IDC_DEVICE_TYPE_LABEL = 1602,
        IDC_SERIAL_NO_LABEL = 1603,
        IDC_LEARNING_PHASE_LABEL = 1604,
        IDC_TEMP_COEFFICIENT_LABEL = 1605,
        IDC_REFERENCE_TEMP_LABEL = 1606,
        IDC_TK_OFF_A_LABEL = 1607,
        IDC_TK_OFF_B_LABEL = 1608,
        IDC_FUNCTION_LABEL = 1609,
        // Then the eight HART statistics and the eight device statistics, in their order.
        IDC_HART_STATISTIC_LABEL = 1611,
        IDC_DEVICE_STATISTIC_LABEL = 1621,
    };

    // The wait after a reset of the linearisation before the device is asked again.
    static constexpr int ResetLinearizationWaitMs = 3500;

    // The header lines of the flow log: status of PV and TV, or the dynamic variables.
    static const char* const LogHeader;
    static const char* const DynamicLogHeader;

    CPageFactory(CHartDeviceModule* module, QWidget* parent,
                 const HartPageDescriptor& descriptor = StandardDescriptor(HartPageRole::Factory),
                 FactoryPageProfile profile = FactoryPageProfile());
    ~CPageFactory() override;

    int setData() override;
    void UpdateControlState(int accessLevel) override;
    void UpdateAfterRead() override;
    // 155 goes out only after an answer to 190 that no document load has overtaken; a value the
    // operator changed since the load refuses the whole write until the device is read. The
    // fields the operator left as read go back as the device gave them.
    BOOL UpdateBeforeWrite(std::vector<CHartCommand*>& moduleList) override;
    void LoadToGui(CTqsData* document) override;
    void ClearControlStatus() override;

    void OnBnClickedSetDefault();
    void OnBnClickedRefresh();
    void OnBnClickedResetLinearization();
    void OnBnClickedStartStopLog();
    LRESULT OnTimerDataAvailable(WPARAM wParam, LPARAM lParam);

    // One line of the flow log from a reading of the cyclic command.
    static QString FormatLogLine(CHartCommand& reading);
    // One line of the dynamic-variables log: the local time as the operator's locale writes it,
    // the loop current, PV and SV of command 3.
    static QString FormatDynamicLogLine(CHartCommand& reading, const QDateTime& time);
    // The status text of a variable's status byte (bits 4, 5 and 6).
    static QString FormatStatus(int status);
    bool IsLogOpen() const { return m_log.isOpen(); }
    QString GetLogError() const { return m_logError; }

    CHartComboBox* m_manufacturer = nullptr;
    CHartComboBox* m_deviceType = nullptr;
    CHartEdit* m_serialNo = nullptr;
    CHartComboBox* m_learningPhase = nullptr;
    CHartEdit* m_temperatureCoefficient = nullptr;
    CHartComboBox* m_silMode = nullptr;
    CHartEdit* m_referenceTemperature = nullptr;
    CHartEdit* m_offsetA = nullptr;
    CHartEdit* m_offsetB = nullptr;
    CHartEdit* m_statistics[8] = {};
    CHartEdit* m_device[8] = {};
    QPushButton* m_setDefault = nullptr;
    QPushButton* m_resetLinearization = nullptr;
    QPushButton* m_refresh = nullptr;
    QLineEdit* m_fileName = nullptr;
    QPushButton* m_startStopLog = nullptr;

protected:
    void FillComboBoxes() override;
    void BindDataControls() override;
    void BindCommandFields(CHartCommand& command, HartBindingList& bindings, bool readList, int occurrence) override;

private:
    void BuildLayout();
    void EnableSetDefault(int transmitterLevel);
    void StopLog(const QString& error);
    // The controls whose values the unique identifier's write carries, with their bindings.
    const HartBindingList* UniqueWriteBindings();
    // Whether the operator changed a value of the unique identifier since the last load (without
    // a load yet: since the last read).
    bool IdentityChangedSinceLoad();

    FactoryPageProfile m_profile;
    QFile m_log;
    QString m_logError;
    // The values the last load of a document put into the unique identifier's controls; taken at
    // the first showing of the document after the load.
    std::map<const CHartControl*, QString> m_loadedIdentity;
    bool m_identityLoadPending = true;
};

// The factory page of a HART transmitter plug-in: the transmitter's unique identity (manufacturer,
// device type, electronics serial number), its temperature test data and SIL mode, the HART
// communication and device statistics, three actions (the manufacturer's default values, a reset
// of the linearisation, a fresh read of the page) and the flow log: one comma-separated line per
// cyclic reading of PV, TV and their status into a file ("Transmitter.csv" by default).
#pragma once

#include "HartDeviceModule.h"
#include "HartPage.h"

#include <QFile>

#include <functional>

class QDateTime;
class QLineEdit;
class QPushButton;

// What a family configures on its factory page: the commands it reads, the fields of its unique
// identifier, whether the transmitter has a SIL mode (else its magnetic-field orientation is shown
// and written in that place) and a linearisation reset, whether the default-values button is
// hidden (else disabled) below access level 3, and the lines of its flow log. The defaults are the
// TavorDX page.
struct FactoryPageProfile
{
    std::vector<int> readCommands = {0, 190, 205, 206};
    // The command the manufacturer is read from, and its field there and in command 155.
    int manufacturerRead = 0;
    QString manufacturerField = QStringLiteral("Manufacturer Identification Code");
    QString deviceTypeField = QStringLiteral("Expanded Device Type");
    QString serialField = QStringLiteral("Electronic Module Serial");
    QString coefficientField = QStringLiteral("Temperature Compensation Coefficient Alpha");
    bool silMode = true;
    bool resetLinearization = true;
    bool hidesSetDefault = true;
    // The header of the flow log and one of its lines from a reading of the cyclic command.
    QByteArray logHeader;
    std::function<QString(CHartCommand& reading)> logLine;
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
        IDC_MAGNETIC_FIELD = 1262,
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
        IDC_SIL_MODE_LABEL = 1263,
        IDC_MAGNETIC_FIELD_LABEL = 1261,
    };
    // The enumeration table of the magnetic-field orientation.
    static constexpr int TableMagneticField = 1556;

    // The wait after a reset of the linearisation before the device is asked again.
    static constexpr int ResetLinearizationWaitMs = 3500;

    // The header line of the flow log.
    static const char* const LogHeader;

    // The flow log of the dynamic variables: time, loop current, PV and SV.
    static const char* const DynamicVariablesLogHeader;

    CPageFactory(CHartDeviceModule* module, QWidget* parent,
                 const HartPageDescriptor& descriptor = StandardDescriptor(HartPageRole::Factory),
                 FactoryPageProfile profile = FactoryPageProfile());
    ~CPageFactory() override;

    int setData() override;
    void UpdateControlState(int accessLevel) override;
    BOOL UpdateBeforeWrite(std::vector<CHartCommand*>& moduleList) override;

    void OnBnClickedSetDefault();
    void OnBnClickedRefresh();
    void OnBnClickedResetLinearization();
    void OnBnClickedStartStopLog();
    LRESULT OnTimerDataAvailable(WPARAM wParam, LPARAM lParam);

    // One line of the flow log from a reading of the cyclic command.
    static QString FormatLogLine(CHartCommand& reading);
    // One line of the dynamic variables' flow log: the time in the user's locale, then "PV Current",
    // "PV Value" and "SV Value" of command 3; commas of the texts become points.
    static QString FormatDynamicVariablesLogLine(CHartCommand& reading, const QDateTime& time);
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
    CHartComboBox* m_magneticField = nullptr;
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
    void StopLog(const QString& error);

    FactoryPageProfile m_profile;
    QFile m_log;
    QString m_logError;
    // The protection commands around a write of the unique identifier and before a reset.
    CHartCommand m_unlock;
    CHartCommand m_relock;
};

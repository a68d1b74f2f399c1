// The test page of a HART transmitter plug-in: the current loop for tests and trims (fixed output
// current, trim of the 4 mA and 20 mA points), the device functions restart, self test, default
// values and acknowledging errors, the additional device status as plain-language lines in three
// boxes (infos, warnings, errors), and the button that opens the family's status mapping dialog.
// Everything it sends goes out at once from a button; it binds no fields and keeps no values.
#pragma once

#include "HartDeviceModule.h"
#include "HartPage.h"

#include <functional>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

// The line of one status bit of command 48 and the box it goes to.
struct AdditionalStatusLine
{
    enum Box
    {
        Infos,
        Warnings,
        Errors
    };
    const char* field;
    int bit;
    const char* key;
    Box box;
};

// What a family configures: the bits of its additional status (a family without info lines has no
// infos box), its status mapping dialog (none: the button does nothing; hidden with
// hideStatusMapping), and whether acknowledging the errors is command 167 alone or 167 with the
// configuration-changed flag reset (38, with the counter of command 0).
struct TestPageProfile
{
    std::vector<AdditionalStatusLine> statusLines;
    std::function<void(QWidget* parent, CHartDeviceModule* module)> statusMapping;
    bool hideStatusMapping = false;
    bool acknowledgeResetOnly = false;
    static std::vector<AdditionalStatusLine> StandardStatusLines();
    // The standard lines of a family whose command 48 differs a little: fields renamed first
    // (from, to), then each change takes the place of the line of its field and bit, or is added;
    // a change without key removes that line.
    static std::vector<AdditionalStatusLine>
    ChangedStatusLines(const std::vector<std::pair<const char*, const char*>>& renamedFields,
                       const std::vector<AdditionalStatusLine>& changes);
    // The families with the short command set: device and table errors of status bytes 0 and 1
    // (the counter's line with the family's key), limit switches B1 and B2 in bytes 2 and 3; no
    // status mapping, errors acknowledged by 167 alone.
    static TestPageProfile ShortCommandSet(const char* counterLostKey);
};

class CPageTest : public CHartPage
{
    Q_OBJECT

public:
    enum ControlId : int
    {
        IDC_TESTMODE_ON = 1398,
        IDC_TESTMODE_OFF = 1397,
        IDC_FIX_START = 1163,
        IDC_4MA_VALUE = 1104,
        IDC_4MA_GO = 1105,
        IDC_20MA_VALUE = 1100,
        IDC_20MA_GO = 1101,
        IDC_RESTART = 1353,
        IDC_SELFTEST = 1356,
        IDC_SET_DEFAULTS = 1360,
        IDC_CLEAR_ERRORS = 1110,
        IDC_STATUS_BITMAPPING = 1354,
        IDC_REFRESH = 1352,
        IDC_INFOS = 1442,
        IDC_WARNINGS = 1440,
        IDC_ERRORS = 1157,
        // Static controls.
        IDC_SEPARATOR_STATUS = 1201,
        IDC_INFOS_LABEL = 1443,
        IDC_WARNINGS_LABEL = 1441,
        IDC_ERRORS_LABEL = 1158,
        IDC_LOOP_HEADER = 1202,
        IDC_FUNCTIONS_HEADER = 1203,
        IDC_STATUS_HEADER = 1204,
        IDC_TESTMODE_LABEL = 1205,
        IDC_FIX_START_LABEL = 1206,
        IDC_FIX_START_UNIT = 1207,
        IDC_4MA_GROUP = 1208,
        IDC_20MA_GROUP = 1209,
        IDC_4MA_LABEL = 1210,
        IDC_20MA_LABEL = 1211,
        IDC_4MA_UNIT = 1212,
        IDC_20MA_UNIT = 1213,
    };

    CPageTest(CHartDeviceModule* module, QWidget* parent,
              const HartPageDescriptor& descriptor = StandardDescriptor(HartPageRole::Test),
              TestPageProfile profile = TestPageProfile());
    ~CPageTest() override;

    int setData() override;
    void MapCommandFields() override;
    void UpdateAfterRead() override;

    // Command 40 with the preselected current while test mode is on, else 0.000000.
    void SendFixedCurrentMode();
    // Reads command 48 and fills the status boxes.
    void RefreshStatus();

    void OnBnClickedRestart();
    void OnBnClickedSelftest();
    void OnBnClickedSetDefaults();
    void OnBnClickedClearErrors();
    void OnBnClicked4maGo();
    void OnBnClicked20maGo();
    void OnCbnSelendokFixStart();
    void OnBnClickedRefresh();
    void OnBnClickedStatusBitmapping();

    QRadioButton* m_testModeOn = nullptr;
    QRadioButton* m_testModeOff = nullptr;
    QComboBox* m_fixStart = nullptr;
    QLineEdit* m_4maValue = nullptr;
    QLineEdit* m_20maValue = nullptr;
    QPlainTextEdit* m_infos = nullptr;
    QPlainTextEdit* m_warnings = nullptr;
    QPlainTextEdit* m_errors = nullptr;

protected:
    bool OnInitDialog() override;

private:
    void BuildLayout();
    // A trim with the measured current of the edit; an empty or non-numeric text is refused.
    void SendTrim(int number, QLineEdit* edit);

    TestPageProfile m_profile;
};

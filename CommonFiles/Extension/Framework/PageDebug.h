// The service page of a HART transmitter plug-in: the pre-linearisation table of 13 points with its
// status byte and the raw sensor data; single points are written and read back, the table status
// switched, a software update requested and a missing temperature compensation repaired. Its texts
// are German in every language; nothing of it is stored in the calibration document.
#pragma once

#include "HartDeviceModule.h"
#include "HartPage.h"

class QPushButton;

class CPageDebug : public CHartPage
{
    Q_OBJECT

public:
    static constexpr int PointCount = 13;
    enum ControlId : int
    {
        IDC_X_FIRST = 1479,
        IDC_Y_FIRST = 1493,
        IDC_POINT_FIRST = 1507,
        IDC_ROW_LABEL_FIRST = 1465,
        IDC_STATUS = 1520,
        IDC_WRITE_STATUS = 1521,
        IDC_STATUS_LABEL = 1522,
        IDC_SOFTWARE_UPDATE = 1458,
        IDC_FIX_TEMPERATURE = 1459,
        IDC_TABLE_CAPTION = 1335,
        IDC_SENSOR_CAPTION = 1336,
        IDC_POINT_HEADER = 1464,
        IDC_X_HEADER = 1478,
        IDC_Y_HEADER = 1492,
        IDC_BUTTON_HEADER = 1506,
    };
    // The sensor fields of the read command, in the order of their edits, and their labels.
    static const int SensorIds[7];
    static const int SensorLabelIds[7];
    // The values the temperature-compensation repair sends.
    static constexpr int FixReferenceTemperature = 290;

    CPageDebug(CHartDeviceModule* module, QWidget* parent,
               const HartPageDescriptor& descriptor = StandardDescriptor(HartPageRole::Debug));
    ~CPageDebug() override;

    // The page keeps the plain page's enter and leave: no cyclic command.
    LRESULT OnEnterDialog(WPARAM wParam, LPARAM lParam) override;
    LRESULT OnLeaveDialog(WPARAM wParam, LPARAM lParam) override;
    void UpdateControlState(int accessLevel) override;

    void OnBnClickedPoint(int row);
    void OnBnClickedWriteTableStatus();
    void OnBnClickedSoftwareUpdate();
    void OnBnClickedFixTemperatureCompensation();
    void EnablePointWriting(bool enable);

    CHartEdit* m_x[PointCount] = {};
    CHartEdit* m_y[PointCount] = {};
    QPushButton* m_point[PointCount] = {};
    CHartEdit* m_status = nullptr;
    QPushButton* m_writeStatus = nullptr;
    CHartEdit* m_sensor[7] = {};
    QPushButton* m_softwareUpdate = nullptr;
    QPushButton* m_fixTemperature = nullptr;

protected:
    void SetEditFilters() override;
    void BindCommandFields(CHartCommand& command, HartBindingList& bindings, bool readList, int occurrence) override;

private:
    void BuildLayout();
    // Runs one command of the driver's table with the fields set as texts.
    bool SendSingle(int number, const std::vector<std::pair<QString, QString>>& fields);
};

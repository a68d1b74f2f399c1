// The TavorB device page: the framework's device page with the TavorB transmitter's way of keeping
// the meter's identity. The serial number is composed of the year digit, the production order, the
// position and the revision that command 201 reads (and 209 writes); the meter's six catalogue
// selections stand in the transmitter as one six-letter device-variant code (204/212), looked up
// both ways in the program database's device variants; the write protection is bit 0 of the
// linearisation flag, written with the rest of the linearisation information (202/210) unchanged.
#pragma once

#include "PageDevice.h"


class CTavorBDevicePage : public CPageDevice
{
    Q_OBJECT

public:
    // The device-variant code and its label.
    static constexpr int IDC_VARIANT_CODE = 1235;
    static constexpr int IDC_VARIANT_CODE_LABEL = 1236;
    // Texts of the string table.
    static constexpr int TextPollingAddressHigh = 1052;
    static constexpr int TextPollingAddressLow = 1053;
    static constexpr int TextAttention = 1044;
    static constexpr int HighestPollingAddress = 15;
    static constexpr int SerialNumberLength = 13;

    CTavorBDevicePage(CHartDeviceModule* module, QWidget* parent, const HartPageDescriptor& descriptor);
    ~CTavorBDevicePage() override;

    static DevicePageProfile Profile();

    int setData() override;
    LRESULT OnDataNew(WPARAM wParam, LPARAM lParam) override;
    void UpdateAfterRead() override;
    BOOL UpdateBeforeWrite(std::vector<CHartCommand*>& moduleList) override;

    // The six selections of the device-variant code in the program database, shown as read values;
    // all "-1" when no variant has the code. False when none was found or the query could not run.
    BOOL ReadDeviceVariant();
    // The device-variant code of the six selections into its edit (empty when no variant has them);
    // false when a selection is missing, the query could not run or no variant was found.
    BOOL FindDeviceVariantCode();
    // Production order, position and revision from the serial number.
    using CPageDevice::ParseProductionOrder;
    void ParseProductionOrder();
    // The serial number from its prefix (up to the "/"), production order, position and revision.
    void ComposeSerialNumber();

    CHartEdit* m_variantCode = nullptr;

protected:
    void BindDataControls() override;
    void SetEditFilters() override;
    void BindCommandFields(CHartCommand& command, HartBindingList& bindings, bool readList, int occurrence) override;

private:
    // The last digit of the current year and "/".
    static QString CurrentYearPrefix();
    // The last digit of the year of production that 201 answered and "/"; empty without one.
    QString DeviceYearPrefix();
    // Whether the serial number begins with a year digit and "/".
    static bool TypedYearDigit(const QString& serial);
};

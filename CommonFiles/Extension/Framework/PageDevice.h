// The device page of a HART transmitter plug-in: the identity of the meter and its transmitter
// (serial number, type code, production order, the meter's make-up from the program database's
// catalogues, or for a level meter rod length and connection), the transmitter's HART identity and
// software versions, the optional I/O module, the link settings (preambles, polling address, loop
// current mode) and the write protection.
//
// A family configures it through its module profile (model name: named values, catalogue column)
// and its page descriptor; the catalogue queries and the write commands that need the
// transmitter unlocked are members a family may change before the page is created.
#pragma once

#include "HartDeviceModule.h"
#include "HartPage.h"

class CHartDataTable;
class QGroupBox;

// What a family's device page reads and writes: its command lists, the fields of command 0, the
// commands of the serial number and of the production order, and what the family lacks. The
// defaults are the TavorDX page.
struct DevicePageProfile
{
    std::vector<int> readCommands{0, 7, 15, 148, 149, 158, 163, 170, 172, 176, 179, 207};
    std::vector<int> writeCommands{6, 59, 150, 159, 164, 166, 171, 173};
    QString manufacturerField = QStringLiteral("Manufacturer Identification Code");
    QString transmitterTypeField = QStringLiteral("Expanded Device Type");
    // Read and write command of the serial number and of the production order (-1: none).
    int serialNoRead = 172;
    int serialNoWrite = 173;
    int productionOrderRead = 149;
    int productionOrderWrite = 150;
    // Order and position are shown from the HART message (command 12), which production writes as
    // "P/A: <order>.<position>", and from the document's "PocessConditions.Message".
    bool orderFromMessage = false;
    // Order, position and revision are shown from the serial number, which production writes as
    // "<prefix>/<order>.<position><revision>".
    bool orderFromSerialNumber = false;
    // The characters the serial number may hold (empty: any).
    QString serialNumberChars;
    // A write is refused with this text while the serial number is not a non-zero number (0: the
    // serial number is not checked).
    int serialNumberRequiredText = 0;
    // The catalogue lists end with their "not used" entry.
    bool notUsedEntries = true;
    // The rod and connection of a level meter.
    bool levelMeter = true;
    // The I/O module, the electronic revision and the loop-current mode.
    bool ioModule = true;
    // The loop-current mode (commands 7 and 6); HART 5 transmitters have none.
    bool loopCurrentMode = true;
    // The level layout only swaps the groups (and after a read, at access level 3, puts the four
    // catalogue places to "not used"); the flow layout keeps the type code. Otherwise the level
    // layout also fills the level meter's make-up and rod from access level 2, and users of level 2
    // edit the meter's make-up.
    bool layoutOnly = false;
    // The write commands a user of access level 2 (not 3) may send only unlocked.
    std::vector<int> unlockedCommands{150, 164, 171};
    // Headings above the meter's identification (serial number and order) and above its make-up
    // and transmitter (empty: none).
    QString identificationHeading;
    QString meterHeading;

    // The families whose command 0 names its identity fields as HART 5 does ("Manufacturer ID",
    // "Device Type").
    static DevicePageProfile Hart5Identity();
};

class CPageDevice : public CHartPage
{
    Q_OBJECT

public:
    enum ControlId : int
    {
        IDC_SERIAL_NO = 1357,
        IDC_TYPE_CODE = 1423,
        IDC_PRODUCTION_ORDER = 1315,
        IDC_MANUFACTURER = 1267,
        IDC_DEVICE_TYPE = 1151,
        IDC_DISPLAY = 1153,
        IDC_CONE_SIZE = 1115,
        IDC_CONE_TYPE = 1117,
        IDC_FLOAT_SHAPE = 1168,
        IDC_FLOAT_MATERIAL = 1166,
        IDC_TRANSMITTER_TYPE = 1416,
        IDC_HART_ID = 1411,
        IDC_SW_VERSION = 1413,
        IDC_SW_VERSION_MIN = 1415,
        IDC_ELECTRONIC_REVISION = 1419,
        IDC_IO_STATUS = 1421,
        IDC_IO_SW_VERSION = 1427,
        IDC_IO_SERIAL_NO = 1429,
        IDC_PREAMBLES = 1292,
        IDC_POLLING_ADDRESS = 1306,
        IDC_LOOP_CURRENT_MODE = 1444,
        IDC_WRITE_PROTECTION = 1442,
        IDC_PASSWORD = 1304,
        IDC_ROD_LENGTH = 1425,
        IDC_ROD_LENGTH_UNIT = 1120,
        IDC_CONNECTION = 1426,
        // Groups and the labels the page shows and hides with them.
        IDC_CONE_GROUP = 1205,
        IDC_FLOAT_GROUP = 1206,
        IDC_LEVEL_GROUP = 1209,
        IDC_CONE_SIZE_LABEL = 1116,
        IDC_CONE_TYPE_LABEL = 1118,
        IDC_FLOAT_SHAPE_LABEL = 1169,
        IDC_FLOAT_MATERIAL_LABEL = 1167,
        IDC_TYPE_CODE_LABEL = 1424,
        IDC_ROD_LENGTH_LABEL = 1119,
        IDC_CONNECTION_LABEL = 1121,
        // Labels of the always shown fields.
        IDC_SERIAL_NO_LABEL = 1701,
        IDC_PRODUCTION_ORDER_LABEL = 1702,
        IDC_MANUFACTURER_LABEL = 1703,
        IDC_DEVICE_TYPE_LABEL = 1704,
        IDC_DISPLAY_LABEL = 1705,
        IDC_TRANSMITTER_TYPE_LABEL = 1706,
        IDC_HART_ID_LABEL = 1707,
        IDC_SW_VERSION_LABEL = 1708,
        IDC_ELECTRONIC_REVISION_LABEL = 1709,
        IDC_IO_STATUS_LABEL = 1710,
        IDC_IO_SW_VERSION_LABEL = 1711,
        IDC_IO_SERIAL_NO_LABEL = 1712,
        IDC_PREAMBLES_LABEL = 1713,
        IDC_POLLING_ADDRESS_LABEL = 1714,
        IDC_LOOP_CURRENT_MODE_LABEL = 1715,
        IDC_WRITE_PROTECTION_LABEL = 1716,
        IDC_PASSWORD_LABEL = 1717,
        // Order position and revision of a family that keeps the order in the HART message.
        IDC_POSITION = 1308,
        IDC_POSITION_LABEL = 1309,
        IDC_REVISION = 1354,
        IDC_REVISION_LABEL = 1355,
        IDC_IDENTIFICATION_HEADING = 1203,
        IDC_METER_HEADING = 1204,
    };
    // The linearisation page's upper range value and its unit, the rod-length defaults of a level
    // meter.
    static constexpr int IDC_LINEARIZATION_END_VALUE = 1335;
    static constexpr int IDC_LINEARIZATION_END_UNIT = 1339;

    // The catalogue values of a level meter: "not used" places and the level meter's device type
    // and indicator.
    static constexpr int NotUsedSize = 250;
    static constexpr int NotUsedWide = 65530;
    static constexpr int LevelManufacturer = 69;
    static constexpr int LevelDeviceType = 15;
    static constexpr int LevelIndicator = 22;

    // The catalogue queries ("$DEVICE_TYPE": the model's column; "$LANGUAGE": the language,
    // bound as a value).
    static const QString DeviceTypeQuery;
    static const QString IndicatorQuery;
    static const QString PipesizeQuery;
    static const QString ConeQuery;
    static const QString FloatQuery;
    static const QString FloatMaterialQuery;

    CPageDevice(CHartDeviceModule* module, QWidget* parent,
                const HartPageDescriptor& descriptor = StandardDescriptor(HartPageRole::Device),
                DevicePageProfile profile = DevicePageProfile());
    ~CPageDevice() override;

    int setData() override;
    int getData() override;
    LRESULT OnDataNew(WPARAM wParam, LPARAM lParam) override;

    void UpdateControlState(int accessLevel) override;
    void UpdateAfterRead() override;
    void UpdateAfterWrite() override;
    BOOL UpdateBeforeWrite(std::vector<CHartCommand*>& moduleList) override;
    HartSerialNumberCommands SerialNumberCommands() const override;

    // Shows the cone and float groups or the level group by the meter type, fills the level
    // defaults (force: also over values that are set) and makes the production order read-only
    // below access level 2.
    void UpdateControls(int force);
    // In the partner edition, the device type "VX70" (any case) is shown as "BR3100".
    void ApplyEditionMeterNames(CHartDataTable* table);

    // The write commands a user of access level 2 (not 3) may send only unlocked.
    void SetUnlockedCommands(std::vector<int> commands) { m_profile.unlockedCommands = std::move(commands); }

    // Splits a HART message "P/A: 4711.005" into the order (text before the first point, after
    // the first blank) and the position ("%03d" of its number; empty stays empty).
    static void SplitProductionOrder(const QString& message, QString& order, QString& position);
    // The parts of a serial number "<prefix>/<order>.<position><revision>": everything up to the
    // first "/" is dropped, the order ends at the first ".", a rest longer than 3 characters gives
    // its last one as the revision, and the position is shown with three digits.
    struct SerialParts
    {
        QString order;
        QString position;
        QString revision;
    };
    static SerialParts SplitSerialNumber(const QString& serialNumber);
    // Shows the production order, position and revision of the serial number in the edit.
    void OnEnUpdateSerialNo();
    // Shows the order and position of the message and empties the revision.
    void ParseProductionOrder(const QString& message);
    const DevicePageProfile& GetDeviceProfile() const { return m_profile; }

    // The message of failed level defaults (empty when they were set); for the tests.
    const QString& GetLastConfigurationError() const { return m_lastConfigurationError; }

    CHartEdit* m_serialNo = nullptr;
    CHartEdit* m_typeCode = nullptr;
    CHartEdit* m_productionOrder = nullptr;
    CHartComboBox* m_manufacturer = nullptr;
    CHartComboBox* m_deviceType = nullptr;
    CHartComboBox* m_display = nullptr;
    CHartComboBox* m_coneSize = nullptr;
    CHartComboBox* m_coneType = nullptr;
    CHartComboBox* m_floatShape = nullptr;
    CHartComboBox* m_floatMaterial = nullptr;
    CHartComboBox* m_transmitterType = nullptr;
    CHartEdit* m_hartId = nullptr;
    CHartEdit* m_swVersion = nullptr;
    CHartEdit* m_swVersionMin = nullptr;
    CHartEdit* m_electronicRevision = nullptr;
    CHartComboBox* m_ioStatus = nullptr;
    CHartEdit* m_ioSwVersion = nullptr;
    CHartEdit* m_ioSerialNo = nullptr;
    CHartEdit* m_preambles = nullptr;
    CHartEdit* m_pollingAddress = nullptr;
    CHartComboBox* m_loopCurrentMode = nullptr;
    CHartComboBox* m_writeProtection = nullptr;
    CHartEdit* m_password = nullptr;
    CHartEdit* m_rodLength = nullptr;
    CHartComboBox* m_rodLengthUnit = nullptr;
    CHartEdit* m_connection = nullptr;
    CHartEdit* m_position = nullptr;
    CHartEdit* m_revision = nullptr;

protected:
    void FillComboBoxes() override;
    void BindDataControls() override;
    void SetEditFilters() override;
    void BindCommandFields(CHartCommand& command, HartBindingList& bindings, bool readList, int occurrence) override;

private:
    void BuildLayout();
    void FillFromCatalogue(CHartComboBox* combo, const QString& query, int notUsed);
    // Sets a level default; false (and the line added to the message) when the list has no entry.
    bool SetLevelDefault(CHartComboBox* combo, int value, const char* format, QStringList& lines);

    // The document's message of the current device (order and position).
    QString DocumentMessage();
    // Whether the production order comes from the message or the serial number (shown only).
    bool DerivesOrder() const { return m_profile.orderFromMessage || m_profile.orderFromSerialNumber; }

    CTraceLogger m_pageLogger;
    DevicePageProfile m_profile;
    QString m_lastConfigurationError;
};

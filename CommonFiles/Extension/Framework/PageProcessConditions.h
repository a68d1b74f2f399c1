// The process-conditions page of a HART transmitter plug-in: the transmitter's place in the plant
// (tag, date, descriptor, message, PD tag, long tag) and its fluid (name, aggregate state,
// temperature, pressure, density, viscosity and compressibility with units and references), the
// flow type and reference, and the factor with which the transmitter turns volume flow into mass
// flow. A level meter has no fluid data: they are hidden and the flow-type row moves up under the
// fluid name. Below access level 3, where the factory page does not exist, the page also reads
// the transmitter's identity and factory data and hands them to the host as factory values.
#pragma once

#include "HartDeviceModule.h"
#include "HartPage.h"

class QGroupBox;

// What a family's process-conditions page has beyond the fluid data and the identification: the
// long tag (20/22), the PD tag (188/187, shown from access level 2), the conversion factor of the
// I/O module (192/193, editable at access level 3), the identity and factory values it reads and
// forwards below access level 3 (0, 190), the fluid name that a user of level 2 edits on a level
// meter, the linearisation page's flow type taken over while none is read, and the field of the
// pressure reference. The defaults are the TavorDX page; a family without all of them shows only
// the fluid data and identification, the flow type staying where it is.
struct ProcessConditionsProfile
{
    bool longTag = true;
    bool pdTag = true;
    bool conversionFactor = true;
    bool forwardsFactoryValues = true;
    // The fields of commands 0 and 190 the manufacturer and device type are forwarded from.
    QString factoryManufacturerField = QStringLiteral("Manufacturer Identification Code");
    QString factoryDeviceTypeField = QStringLiteral("Expanded Device Type");
    bool levelMeterFluidName = true;
    bool flowTypeFromLinearization = true;
    QString pressureReferenceField = QStringLiteral("Flags.Bit2-3");
    // The field of command 144 that gives the flow type.
    QString flowTypeField = QStringLiteral("Unit System");

    // The families without long tag, PD tag, conversion factor and forwarded factory values: the
    // fluid data and identification only, the flow type staying where it is.
    static ProcessConditionsProfile FluidDataOnly();
    // The families whose command 0 names its identity fields as HART 5 does ("Manufacturer ID",
    // "Device Type").
    static ProcessConditionsProfile Hart5Identity();
};

class CPageProcessConditions : public CHartPage
{
    Q_OBJECT

public:
    enum ControlId : int
    {
        IDC_TAG = 1380,
        IDC_DATE = 1142,
        IDC_DESCRIPTION = 1149,
        IDC_MESSAGE = 1290,
        IDC_PD_TAG = 1153,
        IDC_LONG_TAG = 1292,
        IDC_SUBSTANCE_NAME = 1286,
        IDC_AGGREGATE = 1287,
        IDC_AGGREGATE_REFERENCE = 1347,
        IDC_TEMPERATURE = 1393,
        IDC_TEMPERATURE_UNIT = 1395,
        IDC_PRESSURE = 1310,
        IDC_PRESSURE_UNIT = 1314,
        IDC_PRESSURE_REFERENCE = 1312,
        IDC_DENSITY = 1144,
        IDC_DENSITY_UNIT = 1148,
        IDC_DENSITY_REFERENCE = 1146,
        IDC_VISCOSITY = 1435,
        IDC_VISCOSITY_UNIT = 1437,
        IDC_COMPRESSIBILITY = 1113,
        IDC_FLOW_TYPE = 1188,
        IDC_FLOW_REFERENCE = 1186,
        IDC_IO_VOLUME_FLOW_UNIT = 1151,
        IDC_IO_MASS_FLOW_UNIT = 1152,
        IDC_IO_CONVERSION_FACTOR = 1147,
        // Static controls.
        IDC_IDENTIFICATION_HEADER = 1203,
        IDC_PROCESS_HEADER = 1204,
        IDC_REFERENCE_HEADER = 1205,
        IDC_UNIT_HEADER = 1206,
        IDC_REFERENCE_COLUMN_HEADER = 1207,
        IDC_TEMPERATURE_LABEL = 1394,
        IDC_PRESSURE_LABEL = 1311,
        IDC_DENSITY_LABEL = 1145,
        IDC_VISCOSITY_LABEL = 1436,
        IDC_COMPRESSIBILITY_LABEL = 1114,
        IDC_AGGREGATE_LABEL = 1288,
        IDC_AGGREGATE_REFERENCE_LABEL = 1348,
        IDC_SUBSTANCE_NAME_LABEL = 1289,
        IDC_FLOW_TYPE_LABEL = 1189,
        IDC_PD_TAG_LABEL = 1154,
        IDC_LONG_TAG_LABEL = 1293,
        IDC_CONVERSION_GROUP = 1537,
        IDC_VOLUME_FLOW_UNIT_LABEL = 1526,
        IDC_MASS_FLOW_UNIT_LABEL = 1527,
        IDC_CONVERSION_FACTOR_LABEL = 1528,
        IDC_TAG_LABEL = 1721,
        IDC_DATE_LABEL = 1722,
        IDC_DESCRIPTION_LABEL = 1723,
        IDC_MESSAGE_LABEL = 1724,
    };
    // The linearisation page's flow type, shown here while the device gave none.
    static constexpr int IDC_LINEARIZATION_FLOW_TYPE = 1188;

    CPageProcessConditions(CHartDeviceModule* module, QWidget* parent,
                           const HartPageDescriptor& descriptor = StandardDescriptor(HartPageRole::ProcessConditions),
                           ProcessConditionsProfile profile = ProcessConditionsProfile());
    ~CPageProcessConditions() override;

    int setData() override;

    void UpdateControlState(int accessLevel) override;
    void UpdateAfterRead() override;

    // Shows or hides the fluid data by the meter type, takes over the linearisation page's flow
    // type while none is selected, and places the flow-type row.
    void UpdateReferenceControls();
    // The same for a family with the fluid data only: shows or hides them by the meter type.
    void UpdateReferenceControlsTavorBX();

    // Whether the page reads the identity and factory commands (users below access level 3).
    bool ForwardsFactoryValues() const { return m_forwardsFactoryValues; }

    CHartEdit* m_tag = nullptr;
    CHartEdit* m_date = nullptr;
    CHartEdit* m_description = nullptr;
    CHartEdit* m_message = nullptr;
    CHartEdit* m_pdTag = nullptr;
    CHartEdit* m_longTag = nullptr;
    CHartEdit* m_substanceName = nullptr;
    CHartComboBox* m_aggregate = nullptr;
    CHartComboBox* m_aggregateReference = nullptr;
    CHartEdit* m_temperature = nullptr;
    CHartComboBox* m_temperatureUnit = nullptr;
    CHartEdit* m_pressure = nullptr;
    CHartComboBox* m_pressureUnit = nullptr;
    CHartComboBox* m_pressureReference = nullptr;
    CHartEdit* m_density = nullptr;
    CHartComboBox* m_densityUnit = nullptr;
    CHartComboBox* m_densityReference = nullptr;
    CHartEdit* m_viscosity = nullptr;
    CHartComboBox* m_viscosityUnit = nullptr;
    CHartEdit* m_compressibility = nullptr;
    CHartComboBox* m_flowType = nullptr;
    CHartComboBox* m_flowReference = nullptr;
    CHartComboBox* m_ioVolumeFlowUnit = nullptr;
    CHartComboBox* m_ioMassFlowUnit = nullptr;
    CHartEdit* m_ioConversionFactor = nullptr;

protected:
    void FillComboBoxes() override;
    void BindDataControls() override;
    void SetEditFilters() override;
    void BindCommandFields(CHartCommand& command, HartBindingList& bindings, bool readList, int occurrence) override;

private:
    void BuildLayout();
    void HideAbsentParts();
    // Sends the factory values of the read commands 0 and 190 that were answered.
    void ForwardFactoryValues();

    ProcessConditionsProfile m_profile;
    bool m_forwardsFactoryValues = false;
    QWidget* m_fluidPanel = nullptr;
    QGroupBox* m_conversionGroup = nullptr;
};

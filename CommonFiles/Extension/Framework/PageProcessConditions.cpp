/*
 * Builds and runs a page for device identification, fluid data, flow type and a conversion factor
 * between volume and mass flow units. A profile decides which optional parts exist, and the same
 * flags steer the command lists, the data keys, the visibility and the edit rights, so they must
 * agree in all these places. Values reach the controls by two paths: from the document through the
 * keys of BindDataControls, and from device commands through the fields of BindCommandFields.
 * After a read, identity and factory values may also be passed on as named values. The fluid rows
 * are then shown or hidden according to whether the module is a level meter.
 */
#include "PageProcessConditions.h"

#include "HartComboBox.h"
#include "HartEdit.h"
#include "TqsData.h"

#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace
{
// Group part of the data keys built in BindDataControls. The string is part of the key itself, so
// another spelling would bind the controls to different entries.
const QString kProcessConditionsGroup = QStringLiteral("PocessConditions");
const QString kFactoryGroup = QStringLiteral("Factory");

// The values the page forwards as factory values: command, field, name after "Factory.".
const struct
{
    int command;
    // For the rows named "Manufacturer" and "DeviceType" ForwardFactoryValues replaces this field
    // with the one from the profile, so a change here has no effect on those two.
    const char* field;
    // Serves twice: as the last part of the key that is sent, and as the text by which
    // ForwardFactoryValues recognises the two rows with a profile field. Renaming "DeviceType"
    // here alone would switch off its replacement.
    const char* name;
} kForwardedFactoryValues[] = {
    {0, "Manufacturer Identification Code", "Manufacturer"},
    {190, "Expanded Device Type", "DeviceType"},
    {190, "Electronic Module Serial", "SerialNo"},
    {190, "Flag.Bit0", "LearningPhase"},
    {190, "Temperature Compensation Coefficient Alpha", "TemperatureCoefficient"},
    {190, "Flag.Bit2", "SILMode"},
};
} // namespace

// With these flags off the constructor lists only the reads 12, 13, 144, 151 and 156 and the
// writes 17, 18, 152 and 157. Commands 0 and 190 are not listed whatever the access level is, and
// UpdateReferenceControls takes its shorter variant.
ProcessConditionsProfile ProcessConditionsProfile::FluidDataOnly()
{
    ProcessConditionsProfile profile;
    profile.longTag = false;
    profile.pdTag = false;
    profile.conversionFactor = false;
    profile.forwardsFactoryValues = false;
    profile.levelMeterFluidName = false;
    profile.flowTypeFromLinearization = false;
    return profile;
}

// Changes only the field names under which ForwardFactoryValues looks up manufacturer and device
// type; the commands read and the parts shown stay those of the default profile.
ProcessConditionsProfile ProcessConditionsProfile::Hart5Identity()
{
    ProcessConditionsProfile profile;
    profile.factoryManufacturerField = QStringLiteral("Manufacturer ID");
    profile.factoryDeviceTypeField = QStringLiteral("Device Type");
    return profile;
}

CPageProcessConditions::CPageProcessConditions(CHartDeviceModule* module, QWidget* parent,
                                               const HartPageDescriptor& descriptor, ProcessConditionsProfile profile)
    : CHartPage(descriptor, module, parent), m_profile(std::move(profile))
{
    // The profile parameter has been moved from by now, so the code below must read m_profile and
    // not the parameter.
    BuildLayout();
    // Each optional part adds its read and write command to the lists in their places.
    const std::pair<int, bool> reads[] = {{12, true},  {13, true},  {20, m_profile.longTag},
                                          {144, true}, {151, true}, {156, true},
                                          {188, m_profile.pdTag}, {192, m_profile.conversionFactor}};
    // A part switched off in the profile leaves no entry. With longTag false, for example, the
    // list runs 12, 13, 144 and so on, without 20.
    for (const auto& [number, listed] : reads)
        if (listed)
            AddReadEntry(number, 1);
    // Without the factory page the identity and factory data are read here.
    const CTqsData* document = module ? module->m_hostData : nullptr;
    // Decided once, from the document present at construction: a user with level 3 turns
    // forwarding off, while a missing module or document counts as below level 3 and leaves it to
    // the profile. Nothing below sets it again, so the read list and UpdateAfterRead stay in step.
    m_forwardsFactoryValues = m_profile.forwardsFactoryValues && !(document && document->HasAccessLevel(3));
    if (m_forwardsFactoryValues)
        for (int number : {0, 190})
            AddReadEntry(number, 1);
    // Counterparts of the reads: 17 for 12, 18 for 13, 22 for 20, 152 for 151, 157 for 156, 187
    // for 188 and 193 for 192. Command 144 has none, so flow type, references and aggregate states
    // are only displayed. A new optional part needs its flag in both lists.
    const std::pair<int, bool> writes[] = {{17, true},  {18, true},  {22, m_profile.longTag}, {152, true},
                                           {157, true}, {187, m_profile.pdTag}, {193, m_profile.conversionFactor}};
    for (const auto& [number, listed] : writes)
        if (listed)
            AddWriteEntry(number, 1);
}

// Called from FillComboBoxes, once the controls exist. It only hides and never shows, so a profile
// with all three parts passes through without effect.
void CPageProcessConditions::HideAbsentParts()
{
    // The parts a family does not have stay hidden (combo boxes with their twins).
    if (!m_profile.longTag)
        ShowControls({IDC_LONG_TAG, IDC_LONG_TAG_LABEL}, false);
    if (!m_profile.pdTag)
        ShowControls({IDC_PD_TAG, IDC_PD_TAG_LABEL}, false);
    if (!m_profile.conversionFactor)
        ShowControls({IDC_IO_VOLUME_FLOW_UNIT, IDC_IO_MASS_FLOW_UNIT, IDC_IO_CONVERSION_FACTOR, IDC_CONVERSION_GROUP,
                      IDC_VOLUME_FLOW_UNIT_LABEL, IDC_MASS_FLOW_UNIT_LABEL, IDC_CONVERSION_FACTOR_LABEL},
                     false);
}

CPageProcessConditions::~CPageProcessConditions() = default;

// Creates the controls before the grids that take them, because the layout code below uses the
// member pointers at once. Texts are attached to control ids, through which ShowControls later
// hides a label together with its field.
void CPageProcessConditions::BuildLayout()
{
    m_tag = NewEdit(IDC_TAG);
    m_date = NewEdit(IDC_DATE);
    m_description = NewEdit(IDC_DESCRIPTION);
    m_message = NewEdit(IDC_MESSAGE);
    m_pdTag = NewEdit(IDC_PD_TAG);
    m_longTag = NewEdit(IDC_LONG_TAG);
    m_substanceName = NewEdit(IDC_SUBSTANCE_NAME);
    m_flowType = NewCombo(IDC_FLOW_TYPE);
    // No write command of this page carries flow type or flow reference, so both lists are
    // disabled and only show a value.
    m_flowType->setEnabled(false);
    m_flowReference = NewCombo(IDC_FLOW_REFERENCE);
    m_flowReference->setEnabled(false);

    auto* identification = new QGridLayout;
    identification->setColumnStretch(1, 1);
    identification->setColumnStretch(3, 1);
    identification->addWidget(NewLabel(IDC_TAG_LABEL, QStringLiteral("Kennzeichen")), 0, 0);
    identification->addWidget(m_tag, 0, 1);
    identification->addWidget(NewLabel(IDC_DATE_LABEL, QStringLiteral("Datum")), 0, 2);
    identification->addWidget(m_date, 0, 3);
    identification->addWidget(NewLabel(IDC_DESCRIPTION_LABEL, QStringLiteral("Erläuterung")), 1, 0);
    identification->addWidget(m_description, 1, 1, 1, 3);
    identification->addWidget(NewLabel(IDC_MESSAGE_LABEL, QStringLiteral("Mitteilung")), 2, 0);
    identification->addWidget(m_message, 2, 1, 1, 3);
    identification->addWidget(NewLabel(IDC_PD_TAG_LABEL, QStringLiteral("PD Tag")), 3, 0);
    identification->addWidget(m_pdTag, 3, 1);
    identification->addWidget(NewLabel(IDC_LONG_TAG_LABEL, QStringLiteral("Long Tag")), 3, 2);
    identification->addWidget(m_longTag, 3, 3);

    // The fluid: the rows a level meter does not have.
    m_fluidPanel = new QWidget(this);
    // These controls go into a panel of their own so that UpdateReferenceControls can take the
    // whole block out of the page with one call.
    m_aggregate = NewCombo(IDC_AGGREGATE);
    m_aggregateReference = NewCombo(IDC_AGGREGATE_REFERENCE);
    m_temperature = NewEdit(IDC_TEMPERATURE);
    m_temperatureUnit = NewCombo(IDC_TEMPERATURE_UNIT);
    m_pressure = NewEdit(IDC_PRESSURE);
    m_pressureUnit = NewCombo(IDC_PRESSURE_UNIT);
    m_pressureReference = NewCombo(IDC_PRESSURE_REFERENCE);
    m_density = NewEdit(IDC_DENSITY);
    m_densityUnit = NewCombo(IDC_DENSITY_UNIT);
    m_densityReference = NewCombo(IDC_DENSITY_REFERENCE);
    m_viscosity = NewEdit(IDC_VISCOSITY);
    m_viscosityUnit = NewCombo(IDC_VISCOSITY_UNIT);
    m_compressibility = NewEdit(IDC_COMPRESSIBILITY);
    // These four are filled from the flags of command 144, which has no write counterpart here.
    for (CHartComboBox* disabled : {m_aggregate, m_aggregateReference, m_pressureReference, m_densityReference})
        disabled->setEnabled(false);
    // Giving the panel as parent installs the grid on it, and widgets added to the grid become
    // children of the panel. Hiding the panel therefore hides them all and frees their space.
    auto* fluid = new QGridLayout(m_fluidPanel);
    fluid->setContentsMargins(0, 0, 0, 0);
    fluid->setColumnStretch(1, 2);
    fluid->setColumnStretch(2, 1);
    fluid->setColumnStretch(3, 1);
    fluid->addWidget(NewLabel(IDC_AGGREGATE_LABEL, QStringLiteral("Aggregatzustand")), 0, 0);
    fluid->addWidget(m_aggregate, 0, 1);
    fluid->addWidget(NewLabel(IDC_UNIT_HEADER, QStringLiteral("Einheit")), 1, 2);
    fluid->addWidget(NewLabel(IDC_REFERENCE_COLUMN_HEADER, QStringLiteral("Referenz")), 1, 3);
    // A null unit or reference leaves that cell empty: temperature and viscosity have no
    // reference, compressibility has neither unit nor reference.
    const struct
    {
        int labelId;
        const char* label;
        CHartEdit* value;
        CHartComboBox* unit;
        CHartComboBox* reference;
    } rows[] = {
        {IDC_TEMPERATURE_LABEL, "Temperatur", m_temperature, m_temperatureUnit, nullptr},
        {IDC_PRESSURE_LABEL, "Druck", m_pressure, m_pressureUnit, m_pressureReference},
        {IDC_DENSITY_LABEL, "Dichte", m_density, m_densityUnit, m_densityReference},
        {IDC_VISCOSITY_LABEL, "Viskosität", m_viscosity, m_viscosityUnit, nullptr},
        {IDC_COMPRESSIBILITY_LABEL, "Kompressib. Faktor", m_compressibility, nullptr, nullptr},
    };
    // Row 0 holds the aggregate state and row 1 the column headers. The five entries fill rows 2
    // to 6, the reference heading takes row 7 and its aggregate state row 8; an added entry shifts
    // the last two by itself.
    int row = 2;
    for (const auto& r : rows)
    {
        fluid->addWidget(NewLabel(r.labelId, QString::fromUtf8(r.label)), row, 0);
        fluid->addWidget(r.value, row, 1);
        if (r.unit)
            fluid->addWidget(r.unit, row, 2);
        if (r.reference)
            fluid->addWidget(r.reference, row, 3);
        ++row;
    }
    fluid->addWidget(NewHeading(IDC_REFERENCE_HEADER, QStringLiteral("Referenzmessstoff")), row++, 0, 1, 2);
    fluid->addWidget(NewLabel(IDC_AGGREGATE_REFERENCE_LABEL, QStringLiteral("Aggregatzustand")), row, 0);
    fluid->addWidget(m_aggregateReference, row, 1);

    auto* process = new QGridLayout;
    process->setColumnStretch(1, 2);
    process->setColumnStretch(2, 2);
    process->addWidget(NewLabel(IDC_SUBSTANCE_NAME_LABEL, QStringLiteral("Messstoffname")), 0, 0);
    process->addWidget(m_substanceName, 0, 1, 1, 2);
    // The panel spans all three columns as row 1, between the fluid name in row 0 and the flow
    // type in row 2. Once hidden, row 1 needs no height and the flow type moves up.
    process->addWidget(m_fluidPanel, 1, 0, 1, 3);
    process->addWidget(NewLabel(IDC_FLOW_TYPE_LABEL, QStringLiteral("Durchflussart")), 2, 0);
    process->addWidget(m_flowType, 2, 1);
    process->addWidget(m_flowReference, 2, 2);

    m_conversionGroup = NewGroup(IDC_CONVERSION_GROUP, QStringLiteral("Umrechnungsfaktor aus TQS"));
    m_ioVolumeFlowUnit = NewCombo(IDC_IO_VOLUME_FLOW_UNIT);
    m_ioMassFlowUnit = NewCombo(IDC_IO_MASS_FLOW_UNIT);
    m_ioConversionFactor = NewEdit(IDC_IO_CONVERSION_FACTOR);
    auto* conversion = new QGridLayout;
    conversion->setColumnStretch(1, 1);
    conversion->addWidget(NewLabel(IDC_VOLUME_FLOW_UNIT_LABEL, QStringLiteral("Volumen Durchfluss Einheit")), 0, 0);
    conversion->addWidget(m_ioVolumeFlowUnit, 0, 1);
    conversion->addWidget(NewLabel(IDC_MASS_FLOW_UNIT_LABEL, QStringLiteral("Masse Durchfluss Einheit")), 1, 0);
    conversion->addWidget(m_ioMassFlowUnit, 1, 1);
    conversion->addWidget(NewLabel(IDC_CONVERSION_FACTOR_LABEL, QStringLiteral("Umrechnungsfaktor")), 2, 0);
    conversion->addWidget(m_ioConversionFactor, 2, 1);
    m_conversionGroup->setLayout(conversion);

    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(9, 9, 9, 9);
    page->addWidget(NewHeading(IDC_IDENTIFICATION_HEADER, QStringLiteral("Identifikation Betriebsmittel")));
    page->addLayout(identification);
    page->addWidget(NewSeparator(IDC_SEPARATOR_1));
    page->addWidget(NewHeading(IDC_PROCESS_HEADER, QStringLiteral("Prozess Parameter")));
    page->addLayout(process);
    page->addWidget(NewSeparator(IDC_SEPARATOR_2));
    page->addWidget(m_conversionGroup);
    // The stretch takes the spare height, so the parts stay together at the top when rows are
    // hidden.
    page->addStretch(1);
}

// Both aggregate lists come from the same table, since fluid and reference fluid share the same
// choices.
void CPageProcessConditions::FillComboBoxes()
{
    FillFromResourceTable(m_aggregate, TableAggregate);
    FillFromResourceTable(m_aggregateReference, TableAggregate);
    FillFromUnitTable(m_temperatureUnit, QStringLiteral("Key_MDB_Factor_UTemperature"));
    FillFromUnitTable(m_pressureUnit, QStringLiteral("Key_MDB_Factor_UPressure"));
    FillFromResourceTable(m_pressureReference, TablePressureReference);
    FillFromUnitTable(m_densityUnit, QStringLiteral("Key_MDB_Factor_UDensity"));
    FillFromResourceTable(m_densityReference, TableDensityReference);
    FillFromUnitTable(m_viscosityUnit, QStringLiteral("Key_MDB_Factor_UViscosity"));
    FillFromResourceTable(m_flowType, TableFlowType);
    FillFromResourceTable(m_flowReference, TableFlowReference);
    HideAbsentParts();
    // Without the conversion part its two unit lists stay unfilled. Anything added after this
    // return would be skipped for those families too.
    if (!m_profile.conversionFactor)
        return;
    // Both unit lists use the same flow-rate table; the filter on FlowType keeps the "V" rows for
    // the volume list and the "M" rows for the mass list.
    FillFromUnitTable(m_ioVolumeFlowUnit, QStringLiteral("Key_MDB_Factor_UFlowRate"),
                      QStringLiteral("[$TABLE].[FlowType]=\"V\""));
    FillFromUnitTable(m_ioMassFlowUnit, QStringLiteral("Key_MDB_Factor_UFlowRate"),
                      QStringLiteral("[$TABLE].[FlowType]=\"M\""));
}

// Pairs each control with its key in the document. The two aggregate lists have no entry in the
// table; within this page they are bound only to command 144.
void CPageProcessConditions::BindDataControls()
{
    const struct
    {
        CHartControl* control;
        const char* name;
    } keys[] = {
        {m_tag, "Tag"},
        {m_date, "Date"},
        {m_pdTag, "PDTag"},
        {m_description, "Description"},
        {m_message, "Message"},
        {m_longTag, "LongTag"},
        {m_substanceName, "SubstanceName"},
        {m_temperature, "Temperature"},
        {m_temperatureUnit, "TemperatureUnit"},
        {m_pressure, "Pressure"},
        {m_pressureUnit, "PressureUnit"},
        {m_pressureReference, "PressureReference"},
        {m_density, "Density"},
        {m_densityUnit, "DensityUnit"},
        {m_densityReference, "DensityReference"},
        {m_viscosity, "Viscosity"},
        {m_viscosityUnit, "ViscosityUnit"},
        {m_compressibility, "CompressibilityFactor"},
        {m_flowType, "FlowType"},
        {m_flowReference, "FlowReference"},
        {m_ioConversionFactor, "IOConversionFactor"},
        {m_ioVolumeFlowUnit, "IOVolumeFlowUnit"},
        {m_ioMassFlowUnit, "IOMassFlowUnit"},
    };
    for (const auto& key : keys)
    {
        // An absent part gets no key, so its hidden control is not tied to the document. With the
        // FluidDataOnly profile 18 of the 23 entries are bound: long tag, PD tag and the three
        // conversion controls drop out.
        const bool absent = (key.control == m_longTag && !m_profile.longTag) ||
                            (key.control == m_pdTag && !m_profile.pdTag) ||
                            ((key.control == m_ioConversionFactor || key.control == m_ioVolumeFlowUnit ||
                              key.control == m_ioMassFlowUnit) &&
                             !m_profile.conversionFactor);
        if (!absent)
            AddDataBoundControl(key.control, DataKey(kProcessConditionsGroup, QLatin1String(key.name)));
    }
}

void CPageProcessConditions::SetEditFilters()
{
    m_ioConversionFactor->SetNumericDecimal(true, true);
    // Takes a point as well as a comma as decimal separator, and a sign; an exponent letter is not
    // accepted.
    m_ioConversionFactor->SetAllowedChars(QStringLiteral("0123456789+-,."));
}

// Ties the fields of one command to the page's controls. The helpers below serve the read and the
// write command of the same data, so both directions use the same field names and a changed name
// applies to both.
void CPageProcessConditions::BindCommandFields(CHartCommand& command, HartBindingList& bindings, bool readList, int)
{
    auto bind = [&](CHartControl* control, const char* field) { Bind(bindings, control, QLatin1String(field)); };
    auto bindFluid = [&] {
        bind(m_temperature, "Temperature Value");
        bind(m_temperatureUnit, "Temperature Unit");
        bind(m_pressure, "Pressure Value");
        bind(m_pressureUnit, "Pressure Unit");
        bind(m_density, "Density Value");
        bind(m_densityUnit, "Density Unit");
        bind(m_viscosity, "Viscosity Value");
        bind(m_viscosityUnit, "Viscosity Unit");
        bind(m_compressibility, "Compressibility Factor");
    };
    auto bindConversion = [&] {
        bind(m_ioVolumeFlowUnit, "Volume Flow Unit");
        bind(m_ioMassFlowUnit, "Mass Flow Unit");
        bind(m_ioConversionFactor, "Factor");
    };
    auto bindIdentity = [&] {
        bind(m_tag, "Tag");
        bind(m_description, "Descriptor");
        bind(m_date, "Date");
    };
    // The list decides how a number is understood: 151 binds the fluid only as a read and 152 only
    // as a write. A command in the wrong list falls to the default and binds nothing.
    if (readList)
        switch (command.number)
        {
        case 12: bind(m_message, "Message"); break;
        case 13: bindIdentity(); break;
        case 20: bind(m_longTag, "Long Tag"); break;
        case 144:
            // This field name and the one for the pressure reference come from the profile,
            // because they differ between families; the flag bits are fixed for all.
            Bind(bindings, m_flowType, m_profile.flowTypeField);
            bind(m_aggregate, "Flags.Bit0");
            bind(m_aggregateReference, "Flags.Bit1");
            Bind(bindings, m_pressureReference, m_profile.pressureReferenceField);
            bind(m_densityReference, "Flags.Bit4");
            bind(m_flowReference, "Flags.Bit5");
            break;
        case 151: bindFluid(); break;
        case 156: bind(m_substanceName, "Operating Fluid"); break;
        case 188: bind(m_pdTag, "PD Tag"); break;
        case 192: bindConversion(); break;
        default: break; // 0 and 190 are read for the factory values only
        }
    else
        switch (command.number)
        {
        case 17: bind(m_message, "Message"); break;
        case 18: bindIdentity(); break;
        case 22: bind(m_longTag, "Long Tag"); break;
        case 152: bindFluid(); break;
        case 157: bind(m_substanceName, "Operating Fluid"); break;
        case 187: bind(m_pdTag, "PD Tag"); break;
        case 193: bindConversion(); break;
        default: break;
        }
}

void CPageProcessConditions::UpdateControlState(int accessLevel)
{
    // The base class goes first, so the settings below have the last word for the controls they
    // touch.
    CHartPage::UpdateControlState(accessLevel);
    // With all three flags off, as in FluidDataOnly, the base class result stands unchanged.
    if (!m_profile.pdTag && !m_profile.conversionFactor && !m_profile.levelMeterFluidName)
        return;
    const CTqsData* document = GetTqsData();
    // Without a document both levels count as not granted: the conversion controls become
    // read-only and the PD tag is hidden.
    const bool level2 = document && document->HasAccessLevel(2);
    const bool level3 = document && document->HasAccessLevel(3);
    // The element type is spelled out because the list mixes edit and combo box pointers, from
    // which no common type could be deduced.
    for (CHartControl* control : std::initializer_list<CHartControl*>{m_ioVolumeFlowUnit, m_ioMassFlowUnit,
                                                                       m_ioConversionFactor})
        control->SetEditable(level3 ? TRUE : FALSE);
    // The PD tag shows from level 2 on. This also hides it again when the level drops.
    if (m_profile.pdTag)
        ShowControls({IDC_PD_TAG, IDC_PD_TAG_LABEL}, level2);
    // Opens the fluid name on a level meter for users who have level 2 but not level 3; with level
    // 3 the state set by the base class is kept.
    if (m_profile.levelMeterFluidName && level2 && !level3 && m_module && m_module->IsLevelMeter() == 1)
        m_substanceName->SetEditable(TRUE);
}

void CPageProcessConditions::ForwardFactoryValues()
{
    for (const auto& value : kForwardedFactoryValues)
    {
        // Only what the device answered now: a failed read keeps older texts in the copy.
        CHartCommand* command = FindCommand(value.command, TRUE);
        // Each value is checked by itself. If 190 fails and 0 was answered, the manufacturer is
        // still sent and the five values of 190 are left out.
        if (!command || command->number != value.command || command->HasError())
            continue;
        const QString name = QLatin1String(value.name);
        QString field = QLatin1String(value.field);
        if (name == QLatin1String("Manufacturer"))
            field = m_profile.factoryManufacturerField;
        else if (name == QLatin1String("DeviceType"))
            field = m_profile.factoryDeviceTypeField;
        QString text;
        command->GetValueText(field, text);
        SendNamedValue(DataKey(kFactoryGroup, QLatin1String(value.name)), text);
    }
}

void CPageProcessConditions::UpdateAfterRead()
{
    // Runs before the page's own steps, so these work on the state the base class leaves after the
    // read.
    CHartPage::UpdateAfterRead();
    if (m_forwardsFactoryValues && GetGuiParent())
        ForwardFactoryValues();
    // Repeated after each read and not only in setData, so the visible rows follow what the module
    // then reports as its type.
    UpdateReferenceControls();
}

// Variant for profiles with flowTypeFromLinearization off. It hides the fluid controls one by one,
// leaves the conversion controls and the panel alone, and does not fetch a flow type from another
// page.
void CPageProcessConditions::UpdateReferenceControlsTavorBX()
{
    // Only a result of exactly 1 counts as a level meter; any other result, or no module, shows
    // the rows.
    const bool display = !(m_module && m_module->IsLevelMeter() == 1);
    ShowControls({IDC_TEMPERATURE_UNIT, IDC_PRESSURE_UNIT, IDC_PRESSURE_REFERENCE, IDC_DENSITY_UNIT,
                  IDC_DENSITY_REFERENCE, IDC_VISCOSITY_UNIT, IDC_FLOW_REFERENCE, IDC_AGGREGATE_REFERENCE,
                  IDC_AGGREGATE},
                 display);
    ShowControls({IDC_TEMPERATURE, IDC_PRESSURE, IDC_DENSITY, IDC_VISCOSITY, IDC_COMPRESSIBILITY, IDC_REFERENCE_HEADER,
                  IDC_UNIT_HEADER, IDC_REFERENCE_COLUMN_HEADER, IDC_TEMPERATURE_LABEL, IDC_PRESSURE_LABEL,
                  IDC_DENSITY_LABEL, IDC_VISCOSITY_LABEL, IDC_COMPRESSIBILITY_LABEL, IDC_AGGREGATE_LABEL,
                  IDC_AGGREGATE_REFERENCE_LABEL},
                 display);
}

// Shows or hides the fluid and conversion parts by device type and fills an empty flow type. Ids
// added to the fluid block belong in the shorter variant above as well.
void CPageProcessConditions::UpdateReferenceControls()
{
    if (!m_profile.flowTypeFromLinearization)
    {
        UpdateReferenceControlsTavorBX();
        return;
    }
    const bool display = !(m_module && m_module->IsLevelMeter() == 1);
    // Combo boxes go first so that their twins follow them.
    ShowControls({IDC_TEMPERATURE_UNIT, IDC_PRESSURE_UNIT, IDC_PRESSURE_REFERENCE, IDC_DENSITY_UNIT,
                  IDC_DENSITY_REFERENCE, IDC_VISCOSITY_UNIT, IDC_FLOW_REFERENCE, IDC_AGGREGATE_REFERENCE,
                  IDC_AGGREGATE, IDC_IO_VOLUME_FLOW_UNIT, IDC_IO_MASS_FLOW_UNIT},
                 display);
    ShowControls({IDC_TEMPERATURE, IDC_PRESSURE, IDC_DENSITY, IDC_VISCOSITY, IDC_COMPRESSIBILITY,
                  IDC_IO_CONVERSION_FACTOR, IDC_REFERENCE_HEADER, IDC_UNIT_HEADER, IDC_REFERENCE_COLUMN_HEADER,
                  IDC_TEMPERATURE_LABEL, IDC_PRESSURE_LABEL, IDC_DENSITY_LABEL, IDC_VISCOSITY_LABEL,
                  IDC_COMPRESSIBILITY_LABEL, IDC_AGGREGATE_LABEL, IDC_AGGREGATE_REFERENCE_LABEL,
                  IDC_CONVERSION_GROUP, IDC_VOLUME_FLOW_UNIT_LABEL, IDC_MASS_FLOW_UNIT_LABEL,
                  IDC_CONVERSION_FACTOR_LABEL},
                 display);
    // The fluid rows collapse: the flow-type row moves up under the fluid name.
    m_fluidPanel->setVisible(display);
    // Only an empty flow type is filled, so a value from the document or from command 144 is never
    // overwritten. If the linearisation page or its control is missing, or the control has another
    // type, the list simply stays empty.
    if (!m_flowType->HasSelection())
        if (CHartPage* linearization = m_module ? m_module->GetRolePage(HartPageRole::Linearization) : nullptr)
            if (auto* flowType =
                    dynamic_cast<CHartControl*>(Platform::FindControl(linearization, IDC_LINEARIZATION_FLOW_TYPE)))
                m_flowType->SetGuiValue(flowType->GetGuiValue());
}

// Loads the document into the page and then settles rights and visibility. Without a module it
// returns FALSE and changes nothing.
int CPageProcessConditions::setData()
{
    if (!m_module)
        return FALSE;
    LoadToGui(GetTqsData());
    // Follows the loading, and comes before the write protection below, which has to override it.
    ApplyAccessLevel(GetTqsData(), this);
    UpdateReferenceControls();
    // Stands last so that a write-protected device makes the page read-only even where the access
    // level has just allowed editing.
    if (CTqsData* document = GetTqsData(); document && document->m_Commission.WriteProtected)
        SetReadOnly(TRUE);
    return TRUE;
}

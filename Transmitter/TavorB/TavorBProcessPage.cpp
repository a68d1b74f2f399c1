/*
 * Fits the framework's process-conditions page to the fluid commands of the TavorB transmitter.
 * The constructor adds the commands and the unit text edits, BindCommandFields ties command fields
 * to controls, and BindDataControls ties the controls to the document. After a read,
 * UpdateAfterRead derives the flow type, corrects the date and saves the page to the document. It
 * also notes in m_fluidRead whether command 203 succeeded, and UpdateBeforeWrite relies on that
 * before it lets 211 go out with the flow range copied from 203.
 */
#include "TavorBProcessPage.h"

#include "DynamicRecordSetOleDb.h"
#include "HartComboBox.h"
#include "HartEdit.h"
#include "HartTextIds.h"
#include "SubstanceDb.h"
#include "TavorBLayout.h"
#include "TavorBValues.h"
#include "TavorBWrites.h"

#include <QGridLayout>

#include <algorithm>

namespace
{
// The document group of this page's values. The spelling is part of the key: a different one would
// address other entries.
const QString kTavorBProcessGroup = QStringLiteral("PocessConditions");
} // namespace

CTavorBProcessPage::CTavorBProcessPage(CHartDeviceModule* module, QWidget* parent, const HartPageDescriptor& descriptor)
    : CPageProcessConditions(module, parent, descriptor, Profile())
{
    // After the identification (12, 13 and 17, 18) the fluid and its units as text.
    AddReadEntry(203, 1);
    AddReadEntry(205, 1);
    AddWriteEntry(211, 1);
    AddWriteEntry(213, 1);

    m_pressureUnitText = NewEdit(IDC_PRESSURE_UNIT_TEXT);
    m_densityUnitText = NewEdit(IDC_DENSITY_UNIT_TEXT);
    m_viscosityUnitText = NewEdit(IDC_VISCOSITY_UNIT_TEXT);
    // The table copies the pointers, so the three edits must have been created before it is
    // filled.
    const struct
    {
        CHartComboBox* unit;
        CHartEdit* text;
    } texts[] = {{m_pressureUnit, m_pressureUnitText},
                 {m_densityUnit, m_densityUnitText},
                 {m_viscosityUnit, m_viscosityUnitText}};
    // Beside the units' lists, in a column of their own.
    QWidget* fluidPanel = m_pressureUnit->parentWidget();
    // The grid is searched for from the pressure unit's list and may not be found. The edits then
    // stay without a place in a layout, but they are still bound and still follow their lists.
    QGridLayout* fluidGrid = TavorBGridOf(fluidPanel ? fluidPanel->layout() : layout(), m_pressureUnit);
    // Taken once, before anything is added, because adding a widget in a new column raises the
    // count. With five columns, 0 to 4, the header and the three edits all go to column 5.
    const int textColumn = fluidGrid ? fluidGrid->columnCount() : 0;
    if (QWidget* unitHeader = Platform::FindControl(this, IDC_UNIT_HEADER); fluidGrid && fluidGrid->indexOf(unitHeader) >= 0)
    {
        // The row is taken from the existing header, so the new heading stays level with it
        // wherever the framework's layout puts it.
        int row = 0, column = 0, rows = 0, columns = 0;
        fluidGrid->getItemPosition(fluidGrid->indexOf(unitHeader), &row, &column, &rows, &columns);
        fluidGrid->addWidget(NewLabel(IDC_UNIT_TEXT_HEADER, QStringLiteral("Einheit (Text)")), row, textColumn);
    }
    for (const auto& t : texts)
    {
        if (fluidGrid && fluidGrid->indexOf(t.unit) >= 0)
        {
            int row = 0, column = 0, rows = 0, columns = 0;
            fluidGrid->getItemPosition(fluidGrid->indexOf(t.unit), &row, &column, &rows, &columns);
            fluidGrid->addWidget(t.text, row, textColumn);
        }
        // The transmitter receives the chosen unit as text too.
        CHartEdit* text = t.text;
        CHartComboBox* unit = t.unit;
        // The pointers are captured by value because the table and its loop variable are gone when
        // the signal arrives. The activated signal comes from the operator's choice and not from a
        // value set by code, so a unit read from the device does not overwrite the text that
        // command 205 delivers.
        connect(unit, &QComboBox::activated, this, [text, unit] { text->SetGuiValue(unit->currentText()); });
    }
    // The reference fluid takes the aggregate state of the measured fluid.
    m_aggregateReference->setEnabled(false);
    // Only a choice by the operator is carried over. After a read the reference shows its own bit
    // of the flag byte.
    connect(m_aggregate, &QComboBox::activated, this,
            [this] { m_aggregateReference->SetGuiValue(m_aggregate->GetGuiValue()); });
}

CTavorBProcessPage::~CTavorBProcessPage() = default;

ProcessConditionsProfile CTavorBProcessPage::Profile() { return ProcessConditionsProfile::FluidDataOnly(); }

void CTavorBProcessPage::BindDataControls()
{
    // Pairs each control with its name inside the group. The flow type is listed although no
    // command field is bound to it, because UpdateAfterRead derives it and the document keeps the
    // result.
    const struct
    {
        CHartControl* control;
        const char* name;
    } keys[] = {
        {m_tag, "Tag"},
        {m_date, "Date"},
        {m_description, "Description"},
        {m_message, "Message"},
        {m_substanceName, "SubstanceName"},
        {m_aggregate, "Aggregate"},
        {m_aggregateReference, "AggregateReference"},
        {m_temperature, "Temperature"},
        {m_temperatureUnit, "TemperatureUnit"},
        {m_pressure, "Pressure"},
        {m_pressureUnit, "PressureUnit"},
        {m_pressureUnitText, "PressureUnitTxt"},
        {m_pressureReference, "PressureReference"},
        {m_density, "Density"},
        {m_densityUnit, "DensityUnit"},
        {m_densityUnitText, "DensityUnitTxt"},
        {m_densityReference, "DensityReference"},
        {m_viscosity, "Viscosity"},
        {m_viscosityUnit, "ViscosityUnit"},
        {m_viscosityUnitText, "ViscosityUnitTxt"},
        {m_compressibility, "CompressibilityFactor"},
        {m_flowType, "FlowType"},
        {m_flowReference, "FlowReference"},
    };
    // Drops earlier bindings first, so that exactly the controls of this table are bound, also
    // when the method runs again.
    ClearDataBoundControls();
    for (const auto& key : keys)
        AddDataBoundControl(key.control, DataKey(kTavorBProcessGroup, QLatin1String(key.name)));
}

void CTavorBProcessPage::BindCommandFields(CHartCommand& command, HartBindingList& bindings, bool, int)
{
    // The flag for reading or writing is ignored: a read command and its write partner have the
    // same field names, so one binding serves both directions.
    auto bind = [&](CHartControl* control, const char* field) { Bind(bindings, control, QLatin1String(field)); };
    switch (command.number)
    {
    case 12:
    case 17: bind(m_message, "Message"); break;
    case 13:
    // The text kept in the document as "Description" is called "Descriptor" in the command.
    case 18:
        bind(m_tag, "Tag");
        bind(m_date, "Date");
        bind(m_description, "Descriptor");
        break;
    // Five controls share the bits of one flag byte. The flow range and its unit are not bound,
    // since no control here holds them; UpdateBeforeWrite copies them from 203 to 211.
    case 203:
    case 211:
        bind(m_substanceName, "Name of Fluid");
        bind(m_aggregate, "Phase-Reference Flag.Bit0");
        bind(m_aggregateReference, "Phase-Reference Flag.Bit1");
        bind(m_temperature, "Application Temperature");
        bind(m_temperatureUnit, "Temperature Unit Code");
        bind(m_pressure, "Application Pressure");
        bind(m_pressureUnit, "Pressure Unit Code");
        bind(m_pressureReference, "Phase-Reference Flag.Bit2");
        bind(m_density, "Application Density");
        bind(m_densityUnit, "Density Unit Code");
        bind(m_densityReference, "Phase-Reference Flag.Bit4");
        bind(m_viscosity, "Application Viscosity");
        bind(m_viscosityUnit, "Viscosity Unit Code");
        bind(m_compressibility, "Compression Factor");
        bind(m_flowReference, "Phase-Reference Flag.Bit5");
        break;
    case 205:
    case 213:
        // In these two commands the fields carry the names of units, not measured values, although
        // they are called after the quantities.
        bind(m_pressureUnitText, "Pressure");
        bind(m_densityUnitText, "Density");
        bind(m_viscosityUnitText, "Viscosity");
        break;
    default: break;
    }
}

QString CTavorBProcessPage::FlowTypeOfUnit(const QString& unitCode)
{
    bool number = false;
    const int code = unitCode.trimmed().toInt(&number);
    // An empty or non-numeric code, or a module without the substance database, ends in "?" before
    // a query is tried.
    if (!number || !m_module || !m_module->m_substanceDb)
        return QStringLiteral("?");
    // The code is passed as a number, so " 57 " looks up 57. The first row found decides; no row,
    // or a letter other than M or V, gives "?".
    CDynamicRecordSetOleDb rs;
    if (!rs.Open(*m_module->m_substanceDb->GetSession(),
                 QStringLiteral("SELECT [FlowType] FROM [Key_MDB_Factor_UFlowRate] WHERE [TavorB]=?"), {code}) ||
        !rs.MoveNext())
        return QStringLiteral("?");
    const QString type = rs.GetStringByName(QStringLiteral("FlowType")).trimmed();
    if (type == QLatin1String("M"))
        return QStringLiteral("2");
    if (type == QLatin1String("V"))
        return QStringLiteral("1");
    return QStringLiteral("?");
}

void CTavorBProcessPage::UpdateAfterRead()
{
    CHartCommand* fluid = FindCommand(203, TRUE);
    // Set anew after each read, so a failed read also withdraws the permission an earlier good one
    // gave.
    m_fluidRead = fluid && !fluid->HasError();
    if (fluid)
    {
        QString unit;
        fluid->GetValueText(QStringLiteral("Flow Unit Code"), unit);
        m_flowType->SetReadValue(m_fluidRead ? FlowTypeOfUnit(unit) : QStringLiteral("?"));
    }
    CHartPage::UpdateAfterRead();
    // A two-digit year below 50 is of this century.
    const QString date = m_date->text();
    // Only a changed text is put back, so a date that needs no correction is left as it is.
    const QString fixed = TavorBValues::FixDateCentury(date);
    if (fixed != date)
        m_date->SetReadValue(fixed);
    // Saved last, so that the document receives the derived flow type and the corrected date.
    SaveToData(GetTqsData());
}

BOOL CTavorBProcessPage::UpdateBeforeWrite(std::vector<CHartCommand*>& moduleList)
{
    // The list may already hold commands from elsewhere, so its length is noted to tell which ones
    // the base call adds. An index stays valid when the vector grows, where an iterator would not.
    const size_t before = moduleList.size();
    if (!CHartPage::UpdateBeforeWrite(moduleList))
        return FALSE;
    CHartCommand* read = FindCommand(203, TRUE);
    CHartCommand* write = FindCommand(211, FALSE);
    if (!read || !write)
        return TRUE;
    // Only a queued 211 needs the values of 203. When it is not queued, a failed read of 203 does
    // not hold up the page's other commands.
    const bool listed = std::find(moduleList.begin() + static_cast<std::ptrdiff_t>(before), moduleList.end(), write) !=
                        moduleList.end();
    // The flow range goes back as the transmitter reported it; never read, there is none to send.
    if (listed && !m_fluidRead)
        return RefuseUnreadWrite();
    // Byte for byte: a text of the table's precision would round the range the device holds.
    TavorBWrites::CopyReadFields(*read, *write,
                                 {"Lower Flow Range", "Upper Flow Range", "Upper Flow Limit", "Flow Unit Code"});
    // The list holds a pointer to the command, so fields copied after it was queued still go out
    // with it.
    return TRUE;
}

int CTavorBProcessPage::setData() { return CHartPage::setData(); }

/*
 * Shows and edits the identity of a transmitter and the make-up of its meter, with a
 * DevicePageProfile deciding which commands, fields and rows a device family has. BuildLayout
 * creates the controls for every family and hides what the profile leaves out, so later methods
 * can use the pointers freely. BindCommandFields links the controls to the device's commands and
 * BindDataControls to the document. After a read or a load, UpdateControls switches between cone
 * and rod fields and fills a level meter's defaults. Production order, position and revision may
 * instead be derived from the serial number or the device message, and then count as read values.
 */
#include "PageDevice.h"

#include "HartCommunication.h"
#include "HartComboBox.h"
#include "HartDataTable.h"
#include "HartEdit.h"
#include "HartTextIds.h"
#include "FormatText.h"
#include "SubstanceDb.h"
#include "Tqs32Db.h"
#include "TqsData.h"
#include "TransmitterApp.h"
#include "XMessageBox.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>

// The edit of the protection password: its tip never shows what was typed.
class CHartPasswordEdit : public CHartEdit
{
public:
    using CHartEdit::CHartEdit;
    // A fixed row of eight signs replaces the text, so not even the length of the password shows.
    // An empty value stays empty, which lets the operator see that nothing was typed.
    QString FormatValue(const QString& value) override
    {
        return value.isEmpty() ? value : QStringLiteral("********");
    }
};

namespace
{
const QString kDeviceGroup = QStringLiteral("Device");
constexpr int kPageDeviceUnlockLevel = 2;

// The catalogue query of one kind; the extra-data table joins on its own id column.
QString PageDeviceCatalogueQuery(const QString& kind, const QString& joinColumn)
{
    // Both texts are put in by one arg call: the kind Cone gives TQS_Cone, Mas_Cone and
    // TQS_Cone_Extra_Data. $LANGUAGE and $DEVICE_TYPE stay in the text as placeholders for the
    // language and database column that FillFromCatalogue passes along when it loads the table.
    return QStringLiteral("SELECT TQS_%1.TQS_ID, Mas_%1.Description FROM ((TQS_%1 INNER JOIN TQS_%1_Extra_Data ON "
                          "TQS_%1.TQS_ID = TQS_%1_Extra_Data.%2) INNER JOIN Mas_Language ON TQS_%1.FK_Language = "
                          "Mas_Language.ID) INNER JOIN Mas_%1 ON TQS_%1.FK_Description = Mas_%1.ID WHERE "
                          "(((Mas_Language.Description)=\"$LANGUAGE\") AND ((TQS_%1_Extra_Data.[$DEVICE_TYPE])=True))")
        .arg(kind, joinColumn);
}
} // namespace

// Only the two field names of command 0 differ here; everything else keeps the defaults of the
// profile.
DevicePageProfile DevicePageProfile::Hart5Identity()
{
    DevicePageProfile profile;
    profile.manufacturerField = QStringLiteral("Manufacturer ID");
    profile.transmitterTypeField = QStringLiteral("Device Type");
    return profile;
}

// The extra-data table of the types is joined on Id, those of the other kinds on TQS_ID, hence the
// second argument.
const QString CPageDevice::DeviceTypeQuery = PageDeviceCatalogueQuery(QStringLiteral("Type"), QStringLiteral("Id"));
const QString CPageDevice::IndicatorQuery = PageDeviceCatalogueQuery(QStringLiteral("Indicator"), QStringLiteral("TQS_ID"));
const QString CPageDevice::PipesizeQuery = PageDeviceCatalogueQuery(QStringLiteral("Pipesize"), QStringLiteral("TQS_ID"));
const QString CPageDevice::ConeQuery = PageDeviceCatalogueQuery(QStringLiteral("Cone"), QStringLiteral("TQS_ID"));
const QString CPageDevice::FloatQuery = PageDeviceCatalogueQuery(QStringLiteral("Float"), QStringLiteral("TQS_ID"));
// Written out because its joins are nested differently and its extra data use a column name of
// their own. It delivers the same two columns as the others, id and description, so
// FillFromCatalogue can treat all alike.
const QString CPageDevice::FloatMaterialQuery = QStringLiteral(
    "SELECT TQS_FloatMaterial.TQS_ID, Mas_FloatMaterial.Description FROM ((Mas_Language INNER JOIN TQS_FloatMaterial ON "
    "Mas_Language.ID = TQS_FloatMaterial.FK_Language) INNER JOIN TQS_FloatMaterial_Extra_Data ON "
    "TQS_FloatMaterial.TQS_ID = TQS_FloatMaterial_Extra_Data.FloatMaterialId) INNER JOIN Mas_FloatMaterial ON "
    "TQS_FloatMaterial.FK_Description = Mas_FloatMaterial.ID WHERE (((Mas_Language.Description)=\"$LANGUAGE\") AND "
    "((TQS_FloatMaterial_Extra_Data.[$DEVICE_TYPE])=True))");

// The profile must be in m_profile before the body runs, since BuildLayout and the command entries
// depend on it. The parameter has been moved from by then and must not be used in the body.
CPageDevice::CPageDevice(CHartDeviceModule* module, QWidget* parent, const HartPageDescriptor& descriptor,
                         DevicePageProfile profile)
    : CHartPage(descriptor, module, parent),
      m_pageLogger(CTraceLog::GetInstance()->GetLogger("CPageDevice", LOG_PARENT)), m_profile(std::move(profile))
{
    BuildLayout();
    for (int number : m_profile.readCommands)
        AddReadEntry(number, 1);
    for (int number : m_profile.writeCommands)
        AddWriteEntry(number, 1);
    // Connected after BuildLayout, which creates the edit. Qt sends textChanged for texts set by
    // code as well as for typed ones, so the order also follows a serial number that was read or
    // loaded.
    if (m_profile.orderFromSerialNumber)
        connect(m_serialNo, &QLineEdit::textChanged, this, [this] { OnEnUpdateSerialNo(); });
}

CPageDevice::~CPageDevice() = default;

// Controls a family does not use are still created, then taken out of their layout or hidden.
// Leaving one uncreated instead would hand a null pointer to the fill, binding and filter methods,
// which do not test for it.
void CPageDevice::BuildLayout()
{
    m_serialNo = NewEdit(IDC_SERIAL_NO);
    m_typeCode = NewEdit(IDC_TYPE_CODE);
    m_productionOrder = NewEdit(IDC_PRODUCTION_ORDER);
    m_manufacturer = NewCombo(IDC_MANUFACTURER);
    // Disabled for the operator only; code still sets the selection, as UpdateControls does for a
    // level meter.
    m_manufacturer->setEnabled(false);
    m_deviceType = NewCombo(IDC_DEVICE_TYPE);
    m_display = NewCombo(IDC_DISPLAY);
    m_coneSize = NewCombo(IDC_CONE_SIZE);
    m_coneType = NewCombo(IDC_CONE_TYPE);
    m_floatShape = NewCombo(IDC_FLOAT_SHAPE);
    m_floatMaterial = NewCombo(IDC_FLOAT_MATERIAL);
    m_transmitterType = NewCombo(IDC_TRANSMITTER_TYPE);
    m_transmitterType->setEnabled(false);
    m_hartId = NewEdit(IDC_HART_ID, true);
    m_swVersion = NewEdit(IDC_SW_VERSION, true);
    m_swVersionMin = NewEdit(IDC_SW_VERSION_MIN, true);
    m_electronicRevision = NewEdit(IDC_ELECTRONIC_REVISION, true);
    m_ioStatus = NewCombo(IDC_IO_STATUS);
    m_ioStatus->setEnabled(false);
    m_ioSwVersion = NewEdit(IDC_IO_SW_VERSION, true);
    m_ioSerialNo = NewEdit(IDC_IO_SERIAL_NO, true);
    m_preambles = NewEdit(IDC_PREAMBLES);
    m_pollingAddress = NewEdit(IDC_POLLING_ADDRESS);
    m_loopCurrentMode = NewCombo(IDC_LOOP_CURRENT_MODE);
    m_writeProtection = NewCombo(IDC_WRITE_PROTECTION);
    // The protection password is typed blind; it never reaches the document or a log.
    m_password = new CHartPasswordEdit(this);
    // NewEdit would make a plain edit, so this one is created directly and has to be given its
    // control id here.
    Platform::SetControlId(m_password, IDC_PASSWORD);
    m_password->setEchoMode(QLineEdit::Password);
    m_rodLength = NewEdit(IDC_ROD_LENGTH);
    m_rodLengthUnit = NewCombo(IDC_ROD_LENGTH_UNIT);
    // Beside the rod length, as wide as its units.
    m_rodLengthUnit->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_connection = NewEdit(IDC_CONNECTION);
    m_position = NewEdit(IDC_POSITION, true);
    m_revision = NewEdit(IDC_REVISION, true);

    // A second field shares the row at the stretch given (0: as wide as it needs).
    auto addRow = [](QGridLayout* grid, QLabel* label, QWidget* field, QWidget* second = nullptr, int secondStretch = 1) {
        // An empty QGridLayout already counts one row, so the first field lands in row 1 and row 0
        // stays empty without taking height for a widget. Each later call takes the row after the
        // last.
        const int row = grid->rowCount();
        grid->addWidget(label, row, 0);
        if (second)
        {
            auto* pair = new QHBoxLayout;
            pair->setContentsMargins(0, 0, 0, 0);
            // The first field has stretch 2: with the default of 1 the pair divides the row 2 to
            // 1, as for the software version and its minor part.
            pair->addWidget(field, 2);
            pair->addWidget(second, secondStretch);
            grid->addLayout(pair, row, 1);
        }
        else
            grid->addWidget(field, row, 1);
    };
    auto newGrid = [] {
        auto* grid = new QGridLayout;
        grid->setColumnStretch(1, 1);
        grid->setColumnMinimumWidth(1, 150);
        return grid;
    };

    auto* top = newGrid();
    top->addWidget(NewLabel(IDC_SERIAL_NO_LABEL, QStringLiteral("Seriennummer")), 0, 0);
    top->addWidget(m_serialNo, 0, 1);
    top->addWidget(NewLabel(IDC_PRODUCTION_ORDER_LABEL, QStringLiteral("Fertigungsauftrag")), 0, 2);
    top->addWidget(m_productionOrder, 0, 3);
    top->setColumnStretch(3, 1);
    QLabel* positionLabel = NewLabel(IDC_POSITION_LABEL, QStringLiteral("Position"));
    QLabel* revisionLabel = NewLabel(IDC_REVISION_LABEL, QStringLiteral("Revision"));
    top->addWidget(positionLabel, 0, 4);
    top->addWidget(m_position, 0, 5);
    top->addWidget(revisionLabel, 0, 6);
    top->addWidget(m_revision, 0, 7);
    if (!DerivesOrder())
        for (QWidget* widget : std::initializer_list<QWidget*>{positionLabel, m_position, revisionLabel, m_revision})
        {
            // Out of the grid first, then hidden. The widgets still belong to the page, so the
            // pointers and the ids remain usable.
            top->removeWidget(widget);
            widget->hide();
        }
    else
    {
        // Derived from the serial number or the message: shown, never typed, whatever the level
        // and however the page is opened for writing.
        for (CHartEdit* edit : {m_productionOrder, m_position, m_revision})
        {
            edit->SetEditable(FALSE);
            edit->setProperty("alwaysReadOnly", true);
        }
        // Position and revision are a few characters; the order takes the room.
        for (CHartEdit* edit : {m_position, m_revision})
            edit->setMaximumWidth(80);
    }

    // The meter: its make-up from the catalogue, or a level meter's rod.
    auto* meter = newGrid();
    addRow(meter, NewLabel(IDC_MANUFACTURER_LABEL, QStringLiteral("Hersteller")), m_manufacturer);
    addRow(meter, NewLabel(IDC_DEVICE_TYPE_LABEL, QStringLiteral("Gerätetyp")), m_deviceType);
    addRow(meter, NewLabel(IDC_DISPLAY_LABEL, QStringLiteral("Anzeige")), m_display);
    addRow(meter, NewLabel(IDC_TYPE_CODE_LABEL, QStringLiteral("Typcode")), m_typeCode);
    QGroupBox* cone = NewGroup(IDC_CONE_GROUP, QStringLiteral("Konus"));
    auto* coneGrid = newGrid();
    addRow(coneGrid, NewLabel(IDC_CONE_SIZE_LABEL, QStringLiteral("Nennweite")), m_coneSize);
    addRow(coneGrid, NewLabel(IDC_CONE_TYPE_LABEL, QStringLiteral("Konustyp")), m_coneType);
    cone->setLayout(coneGrid);
    QGroupBox* floatGroup = NewGroup(IDC_FLOAT_GROUP, QStringLiteral("Schwebekörper"));
    auto* floatGrid = newGrid();
    addRow(floatGrid, NewLabel(IDC_FLOAT_SHAPE_LABEL, QStringLiteral("Form")), m_floatShape);
    addRow(floatGrid, NewLabel(IDC_FLOAT_MATERIAL_LABEL, QStringLiteral("Werkstoff")), m_floatMaterial);
    floatGroup->setLayout(floatGrid);
    QGroupBox* level = NewGroup(IDC_LEVEL_GROUP, QStringLiteral("Level"));
    auto* levelGrid = newGrid();
    addRow(levelGrid, NewLabel(IDC_ROD_LENGTH_LABEL, QStringLiteral("Stablänge")), m_rodLength, m_rodLengthUnit, 0);
    addRow(levelGrid, NewLabel(IDC_CONNECTION_LABEL, QStringLiteral("Anschluss")), m_connection);
    level->setLayout(levelGrid);
    auto* left = new QVBoxLayout;
    left->addLayout(meter);
    left->addWidget(cone);
    left->addWidget(floatGroup);
    // A family without level meters never shows the rod, not even before its first read.
    if (m_profile.levelMeter)
        left->addWidget(level);
    else
        level->hide();
    left->addStretch(1);

    // The transmitter: identity, I/O module, link and protection.
    auto* transmitter = newGrid();
    addRow(transmitter, NewLabel(IDC_TRANSMITTER_TYPE_LABEL, QStringLiteral("Transmittertyp")), m_transmitterType);
    addRow(transmitter, NewLabel(IDC_HART_ID_LABEL, QStringLiteral("HART ID")), m_hartId);
    addRow(transmitter, NewLabel(IDC_SW_VERSION_LABEL, QStringLiteral("Softwareversion")), m_swVersion, m_swVersionMin);
    addRow(transmitter, NewLabel(IDC_ELECTRONIC_REVISION_LABEL, QStringLiteral("Elektronik-Revision")),
           m_electronicRevision);
    addRow(transmitter, NewLabel(IDC_IO_STATUS_LABEL, QStringLiteral("IO-Modul Status")), m_ioStatus);
    addRow(transmitter, NewLabel(IDC_IO_SW_VERSION_LABEL, QStringLiteral("IO-Modul Softwareversion")), m_ioSwVersion);
    addRow(transmitter, NewLabel(IDC_IO_SERIAL_NO_LABEL, QStringLiteral("IO-Modul Seriennummer")), m_ioSerialNo);
    auto* link = newGrid();
    addRow(link, NewLabel(IDC_PREAMBLES_LABEL, QStringLiteral("Anzahl Präambeln")), m_preambles);
    addRow(link, NewLabel(IDC_POLLING_ADDRESS_LABEL, QStringLiteral("Polling-Adresse")), m_pollingAddress);
    // Created even when it gets no row, so that its id can be found when the loop current mode is
    // hidden: further below for a family without I/O module, in FillComboBoxes for one that only
    // lacks the mode.
    QLabel* loopLabel = NewLabel(IDC_LOOP_CURRENT_MODE_LABEL, QStringLiteral("Schleifenstrom-Modus"));
    if (m_profile.ioModule && m_profile.loopCurrentMode)
        addRow(link, loopLabel, m_loopCurrentMode);
    addRow(link, NewLabel(IDC_WRITE_PROTECTION_LABEL, QStringLiteral("Schreibschutz")), m_writeProtection);
    addRow(link, NewLabel(IDC_PASSWORD_LABEL, QStringLiteral("Passwort")), m_password);
    auto* right = new QVBoxLayout;
    right->addLayout(transmitter);
    right->addWidget(NewSeparator(IDC_SEPARATOR_2));
    right->addLayout(link);
    right->addStretch(1);

    auto* columns = new QHBoxLayout;
    columns->addLayout(left, 1);
    columns->addSpacing(12);
    columns->addLayout(right, 1);

    // Constructed with the page as parent, this layout becomes the page's own, and widgets in the
    // nested layouts become children of the page.
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(9, 9, 9, 9);
    if (!m_profile.identificationHeading.isEmpty())
        page->addWidget(NewHeading(IDC_IDENTIFICATION_HEADING, m_profile.identificationHeading));
    page->addLayout(top);
    page->addWidget(NewSeparator(IDC_SEPARATOR_1));
    if (!m_profile.meterHeading.isEmpty())
        page->addWidget(NewHeading(IDC_METER_HEADING, m_profile.meterHeading));
    page->addLayout(columns, 1);
    // A family without I/O module leaves no empty rows for it.
    if (!m_profile.ioModule)
        for (int id : {IDC_ELECTRONIC_REVISION, IDC_ELECTRONIC_REVISION_LABEL, IDC_IO_STATUS, IDC_IO_STATUS_LABEL,
                       IDC_IO_SW_VERSION, IDC_IO_SW_VERSION_LABEL, IDC_IO_SERIAL_NO, IDC_IO_SERIAL_NO_LABEL,
                       IDC_LOOP_CURRENT_MODE, IDC_LOOP_CURRENT_MODE_LABEL})
            if (QWidget* widget = Platform::FindControl(this, id))
            {
                // The widget sits in at most one of the two grids; removing it from the other has
                // no effect, so both are asked without telling them apart.
                transmitter->removeWidget(widget);
                link->removeWidget(widget);
                widget->hide();
            }
}

// Without a module or program database the table stays empty, and the combo box gets at most the
// extra entry for a part not used. A negative notUsed means that there is no such entry.
void CPageDevice::FillFromCatalogue(CHartComboBox* combo, const QString& query, int notUsed)
{
    CHartDataTable table;
    if (m_module && m_module->m_programDb)
        table.Load(m_module->m_programDb->GetSession(), query, DatabaseColumn(),
                   GetTransmitterApp() ? GetTransmitterApp()->GetLanguage() : QString(), FALSE);
    // Renaming concerns meter names only and has to happen before the table fills the combo box.
    if (combo == m_deviceType)
        ApplyEditionMeterNames(&table);
    table.FillComboBox(combo);
    if (notUsed >= 0)
        combo->AddItem(notUsed, notUsed, HartText(GetHartTextIds().entryNotUsed));
}

// Fills each selection before values can be shown in it. What comes from the program database
// depends on language and device type, the rest comes from resource or unit tables.
void CPageDevice::FillComboBoxes()
{
    FillFromResourceTable(m_transmitterType, TableTransmitterType);
    FillFromCatalogue(m_deviceType, DeviceTypeQuery, -1);
    FillFromCatalogue(m_display, IndicatorQuery, -1);
    // Size and float material use NotUsedSize, cone type and float shape NotUsedWide.
    // UpdateControls selects the same values for a level meter, so a pair changed here has to be
    // changed there too, or SetLevelDefault reports a missing entry.
    const bool notUsed = m_profile.notUsedEntries;
    FillFromCatalogue(m_coneSize, PipesizeQuery, notUsed ? NotUsedSize : -1);
    FillFromCatalogue(m_coneType, ConeQuery, notUsed ? NotUsedWide : -1);
    FillFromCatalogue(m_floatShape, FloatQuery, notUsed ? NotUsedWide : -1);
    FillFromCatalogue(m_floatMaterial, FloatMaterialQuery, notUsed ? NotUsedSize : -1);
    FillFromResourceTable(m_manufacturer, TableManufacturer);
    FillFromResourceTable(m_writeProtection, TableWriteProtection);
    FillFromUnitTable(m_rodLengthUnit, QStringLiteral("Key_MDB_Factor_UFlowRate"));
    if (!m_profile.ioModule)
    {
        // Hidden once the combo boxes have their twins, so that neither shows.
        ShowControls({IDC_ELECTRONIC_REVISION, IDC_ELECTRONIC_REVISION_LABEL, IDC_IO_STATUS, IDC_IO_STATUS_LABEL,
                      IDC_IO_SW_VERSION, IDC_IO_SW_VERSION_LABEL, IDC_IO_SERIAL_NO, IDC_IO_SERIAL_NO_LABEL,
                      IDC_LOOP_CURRENT_MODE, IDC_LOOP_CURRENT_MODE_LABEL},
                     false);
        // The I/O status and loop current lists are left unfilled for such a family, as their
        // combo boxes have just been hidden.
        return;
    }
    FillFromResourceTable(m_ioStatus, TableIoModuleStatus);
    if (m_profile.loopCurrentMode)
        FillFromResourceTable(m_loopCurrentMode, TableLoopCurrentMode);
    else
        ShowControls({IDC_LOOP_CURRENT_MODE, IDC_LOOP_CURRENT_MODE_LABEL}, false);
}

// Each name is the key under which the document keeps the value, so a renamed key would no longer
// find values stored under the former one. Controls not listed, among them the password, the write
// protection and the link settings, get no document key here.
void CPageDevice::BindDataControls()
{
    const struct
    {
        CHartControl* control;
        const char* name;
    } keys[] = {
        {m_serialNo, "SerialNo"},
        {m_productionOrder, "ProductionOrder"},
        {m_deviceType, "DeviceType"},
        {m_display, "Display"},
        {m_coneSize, "ConeSize"},
        {m_coneType, "ConeType"},
        {m_floatShape, "FloatShape"},
        {m_floatMaterial, "FloatMaterial"},
        {m_typeCode, "TypeCode"},
        {m_hartId, "HartSerialNo"},
        {m_swVersion, "HartSwVersion"},
        {m_swVersionMin, "HartSwVersionMin"},
        {m_electronicRevision, "ElectronicRevision"},
        {m_ioStatus, "IOModuleStatus"},
        {m_ioSwVersion, "IOModuleSoftwareVersion"},
        {m_ioSerialNo, "IOSerialNo"},
        {m_rodLength, "RodLength"},
        {m_rodLengthUnit, "RodLengthUnit"},
        {m_connection, "Connection"},
    };
    for (const auto& key : keys)
    {
        const bool ioKey = key.control == m_electronicRevision || key.control == m_ioStatus ||
                           key.control == m_ioSwVersion || key.control == m_ioSerialNo;
        const bool levelKey = key.control == m_rodLength || key.control == m_rodLengthUnit || key.control == m_connection;
        // Three kinds of value are left out: I/O module data without such a module, a production
        // order that is derived anyway, and rod data in a family without level meters. Binding
        // them would store values the page does not offer.
        if ((ioKey && !m_profile.ioModule) || (key.control == m_productionOrder && DerivesOrder()) ||
            (levelKey && !m_profile.levelMeter))
            continue;
        AddDataBoundControl(key.control, DataKey(kDeviceGroup, QLatin1String(key.name)));
    }
}

void CPageDevice::SetEditFilters()
{
    for (CHartEdit* edit : {m_preambles, m_pollingAddress})
    {
        // Digits alone, two at most: neither a sign nor a number above 99 can be typed.
        edit->SetAllowedChars(QStringLiteral("0123456789"));
        edit->SetMaxLength(2);
    }
    m_rodLength->SetNumericDecimal(true, true);
    // Comma and point are both let through, so the length can be typed with either decimal sign.
    m_rodLength->SetAllowedChars(QStringLiteral("0123456789+-,."));
    m_connection->SetMaxLength(19);
    if (!m_profile.serialNumberChars.isEmpty())
        m_serialNo->SetAllowedChars(m_profile.serialNumberChars);
}

// Called for one command at a time, with readList giving the direction. A number the page does not
// know simply binds nothing.
void CPageDevice::BindCommandFields(CHartCommand& command, HartBindingList& bindings, bool readList, int)
{
    auto bind = [&](CHartControl* control, const char* field) { Bind(bindings, control, QLatin1String(field)); };
    // The meter's make-up, read with 163 and written with 164.
    auto bindMeter = [&]
    {
        bind(m_deviceType, "Meter Type");
        bind(m_display, "Indicator Type");
        bind(m_coneSize, "Meter Size");
        bind(m_coneType, "Cone Type");
        bind(m_floatShape, "Float Type");
        bind(m_floatMaterial, "Float Material");
    };
    // Serial number and production order live in different commands per family.
    const int serialNo = readList ? m_profile.serialNoRead : m_profile.serialNoWrite;
    const int productionOrder = readList ? m_profile.productionOrderRead : m_profile.productionOrderWrite;
    // Tested before the switches because these numbers come from the profile. Where one equals a
    // number listed below, the profile wins and the fixed case is not reached.
    if (command.number == serialNo)
        bind(m_serialNo, "Serial Number");
    else if (command.number == productionOrder)
        bind(m_productionOrder, "Production Order");
    else if (readList)
        switch (command.number)
        {
        case 0:
            // The fields of the identity command are named by the profile, since families name
            // them differently; Hart5Identity is one such set.
            Bind(bindings, m_manufacturer, m_profile.manufacturerField);
            Bind(bindings, m_transmitterType, m_profile.transmitterTypeField);
            bind(m_hartId, "Device ID");
            bind(m_swVersionMin, "Software Revision");
            break;
        case 7: bind(m_loopCurrentMode, "Loop Current Mode"); break;
        case 15: bind(m_writeProtection, "Write Protect Code"); break;
        case 148: bind(m_swVersion, "Firmware Version"); break;
        case 158: bind(m_typeCode, "Type Coding"); break;
        case 163:
            bindMeter();
            break;
        case 170:
            bind(m_rodLength, "Rod Length");
            bind(m_rodLengthUnit, "Rod Length Unit");
            bind(m_connection, "Connection");
            break;
        case 176: bind(m_electronicRevision, "Electronic Revision"); break;
        case 179:
            bind(m_ioStatus, "Status");
            // Command 148 has a field of the same name for the transmitter itself. The command
            // number decides which edit receives it, so the two cases must stay apart.
            bind(m_ioSwVersion, "Firmware Version");
            break;
        case 207: bind(m_ioSerialNo, "Scanned serial number of IO module"); break;
        default: break;
        }
    else
        switch (command.number)
        {
        // Polling address and loop current mode travel in one command. The mode is bound only
        // under the same two conditions that gave it a row in BuildLayout.
        case 6:
            bind(m_pollingAddress, "PollingAddress");
            if (m_profile.ioModule && m_profile.loopCurrentMode)
                bind(m_loopCurrentMode, "Loop Current Mode");
            break;
        case 59: bind(m_preambles, "NumPreambles"); break;
        case 159: bind(m_typeCode, "Type Coding"); break;
        case 164:
            bindMeter();
            break;
        case 166:
            bind(m_writeProtection, "Protection Level");
            // Bound on the write side alone, so no read ever fills the password; UpdateAfterWrite
            // has to settle its changed state.
            bind(m_password, "Password");
            break;
        case 171:
            bind(m_rodLength, "Rod Length");
            bind(m_rodLengthUnit, "Rod Length Unit");
            bind(m_connection, "Connection");
            break;
        default: break;
        }
}

// Changes only the text shown for an entry and leaves the rest of it alone, so stored and
// transmitted type numbers mean the same in both editions. The whole text must match, in upper or
// lower case; a name that merely contains it is kept.
void CPageDevice::ApplyEditionMeterNames(CHartDataTable* table)
{
    CTransmitterApp* app = GetTransmitterApp();
    if (!table || !app || !app->GetEditionFlag())
        return;
    // GetAt is taken into a local copy, so a changed text reaches the table only by building a new
    // one. Unchanged entries are added too and the order is kept.
    CHartDataTable renamed;
    for (int i = 0; i < table->GetCount(); ++i)
    {
        HartDataEntry entry = table->GetAt(i);
        if (entry.text.compare(QLatin1String("VX70"), Qt::CaseInsensitive) == 0)
            entry.text = QStringLiteral("BR3100");
        renamed.AddEntry(entry);
    }
    *table = renamed;
}

void CPageDevice::UpdateAfterWrite()
{
    CHartPage::UpdateAfterWrite();
    // The password has no read: once the device took it, it counts as unchanged, so that later
    // writes do not send it again.
    CHartCommand* protection = FindCommand(166, FALSE);
    // All of it must hold: the command exists, it reported no error, the whole write was completed
    // and the password was changed. After a broken-off write the password still counts as changed
    // and can go out again.
    if (protection && !protection->HasError() && m_module && m_module->WasWriteComplete() &&
        m_password->IsModified(FALSE))
        m_password->SetReadValue(m_password->GetGuiValue());
}

// Enters the link values, lets the base class do its part, then adjusts the level meter fields.
// With the order in the message, the defaults are forced and order and position are taken from
// command 12.
void CPageDevice::UpdateAfterRead()
{
    const CHartCommunication* port = m_module ? m_module->GetPort() : nullptr;
    const struct
    {
        CHartEdit* edit;
        // Without a port both values are shown as 0.
        int value;
    } links[] = {{m_pollingAddress, port ? port->m_pollingAddress : 0}, {m_preambles, port ? port->m_preambleCount : 0}};
    // The link's own values, at which the device answers: shown as read, with no mark of a failure
    // (no command reads them, and none failed).
    for (const auto& link : links)
    {
        link.edit->SetReadValue(QString::number(link.value));
        link.edit->SetState(CHartControlTexts::StateNormal, QString());
    }
    CHartPage::UpdateAfterRead();
    if (!m_profile.orderFromMessage)
    {
        // Not forced: a level meter's type, display and rod data are filled only where they are
        // still empty, so values just read stay.
        UpdateControls(0);
        return;
    }
    UpdateControls(TRUE);
    // Stays empty when command 12 is not in the read list; order and position are then cleared
    // rather than left from an earlier read.
    QString message;
    if (CHartCommand* command = FindCommand(12, TRUE))
        command->GetValueText(QStringLiteral("Message"), message);
    ParseProductionOrder(message);
}

// Takes the text after the first blank and divides it at the first point: "FA 12345.7" gives the
// order 12345 and the position 007. Without a point the order is empty and the number goes to the
// position, so "FA 12345" gives the position 12345.
void CPageDevice::SplitProductionOrder(const QString& message, QString& order, QString& position)
{
    QString rest = message;
    if (const int blank = rest.indexOf(QLatin1Char(' ')); blank >= 0)
        rest = rest.mid(blank + 1);
    // Both results are cleared before they are filled, so a caller's old texts do not survive a
    // message without these parts.
    order.clear();
    if (const int point = rest.indexOf(QLatin1Char('.')); point >= 0)
    {
        order = rest.left(point);
        rest = rest.mid(point + 1);
    }
    position.clear();
    if (!rest.isEmpty())
    {
        // The number at the start, as the production wrote it; a text without one is position 0.
        const long number = std::strtol(rest.toLatin1().constData(), nullptr, 10);
        // At least three digits, longer numbers unshortened: 7 becomes 007, 1234 stays. The limits
        // keep the text within nine characters and the value within an int; strtol itself stops at
        // the ends of long when the digits run over.
        position = QString::asprintf("%03d", static_cast<int>(std::clamp(number, -99999999L, 999999999L)));
    }
}

// Replaces all three fields together. The message carries no revision, so that field is emptied
// instead of keeping one from another device.
void CPageDevice::ParseProductionOrder(const QString& message)
{
    QString order, position;
    SplitProductionOrder(message, order, position);
    // Shown as read, not as a change of the operator's.
    m_productionOrder->SetReadValue(order);
    m_position->SetReadValue(position);
    m_revision->SetReadValue(QString());
}

// Returns an empty text when there are no device values, which ParseProductionOrder turns into
// empty fields.
QString CPageDevice::DocumentMessage()
{
    QString message;
    if (CTqsTransmitterData* values = CurrentDeviceValues())
        values->GetString(DataKey(QStringLiteral("PocessConditions"), QStringLiteral("Message")), message);
    return message;
}

// The base class applies the general rules, then a few more fields are opened for one access
// level. A layoutOnly profile keeps what the base class decided.
void CPageDevice::UpdateControlState(int accessLevel)
{
    CHartPage::UpdateControlState(accessLevel);
    if (m_profile.layoutOnly)
        return;
    CTqsData* document = GetTqsData();
    // Meant for level 2 alone: with level 3 the fields keep the state the base class gave them.
    if (document && document->HasAccessLevel(2) && !document->HasAccessLevel(3))
        for (CHartControl* control : std::initializer_list<CHartControl*>{m_rodLength, m_rodLengthUnit, m_connection,
                                                                           m_productionOrder, m_deviceType, m_display})
            // An order derived from the serial number or the message is shown, never typed.
            if (control != m_productionOrder || !DerivesOrder())
                control->SetEditable(TRUE);
}

// Returns FALSE when the write must not start. The base class goes first; then the protection
// command may be dropped, unlocking commands are added for level 2, and the serial number is
// checked last, over the command that would carry it.
BOOL CPageDevice::UpdateBeforeWrite(std::vector<CHartCommand*>& moduleList)
{
    if (!CHartPage::UpdateBeforeWrite(moduleList))
        return FALSE;
    // The protection goes only with the password the operator typed: an empty field is no password,
    // and the device is never sent one nobody chose. The level stays shown, marked as not written.
    if (CHartCommand* protection = FindCommand(166, FALSE); protection && m_password->GetGuiValue().isEmpty())
        if (const auto it = std::find(moduleList.begin(), moduleList.end(), protection); it != moduleList.end())
        {
            // Only the pointer leaves the list. The command itself stays with the page, where
            // FindCommand still finds it for a later write.
            moduleList.erase(it);
            m_pageLogger.Warn("%s[%d] write protection not written: no password typed", TRACE_FILE, __LINE__);
            m_password->SetState(CHartControlTexts::StateError, HartText(GetHartTextIds().commandNotSent));
        }
    CTqsData* document = GetTqsData();
    // With level 2 but not 3, the commands named by the profile are handed over one by one with
    // the unlock level, so that the module can add what they need to the list.
    if (m_module && document && document->HasAccessLevel(2) && !document->HasAccessLevel(3))
        for (int number : m_profile.unlockedCommands)
            m_module->AddProtectionCommands(kPageDeviceUnlockLevel, number, moduleList);
    // A profile without this text asks for no serial number, and the check is skipped.
    if (!m_profile.serialNumberRequiredText)
        return TRUE;
    // The serial number goes with every write while the page exists, changed or not.
    CHartCommand* serial = FindCommand(m_profile.serialNoWrite, 0);
    if (!serial)
        return TRUE;
    QString text;
    // Read from the command rather than from the edit, because this is the text that would reach
    // the device.
    serial->GetValueText(QStringLiteral("Serial Number"), text);
    text = text.trimmed();
    int digits = 0;
    // Only the digits at the start count: "0012/3" gives 12 and passes, while "000" and "AB12"
    // give 0 and are refused. A number too long for toLongLong also comes back as 0.
    while (digits < text.size() && text[digits].isDigit())
        ++digits;
    if (text.left(digits).toLongLong() == 0)
    {
        XMessageBox(this, HartText(m_profile.serialNumberRequiredText), HartText(GetHartTextIds().error),
                    MB_OK | MB_ICONERROR);
        return FALSE;
    }
    return TRUE;
}

// Both numbers are needed; if either is negative, the family is reported as having no such
// commands at all.
HartSerialNumberCommands CPageDevice::SerialNumberCommands() const
{
    // The meter's serial number, where the family keeps it in the transmitter.
    if (m_profile.serialNoRead < 0 || m_profile.serialNoWrite < 0)
        return {};
    return {m_profile.serialNoRead, QStringLiteral("Serial Number"), m_profile.serialNoWrite, QStringLiteral("Serial Number")};
}

// Expects an optional part up to a slash, then order, point, position and revision:
// "77/12345.012A" gives the order 12345, the position 012 and the revision A. Without a point the
// order stays empty and the whole rest is used for the other two.
CPageDevice::SerialParts CPageDevice::SplitSerialNumber(const QString& serialNumber)
{
    QString rest = serialNumber;
    if (const int slash = rest.indexOf(QLatin1Char('/')); slash >= 0)
        rest.remove(0, slash + 1);
    SerialParts parts;
    if (const int dot = rest.indexOf(QLatin1Char('.')); dot >= 0)
    {
        parts.order = rest.left(dot);
        rest.remove(0, dot + 1);
    }
    // Three characters belong to the position, so only a longer rest ends in a revision. "012A" is
    // divided, "012" is not.
    if (rest.size() > 3)
    {
        parts.revision = rest.right(1);
        rest.chop(1);
    }
    // Filled up with zeros to three digits, so 7 reads 007. A rest that is no number counts as 0
    // and gives 000; an empty rest leaves the position empty.
    if (!rest.isEmpty())
        parts.position = QStringLiteral("%1").arg(rest.toInt(), 3, 10, QLatin1Char('0'));
    return parts;
}

// Runs on each change of the serial number, so the parts grow along while it is typed. It sets
// other edits than the one it listens to and therefore does not call itself again.
void CPageDevice::OnEnUpdateSerialNo()
{
    const SerialParts parts = SplitSerialNumber(m_serialNo->text());
    // Shown as the device's own values: they are no change of the operator's.
    m_productionOrder->SetReadValue(parts.order);
    m_position->SetReadValue(parts.position);
    m_revision->SetReadValue(parts.revision);
}

// Tries to select a value and, if the combo box refuses it, logs the reason and adds it to lines.
// The caller can thus try every default and report the failures together.
bool CPageDevice::SetLevelDefault(CHartComboBox* combo, int value, const char* format, QStringList& lines)
{
    const QString text = QString::number(value);
    if (combo->SetGuiValue(text))
        return true;
    const QString line = QString::fromLatin1(format).arg(text);
    // The line is passed as an argument of its own; used as the format, a percent sign in it would
    // be misread.
    m_pageLogger.Error("%s[%d] %s", TRACE_FILE, __LINE__, line.toUtf8().constData());
    lines << line;
    return false;
}

// Shows either the cone and float fields or the rod fields, never both. For a level meter it also
// fills in defaults: force overwrites type, display and rod data, while 0 fills only those still
// empty.
void CPageDevice::UpdateControls(int force)
{
    // Compared with 1, so any other answer, and a missing module, counts as a meter with cone and
    // float.
    const bool levelMeter = m_module && m_module->IsLevelMeter() == 1;
    if (m_profile.layoutOnly)
    {
        ShowControls({IDC_CONE_SIZE, IDC_CONE_TYPE, IDC_FLOAT_SHAPE, IDC_FLOAT_MATERIAL, IDC_CONE_GROUP, IDC_FLOAT_GROUP,
                      IDC_CONE_SIZE_LABEL, IDC_CONE_TYPE_LABEL, IDC_FLOAT_SHAPE_LABEL, IDC_FLOAT_MATERIAL_LABEL},
                     !levelMeter);
        CTqsData* document = GetTqsData();
        // In this branch the defaults need both force and level 3, and a value the combo box
        // refuses is not reported.
        if (levelMeter && force && document && document->HasAccessLevel(3))
        {
            m_coneSize->SetGuiValue(QString::number(NotUsedSize));
            m_coneType->SetGuiValue(QString::number(NotUsedWide));
            m_floatShape->SetGuiValue(QString::number(NotUsedWide));
            m_floatMaterial->SetGuiValue(QString::number(NotUsedSize));
        }
        ShowControls({IDC_ROD_LENGTH, IDC_ROD_LENGTH_UNIT, IDC_CONNECTION, IDC_LEVEL_GROUP, IDC_ROD_LENGTH_LABEL,
                      IDC_CONNECTION_LABEL},
                     levelMeter);
        return;
    }
    const bool coneDisplay = !levelMeter;
    ShowControls({IDC_CONE_SIZE, IDC_CONE_TYPE, IDC_FLOAT_SHAPE, IDC_FLOAT_MATERIAL, IDC_TYPE_CODE, IDC_CONE_GROUP,
                  IDC_FLOAT_GROUP, IDC_CONE_SIZE_LABEL, IDC_CONE_TYPE_LABEL, IDC_FLOAT_SHAPE_LABEL,
                  IDC_FLOAT_MATERIAL_LABEL, IDC_TYPE_CODE_LABEL},
                 coneDisplay);
    CTqsData* document = GetTqsData();
    // Emptied before the defaults are tried, so that no error of an earlier call is left over.
    m_lastConfigurationError.clear();
    if (!coneDisplay && document && document->HasAccessLevel(2))
    {
        QStringList lines;
        // These four are set even without force: a level meter has no cone or float, so whatever
        // was selected before does not apply.
        SetLevelDefault(m_coneSize, NotUsedSize, "Could not set coneSize to 'not selected' [%1]", lines);
        SetLevelDefault(m_coneType, NotUsedWide, "Could not set coneType to 'not selected' [%1]", lines);
        SetLevelDefault(m_floatShape, NotUsedWide, "Could not set floatShape to 'not selected' [%1]", lines);
        SetLevelDefault(m_floatMaterial, NotUsedSize, "Could not set floatMaterial to 'not selected' [%1]", lines);
        // Filled only while nothing is selected, even with force, so a manufacturer read from the
        // device is kept.
        if (!m_manufacturer->HasSelection())
            m_manufacturer->SetGuiValue(QString::number(LevelManufacturer));
        if (force || !m_deviceType->HasSelection())
            SetLevelDefault(m_deviceType, LevelDeviceType, "Could not set deviceType to 'Klemo' [%1]", lines);
        if (force || !m_display->HasSelection())
            SetLevelDefault(m_display, LevelIndicator, "Could not set display to 'Halvin' [%1]", lines);
        // The end value and its unit come from another page, which a module may not have. The
        // casts then give null, and rod length and unit stay as they are.
        CHartPage* linearization = m_module ? m_module->GetRolePage(HartPageRole::Linearization) : nullptr;
        auto* endValue =
            linearization ? dynamic_cast<CHartControl*>(Platform::FindControl(linearization, IDC_LINEARIZATION_END_VALUE))
                          : nullptr;
        auto* endUnit =
            linearization ? dynamic_cast<CHartControl*>(Platform::FindControl(linearization, IDC_LINEARIZATION_END_UNIT))
                          : nullptr;
        // The rod length follows the end value of the linearisation: always with force, otherwise
        // only into an empty field. The unit is handled in the same way.
        if (endValue && (force || m_rodLength->GetGuiValue().isEmpty()))
            m_rodLength->SetGuiValue(endValue->GetGuiValue());
        if (endUnit && (force || !m_rodLengthUnit->HasSelection()))
            m_rodLengthUnit->SetGuiValue(endUnit->GetGuiValue());
        if (!lines.isEmpty())
        {
            // Kept in a member as well as shown, so the text is still at hand after the box is
            // closed.
            m_lastConfigurationError = lines.join(QLatin1Char('\n'));
            XMessageBox(this, FormatText(QStringLiteral("The Database is not properly configured:\n%s"),
                                         {m_lastConfigurationError}),
                        HartText(GetHartTextIds().error), MB_OK | MB_ICONERROR);
        }
    }
    ShowControls({IDC_ROD_LENGTH, IDC_ROD_LENGTH_UNIT, IDC_CONNECTION, IDC_LEVEL_GROUP, IDC_ROD_LENGTH_LABEL,
                  IDC_CONNECTION_LABEL},
                 levelMeter);
    // Comes last so that nothing above leaves the order open; a missing document counts as too low
    // a level.
    if (!document || !document->HasAccessLevel(2))
        m_productionOrder->SetEditable(FALSE);
}

// Brings the document onto the page: first the values, then the access level, then the visible
// fields, and write protection at the end. Without a module nothing is loaded and FALSE is
// returned.
int CPageDevice::setData()
{
    if (!m_module)
        return FALSE;
    if (m_profile.orderFromMessage)
    {
        LoadToGui(GetTqsData());
        ApplyAccessLevel(GetTqsData(), this);
        UpdateControls(TRUE);
        // After the loading, so that the order from the document's message replaces whatever the
        // fields held.
        ParseProductionOrder(DocumentMessage());
        // Must follow the steps above, which may open single fields; a protected document closes
        // the page as a whole.
        if (CTqsData* document = GetTqsData(); document && document->m_Commission.WriteProtected)
            SetReadOnly(TRUE);
        return TRUE;
    }
    // The presence flag is kept only by a module that reads it from the transmitter.
    if (CTqsTransmitterData* values = CurrentDeviceValues(); values && m_module->GetProfile().readsIoModule)
    {
        QString flag;
        // Only the text true, in any case of letters, means that a module is present. Without a
        // stored flag the module keeps the state it has.
        if (values->GetString(DataKey(QString(), QStringLiteral("HasIoModule")), flag))
            m_module->SetHasIoModule(flag.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ? 1 : 0);
    }
    LoadToGui(GetTqsData());
    ApplyAccessLevel(GetTqsData(), this);
    UpdateControls(0);
    if (CTqsData* document = GetTqsData(); document && document->m_Commission.WriteProtected)
        SetReadOnly(TRUE);
    return TRUE;
}

// Stores the presence flag in the form setData reads back, true or false, and only under the
// conditions that make the flag meaningful. The page's other values are collected by the base
// class.
int CPageDevice::getData()
{
    if (!CHartPage::getData())
        return FALSE;
    if (!m_profile.ioModule || !m_module || !m_module->GetProfile().readsIoModule)
        return TRUE;
    if (CTqsTransmitterData* values = CurrentDeviceValues())
        values->SetString(DataKey(QString(), QStringLiteral("HasIoModule")),
                          m_module->HasIoModule() ? QStringLiteral("true") : QStringLiteral("false"));
    return TRUE;
}

LRESULT CPageDevice::OnDataNew(WPARAM wParam, LPARAM lParam)
{
    // Cleared before the order is derived, so that the former document's serial number cannot
    // supply it.
    m_serialNo->SetFilteredText(QString());
    if (m_profile.orderFromMessage)
        ParseProductionOrder(DocumentMessage());
    // Called directly because Qt sends no textChanged when the edit was already empty; the derived
    // fields would otherwise keep their old texts.
    if (m_profile.orderFromSerialNumber)
        OnEnUpdateSerialNo();
    return CHartPage::OnDataNew(wParam, lParam);
}

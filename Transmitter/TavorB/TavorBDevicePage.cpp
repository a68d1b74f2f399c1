/*
 * Runs the TavorB's device page: it ties the controls to command fields and document keys, keeps
 * the serial number in step with its parts, and translates between six device selections and one
 * variant code through the program database. Reads and writes come in pairs: 201 with 209, 202
 * with 210, 204 with 212. After a read the page resolves the variant code and composes the serial
 * number; before a write it fills the fields it does not show from the read copy, so a write is
 * refused when its read has not succeeded.
 */
#include "TavorBDevicePage.h"

#include "DynamicRecordSetOleDb.h"
#include "HartComboBox.h"
#include "HartCommunication.h"
#include "HartEdit.h"
#include "HartTextIds.h"
#include "TavorBLayout.h"
#include "TavorBWrites.h"
#include "Tqs32Db.h"
#include "TqsData.h"
#include "XMessageBox.h"

#include <QDate>
#include <QGridLayout>
#include <QLabel>

namespace
{
const QString kTavorBDeviceGroup = QStringLiteral("Device");
const QString kTavorBYear = QStringLiteral("Year of Production");


// The raw bytes of a field from the read copy into the write copy; nothing when either lacks it.
void TavorBCopyField(CHartCommand& from, CHartCommand& to, const QString& name)
{
    BYTE* data = nullptr;
    int size = 0;
    // Copied as bytes and not as text, so the value goes back without being formatted and parsed
    // on the way.
    if (from.GetFieldData(name, &data, &size) && data)
        to.SetFieldData(name, data, size);
}

} // namespace

CTavorBDevicePage::CTavorBDevicePage(CHartDeviceModule* module, QWidget* parent, const HartPageDescriptor& descriptor)
    : CPageDevice(module, parent, descriptor, Profile())
{
    // The parts follow the serial number only as the operator types it, and the serial number its
    // parts; either way the changed parts go to the device with 209.
    disconnect(m_serialNo, &QLineEdit::textChanged, this, nullptr);
    // Qt sends textEdited for typing only, not for text set by the program. As each handler sets
    // the text of the other side, textChanged would make the two call each other.
    connect(m_serialNo, &QLineEdit::textEdited, this, [this] { ParseProductionOrder(); });
    for (CHartEdit* part : {m_productionOrder, m_position, m_revision})
        connect(part, &QLineEdit::textEdited, this, [this] { ComposeSerialNumber(); });
    // Qt sends activated only for a choice by the user, so the selections set by ReadDeviceVariant
    // do not start a search back to the code.
    for (CHartComboBox* combo : {m_deviceType, m_display, m_coneSize, m_coneType, m_floatShape, m_floatMaterial})
        connect(combo, &QComboBox::activated, this, [this] { FindDeviceVariantCode(); });

    m_variantCode = NewEdit(IDC_VARIANT_CODE, true);
    if (QGridLayout* meter = TavorBGridOf(layout(), m_display))
    {
        // The row count is taken before anything is added, so label and edit share one new row
        // below the existing ones. When no grid is found the edit still exists, and the other
        // methods can use it, but it is not placed here.
        const int row = meter->rowCount();
        meter->addWidget(NewLabel(IDC_VARIANT_CODE_LABEL, QStringLiteral("Schl\u00FCssel")), row, 0);
        meter->addWidget(m_variantCode, row, 1);
    }
    // No password edit and no level meter on this transmitter.
    ShowControls({IDC_PASSWORD, IDC_PASSWORD_LABEL, IDC_LEVEL_GROUP, IDC_ROD_LENGTH, IDC_ROD_LENGTH_UNIT, IDC_CONNECTION,
                  IDC_ROD_LENGTH_LABEL, IDC_CONNECTION_LABEL},
                 false);
}

CTavorBDevicePage::~CTavorBDevicePage() = default;

DevicePageProfile CTavorBDevicePage::Profile()
{
    DevicePageProfile profile = DevicePageProfile::Hart5Identity();
    profile.readCommands = {0, 201, 202, 204};
    // 210 has no binding in BindCommandFields; UpdateBeforeWrite fills and queues it when the
    // write protection was changed.
    profile.writeCommands = {6, 59, 209, 210, 212};
    // -1 stands for no command: neither the serial number nor the production order has one of its
    // own here. Their parts travel in 201 and 209, which BindCommandFields binds.
    profile.serialNoRead = -1;
    profile.serialNoWrite = -1;
    profile.productionOrderRead = -1;
    profile.productionOrderWrite = -1;
    profile.orderFromSerialNumber = true;
    profile.serialNumberChars = QStringLiteral("0123456789/.");
    profile.notUsedEntries = false;
    profile.levelMeter = false;
    profile.ioModule = false;
    profile.loopCurrentMode = false;
    profile.layoutOnly = true;
    profile.unlockedCommands.clear();
    return profile;
}

void CTavorBDevicePage::BindDataControls()
{
    // Order, position, revision and variant code have no key in the document: setData derives them
    // from the stored serial number and the six selections. The keys have to match those under
    // which LoadProductionDefaults sends its values, such as SerialNo in the group Device.
    const struct
    {
        CHartControl* control;
        const char* name;
    } keys[] = {
        {m_serialNo, "SerialNo"},       {m_typeCode, "TypeKey"},          {m_deviceType, "DeviceType"},
        {m_display, "Display"},         {m_coneSize, "ConeSize"},         {m_coneType, "ConeType"},
        {m_floatShape, "FloatShape"},   {m_floatMaterial, "FloatMaterial"}, {m_hartId, "HartSerialNo"},
        {m_swVersion, "HartSwVersion"}, {m_swVersionMin, "HartSwVersionMin"},
    };
    // Old bindings go first, so that a repeated call does not bind a control twice.
    ClearDataBoundControls();
    for (const auto& key : keys)
        AddDataBoundControl(key.control, DataKey(kTavorBDeviceGroup, QLatin1String(key.name)));
}

void CTavorBDevicePage::SetEditFilters()
{
    // The base class sets its filters first, so the limits given below are the ones that remain.
    CPageDevice::SetEditFilters();
    m_serialNo->SetMaxLength(SerialNumberLength);
    m_variantCode->SetAllowedChars(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ"));
    m_variantCode->SetUpperCase(true);
}

void CTavorBDevicePage::BindCommandFields(CHartCommand& command, HartBindingList& bindings, bool readList, int)
{
    // The serial number is bound to no command; the device knows only its parts and the year of
    // production.
    auto bind = [&](CHartControl* control, const char* field) { Bind(bindings, control, QLatin1String(field)); };
    if (readList)
        switch (command.number)
        {
        case 0:
            bind(m_manufacturer, "Manufacturer ID");
            bind(m_transmitterType, "Device Type");
            bind(m_hartId, "Device ID");
            bind(m_swVersionMin, "Software Revision");
            break;
        case 201:
            bind(m_productionOrder, "Production Ordering");
            bind(m_position, "Unique Number");
            bind(m_revision, "Index of Change");
            break;
        // One bit of the linearisation record. It is bound for reading only, because writing it
        // back needs the rest of the record, which UpdateBeforeWrite adds.
        case 202: bind(m_writeProtection, "Linearization Flag.Bit0"); break;
        case 204:
            bind(m_typeCode, "File Name");
            bind(m_variantCode, "Device Selection");
            break;
        default: break;
        }
    else
        switch (command.number)
        {
        case 6: bind(m_pollingAddress, "PollingAddress"); break;
        case 59: bind(m_preambles, "NumPreambles"); break;
        case 209:
            bind(m_productionOrder, "Production Ordering");
            bind(m_position, "Unique Number");
            bind(m_revision, "Index of Change");
            // The polling address goes out in two records under two spellings: PollingAddress in
            // command 6, with a blank between the words in 209.
            bind(m_pollingAddress, "Polling Address");
            break;
        case 212:
            bind(m_typeCode, "File Name");
            bind(m_variantCode, "Device Selection");
            break;
        default: break;
        }
}

bool CTavorBDevicePage::TypedYearDigit(const QString& serial)
{
    // The length is tested first, so that at(1) stays within the text. "7/1234.5" has a year
    // digit; "1234.5" and "17/1234.5" have none, as their second character is not the slash.
    return serial.size() > 1 && serial.at(0).isDigit() && serial.at(1) == QLatin1Char('/');
}

QString CTavorBDevicePage::DeviceYearPrefix()
{
    CHartCommand* info = FindCommand(201, TRUE);
    // Without a successful read of 201 the year is unknown, and the empty text leaves the choice
    // of a substitute to the caller.
    if (!info || !WasRead(201))
        return QString();
    QString year;
    info->GetValueText(kTavorBYear, year);
    year = year.trimmed();
    // Only the last digit counts: a year of "19" gives "9/".
    return year.isEmpty() ? QString() : year.right(1) + QLatin1Char('/');
}

QString CTavorBDevicePage::CurrentYearPrefix()
{
    // In 2024 this gives "4/".
    return QString::number(QDate::currentDate().year()).right(1) + QLatin1Char('/');
}

void CTavorBDevicePage::UpdateAfterRead()
{
    // Link settings shown as the port uses them, at which the device answers: no mark of a failure
    // (no command reads them, and none failed).
    if (m_module)
    {
        const CHartCommunication* port = m_module->GetPort();
        m_pollingAddress->SetReadValue(QString::number(port ? port->m_pollingAddress : 0));
        m_preambles->SetReadValue(QString::number(port ? port->m_preambleCount : 0));
    }
    for (CHartControl* control : std::initializer_list<CHartControl*>{m_pollingAddress, m_preambles})
        control->SetState(CHartControlTexts::StateNormal, QString());
    // Marked as not coming from the device (a read value alone would clear the mark).
    const QString notSent = HartText(GetHartTextIds().commandNotSent);
    for (CHartControl* control : std::initializer_list<CHartControl*>{m_serialNo, m_writeProtection})
        control->SetState(CHartControlTexts::StateError, notSent);
    NoteReadSuccess({201, 202, 204});

    // The year digit of the serial number: the device's year of production, else this year's.
    const QString prefix = DeviceYearPrefix();
    // For now the edit gets only the year digit and slash. ComposeSerialNumber keeps everything up
    // to the slash and appends the parts, so the prefix has to be there first; otherwise the year
    // of an earlier number would stay.
    m_serialNo->SetFilteredText(prefix.isEmpty() ? CurrentYearPrefix() : prefix);
    CHartPage::UpdateAfterRead();
    // Needs the variant code shown on the page, so it comes after the base class has updated the
    // controls; the same holds for the parts that ComposeSerialNumber reads.
    ReadDeviceVariant();
    ComposeSerialNumber();
    // The composed number is the device's: no change of the operator's.
    m_serialNo->SetReadValue(m_serialNo->text());
    // Saved last, so that the document receives the composed serial number and the selections
    // found for the variant code.
    SaveToData(GetTqsData());
}

BOOL CTavorBDevicePage::UpdateBeforeWrite(std::vector<CHartCommand*>& moduleList)
{
    // The polling address is kept within 0 to 15; the write goes on with the bound.
    if (m_pollingAddress->IsModified(FALSE))
    {
        const int address = m_pollingAddress->text().trimmed().toInt();
        if (address < 0 || address > HighestPollingAddress)
        {
            // Settled before the edit is changed, as it picks both the bound and the message: -3
            // becomes 0, 20 becomes 15.
            const bool low = address < 0;
            m_pollingAddress->SetGuiValue(QString::number(low ? 0 : HighestPollingAddress));
            XMessageBox(this, HartText(low ? TextPollingAddressLow : TextPollingAddressHigh), HartText(TextAttention),
                        MB_OK | MB_ICONEXCLAMATION);
        }
    }
    // The list may already hold commands of other pages; only those behind this position were
    // added by the base class for this page. An index is kept, not an iterator, because appending
    // to a vector can invalidate iterators.
    const size_t before = moduleList.size();
    if (!CPageDevice::UpdateBeforeWrite(moduleList))
        return FALSE;
    // Tells whether this page's write includes the command; a null command counts as not listed.
    const auto listed = [&moduleList, before](CHartCommand* command) {
        return command && std::find(moduleList.begin() + static_cast<std::ptrdiff_t>(before), moduleList.end(),
                                    command) != moduleList.end();
    };

    // Write protection: the linearisation information goes back as read, with the new bit (the
    // only field marked, so that other pages' changes of the record go out with it).
    CHartCommand* linearizationRead = FindCommand(202, TRUE);
    CHartCommand* linearizationWrite = FindCommand(210, FALSE);
    if (m_writeProtection->IsModified(FALSE) && linearizationRead && linearizationWrite)
    {
        if (!WasRead(202))
            return RefuseUnreadWrite();
        // The copy has to come before the new bit is set: Linearization Flag is copied whole, and
        // copying it afterwards would put the old bit back.
        TavorBWrites::CopyReadFields(*linearizationRead, *linearizationWrite,
                                     {"Scale Factor Q", "Linearization Flag", "Low Flow Cutoff",
                                      "Number of Calibration Points"});
        linearizationWrite->SetValueText(QStringLiteral("Linearization Flag.Bit0"), m_writeProtection->GetGuiValue(), TRUE);
        TavorBWrites::RestoreDefinedPriority(GetDriver(), *linearizationWrite);
        // The base class cannot list 210 from the bindings, as the page binds nothing to it for
        // writing; it is queued here.
        TavorBWrites::Queue(moduleList, linearizationWrite);
    }

    // Device information: the year of production ends in the serial number's year digit; what the
    // page does not show goes back as read.
    CHartCommand* infoRead = FindCommand(201, TRUE);
    CHartCommand* infoWrite = FindCommand(209, FALSE);
    if (infoRead && infoWrite)
    {
        // Only a 209 that is really to be sent is refused. When it is not listed, the record is
        // still filled below but this page does not add it to the list.
        if (listed(infoWrite) && !WasRead(201))
            return RefuseUnreadWrite();
        // The year the device gave, unless the operator typed another year digit: a serial number
        // without one (as the production defaults give it) or an unchanged one keeps the device's.
        QString year;
        infoRead->GetValueText(kTavorBYear, year);
        const QString serial = m_serialNo->text();
        if (m_serialNo->IsModified(FALSE) && TypedYearDigit(serial))
        {
            // The typed digit replaces the last digit of the year, and the first is kept: "19"
            // with "7/1234.5" gives "17". If the device gave no year, the tens digit comes from
            // today's date, so in 2024 a typed "3/" gives "23".
            if (year.size() > 1)
                year = year.left(1);
            else if (year.isEmpty())
                year = QDate::currentDate().toString(QStringLiteral("yy")).left(1);
            year += serial.left(1);
        }
        // Set even when the operator changed nothing, since 209 carries the whole record and the
        // year has no control bound to it.
        infoWrite->SetValueText(kTavorBYear, year);
        for (const char* name : {"Reserved", "Device Id", "Date of Last Change"})
            TavorBCopyField(*infoRead, *infoWrite, QLatin1String(name));
    }

    // Calibration-program information: the scale and revision fields go back as read.
    CHartCommand* programRead = FindCommand(204, TRUE);
    CHartCommand* programWrite = FindCommand(212, FALSE);
    if (programRead && programWrite)
    {
        // File name and device selection come from the page, the remaining fields from the read
        // copy. Without a read of 204 there would be nothing to fill them with.
        if (listed(programWrite) && !WasRead(204))
            return RefuseUnreadWrite();
        for (const char* name : {"Flag", "Scale Selection", "Scale Graduation", "TQS Revision", "Reserved"})
            TavorBCopyField(*programRead, *programWrite, QLatin1String(name));
    }
    return TRUE;
}

BOOL CTavorBDevicePage::ReadDeviceVariant()
{
    // Without a program database, or when the query fails, the selections stay as they are; a code
    // that is not found resets them instead.
    if (!m_module || !m_module->m_programDb)
        return FALSE;
    CDynamicRecordSetOleDb rs;
    const QString code = m_variantCode->text();
    if (!rs.Open(*m_module->m_programDb->GetSession(),
                 QStringLiteral("SELECT * FROM [TQS_DEVICE_VARIANTS] WHERE ([TQS_DEVICE_VARIANTS].[TavorIICode]=?)"),
                 {code}))
        return FALSE;
    const char* const columns[] = {"TypeId", "IndicatorId", "ConeSizeId", "ConeId", "FloatId", "FloatMaterialId"};
    // Runs in parallel with columns: entry i of one belongs to entry i of the other, so both have
    // to be changed together.
    CHartComboBox* const combos[] = {m_deviceType, m_display, m_coneSize, m_coneType, m_floatShape, m_floatMaterial};
    // An empty code is never taken as found, even if the table has rows without a code.
    const bool found = !code.isEmpty() && rs.MoveNext();
    // -1 marks no selection, which FindDeviceVariantCode recognises as an id below 0. The values
    // are set as read values because they follow from the device's code and are no change by the
    // operator.
    for (int i = 0; i < 6; ++i)
        combos[i]->SetReadValue(found ? QString::number(rs.GetLongByName(QLatin1String(columns[i]))) : QStringLiteral("-1"));
    return found ? TRUE : FALSE;
}

BOOL CTavorBDevicePage::FindDeviceVariantCode()
{
    if (!m_module || !m_module->m_programDb)
        return FALSE;
    QVariantList ids;
    for (CHartComboBox* combo : {m_deviceType, m_display, m_coneSize, m_coneType, m_floatShape, m_floatMaterial})
    {
        const int id = combo->HasSelection() ? combo->GetGuiValue().toInt() : -1;
        // One missing selection ends the search before the query, and the code edit is left
        // untouched.
        if (id < 0)
            return FALSE;
        // The ids fill the question marks of the query by position, so the order of the combo
        // boxes has to follow the order of its conditions.
        ids << id;
    }
    CDynamicRecordSetOleDb rs;
    if (!rs.Open(*m_module->m_programDb->GetSession(),
                 QStringLiteral("SELECT [TQS_DEVICE_VARIANTS].[TavorIICode] FROM [TQS_DEVICE_VARIANTS] WHERE "
                                "([TQS_DEVICE_VARIANTS].[TypeId]=?) AND ([TQS_DEVICE_VARIANTS].[IndicatorId]=?) AND "
                                "([TQS_DEVICE_VARIANTS].[ConeSizeId]=?) AND ([TQS_DEVICE_VARIANTS].[ConeId]=?) AND "
                                "([TQS_DEVICE_VARIANTS].[FloatId]=?) AND ([TQS_DEVICE_VARIANTS].[FloatMaterialId]=?) AND "
                                "([TQS_DEVICE_VARIANTS].[TavorIICode]<>'')"),
                 ids))
        return FALSE;
    const bool found = rs.MoveNext();
    // Set as an entered value, not a read one, so that a code differing from the device's can
    // count as a change and go out with 212. If no variant has this combination the code is
    // emptied; of several matches the first row is taken.
    m_variantCode->SetGuiValue(found ? rs.GetStringByName(QStringLiteral("TavorIICode")) : QString());
    return found ? TRUE : FALSE;
}

void CTavorBDevicePage::ParseProductionOrder()
{
    // The counterpart of ComposeSerialNumber. It replaces all three parts, so a part absent from
    // the typed number does not keep its old value.
    const SerialParts parts = SplitSerialNumber(m_serialNo->text());
    m_productionOrder->SetGuiValue(parts.order);
    m_position->SetGuiValue(parts.position);
    m_revision->SetGuiValue(parts.revision);
}

void CTavorBDevicePage::ComposeSerialNumber()
{
    const QString serial = m_serialNo->text();
    const int slash = serial.indexOf(QLatin1Char('/'));
    // An existing year digit is kept and only a number without a slash gets this year's. With
    // "9/12345.10" in the edit, changing the order to 54321 gives "9/54321.10".
    const QString prefix = slash >= 0 ? serial.left(slash + 1) : CurrentYearPrefix();
    // The dot separates order and position, while the revision follows the position directly:
    // order 12345, position 10 and revision 2 give "9/12345.102". With all parts empty, "9/."
    // remains.
    m_serialNo->SetGuiValue(prefix + m_productionOrder->text() + QLatin1Char('.') + m_position->text() +
                            m_revision->text());
}

int CTavorBDevicePage::setData()
{
    if (!m_module)
        return FALSE;
    CTqsData* document = GetTqsData();
    // Loading comes first because all that follows works on the controls: the year prefix, the
    // search for the variant code and the splitting of the serial number.
    LoadToGui(document);
    // A serial number without year digit (the production defaults give order and position only)
    // takes the device's year, so that it is not read as one.
    if (const QString serial = m_serialNo->text(); !serial.isEmpty() && !serial.contains(QLatin1Char('/')))
        if (const QString prefix = DeviceYearPrefix(); !prefix.isEmpty())
            m_serialNo->SetGuiValue(prefix + serial);
    ApplyAccessLevel(document, this);
    UpdateControls(0);
    FindDeviceVariantCode();
    // Runs after the prefix was added: with a device year of "19" a stored "12345.10" has by now
    // become "9/12345.10".
    ParseProductionOrder();
    // Comes after ApplyAccessLevel and UpdateControls, so that for these controls the rule here
    // has the last word: editable from access level 1. For a write-protected document, or without
    // one, their result stands.
    if (document && !document->m_Commission.WriteProtected)
    {
        const BOOL editable = document->HasAccessLevel(1) ? TRUE : FALSE;
        for (CHartControl* control : std::initializer_list<CHartControl*>{
                 m_serialNo, m_deviceType, m_display, m_coneSize, m_coneType, m_floatShape, m_floatMaterial})
            control->SetEditable(editable);
    }
    return TRUE;
}

LRESULT CTavorBDevicePage::OnDataNew(WPARAM wParam, LPARAM lParam)
{
    m_serialNo->SetGuiValue(QString());
    // Splitting the serial number just emptied clears order, position and revision too. Setting
    // text from the program does not send textEdited, so this has to be called by hand.
    ParseProductionOrder();
    m_variantCode->SetGuiValue(QString());
    // The base class takes over only after the old device's number and code are gone, and its
    // result is the answer to the message.
    return CHartPage::OnDataNew(wParam, lParam);
}

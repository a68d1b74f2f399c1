/*
 * Fits the framework's factory page to the TavorB: the identity comes from command 0, and only the
 * serial number is bound to a write, command 194. The constructor adds two groups of service
 * buttons below the identity group. Each button ends in SendServiceCommand, which runs its one
 * command and then reads the page again. setData decides from the document's access level whether
 * the buttons can be used.
 */
#include "TavorBFactoryPage.h"

#include "HartButtonRun.h"
#include "HartComboBox.h"
#include "HartEdit.h"
#include "TavorBLayout.h"
#include "TqsData.h"

#include <QGroupBox>
#include <QPushButton>
#include <QVBoxLayout>

CTavorBFactoryPage::CTavorBFactoryPage(CHartDeviceModule* module, QWidget* parent, const HartPageDescriptor& descriptor)
    : CPageFactory(module, parent, descriptor, Profile())
{
    AddWriteEntry(SerialNumberWrite, 1);

    auto button = [this](int id, const QString& text) {
        auto* push = new QPushButton(text, this);
        // An auto-default button in a dialog can be pressed by the Enter key, which here would
        // send a service command to the device.
        push->setAutoDefault(false);
        Platform::SetControlId(push, id);
        return push;
    };
    m_resetTkCorrection = button(IDC_RESET_TK_CORRECTION, QStringLiteral("R\u00FCcksetzen TK Offset Korrektur"));
    m_deactivateTkCorrection = button(IDC_DEACTIVATE_TK_CORRECTION, QStringLiteral("Deaktivieren TK Offset Korrektur"));
    // Qt takes a single ampersand in a button text as the mark of a shortcut key; the doubled one
    // shows as one ampersand.
    m_resetZero = button(IDC_RESET_ZERO, QStringLiteral("R\u00FCcksetzen Zero && Full Scale"));
    QGroupBox* temperature = NewGroup(IDC_TEMPERATURE_HEADER, QStringLiteral("Temperaturpr\u00FCfung"));
    auto* temperatureColumn = new QVBoxLayout(temperature);
    temperatureColumn->addWidget(m_resetTkCorrection);
    temperatureColumn->addWidget(m_deactivateTkCorrection);
    QGroupBox* adc = NewGroup(IDC_ADC_HEADER, QStringLiteral("ADC Status"));
    auto* adcColumn = new QVBoxLayout(adc);
    adcColumn->addWidget(m_resetZero);
    // Below the identity, above the flow log.
    QWidget* identity = Platform::FindControl(this, IDC_IDENTITY_GROUP);
    if (QBoxLayout* column = TavorBLayoutOf<QBoxLayout>(layout(), identity))
    {
        // The index is taken once, before the insertions shift anything. With the identity group
        // at 1, the temperature group goes to 2 and the ADC group to 3, and whatever stood at 2
        // moves down to 4.
        const int below = column->indexOf(identity) + 1;
        column->insertWidget(below, temperature);
        column->insertWidget(below + 1, adc);
    }
    connect(m_resetTkCorrection, &QPushButton::clicked, this, [this] { OnBnClickedResetTkCorrection(); });
    connect(m_deactivateTkCorrection, &QPushButton::clicked, this, [this] { OnBnClickedDeactivateTkCorrection(); });
    connect(m_resetZero, &QPushButton::clicked, this, [this] { OnBnClickedResetZero(); });
}

CTavorBFactoryPage::~CTavorBFactoryPage() = default;

FactoryPageProfile CTavorBFactoryPage::Profile()
{
    FactoryPageProfile profile = FactoryPageProfile::Hart5Identity();
    profile.identityOnly = true;
    profile.serialField = QStringLiteral("Device ID");
    profile.resetLinearization = false;
    profile.protectedIdentity = false;
    profile.logDynamicVariables = true;
    return profile;
}

void CTavorBFactoryPage::FillComboBoxes()
{
    FillFromResourceTable(m_manufacturer, TableManufacturerCodes);
    FillFromResourceTable(m_deviceType, TableDeviceTypes);
}

void CTavorBFactoryPage::BindDataControls()
{
    const QString group = QStringLiteral("Factory");
    AddDataBoundControl(m_manufacturer, DataKey(group, QStringLiteral("Manufacturer")));
    AddDataBoundControl(m_deviceType, DataKey(group, QStringLiteral("DeviceType")));
    AddDataBoundControl(m_serialNo, DataKey(group, QStringLiteral("SerialNo")));
}

void CTavorBFactoryPage::BindCommandFields(CHartCommand& command, HartBindingList& bindings, bool readList, int)
{
    // The same control has two field names: command 0 answers it as "Device ID", command 194 takes
    // it as "SerialNumber". Manufacturer and device type are bound for reading only.
    if (readList && command.number == 0)
    {
        Bind(bindings, m_manufacturer, QStringLiteral("Manufacturer ID"));
        Bind(bindings, m_deviceType, QStringLiteral("Device Type"));
        Bind(bindings, m_serialNo, QStringLiteral("Device ID"));
    }
    else if (!readList && command.number == SerialNumberWrite)
        Bind(bindings, m_serialNo, QStringLiteral("SerialNumber"));
}

HartSerialNumberCommands CTavorBFactoryPage::SerialNumberCommands() const
{
    return {0, QStringLiteral("Device ID"), SerialNumberWrite, QStringLiteral("SerialNumber")};
}

int CTavorBFactoryPage::setData()
{
    if (!CHartPage::setData())
        return FALSE;
    const CTqsData* document = GetTqsData();
    // Without a document there is no access level to ask for, so the buttons stay disabled.
    const bool full = document && document->HasAccessLevel(3);
    for (QPushButton* push : {m_resetTkCorrection, m_deactivateTkCorrection, m_resetZero})
        push->setEnabled(full);
    return TRUE;
}

// The serial number is editable by the access class of its write command, as every bound control.
void CTavorBFactoryPage::UpdateControlState(int accessLevel) { CHartPage::UpdateControlState(accessLevel); }

BOOL CTavorBFactoryPage::UpdateBeforeWrite(std::vector<CHartCommand*>& moduleList)
{
    return CHartPage::UpdateBeforeWrite(moduleList);
}

void CTavorBFactoryPage::SendServiceCommand(int number)
{
    CHartButtonRun run(this);
    CHartCommand command;
    // Leaving here sends nothing and reads nothing again; the refresh below follows only a command
    // that was actually tried.
    if (!run.Ready() || !run.Load(number, command))
        return;
    run.Run({&command}, command);
    OnBnClickedRefresh();
}

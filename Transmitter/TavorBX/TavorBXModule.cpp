#include "TavorBXModule.h"

#include "PageLog.h"
#include "TavorBXApp.h"

CTavorBXModule::CTavorBXModule() : CHartDeviceModule(&TavorBXApp(), Profile()) {}

CTavorBXModule::~CTavorBXModule() = default;

DevicePageProfile CTavorBXModule::DeviceProfile()
{
    DevicePageProfile profile;
    profile.readCommands = {0, 12, 15, 148, 149, 158, 163, 170};
    profile.writeCommands = {6, 59, 150, 159, 164, 166, 171};
    profile.manufacturerField = QStringLiteral("Manufacturer ID");
    profile.transmitterTypeField = QStringLiteral("Device Type");
    profile.serialNoRead = 149;
    profile.serialNoWrite = 150;
    profile.productionOrderRead = -1;
    profile.productionOrderWrite = -1;
    profile.orderFromMessage = true;
    profile.ioModule = false;
    profile.layoutOnly = true;
    profile.unlockedCommands.clear();
    return profile;
}

ProcessConditionsProfile CTavorBXModule::ProcessProfile()
{
    ProcessConditionsProfile profile;
    profile.longTag = false;
    profile.pdTag = false;
    profile.conversionFactor = false;
    profile.forwardsFactoryValues = false;
    profile.levelMeterFluidName = false;
    profile.flowTypeFromLinearization = false;
    profile.pressureReferenceField = QStringLiteral("Flags.Bit2");
    return profile;
}

FactoryPageProfile CTavorBXModule::FactoryProfile()
{
    FactoryPageProfile profile;
    profile.readsIdentity = false;
    profile.manufacturerField = QStringLiteral("Manufacturer ID");
    profile.deviceTypeField = QStringLiteral("Device Type");
    profile.serialField = QStringLiteral("Device ID");
    profile.coefficientField = QStringLiteral("Temperature Compensation Coefficient");
    profile.functionId = 1262;
    profile.functionLabel = QStringLiteral("Magnetfeld");
    profile.functionField = QStringLiteral("Flag.Bit1");
    profile.functionTable = 1556;
    profile.functionKey = QStringLiteral("MagneticField");
    profile.resetLinearization = false;
    profile.protectedIdentity = false;
    profile.logDynamicVariables = true;
    return profile;
}

HartModuleProfile CTavorBXModule::Profile()
{
    HartModuleProfile profile;
    profile.loggerName = "CTavorBXModule";
    profile.modelName = QStringLiteral("TavorBX");
    profile.baseTableId = BaseTable;
    profile.deviceTableId = DeviceTable;
    profile.deviceTypes = {121, 226};
    profile.logUpdateMessage = QStringLiteral("TAVORBX_LOG_UPDATE");
    profile.readsIoModule = false;
    profile.protectionFileName = QStringLiteral("TavorBX.Protection.xml");
    profile.unlock = HartUnlockKind::ProtectionClass;
    profile.startsLinearization = false;
    profile.pages = {
        {HartPageRole::Device, 0,
         [](CHartDeviceModule* module, QWidget* parent) -> CHartPage* {
             return new CPageDevice(module, parent, CHartPage::StandardDescriptor(HartPageRole::Device), DeviceProfile());
         }},
        {HartPageRole::ProcessConditions, 0,
         [](CHartDeviceModule* module, QWidget* parent) -> CHartPage* {
             return new CPageProcessConditions(module, parent,
                                               CHartPage::StandardDescriptor(HartPageRole::ProcessConditions),
                                               ProcessProfile());
         }},
        {HartPageRole::Factory, 1,
         [](CHartDeviceModule* module, QWidget* parent) -> CHartPage* {
             HartPageDescriptor descriptor = CHartPage::StandardDescriptor(HartPageRole::Factory);
             descriptor.firstCyclic = 3;
             return new CPageFactory(module, parent, descriptor, FactoryProfile());
         }},
        {HartPageRole::Log, 1,
         [](CHartDeviceModule* module, QWidget* parent) -> CHartPage* { return new CPageLog(module, parent); }},
    };
    return profile;
}

#include "LumoModule.h"

#include "LumoApp.h"
#include "PageDevice.h"
#include "PageLog.h"

CLumoModule::CLumoModule() : CHartDeviceModule(&LumoApp(), Profile()) {}

CLumoModule::~CLumoModule() = default;

HartModuleProfile CLumoModule::Profile()
{
    HartModuleProfile profile;
    profile.loggerName = "CLumoModule";
    profile.modelName = QStringLiteral("Lumo");
    profile.baseTableId = BaseTable;
    profile.deviceTableId = DeviceTable;
    profile.deviceTypes = {DeviceType};
    profile.logUpdateMessage = QStringLiteral("LUMO_LOG_UPDATE");
    profile.readsIoModule = false;
    profile.readsUnitSystem = false;
    profile.protectionFileName = QStringLiteral("Lumo.Protection.xml");
    profile.tableStatusField = QStringLiteral("StatusByte 1");
    profile.tableStatusKeys = {QStringLiteral("no Linearization Table valid"),
                               QStringLiteral("new Linearization Table bad"),
                               QStringLiteral("Linearization Table under configuration"),
                               QStringLiteral("Conflict between Unit System and Unit Code"),
                               QStringLiteral("too few Number of x y values"),
                               QStringLiteral("x y values not increasing"),
                               QStringLiteral("first x value not 0%"),
                               QStringLiteral("last y value not 100%")};
    profile.tableStatusLineEnd = QStringLiteral("\r\n");
    // Every page but the log page polls command 3 while it is shown; factory and log pages from
    // login level 1.
    const auto descriptor = [](HartPageRole role) {
        HartPageDescriptor d = CHartPage::StandardDescriptor(role);
        d.firstCyclic = role == HartPageRole::Log ? -1 : 3;
        d.secondCyclic = -1;
        return d;
    };
    profile.pages = {
        {HartPageRole::Device, 0,
         [descriptor](CHartDeviceModule* module, QWidget* parent) -> CHartPage* {
             return new CPageDevice(module, parent, descriptor(HartPageRole::Device), DeviceProfile());
         }},
        {HartPageRole::Log, 1,
         [](CHartDeviceModule* module, QWidget* parent) -> CHartPage* { return new CPageLog(module, parent); }},
    };
    return profile;
}

DevicePageProfile CLumoModule::DeviceProfile()
{
    DevicePageProfile profile;
    profile.readCommands = {0, 15, 148, 149, 158, 163};
    profile.writeCommands = {6, 59, 150, 159, 164, 166};
    profile.manufacturerField = QStringLiteral("Manufacturer ID");
    profile.transmitterTypeField = QStringLiteral("Device Type");
    profile.serialRead = 149;
    profile.serialWrite = 150;
    profile.serialNumberChars = QStringLiteral("0123456789/.");
    profile.productionOrderRead = -1;
    profile.productionOrderWrite = -1;
    profile.serialNumberRequiredText = SerialNumberRequiredText;
    profile.notUsedEntries = false;
    profile.levelMeter = false;
    profile.electronicRevision = false;
    profile.ioModule = false;
    profile.loopCurrentMode = false;
    profile.unlockedCommands = {};
    return profile;
}

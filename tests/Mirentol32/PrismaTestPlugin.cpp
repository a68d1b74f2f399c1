// A second transmitter plug-in for the transmitter page's tests, beside TavorDX: the family
// "Prisma", whose module accepts the HART device type 0x2A (which TavorDX refuses) and has one page,
// the log. It runs on the TavorDX command tables, so that the simulated TavorDX transmitter answers
// it once the simulator reports that device type.
#include "HartDeviceModule.h"
#include "HartExtension.h"
#include "PageLog.h"
#include "TransmitterApp.h"

#include <new>

namespace
{
class CPrismaTestApp : public CTransmitterApp
{
public:
    CPrismaTestApp() : CTransmitterApp(QStringLiteral("PrismaTest"), 1544) {}
};

CPrismaTestApp& PrismaTestApp()
{
    static CPrismaTestApp application;
    static const bool initialised = application.InitInstance() != FALSE;
    (void)initialised;
    return application;
}

HartModuleProfile PrismaTestModuleProfile()
{
    HartModuleProfile profile;
    profile.loggerName = "CPrismaTestModule";
    profile.modelName = QStringLiteral("Prisma");
    profile.baseTableId = 1545;
    profile.deviceTableId = 1546;
    profile.deviceTypes = {0x2A};
    profile.logUpdateMessage = QStringLiteral("PRISMA_LOG_UPDATE");
    profile.readsIoModule = true;
    profile.protectionFileName = QStringLiteral("TavorDX.Protection.xml");
    profile.pages = {{HartPageRole::Log, 0, [](CHartDeviceModule* module, QWidget* parent) -> CHartPage* {
                          return new CPageLog(module, parent);
                      }}};
    return profile;
}

class CPrismaTestModule final : public CHartDeviceModule
{
public:
    CPrismaTestModule() : CHartDeviceModule(&PrismaTestApp(), PrismaTestModuleProfile()) {}
};

HartExtensionProfile PrismaTestExtensionProfile()
{
    HartExtensionProfile profile;
    profile.deviceType = QStringLiteral("TRANSMITTER-HART-Prisma");
    profile.editionDeviceType = profile.deviceType;
    profile.interfaceVersion = QStringLiteral("0.1.0.0");
    profile.version = QStringLiteral("0.1.0.0");
    profile.loggerName = "CPrismaTestExtension";
    profile.createModule = []() -> CTransmitterHartModule* { return new (std::nothrow) CPrismaTestModule(); };
    return profile;
}

class CPrismaTestExtension final : public CHartExtension
{
public:
    CPrismaTestExtension() : CHartExtension(&PrismaTestApp(), PrismaTestExtensionProfile()) {}
};
} // namespace

MIRENTOL_EXTENSION_EXPORT CTransmitterExtension* CreateExtension() { return new (std::nothrow) CPrismaTestExtension(); }

MIRENTOL_EXTENSION_EXPORT void DestroyExtension(CTransmitterExtension* extension)
{
    delete static_cast<CPrismaTestExtension*>(extension);
}

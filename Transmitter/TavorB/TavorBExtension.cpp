#include "TavorBExtension.h"

#include "TavorBApp.h"
#include "TavorBModule.h"

#include <new>

CTavorBExtension::CTavorBExtension() : CHartExtension(&TavorBApp(), Profile()) {}

CTavorBExtension::~CTavorBExtension() = default;

HartExtensionProfile CTavorBExtension::Profile()
{
    HartExtensionProfile profile;
    profile.deviceType = QStringLiteral("TRANSMITTER-HART-TavorB");
    profile.editionDeviceType = QStringLiteral("TRANSMITTER-HART-KelvoB");
    profile.interfaceVersion = QStringLiteral("0.1.0.0");
    profile.version = QStringLiteral("0.1.0.0");
    profile.loggerName = "CTavorBExtension";
    profile.revisions = {{"CommonFiles", "2079", "04/12/19 09:24:39"}, {"TavorB", "2079", "04/12/19 09:26:12"}};
    profile.createModule = []() -> CTransmitterHartModule* { return new (std::nothrow) CTavorBModule(); };
    profile.moduleTraceSource = "TavorBExtension";
    return profile;
}

CTransmitterExtension* CreateExtension() { return new (std::nothrow) CTavorBExtension(); }

void DestroyExtension(CTransmitterExtension* extension)
{
    // Deleted as the class it was made as.
    delete static_cast<CTavorBExtension*>(extension);
}

#include "TavorDExtension.h"

#include "TavorDApp.h"
#include "TavorDModule.h"

#include <new>

CTavorDExtension::CTavorDExtension() : CHartExtension(&TavorDApp(), Profile()) {}

CTavorDExtension::~CTavorDExtension() = default;

HartExtensionProfile CTavorDExtension::Profile()
{
    HartExtensionProfile profile;
    profile.deviceType = QStringLiteral("TRANSMITTER-HART-TavorD");
    profile.editionDeviceType = QStringLiteral("TRANSMITTER-HART-KelvoBX");
    profile.interfaceVersion = QStringLiteral("0.1.0.0");
    profile.version = QStringLiteral("0.1.0.0");
    profile.loggerName = "CTavorDExtension";
    profile.revisions = {{"CommonFiles", "2079", "04/12/19 09:24:39"}, {"TavorD", "2079", "04/12/19 09:27:09"}};
    profile.createModule = []() -> CTransmitterHartModule* { return new (std::nothrow) CTavorDModule(); };
    return profile;
}

CTransmitterExtension* CreateExtension() { return new (std::nothrow) CTavorDExtension(); }

void DestroyExtension(CTransmitterExtension* extension)
{
    // Deleted as the class it was made as.
    delete static_cast<CTavorDExtension*>(extension);
}

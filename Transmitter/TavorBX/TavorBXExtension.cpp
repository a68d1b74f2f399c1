#include "TavorBXExtension.h"

#include "TavorBXApp.h"
#include "TavorBXModule.h"

#include <new>

CTavorBXExtension::CTavorBXExtension() : CHartExtension(&TavorBXApp(), Profile()) {}

CTavorBXExtension::~CTavorBXExtension() = default;

HartExtensionProfile CTavorBXExtension::Profile()
{
    HartExtensionProfile profile;
    profile.deviceType = QStringLiteral("TRANSMITTER-HART-TavorBX");
    profile.editionDeviceType = QStringLiteral("TRANSMITTER-HART-KelvoBX");
    profile.interfaceVersion = QStringLiteral("0.1.0.0");
    profile.version = QStringLiteral("0.1.0.0");
    profile.loggerName = "CTavorBXExtension";
    profile.revisions = {{"CommonFiles", "2079", "04/12/19 09:24:39"}, {"TavorBX", "2079", "04/12/19 09:26:31"}};
    profile.createModule = []() -> CTransmitterHartModule* { return new (std::nothrow) CTavorBXModule(); };
    return profile;
}

CTransmitterExtension* CreateExtension() { return new (std::nothrow) CTavorBXExtension(); }

void DestroyExtension(CTransmitterExtension* extension)
{
    // Deleted as the class it was made as.
    delete static_cast<CTavorBXExtension*>(extension);
}

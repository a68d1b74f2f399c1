#include "TavorDXExtension.h"

#include "TavorDXApp.h"
#include "TavorDXModule.h"

#include <new>

CTavorDXExtension::CTavorDXExtension() : CHartExtension(&TavorDXApp(), Profile()) {}

CTavorDXExtension::~CTavorDXExtension() = default;

HartExtensionProfile CTavorDXExtension::Profile()
{
    HartExtensionProfile profile;
    profile.deviceType = QStringLiteral("TRANSMITTER-HART-TavorDX HART 7");
    profile.editionDeviceType = QStringLiteral("TRANSMITTER-HART-KelvoBX");
    profile.interfaceVersion = QStringLiteral("0.1.0.0");
    profile.version = QStringLiteral("0.1.0.0");
    profile.loggerName = "CTavorDXExtension";
    profile.revisions = {{"CommonFiles", "2079", "04/12/19 09:24:39"}, {"TavorDX", "2079", "04/12/19 09:27:28"}};
    profile.createModule = []() -> CTransmitterHartModule* { return new (std::nothrow) CTavorDXModule(); };
    return profile;
}

CTransmitterExtension* CreateExtension() { return new (std::nothrow) CTavorDXExtension(); }

void DestroyExtension(CTransmitterExtension* extension)
{
    // Deleted as the class it was made as.
    delete static_cast<CTavorDXExtension*>(extension);
}

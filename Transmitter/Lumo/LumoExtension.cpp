#include "LumoExtension.h"

#include "LumoApp.h"
#include "LumoModule.h"

#include <new>

CLumoExtension::CLumoExtension() : CHartExtension(&LumoApp(), Profile()) {}

CLumoExtension::~CLumoExtension() = default;

HartExtensionProfile CLumoExtension::Profile()
{
    HartExtensionProfile profile;
    // The Lumo has no partner-edition name: the host finds it under one name in both editions.
    profile.deviceType = QStringLiteral("TRANSMITTER-HART-Lumo");
    profile.editionDeviceType = profile.deviceType;
    profile.interfaceVersion = QStringLiteral("0.1.0.0");
    profile.version = QStringLiteral("0.1.0.0");
    profile.loggerName = "CLumoExtension";
    profile.revisions = {{"CommonFiles", "2079", "04/12/19 09:24:39"}, {"Lumo", "2079", "04/12/19 09:25:54"}};
    profile.createModule = []() -> CTransmitterHartModule* { return new (std::nothrow) CLumoModule(); };
    return profile;
}

CTransmitterExtension* CreateExtension() { return new (std::nothrow) CLumoExtension(); }

void DestroyExtension(CTransmitterExtension* extension)
{
    // Deleted as the class it was made as.
    delete static_cast<CLumoExtension*>(extension);
}

#include "LumoExtension.h"

#include "LumoApp.h"
#include "LumoModule.h"

CLumoExtension::CLumoExtension() : CHartExtension(&LumoApp(), Profile()) {}

CLumoExtension::~CLumoExtension() = default;

HartExtensionProfile CLumoExtension::Profile()
{
    // The Lumo has no partner-edition name: the host finds it under one name in both editions.
    return HartExtensionProfile::ForModule<CLumoModule>(
        QStringLiteral("Lumo"), QStringLiteral("TRANSMITTER-HART-Lumo"),
        QStringLiteral("TRANSMITTER-HART-Lumo"), "2079", "04/12/19 09:25:54");
}

CTransmitterExtension* CreateExtension()
{
    return NewExtension<CLumoExtension>();
}

void DestroyExtension(CTransmitterExtension* extension)
{
    DeleteExtension<CLumoExtension>(extension);
}

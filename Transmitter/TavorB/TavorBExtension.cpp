/*
 * Describes the TavorB plug-in to the framework through one static profile, which names the module
 * class and the transmitter's registered names, and exports a creation and a destruction function
 * that both work on the same extension class.
 */
#include "TavorBExtension.h"

#include "TavorBApp.h"
#include "TavorBModule.h"

CTavorBExtension::CTavorBExtension() : CHartExtension(&TavorBApp(), Profile()) {}

CTavorBExtension::~CTavorBExtension() = default;

HartExtensionProfile CTavorBExtension::Profile()
{
    HartExtensionProfile profile = HartExtensionProfile::ForModule<CTavorBModule>(
        QStringLiteral("TavorB"), QStringLiteral("TRANSMITTER-HART-TavorB"),
        QStringLiteral("TRANSMITTER-HART-KelvoB"), "2079", "04/12/19 09:26:12");
    profile.moduleTraceSource = "TavorBExtension";
    return profile;
}

CTransmitterExtension* CreateExtension()
{
    return NewExtension<CTavorBExtension>();
}

void DestroyExtension(CTransmitterExtension* extension)
{
    DeleteExtension<CTavorBExtension>(extension);
}

/*
 * Presents the plug-in to its host as an extension object tying application and device module
 * together, created and deleted through two exports.
 */
#include "TavorDExtension.h"

#include "TavorDApp.h"
#include "TavorDModule.h"

// Profile() is evaluated before the base exists, hence static.
CTavorDExtension::CTavorDExtension() : CHartExtension(&TavorDApp(), Profile()) {}

CTavorDExtension::~CTavorDExtension() = default;

HartExtensionProfile CTavorDExtension::Profile()
{
    return HartExtensionProfile::ForModule<CTavorDModule>(
        QStringLiteral("TavorD"), QStringLiteral("TRANSMITTER-HART-TavorD"),
        QStringLiteral("TRANSMITTER-HART-KelvoBX"), "2079", "04/12/19 09:27:09");
}

CTransmitterExtension* CreateExtension()
{
    return NewExtension<CTavorDExtension>();
}

void DestroyExtension(CTransmitterExtension* extension)
{
    DeleteExtension<CTavorDExtension>(extension);
}

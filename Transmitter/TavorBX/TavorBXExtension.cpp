/*
 * Joins the plug-in's application object and device module into one extension, which the two
 * exported functions create and delete.
 */
#include "TavorBXExtension.h"

#include "TavorBXApp.h"
#include "TavorBXModule.h"

CTavorBXExtension::CTavorBXExtension() : CHartExtension(&TavorBXApp(), Profile()) {}

CTavorBXExtension::~CTavorBXExtension() = default;

HartExtensionProfile CTavorBXExtension::Profile()
{
    return HartExtensionProfile::ForModule<CTavorBXModule>(
        QStringLiteral("TavorBX"), QStringLiteral("TRANSMITTER-HART-TavorBX"),
        QStringLiteral("TRANSMITTER-HART-KelvoBX"), "2079", "04/12/19 09:26:31");
}

CTransmitterExtension* CreateExtension()
{
    return NewExtension<CTavorBXExtension>();
}

void DestroyExtension(CTransmitterExtension* extension)
{
    // The concrete type is named again here because the caller holds only a base pointer.
    DeleteExtension<CTavorBXExtension>(extension);
}

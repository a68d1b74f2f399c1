/*
 * Binds the TavorDX application object and module class into the framework's extension object and
 * provides the library's entry points. What CreateExtension returns goes back through
 * DestroyExtension, so creation and deletion stay in the same library.
 */
#include "TavorDXExtension.h"

#include "TavorDXApp.h"
#include "TavorDXModule.h"

CTavorDXExtension::CTavorDXExtension() : CHartExtension(&TavorDXApp(), Profile()) {}

CTavorDXExtension::~CTavorDXExtension() = default;

HartExtensionProfile CTavorDXExtension::Profile()
{
    return HartExtensionProfile::ForModule<CTavorDXModule>(
        QStringLiteral("TavorDX"), QStringLiteral("TRANSMITTER-HART-TavorDX HART 7"),
        QStringLiteral("TRANSMITTER-HART-KelvoBX"), "2079", "04/12/19 09:27:28");
}

CTransmitterExtension* CreateExtension()
{
    return NewExtension<CTavorDXExtension>();
}

void DestroyExtension(CTransmitterExtension* extension)
{
    DeleteExtension<CTavorDXExtension>(extension);
}

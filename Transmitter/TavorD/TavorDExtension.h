// The extension object of the TavorD plug-in (the HART 5 edition of the TavorDX transmitter), and
// the library's two exports.
#pragma once

#include "HartExtension.h"

class CTavorDExtension final : public CHartExtension
{
public:
    CTavorDExtension();
    ~CTavorDExtension();

    static HartExtensionProfile Profile();
};

MIRENTOL_EXTENSION_EXPORT CTransmitterExtension* CreateExtension();
MIRENTOL_EXTENSION_EXPORT void DestroyExtension(CTransmitterExtension* extension);

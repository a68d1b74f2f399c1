// The extension object of the TavorB plug-in, and the library's two exports.
#pragma once

#include "HartExtension.h"

class CTavorBExtension final : public CHartExtension
{
public:
    CTavorBExtension();
    ~CTavorBExtension();

    static HartExtensionProfile Profile();
};

MIRENTOL_EXTENSION_EXPORT CTransmitterExtension* CreateExtension();
MIRENTOL_EXTENSION_EXPORT void DestroyExtension(CTransmitterExtension* extension);

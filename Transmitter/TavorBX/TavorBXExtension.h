// The extension object of the TavorBX plug-in, and the library's two exports.
#pragma once

#include "HartExtension.h"

class CTavorBXExtension final : public CHartExtension
{
public:
    CTavorBXExtension();
    ~CTavorBXExtension();

    static HartExtensionProfile Profile();
};

MIRENTOL_EXTENSION_EXPORT CTransmitterExtension* CreateExtension();
MIRENTOL_EXTENSION_EXPORT void DestroyExtension(CTransmitterExtension* extension);

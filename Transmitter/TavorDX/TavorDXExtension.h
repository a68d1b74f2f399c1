// The extension object of the TavorDX plug-in, and the library's two exports.
#pragma once

#include "HartExtension.h"

class CTavorDXExtension final : public CHartExtension
{
public:
    CTavorDXExtension();
    ~CTavorDXExtension();

    static HartExtensionProfile Profile();
};

MIRENTOL_EXTENSION_EXPORT CTransmitterExtension* CreateExtension();
MIRENTOL_EXTENSION_EXPORT void DestroyExtension(CTransmitterExtension* extension);

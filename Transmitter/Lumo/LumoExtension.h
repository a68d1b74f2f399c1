// The extension object of the Lumo plug-in, and the library's two exports.
#pragma once

#include "HartExtension.h"

class CLumoExtension final : public CHartExtension
{
public:
    CLumoExtension();
    ~CLumoExtension();

    static HartExtensionProfile Profile();
};

MIRENTOL_EXTENSION_EXPORT CTransmitterExtension* CreateExtension();
MIRENTOL_EXTENSION_EXPORT void DestroyExtension(CTransmitterExtension* extension);

// The application object of the Lumo plug-in: its language, its translated texts (data resource
// 1544) and the partner-edition flag.
#pragma once

#include "TransmitterApp.h"

class CLumoApp : public CTransmitterApp
{
public:
    static constexpr int TranslationResource = 1544;

    CLumoApp();
    ~CLumoApp() override;
};

// The library's one application object, made and initialised on first use.
CLumoApp& LumoApp();

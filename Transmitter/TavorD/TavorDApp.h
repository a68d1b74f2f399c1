// The application object of the TavorD plug-in: its language, its translated texts (data resource
// 1544) and the partner-edition flag.
#pragma once

#include "TransmitterApp.h"

class CTavorDApp : public CTransmitterApp
{
public:
    static constexpr int TranslationResource = 1544;

    CTavorDApp();
    ~CTavorDApp() override;
};

// The library's one application object, made and initialised on first use.
CTavorDApp& TavorDApp();

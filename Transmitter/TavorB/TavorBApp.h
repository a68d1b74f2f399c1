// The application object of the TavorB plug-in: its language, its translated texts (data resource
// 1430), the partner-edition flag and the string ids of its own table.
#pragma once

#include "TransmitterApp.h"

class CTavorBApp : public CTransmitterApp
{
public:
    static constexpr int TranslationResource = 1430;

    CTavorBApp();
    ~CTavorBApp() override;
};

// The library's one application object, made and initialised on first use.
CTavorBApp& TavorBApp();

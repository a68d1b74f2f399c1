/*
 * Makes the Lumo application object on the first call, initialises it once and returns it.
 */
#include "LumoApp.h"

CLumoApp::CLumoApp() : CTransmitterApp(QStringLiteral("Lumo"), TranslationResource) {}

CLumoApp::~CLumoApp() = default;

CLumoApp& LumoApp()
{
    static CLumoApp application;
    static const bool initialised = application.InitInstance() != FALSE;
    (void)initialised;
    return application;
}

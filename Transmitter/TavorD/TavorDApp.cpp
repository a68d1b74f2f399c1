/*
 * Hands out the plug-in's single application object, built and initialised during the first call
 * to TavorDApp().
 */
#include "TavorDApp.h"

CTavorDApp::CTavorDApp() : CTransmitterApp(QStringLiteral("TavorD"), TranslationResource) {}

CTavorDApp::~CTavorDApp() = default;

CTavorDApp& TavorDApp()
{
    static CTavorDApp application;
    static const bool initialised = application.InitInstance() != FALSE;
    (void)initialised;
    return application;
}

/*
 * Creates the plug-in's single application object on first use and runs its InitInstance once,
 * before the first caller gets it.
 */
#include "TavorDXApp.h"

CTavorDXApp::CTavorDXApp() : CTransmitterApp(QStringLiteral("TavorDX"), TranslationResource) {}

CTavorDXApp::~CTavorDXApp() = default;

CTavorDXApp& TavorDXApp()
{
    static CTavorDXApp application;
    static const bool initialised = application.InitInstance() != FALSE;
    (void)initialised;
    return application;
}

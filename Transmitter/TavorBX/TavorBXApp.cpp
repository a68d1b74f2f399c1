/*
 * Supplies the one application object; function-local statics construct it first and then run
 * InitInstance a single time.
 */
#include "TavorBXApp.h"

CTavorBXApp::CTavorBXApp() : CTransmitterApp(QStringLiteral("TavorBX"), TranslationResource) {}

CTavorBXApp::~CTavorBXApp() = default;

CTavorBXApp& TavorBXApp()
{
    static CTavorBXApp application;
    static const bool initialised = application.InitInstance() != FALSE;
    (void)initialised;
    return application;
}

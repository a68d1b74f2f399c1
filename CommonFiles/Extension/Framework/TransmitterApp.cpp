/*
 * Switches the translator on, loads the library's own translation resource, then starts the
 * framework; InitInstance reports success in every case.
 */
#include "TransmitterApp.h"

CTransmitterApp::CTransmitterApp(const QString& moduleName, int translationResourceId)
    : CWinAppEx(moduleName), m_translationResourceId(translationResourceId)
{
}

CTransmitterApp::~CTransmitterApp() = default;

BOOL CTransmitterApp::InitInstance()
{
    EnableTranslator(1);
    LoadTranslationResource(m_translationResourceId, 0);
    InitFramework();
    return TRUE;
}

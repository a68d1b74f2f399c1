// The application object of a transmitter plug-in library: the library's language and translated
// texts (from its own translation resource) and the partner-edition flag the host hands over.
// Each plug-in has one, created when the library is first used.
#pragma once

#include "WinAppEx.h"
#include "WinTypes.h"

class QWidget;

class CTransmitterApp : public CWinAppEx
{
public:
    CTransmitterApp(const QString& moduleName, int translationResourceId);
    ~CTransmitterApp() override;

    // The framework's start, the translator switched on with the library's translation resource.
    BOOL InitInstance();

    int GetEditionFlag() const { return m_editionFlag; }
    void SetEditionFlag(int flag) { m_editionFlag = flag; }

    // The window that owns the plug-in's dialogs; null unless one was set.
    QWidget* GetActiveWindow() const { return m_activeWindow; }
    void SetActiveWindow(QWidget* window) { m_activeWindow = window; }

private:
    int m_translationResourceId;
    int m_editionFlag = 0;
    QWidget* m_activeWindow = nullptr;
};

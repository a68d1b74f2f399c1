/*
 * Builds the program's shared objects, takes them down again and runs the application on them. The
 * constructor fills the globals and the destructor empties them in reverse, so code using them has
 * to run while a CDastropeObjects lives.
 */
#include "DastropeObjects.h"

#include "DastropeApp.h"
#include "DastropeSettings.h"
#include "DpxDb.h"
#include "SessionEndWatcher.h"
#include "TraceLog.h"

CDastropeSettings* g_settings = nullptr;
QList<SelectedFamily> g_selectedFamilies;
QStringList g_selectedVNumberMasks;
QStringList g_selectedTypeIds;
int g_preselectedDeviceId = 0;

CDastropeObjects::CDastropeObjects(bool openLogFile, const AppFactory& makeApp) : m_logFile(openLogFile)
{
    // Opened before the application object is made and closed after it is gone, so the log covers
    // its whole life.
    if (m_logFile)
        CTraceLog::GetInstance()->OpenDefaultLogFile(nullptr, LOG_INFO);
    m_app = makeApp ? makeApp() : std::make_unique<CDastropeApp>();
    m_dataObjects = std::make_unique<CProgramDataObjects>();
    BuildPublished(m_dpxDb, g_dpxDb);
    BuildPublished(m_settings, g_settings);
    g_selectedFamilies.clear();
    g_selectedVNumberMasks.clear();
    g_selectedTypeIds.clear();
    g_preselectedDeviceId = 0;
}

CDastropeObjects::~CDastropeObjects()
{
    g_selectedTypeIds.clear();
    g_selectedVNumberMasks.clear();
    g_selectedFamilies.clear();
    DestroyPublished(m_settings, g_settings);
    DestroyPublished(m_dpxDb, g_dpxDb);
    m_dataObjects.reset();
    m_app.reset();
    if (m_logFile)
        CTraceLog::GetInstance()->CloseLogFile();
}

// ExitInstance runs however InitInstance ended, and its value alone is the exit code.
int RunDastropeApp(CDastropeApp& app)
{
    // The end of the desktop session reaches the application on its event loops.
    CSessionEndWatcher watcher([&app] { app.OnEndSession(); });
    app.InitInstance();
    return app.ExitInstance();
}

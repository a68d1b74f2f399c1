#include "DastropeObjects.h"

#include "DastropeApp.h"
#include "DastropeSettings.h"
#include "DpxDb.h"
#include "SubstanceDb.h"
#include "Tqs32Db.h"
#include "TqsData.h"
#include "TraceLog.h"
#include "UserUnitList.h"

CTqsData* g_data = nullptr;
CUserUnitList* g_userUnits = nullptr;
CSubstanceDb* g_substanceDb = nullptr;
Tqs32Db* g_tqsDb = nullptr;
CDastropeSettings* g_settings = nullptr;
QList<SelectedFamily> g_selectedFamilies;
QStringList g_selectedVNumberMasks;
QStringList g_selectedTypeIds;
int g_preselectedDeviceId = 0;

namespace
{
template <class T> void DastropeBuild(std::unique_ptr<T>& owner, T*& global)
{
    owner = std::make_unique<T>();
    global = owner.get();
}

template <class T> void DastropeDestroy(std::unique_ptr<T>& owner, T*& global)
{
    global = nullptr;
    owner.reset();
}
} // namespace

CDastropeObjects::CDastropeObjects(bool openLogFile, const AppFactory& makeApp) : m_logFile(openLogFile)
{
    if (m_logFile)
        CTraceLog::GetInstance()->OpenDefaultLogFile(nullptr, LOG_INFO);
    m_app = makeApp ? makeApp() : std::make_unique<CDastropeApp>();
    DastropeBuild(m_data, g_data);
    DastropeBuild(m_userUnits, g_userUnits);
    DastropeBuild(m_substanceDb, g_substanceDb);
    DastropeBuild(m_tqsDb, g_tqsDb);
    DastropeBuild(m_dpxDb, g_dpxDb);
    DastropeBuild(m_settings, g_settings);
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
    DastropeDestroy(m_settings, g_settings);
    DastropeDestroy(m_dpxDb, g_dpxDb);
    DastropeDestroy(m_tqsDb, g_tqsDb);
    DastropeDestroy(m_substanceDb, g_substanceDb);
    DastropeDestroy(m_userUnits, g_userUnits);
    if (g_data)
        g_data->m_pUserUnits = nullptr;
    DastropeDestroy(m_data, g_data);
    m_app.reset();
    if (m_logFile)
        CTraceLog::GetInstance()->CloseLogFile();
}

int RunDastropeApp(CDastropeApp& app)
{
    app.InitInstance();
    return app.ExitInstance();
}

#include "ProcessObjects.h"

#include "ExtensionManager.h"
#include "ExternalProgramList.h"
#include "HartDriverShared.h"
#include "MessageVocabulary.h"
#include "Mirentol32App.h"
#include "ProgramSettings.h"
#include "SubstanceDb.h"
#include "Tqs32Db.h"
#include "TqsData.h"
#include "TraceLog.h"
#include "UserUnitList.h"

CTqsData* g_data = nullptr;
CUserUnitList* g_userUnits = nullptr;
CSubstanceDb* g_substanceDb = nullptr;
Tqs32Db* g_tqsDb = nullptr;
CExternalProgramList* g_externalPrograms = nullptr;
CProgramSettings* g_settings = nullptr;
CExtensionManager* g_extensionManager = nullptr;

namespace
{
// Builds an object and publishes it; the global goes back to null before the object goes.
template <class T, class Published>
void Build(std::unique_ptr<T>& owner, Published*& global)
{
    owner = std::make_unique<T>();
    global = owner.get();
}

template <class T, class Published>
void Destroy(std::unique_ptr<T>& owner, Published*& global)
{
    global = nullptr;
    owner.reset();
}
} // namespace

CProcessObjects::CProcessObjects(TraceLogEnd end, Observer observer)
    : m_traceLogEnd(end), m_observer(std::move(observer))
{
    RegisterMessages(1);
    Built("messages 1");

    HartDriverShared::ModemMutex();
    HartDriverShared::LoopBreakEvent();
    Built("HART lock and event");

    RegisterMessages(3);
    Built("messages 3");

    CTraceLog::GetInstance()->OpenDefaultLogFile(nullptr, LOG_INFO);
    Built("trace log");

    m_app = std::make_unique<CMirentol32App>();
    Built("application");
    Build(m_data, g_data);
    Built("document");
    Build(m_userUnits, g_userUnits);
    Built("user units");
    Build(m_substanceDb, g_substanceDb);
    Built("substance database");
    Build(m_tqsDb, g_tqsDb);
    Built("program database");
    Build(m_externalPrograms, g_externalPrograms);
    Built("external programs");
    Build(m_settings, g_settings);
    Built("settings");
    Build(m_extensionManager, g_extensionManager);
    Built("extension manager");

    RegisterMessages(6);
    Built("messages 6");

    if (m_traceLogEnd == TraceLogEnd::DeleteRoot)
    {
        m_traceLogHolder = std::make_unique<CTraceLogHolder>();
        Built("trace log holder");
    }

    RegisterMessages(10);
    Built("messages 10");
}

CProcessObjects::~CProcessObjects()
{
    if (m_traceLogHolder)
    {
        Going("trace log holder");
        m_traceLogHolder.reset();
    }
    else
    {
        Going("trace log");
        CTraceLog::GetInstance()->CloseLogFile();
    }

    Going("extension manager");
    Destroy(m_extensionManager, g_extensionManager);
    Going("settings");
    Destroy(m_settings, g_settings);
    Going("external programs");
    Destroy(m_externalPrograms, g_externalPrograms);
    Going("program database");
    Destroy(m_tqsDb, g_tqsDb);
    Going("substance database");
    Destroy(m_substanceDb, g_substanceDb);
    Going("user units");
    Destroy(m_userUnits, g_userUnits);
    Going("document");
    Destroy(m_data, g_data);
    Going("application");
    m_app.reset();
}

void CProcessObjects::Built(const char* object)
{
    if (m_observer)
        m_observer(object, true);
}

void CProcessObjects::Going(const char* object)
{
    if (m_observer)
        m_observer(object, false);
}

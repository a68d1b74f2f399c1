/*
 * Builds the program's shared objects one after another in the constructor and takes them down
 * from the last to the first in the destructor. Three of them are also reachable through the
 * globals defined here; BuildPublished and DestroyPublished are given the owning member and its
 * global as a pair, so the two calls must name the same pair. Built and Going pass each step to
 * the observer, if there is one.
 */
#include "ProcessObjects.h"

#include "ExtensionManager.h"
#include "ExternalProgramList.h"
#include "HartDriverShared.h"
#include "MessageVocabulary.h"
#include "Mirentol32App.h"
#include "ProgramSettings.h"
#include "TraceLog.h"

CExternalProgramList* g_externalPrograms = nullptr;
CProgramSettings* g_settings = nullptr;
CExtensionManager* g_extensionManager = nullptr;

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
    m_dataObjects = std::make_unique<CProgramDataObjects>(m_observer);
    BuildPublished(m_externalPrograms, g_externalPrograms);
    Built("external programs");
    BuildPublished(m_settings, g_settings);
    Built("settings");
    BuildPublished(m_extensionManager, g_extensionManager);
    Built("extension manager");

    RegisterMessages(6);
    Built("messages 6");

    // With CloseFile the holder stays null, which is what the destructor tests to decide how the
    // log ends.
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
    DestroyPublished(m_extensionManager, g_extensionManager);
    Going("settings");
    DestroyPublished(m_settings, g_settings);
    Going("external programs");
    DestroyPublished(m_externalPrograms, g_externalPrograms);
    // Reset by hand: left to the member destructors, the data objects would go after m_app, which
    // the body resets below.
    m_dataObjects.reset();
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

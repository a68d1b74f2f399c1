// The objects the whole calibration program shares (and lends to its plug-ins), built in a fixed
// order before the application's start-up runs and destroyed in reverse after its exit routine:
//
//   1  registered messages of the conversion wizards, the page protocol and the HART link
//   2  the HART modem lock "HartModemAccessMutex" and the polling pause event
//      "CHartDriverBackgroundThread::loopBreakEvent" (created, or opened when another module or
//      process made them first)
//   3  the automation's registered messages
//   4  the trace log: its root and the log file "<program>.log" at the level info (the ".logcfg"
//      file applies); from here on every logger writes to the file
//   5  the application object, g_data, the user units, g_substanceDb, g_tqsDb, the external
//      programs list, g_settings, g_extensionManager
//   6  the main window's registered messages (the thread-dialog list is the dialogs' own)
//   9  the trace-log root's holder
//  10  the auto update's registered messages
//
// (Steps 7 and 8, the renderers' tables and the theme library, and the rest of step 5 and 6 join
// with the parts that own them.)
//
// At the end the holder deletes the trace-log root first: the file gets its end line and nothing
// written later (by the destructors of the objects below, or by plug-ins while they are released)
// reaches it. Then the extension manager releases the plug-ins while the document, the databases
// and the settings that they were lent still exist, then those go, the application object last.
// The HART lock and event are the HART library's and live to the process's end.
#pragma once

#include "ProgramDataObjects.h"

#include <functional>
#include <memory>

class CExtensionManager;
class CExternalProgramList;
class CMirentol32App;
class CProgramSettings;
class CTraceLogHolder;

// The program's own shared objects while they exist (g_data, g_userUnits, g_substanceDb and g_tqsDb
// come with the data objects); null before and after.
extern CExternalProgramList* g_externalPrograms;
extern CProgramSettings* g_settings;
extern CExtensionManager* g_extensionManager;

class CProcessObjects
{
public:
    // How the trace log ends: the program deletes its root (the process ends after it); a test
    // or benchmark that builds the objects several times in one process only closes the file.
    enum class TraceLogEnd
    {
        DeleteRoot,
        CloseFile
    };
    // Told of each object after it was built (true) and before it goes (false), by name.
    using Observer = std::function<void(const char* object, bool built)>;

    explicit CProcessObjects(TraceLogEnd end = TraceLogEnd::DeleteRoot, Observer observer = {});
    ~CProcessObjects();
    CProcessObjects(const CProcessObjects&) = delete;
    CProcessObjects& operator=(const CProcessObjects&) = delete;

    CMirentol32App& App() { return *m_app; }

private:
    void Built(const char* object);
    void Going(const char* object);

    TraceLogEnd m_traceLogEnd;
    Observer m_observer;
    std::unique_ptr<CMirentol32App> m_app;
    std::unique_ptr<CProgramDataObjects> m_dataObjects;
    std::unique_ptr<CExternalProgramList> m_externalPrograms;
    std::unique_ptr<CProgramSettings> m_settings;
    std::unique_ptr<CExtensionManager> m_extensionManager;
    std::unique_ptr<CTraceLogHolder> m_traceLogHolder;
};

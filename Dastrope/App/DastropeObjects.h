// The objects the whole selection program shares, built in a fixed order before the start-up and
// destroyed in reverse after the exit routine: the trace log's file, the application object, the
// calibration document, the user units, the substance database, the program database, the
// selection database, the settings and the three lists of the chosen device families.
#pragma once

#include "ProgramDataObjects.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class CDastropeApp;
class CDastropeSettings;
class CDpxDb;

// One chosen device family: its name in the current language and its Id in the selection
// database.
struct SelectedFamily
{
    QString Name;
    int Id = 0;
};

// The program's own shared objects while they exist (g_data, g_userUnits, g_substanceDb and g_tqsDb
// come with the data objects); null before and after.
extern CDastropeSettings* g_settings;
// The chosen families, refilled when the device page is left; the three lists are parallel.
extern QList<SelectedFamily> g_selectedFamilies;
extern QStringList g_selectedVNumberMasks;
extern QStringList g_selectedTypeIds;
// The device a loaded document names, or that was saved or chosen last (its device-data id; 0 for
// none): the result list selects it and never hides it, in a list of the task it was set for only
// (the results page keeps that task); choosing a row clears it.
extern int g_preselectedDeviceId;

class CDastropeObjects
{
public:
    // openLogFile: the trace log's file "<program>.log" (the program; tests leave it closed).
    // makeApp: the application object (tests hand in one that watches the main dialog).
    using AppFactory = std::function<std::unique_ptr<CDastropeApp>()>;
    explicit CDastropeObjects(bool openLogFile = true, const AppFactory& makeApp = {});
    ~CDastropeObjects();
    CDastropeObjects(const CDastropeObjects&) = delete;
    CDastropeObjects& operator=(const CDastropeObjects&) = delete;

    CDastropeApp& App() { return *m_app; }

private:
    bool m_logFile;
    std::unique_ptr<CDastropeApp> m_app;
    std::unique_ptr<CProgramDataObjects> m_dataObjects;
    std::unique_ptr<CDpxDb> m_dpxDb;
    std::unique_ptr<CDastropeSettings> m_settings;
};

// The start-up and exit of the program on the objects: the exit code.
int RunDastropeApp(CDastropeApp& app);

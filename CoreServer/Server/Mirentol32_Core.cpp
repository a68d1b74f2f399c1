// Mirentol32_Core: the core calculation server. With "-RegServer", "-UnregServer" or "-Service"
// (also after "/", any letter case) it registers or unregisters itself and ends; without a switch
// it opens the program database and serves the class Mirentol32_CoreBase as a local server or, when
// its AppID registration says so and the service manager started it, as a service.
#include "ComActivation.h"
#include "ConsolePrompt.h"
#include "CoreDatabase.h"
#include "CoreLog.h"
#include "CoreRegistration.h"
#include "CoreServiceModule.h"
#include "EventLog.h"
#include "IMirentol32_CoreBase.h"
#include "Mirentol32CoreBase.h"
#include "Mirentol32_CoreVersion.h"
#include "Registry.h"
#include "TraceLog.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

using namespace Mirentol32Core;
using Platform::CRegistry;
using Platform::RegHive;

namespace
{
constexpr int ERROR_FILE_NOT_FOUND = 2;

QString DatabaseErrorText(HRESULT hr)
{
    switch (hr)
    {
    case STG_E_FILENOTFOUND:
        return QStringLiteral("Could not open the Database!\nConfiguration-File not found!");
    case STG_E_INVALIDHEADER:
        return QStringLiteral("Could not open the Database!\nOne of the DataTables has a wrong structure!");
    case DB_E_NOTABLE:
        return QStringLiteral("Could not open the Database!\nA table seems to be missing!");
    case DB_E_PARAMNOTOPTIONAL:
        return QStringLiteral("Could not open the Database!\nTable-Structure is not up to date!");
    case DB_E_ERRORSINCOMMAND:
        return QStringLiteral("Could not open the Database!\nError in SQL-Statement!");
    default:
        return QStringLiteral("Could not open the Database!\nError: %1\nCheck the DB-Configuration file!")
            .arg(static_cast<uint32_t>(hr), 8, 16, QLatin1Char('0'));
    }
}

int Serve(CCoreServiceModule& module, CTraceLogger& logger, bool startedByActivation)
{
    const QString appIdKey = QStringLiteral("AppID\\") + QLatin1String(AppId);
    if (!CRegistry::KeyExists(RegHive::ClassesRoot, QStringLiteral("AppID")))
    {
        logger.Error("%s[%d] could not open registry key CLASSES_ROOT/AppId", TRACE_FILE, __LINE__);
        return ERROR_FILE_NOT_FOUND;
    }
    if (!CRegistry::KeyExists(RegHive::ClassesRoot, appIdKey))
    {
        logger.Error("%s[%d] could not open registry key CLASSES_ROOT/AppId/%s", TRACE_FILE, __LINE__, AppId);
        return ERROR_FILE_NOT_FOUND;
    }
    QString localService;
    module.SetServiceFlag(CRegistry::ReadString(RegHive::ClassesRoot, appIdKey, QStringLiteral("LocalService"), localService));
    module.SetStartedByActivation(startedByActivation);

    logger.Trace("%s[%d] Opening DB...", TRACE_FILE, __LINE__);
    const HRESULT hr = g_CoreDb.OpenCoreDatabase();
    if (FAILED(hr))
    {
        const QString text = DatabaseErrorText(hr);
        logger.Error("%s[%d] Opening DB failed with hr=0x%08x", TRACE_FILE, __LINE__, static_cast<unsigned>(hr));
        logger.Error("%s[%d] Error message: %s", TRACE_FILE, __LINE__, qPrintable(text));
        if (!g_CoreDb.GetErrorText().isEmpty())
            logger.Error("%s[%d] %s", TRACE_FILE, __LINE__, qPrintable(g_CoreDb.GetErrorText()));
        // Nobody would see the box of a service: it has the event only. A server started for a
        // client has no desktop either: the client shows the reason.
        if (!module.IsRunByServiceManager())
        {
            ShowErrorBox(text, QStringLiteral("Mirentol32-Core"));
            if (startedByActivation && !Platform::WriteServerStartFailure(QLatin1String(Clsid), text))
                logger.Error("%s[%d] the reason could not be left for the client", TRACE_FILE, __LINE__);
        }
        Platform::ReportEvent(QStringLiteral("Mirentol32-Core"), Platform::EventType::Error, text);
        return -1;
    }
    logger.Trace("%s[%d] DB opened", TRACE_FILE, __LINE__);
    // The fall-back to the file beside the program serves, but a broken installation is told (the
    // trace log has the line already).
    if (const QString& warning = g_CoreDb.GetWarningText(); !warning.isEmpty())
    {
        std::fprintf(stderr, "Mirentol32_Core: %s\n", qPrintable(warning));
        Platform::ReportEvent(QStringLiteral("Mirentol32-Core"), Platform::EventType::Warning, warning);
    }
    logger.Trace("%s[%d] Starting service", TRACE_FILE, __LINE__);
    module.Start();
    g_CoreDb.Close();
    return module.Status().win32ExitCode;
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    CConsolePrompt consolePrompt;
    Platform::SetDefaultPromptAnswerer(&consolePrompt);
    CTraceLogHolder traceLogHolder;
    CTraceLog::GetInstance()->OpenDefaultLogFile(nullptr, LOG_INFO);
    CTraceLogger logger = CoreLogger("Mirentol32_Core");

    int exitCode = 0;
    {
        CCoreServiceModule module;
        module.Init([] { return CreateMirentol32CoreBase(); });
        logger.Trace("%s[%d] Starting Mirentol32-Core %s", TRACE_FILE, __LINE__, MIRENTOL32_CORE_VERSION_TEXT);

        // The command line as the system would hand it over: the words after the program's name.
        QStringList words;
        for (int i = 1; i < argc; ++i)
            words << QString::fromLocal8Bit(argv[i]);
        const QString commandLine = words.join(QLatin1Char(' '));
        switch (CoreRegistration::ParseSwitch(commandLine))
        {
        case CoreRegistration::Switch::UnregServer:
            logger.Trace("%s[%d] executing 'UnregServer'", TRACE_FILE, __LINE__);
            exitCode = module.UnregisterServer();
            break;
        case CoreRegistration::Switch::RegServer:
            logger.Trace("%s[%d] executing 'RegServer'", TRACE_FILE, __LINE__);
            exitCode = module.RegisterAppId(false);
            break;
        case CoreRegistration::Switch::Service:
            logger.Trace("%s[%d] executing 'Service'", TRACE_FILE, __LINE__);
            exitCode = module.RegisterAppId(true);
            break;
        case CoreRegistration::Switch::None:
            exitCode = Serve(module, logger, words.contains(QStringLiteral("-Embedding"), Qt::CaseInsensitive));
            break;
        }
    }
    CTraceLog::GetInstance()->CloseLogFile();
    Platform::SetDefaultPromptAnswerer(nullptr);
    return exitCode;
}

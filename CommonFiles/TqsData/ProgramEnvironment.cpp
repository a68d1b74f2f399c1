/*
 * Answers questions about the running program from its application object, or from the executable
 * when there is none, and passes messages to the process's prompt.
 */
#include "ProgramEnvironment.h"

#include "FileVersion.h"
#include "ModuleResources.h"
#include "ProgramInfo.h"
#include "Prompt.h"
#include "WinAppEx.h"

// The module's application object answers; without one (tests, tools) the executable does.

QString ProgramFolder()
{
    const QString folder = GetAppFolder();
    return folder.isEmpty() ? Platform::ExecutableFolder() : folder;
}

QString ProgramText(int id)
{
    if (GetAppEx())
        return GetAppString(id);
    // Opened on the first call without an application object and then kept for later calls. A
    // missing id gives an empty text.
    static const Platform::CModuleResources resources(Platform::ExecutableBaseName());
    QString text;
    return resources.LoadString(id, text) ? text : QString();
}

QString ProgramVersionText()
{
    if (const CWinAppEx* app = GetAppEx())
        return app->GetFileVersion();
    const Platform::FileVersionParts v = Platform::ExecutableVersion();
    return QStringLiteral("%1.%2.%3.%4").arg(v.major).arg(v.minor).arg(v.build).arg(v.revision);
}

void ShowProgramMessage(const QString& text, const QString& caption, uint32_t style)
{
    Platform::PromptRequest request;
    request.text = text;
    request.caption = caption;
    request.style = style;
    Platform::Prompt(request);
}

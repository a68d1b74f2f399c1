#include "ProgramEnvironment.h"

#include "FileVersion.h"
#include "ModuleResources.h"
#include "ProgramInfo.h"

QString ProgramFolder()
{
    return Platform::ExecutableFolder();
}

QString ProgramText(int id)
{
    static const Platform::CModuleResources resources(Platform::ExecutableBaseName());
    QString text;
    return resources.LoadString(id, text) ? text : QString();
}

QString ProgramVersionText()
{
    const Platform::FileVersionParts v = Platform::ExecutableVersion();
    return QStringLiteral("%1.%2.%3.%4").arg(v.major).arg(v.minor).arg(v.build).arg(v.revision);
}

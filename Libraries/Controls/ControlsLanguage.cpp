#include "ControlsLanguage.h"

#include "ProgramInfo.h"

#include <QMutex>
#include <QMutexLocker>

namespace Controls
{
namespace
{
QMutex g_languageMutex;
QString g_language;
} // namespace

QString GetLanguage()
{
    QMutexLocker lock(&g_languageMutex);
    if (!g_language.isEmpty())
        return g_language;
    return Platform::UserLanguageName() == QLatin1String("german") ? QStringLiteral("de") : QStringLiteral("en");
}

void SetLanguage(const QString& code)
{
    QMutexLocker lock(&g_languageMutex);
    g_language = code.trimmed().toLower();
}
} // namespace Controls

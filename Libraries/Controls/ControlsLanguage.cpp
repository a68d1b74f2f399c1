/*
 * Picks the language from the code set here, else the application's, else the user's; a mutex
 * guards the set code.
 */
#include "ControlsLanguage.h"

#include "ProgramInfo.h"
#include "WinAppEx.h"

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
    if (GetAppEx())
        return GetAppLanguage().left(2).toLower();
    return Platform::UserLanguageName() == QLatin1String("german") ? QStringLiteral("de") : QStringLiteral("en");
}

QLocale GetLocale()
{
    const CWinAppEx* app = GetAppEx();
    return app ? app->GetLocale() : QLocale();
}

void SetLanguage(const QString& code)
{
    QMutexLocker lock(&g_languageMutex);
    // A code of blanks becomes empty, which returns GetLanguage to the application's language.
    g_language = code.trimmed().toLower();
}
} // namespace Controls

/*
 * Keeps one shared set of text ids, replaceable as a whole, and fetches texts through the
 * application object.
 */
#include "HartTextIds.h"

#include "WinAppEx.h"

namespace
{
HartTextIds g_hartTextIds;
}

const HartTextIds& GetHartTextIds() { return g_hartTextIds; }

void SetHartTextIds(const HartTextIds& ids) { g_hartTextIds = ids; }

QString HartText(int id)
{
    const CWinAppEx* app = GetAppEx();
    return app ? app->GetString(id) : QStringLiteral("?");
}

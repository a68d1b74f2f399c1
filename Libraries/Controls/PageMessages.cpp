/*
 * Supplies the message ids for driving dialog pages. A function registers its name on its first
 * call and keeps the id in a local static, so later calls return the stored id; C++ runs that
 * initialisation once even when threads race.
 */
#include "PageMessages.h"

#include "RegisteredMessages.h"

namespace PageMessage
{
UINT Leave()
{
    static const UINT id = Platform::RegisterWindowMessage(QStringLiteral("DIALOG_PAGE_LEAVE"));
    return id;
}

UINT Enter()
{
    static const UINT id = Platform::RegisterWindowMessage(QStringLiteral("DIALOG_PAGE_ENTER"));
    return id;
}

UINT BeforeDataLoaded()
{
    static const UINT id = Platform::RegisterWindowMessage(QStringLiteral("DIALOG_BEFORE_DATA_LOADED"));
    return id;
}

UINT AfterDataLoaded()
{
    static const UINT id = Platform::RegisterWindowMessage(QStringLiteral("DIALOG_AFTER_DATA_LOADED"));
    return id;
}

UINT DataNew()
{
    static const UINT id = Platform::RegisterWindowMessage(QStringLiteral("DIALOG_DATA_NEW"));
    return id;
}
} // namespace PageMessage

// Ids of the registered messages with which a container drives its pages. The same name gives the
// same id in the host and in every plug-in.
#pragma once

#include "WinTypes.h"

namespace PageMessage
{
UINT Leave();          // "DIALOG_PAGE_LEAVE"
UINT Enter();          // "DIALOG_PAGE_ENTER"
UINT BeforeDataLoaded(); // "DIALOG_BEFORE_DATA_LOADED"
UINT AfterDataLoaded();  // "DIALOG_AFTER_DATA_LOADED"
UINT DataNew();        // "DIALOG_DATA_NEW"
} // namespace PageMessage

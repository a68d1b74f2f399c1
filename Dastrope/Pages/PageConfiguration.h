// The configuration page of the selection program's main dialog: the program's settings. Its content joins
// later; until then it is an empty page of the workflow.
#pragma once

#include "DastropePage.h"

class CPageConfiguration : public CDastropePage
{
    Q_OBJECT

public:
    explicit CPageConfiguration(QWidget* parent = nullptr);
};

// The results page of the selection program's main dialog: the rated result list of the chosen families. Its content joins
// later; until then it is an empty page of the workflow.
#pragma once

#include "DastropePage.h"

class CPageResults : public CDastropePage
{
    Q_OBJECT

public:
    explicit CPageResults(QWidget* parent = nullptr);
};

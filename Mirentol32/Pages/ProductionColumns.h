// The calibration program's own side of the column widths where texts are typed (the widths, and
// the edits that both programs limit, in ProductionColumnLimits.h): the grid's cells, and the user
// units whose names the database keeps.
#pragma once

#include "ProductionColumnLimits.h"

#include <QString>
#include <QStringList>

class CGridCell;
class CUserUnitList;
class QWidget;

namespace ProductionColumns
{
// Typing (and pasting) into the grid cell stops at the column's width.
void LimitTyping(CGridCell* cell, Column column);

// The characters a user unit's name may have, its "* " included: what the database keeps of a
// value's unit.
CTqsProductionDb::TextWidth UserUnitNameWidth();
// The names of the list's units that the database cannot keep (typed before names were limited).
QStringList UserUnitsTooLong(const CUserUnitList& units);
// After the list was read: says which units the database cannot keep; nothing when all fit.
void TellUserUnitsTooLong(QWidget* owner, const CUserUnitList& units);
} // namespace ProductionColumns

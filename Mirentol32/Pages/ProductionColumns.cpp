/*
 * Ties typed text to the widths the database keeps: a grid cell gets its column's typing limit,
 * and a list of user units is checked for names over the unit name's width, the warning showing
 * that same limit beside the names found.
 */
#include "ProductionColumns.h"

#include "FillText.h"
#include "GridCell.h"
#include "Resource.h"
#include "UserUnitList.h"
#include "WinAppEx.h"
#include "XMessageBox.h"

namespace
{
constexpr int IDS_USER_UNITS_TOO_LONG = 4597;
} // namespace

namespace ProductionColumns
{
void LimitTyping(CGridCell* cell, Column column)
{
    if (cell)
        cell->SetTypingLimit(Limit(column));
}

CTqsProductionDb::TextWidth UserUnitNameWidth()
{
    CTqsProductionDb::TextWidth width = Width(UnitName);
    // A width of zero or less counts as 16, so the check compares with a positive limit.
    if (width.limit <= 0)
        width.limit = 16;
    return width;
}

QStringList UserUnitsTooLong(const CUserUnitList& units)
{
    const CTqsProductionDb::TextWidth width = UserUnitNameWidth();
    QStringList names;
    for (int i = 0; i < units.GetCount(); ++i)
    {
        const QString name = units.GetUnit(i).UnitName;
        // A name exactly at the limit fits: with 16, length 17 is listed. Duplicates are listed
        // once.
        if (CTqsProductionDb::TextLength(name, width) > width.limit && !names.contains(name))
            names << name;
    }
    return names;
}

void TellUserUnitsTooLong(QWidget* owner, const CUserUnitList& units)
{
    const QStringList names = UserUnitsTooLong(units);
    if (names.isEmpty())
        return;
    XMessageBox(owner,
                FillText(GetAppString(IDS_USER_UNITS_TOO_LONG),
                         {QString::number(UserUnitNameWidth().limit), names.join(QLatin1Char('\n'))}),
                GetAppString(::IDS_PROGRAM_NAME) + QStringLiteral(": ") + GetAppString(::IDS_WARNING),
                MB_OK | MB_ICONWARNING);
}
} // namespace ProductionColumns

/*
 * Turns a schema column into a typing limit for an edit: the width is looked up by table and
 * column name, then paired with a function that counts a text by that same width.
 */
#include "ProductionColumnLimits.h"

#include "SubstanceDlgHelper.h"

namespace ProductionColumns
{
CTqsProductionDb::TextWidth Width(Column column)
{
    return CTqsProductionDb::SchemaTextWidth(QLatin1String(column.table), QLatin1String(column.column));
}

TypingLimit Limit(Column column)
{
    const CTqsProductionDb::TextWidth width = Width(column);
    // The width is captured by value, so the function stays valid after this call.
    return {width.limit, [width](const QString& text) { return CTqsProductionDb::TextLength(text, width); }};
}

void LimitTyping(CNumericEdit* edit, Column column)
{
    if (edit)
        edit->SetTypingLimit(Limit(column));
}

void LimitSubstanceTyping(const CSubstanceDlgHelper& controls)
{
    LimitTyping(qobject_cast<CNumericEdit*>(controls.GetControl(CSubstanceDlgHelper::NAME)), SubstanceName);
    LimitTyping(qobject_cast<CNumericEdit*>(controls.GetControl(CSubstanceDlgHelper::FORMULA)), SubstanceFormula);
}
} // namespace ProductionColumns

// The fields whose text goes into a text column of the production database stop at that column's
// width where the text is typed, so that "Speichern" never refuses what the operator was allowed to
// type. The width is the one of the program's schema, the one the calibration program's save checks
// every text against: the calibration program's fields and the selection program's, whose document
// the calibration program takes over and saves, stop at the same widths. A text that the program
// itself puts into such a field (a loaded record) is shown whole.
#pragma once

#include "NumericEdit.h"
#include "TqsProductionDb.h"

class CSubstanceDlgHelper;

namespace ProductionColumns
{
struct Column
{
    const char* table;
    const char* column;
};
inline constexpr Column SubstanceName{"tqs_orders_physical_data", "SubstanceName"};
inline constexpr Column SubstanceFormula{"tqs_orders_physical_data", "SubstanceFormula"};
inline constexpr Column CalculationName{"tqs_orders_calculations", "CalculationName"};
inline constexpr Column ScaleVariableValue{"tqs_scales_variables", "VariableValue"};
inline constexpr Column UnitName{"tqs_orders_physical_values", "UnitName"};
inline constexpr Column TagNo{"tqs_devices", "TagNo"};

// The column's width in the program's schema (limit 0 when the schema lacks it).
CTqsProductionDb::TextWidth Width(Column column);
// Typing stops at the column's width, counted as the column counts a text.
TypingLimit Limit(Column column);

// Typing (and pasting) into the edit stops at the column's width.
void LimitTyping(CNumericEdit* edit, Column column);
// The name and formula edits of the substance controls.
void LimitSubstanceTyping(const CSubstanceDlgHelper& controls);
} // namespace ProductionColumns

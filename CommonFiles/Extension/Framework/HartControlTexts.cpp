/*
 * Resets a record to one common value text and the normal state.
 */
#include "HartControlTexts.h"

void CHartControlTexts::SetAll(const QString& text)
{
    readValue = text;
    writtenValue = text;
    auxText = text;
    auxValue = text;
    dataKey.clear();
    stateText.clear();
    state = StateNormal;
}

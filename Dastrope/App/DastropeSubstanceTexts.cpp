/*
 * Translates text ids of the shared substance dialogs into ids of this program's string table and
 * fetches the strings. Installing hands the look-up to the dialogs as their text source, so it has
 * to happen before they ask for texts meant to come from this table.
 */
#include "DastropeSubstanceTexts.h"

#include "Resource.h"
#include "SubstanceControls.h"
#include "WinAppEx.h"

namespace
{
struct DastropeTextPair
{
    int substanceId;
    int dastropeId;
};

// The texts this program numbers itself; every other id of the substance dialogs is found under
// its own number plus IDS_SUBSTANCE_TEXT_BASE.
constexpr DastropeTextPair kDastropeSubstanceTexts[] = {
    {SubstanceUi::IDS_PROGRAM_NAME, Dastrope::IDS_PROGRAM_NAME},
    {SubstanceUi::IDS_ERROR, Dastrope::IDS_ERROR},
    {SubstanceUi::IDS_WARNING, Dastrope::IDS_WARNING},
    {SubstanceUi::IDS_LIQUID, 161},
    {SubstanceUi::IDS_GAS, 162},
    {SubstanceUi::IDS_LIQUID_STANDARD, 163},
    {SubstanceUi::IDS_GAS_STANDARD, 164},
    {SubstanceUi::IDS_GAUGE, 157},
    {SubstanceUi::IDS_ABSOLUTE, 158},
    {SubstanceUi::IDS_BELOW_ATMOSPHERE, 143},
    {SubstanceUi::IDS_DENSITY_NORMAL, 165},
    {SubstanceUi::IDS_DENSITY_OPERATING, 166},
    {SubstanceUi::IDS_MASS_FLOW, 167},
    {SubstanceUi::IDS_VOLUME_FLOW, 168},
    {SubstanceUi::IDS_FLOW_NORMAL, 169},
    {SubstanceUi::IDS_FLOW_OPERATING, 170},
    {SubstanceUi::IDS_TABLE_FAILED, Dastrope::IDS_TABLE_FAILED},
    {SubstanceUi::IDS_COMPRESSIBILITY_RANGE, Dastrope::IDS_COMPRESSIBILITY_RANGE},
    {SubstanceUi::IDS_DENSITY_AGGREGATE, Dastrope::IDS_DENSITY_AGGREGATE},
};
} // namespace

QString DastropeSubstanceText(int substanceTextId)
{
    // An id n without a pair becomes the base plus n, while IDS_LIQUID becomes 161 with no base
    // added.
    int id = Dastrope::IDS_SUBSTANCE_TEXT_BASE + substanceTextId;
    // The loop runs to the end, so of two pairs with the same substance id the later would win.
    for (const DastropeTextPair& pair : kDastropeSubstanceTexts)
        if (pair.substanceId == substanceTextId)
            id = pair.dastropeId;
    return GetAppString(id);
}

void InstallDastropeSubstanceTexts() { SubstanceUi::SetTextSource(&DastropeSubstanceText); }

// The shared substance dialogs and controls number their texts as the calibration program does;
// this program's string table numbers them otherwise. The look-up below answers their ids from
// this program's table.
#pragma once

#include <QString>

// This program's text for an id of the substance dialogs.
QString DastropeSubstanceText(int substanceTextId);
// Makes the substance dialogs use DastropeSubstanceText.
void InstallDastropeSubstanceTexts();

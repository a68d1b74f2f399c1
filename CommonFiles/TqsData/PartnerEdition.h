// The partner edition: the same programs under a partner firm's name. One flag per module, decided
// at start-up from the markers in the program folder, makes the texts show the partner firm's name
// where they would show the maker's ("TERVAN"). The calibration program and the selection program
// decide it with DetectPartnerEdition; a plug-in takes the host's flag through its extension.
#pragma once

#include <QString>

// The partner firm's company name, which takes the maker's place in the partner edition.
extern const char* const kPartnerCompanyName;
// The marker file whose mere presence in the program folder marks the partner edition.
extern const char* const kPartnerMarkerFile;

// Decides the edition from the program folder (with or without a trailing "/"): the package word
// "hadrel" (any letter case) anywhere in the "packages" attribute of autoupdate/settings in
// "AutoUpdate.xml", or else the marker file. A package list of exactly "all" (any letter case) is
// rewritten to "tqs,dpx" and the file replaced atomically. A missing, unreadable or malformed
// "AutoUpdate.xml" leaves the decision to the marker file; a failed rewrite is logged only.
bool DetectPartnerEdition(const QString& programFolder);

// The module's flag, read by the texts below; off until set.
void SetPartnerEdition(bool partner);
bool IsPartnerEdition();

// The text with every "TERVAN" (exact letter case) replaced by the partner firm's company name in
// the partner edition; unchanged otherwise.
QString ApplyPartnerName(const QString& text);

// The core's error text of a code (GetCoreErrorText; empty outside 0 to 25) and the texts of all set
// warning bits, one a line (GetCoreWarningText), with the partner firm's name in the partner
// edition.
QString GetBrandedCoreErrorText(int code, const QString& language);
QString GetBrandedCoreWarningText(unsigned int warnings, const QString& language);

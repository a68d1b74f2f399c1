// Texts of the calculation core's error codes and warning bits in German, English and French.
// The language code is compared exactly with "de", "en" and "fr"; any other code gives English.
#pragma once

#include <QString>

// Error text of a code 0 to 25; a null text for any other code.
QString GetCoreErrorText(int code, const QString& language);
// Texts of all set warning bits 0x001 to 0x200 in ascending order, one a line (joined by a line
// feed); empty when none of them is set. Higher bits are ignored.
QString GetCoreWarningText(unsigned int warnings, const QString& language);
// Text of one warning: 0 gives the "no warning" text, a positive value the text of its highest set
// bit; a null text for a negative value or a bit above 0x200.
QString GetCoreWarningBitText(int warning, const QString& language);

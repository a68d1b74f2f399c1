// Colours of the HTML text: the "#rrggbb" rule that the text renderer and the skins share, and the
// colour of links.
#pragma once

#include "WinTypes.h"

#include <QString>

// "#rrggbb": leading "#" and blanks and trailing white space are removed and the rest is read in
// either letter case; exactly six characters give red, green and blue from three hexadecimal pairs
// (a character that is no hexadecimal digit counts as 0). Any other length gives black (0).
COLORREF ParseHtmlColor(const QString& text);

// The link colour: the value "Anchor Color" ("red,green,blue", decimal) under HKEY_CURRENT_USER
// "Software\Microsoft\Internet Explorer\Settings"; RGB(255, 0, 255) when it is missing, longer than
// 63 characters or has fewer than two commas.
COLORREF GetLinkColor();

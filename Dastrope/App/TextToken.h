// Splitting the lists the selection database keeps in one text ("VX72*;VX75*", "5;6", "VX72/VX75").
#pragma once

#include <QString>

// Token number index (from 0) of the text, where any one of the separator characters ends a token:
// true with the token when it exists and is not empty; false with an empty token when the text has
// fewer separators or the token is empty.
bool GetToken(const QString& text, QString& token, int index, const QString& separators);

// The leading integer of a text, as the C library's atoi reads it: optional blanks, an optional sign,
// then digits up to the first other character; 0 without digits; saturated at the limits of int.
#pragma once

#include <QString>

int ParseLeadingInt(const QString& text);

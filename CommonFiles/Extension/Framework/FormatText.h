// Message texts from string tables carry printf conversions ("%s", "%d", "%.01f"). They are
// filled here with texts the caller has already formatted, one argument per conversion in order,
// so that a translated text can never make the program read arguments it was not given.
#pragma once

#include <QString>
#include <QStringList>

// Each conversion takes the next argument ("%%" gives "%"); conversions beyond the arguments
// become empty.
QString FormatText(const QString& format, const QStringList& arguments);

// The leading decimal integer of a text after blanks, with an optional sign, as the C library's
// atoi reads it: 0 when the text starts with no number.
int TextToInt(const QString& text);

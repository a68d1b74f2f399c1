// Numbers in the document's files and database columns. Writing keeps every double exactly: the
// shortest decimal text that reads back as the same double, with a point as decimal separator and at
// least one decimal digit for whole numbers ("20.0", "0.0181", "1e-12"), so readers that take the
// leading number of a text (the older programs) read the same values. Reading accepts that form and
// the older fixed form with up to ten decimals alike.
#pragma once

#include <QByteArray>

// The shortest exact text of a finite value; "0.0" for an infinity or a NaN, which never belong in
// a file.
QByteArray FormatFileNumber(double value);
// The same text into a buffer of at least kFileNumberBufferSize characters (not terminated);
// returns its length.
constexpr int kFileNumberBufferSize = 32;
int FormatFileNumber(double value, char* buffer);

// The whole text as a finite number: optional blanks, an optional sign, a decimal number with
// optional exponent, optional blanks. False (value unchanged) for anything else, also for a number
// beyond the range of a double.
bool ParseFileNumber(const char* text, double& value);

// The whole text as a decimal integer within [minimum, maximum], with optional blanks and sign.
// False (value unchanged) for anything else.
bool ParseFileInt(const char* text, long long minimum, long long maximum, long long& value);

// The leading integer of a text as the C library's atoi reads it (blanks, sign, digits; saturated at
// the limits of int); 0 without digits. False when there are no digits.
bool LeadingFileInt(const char* text, int& value);

// The leading decimal number of a text as the C library's atof reads it in the C locale; 0.0 without
// one. False when the text does not start with a number.
bool LeadingFileNumber(const char* text, double& value);

// Building one trace-log line: the printf check of a message format and the expansion of the line
// format ("$DATE\t$TIME\t[$LEVEL]\t$MESSAGE"). A token is "$" and capital letters; the character
// that ends a token is copied ("$$" gives "$", "$date" gives "date"); unknown tokens give their
// letters.
#pragma once

#include <cstddef>
#include <string>

class QString;

struct TraceLineFields
{
    int level;
    int line;          // below 0: none
    const char* file;  // may be null
    const char* logger; // may be null
    const char* message;
};

// True when every conversion of the format is one printf knows and none writes through a pointer
// ("%n").
bool IsSafePrintfFormat(const char* format);

// Expands the line format into out (capacity bytes, always terminated, cut when longer); returns
// the length written.
size_t ExpandLineFormat(char* out, size_t capacity, const char* format, const TraceLineFields& fields);

// A Qt date and time format ("dd.MM.yy HH:mm") as a strftime pattern ("%d.%m.%y %H:%M"); month
// and day names come out in English, as the C locale is never switched.
std::string StrftimePattern(const QString& format);

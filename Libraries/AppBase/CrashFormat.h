// printf-style formatting for the crash report. It takes no lock, uses no heap and no locale, so it
// may run inside a signal handler of a damaged process. It knows the conversions the report uses:
// d i u x X s c % with the flags "-" and "0", a width, a precision for s ("%.*s" included) and the
// length modifiers hh h l ll z.
#pragma once

#include <cstdarg>
#include <cstddef>

// Formats into out (size bytes, always terminated when size is not 0); a longer text is cut.
// Returns the number of characters written, without the terminator.
size_t CrashFormatV(char* out, size_t size, const char* format, va_list args);
size_t CrashFormat(char* out, size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));

// Copies text into out (capacity bytes), cut to capacity - 1 characters; a null text gives "".
void CrashCopyText(char* out, size_t capacity, const char* text);

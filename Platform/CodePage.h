// The Windows Western code page (1252) of older files: text written by earlier installations or
// edited by hand may come in it. Files the system writes are UTF-8; legacy text is converted on
// reading, at the edge.
#pragma once

#include "PlatformExport.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace Platform
{
// Decodes Windows-1252 bytes (the five unassigned codes map to the same C1 control code).
PLATFORM_EXPORT QString DecodeWindows1252(const QByteArray& bytes);
// Encodes text as Windows-1252 bytes; a character the code page lacks becomes '?'.
PLATFORM_EXPORT QByteArray EncodeWindows1252(const QString& text);
// True when the bytes are well-formed UTF-8.
PLATFORM_EXPORT bool IsValidUtf8(const QByteArray& bytes);
// UTF-8 bytes as they are; anything else read as Windows-1252 and returned as UTF-8.
PLATFORM_EXPORT QByteArray LegacyTextToUtf8(const QByteArray& bytes);
// Decodes UTF-8 bytes character by character: a byte order mark at the start is the character
// U+FEFF there as anywhere else (QString::fromUtf8 drops it), so that a value read back is the value
// written. Bytes that are not UTF-8 read as U+FFFD. Every reader of a stored value (an XML
// attribute or text, a registry value) decodes it so.
PLATFORM_EXPORT QString DecodeUtf8(QByteArrayView bytes);
PLATFORM_EXPORT QString DecodeUtf8(const QByteArray& bytes);
// The same for a zero-terminated text; none gives the empty text.
PLATFORM_EXPORT QString DecodeUtf8(const char* text);
} // namespace Platform

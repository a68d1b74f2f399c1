// Parsing XML text from files, resources and peers with TinyXML.
#pragma once

#include "PlatformExport.h"

#include <QByteArray>

class TiXmlDocument;

namespace Platform
{
// Parses UTF-8 text into the document; true when it parsed without error. TinyXML trusts the
// length a UTF-8 lead byte announces and steps over the end of a text that stops inside such a
// sequence, so the text is parsed from a copy with a few terminating zero bytes to spare.
PLATFORM_EXPORT bool ParseXmlText(TiXmlDocument& document, const QByteArray& text);
} // namespace Platform

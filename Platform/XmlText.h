// Parsing XML text from files, resources and peers with TinyXML.
//
// TinyXML descends one stack frame per element level and its cost grows with the square of the
// depth: a text of a few hundred kilobytes nested 100,000 levels deep would overflow the stack.
// No file of the system nests more than a dozen levels, so a text nested deeper than MaxXmlDepth
// is refused before it is parsed.
#pragma once

#include "PlatformExport.h"

#include <QByteArray>
#include <QString>

class TiXmlDocument;
class TiXmlElement;

namespace Platform
{
// The deepest element nesting a text may have.
constexpr int MaxXmlDepth = 256;

// Parses UTF-8 text into the document; true when it parsed without error. Text content keeps its
// blanks exactly (leading, trailing and runs of them); only a text of blanks alone between
// elements is dropped. Bytes that are not UTF-8 are read as U+FFFD. A text nested deeper than
// MaxXmlDepth is not parsed: the document then reports the error TIXML_ERROR_PARSING_ELEMENT.
PLATFORM_EXPORT bool ParseXmlText(TiXmlDocument& document, const QByteArray& text);
// The same; on failure why (when given) says what is wrong with the text, for a sentence that names
// it first: "is nested deeper than 256 elements (line 12): not read" or "is not valid XML: <parser's
// description> (line 3, column 7)". The document's own description of a text nested too deep is
// only the parser's generic one: readers that report the fault take it from here.
PLATFORM_EXPORT bool ParseXmlText(TiXmlDocument& document, const QByteArray& text, QString* why);
// The same, naming source (the file or resource the text came from): "'<source>' is nested deeper
// than 256 elements (line 12): not read" or "'<source>' is not valid XML: ... (line 3, column 7)".
PLATFORM_EXPORT bool ParseXmlText(TiXmlDocument& document, const QByteArray& text, const QString& source,
                                  QString* error);

// How deep the elements of the text nest for the parser (0 for a text without elements, 1 for
// one element, empty or not), counted no further than limit + 1; line (when given) gets the line
// of the element with which the count passed limit. The text is read as the parser reads it:
// markup in comments, CDATA sections, unknown markup, declarations, attribute values and text
// counts only where the parser takes it for markup, and the count ends where the parser stops.
PLATFORM_EXPORT int XmlNestingDepth(const QByteArray& text, int limit = MaxXmlDepth, int* line = nullptr);

// The value of an element's attribute as it was written, every character as it stands (DecodeUtf8:
// a leading byte order mark too); the empty text when there is no element or no such attribute.
// Element texts are read with DecodeUtf8 of the element's text.
PLATFORM_EXPORT QString XmlAttributeText(const TiXmlElement* element, const char* name);
} // namespace Platform

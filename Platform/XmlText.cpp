#include "XmlText.h"

#include <tinyxml.h>

namespace Platform
{
bool ParseXmlText(TiXmlDocument& document, const QByteArray& text)
{
    // The longest UTF-8 sequence is four bytes; more zeros than that stop every step beyond.
    constexpr qsizetype kSpareZeros = 8;
    QByteArray padded;
    padded.reserve(text.size() + kSpareZeros);
    padded.append(text);
    padded.append(kSpareZeros, '\0');
    document.Parse(padded.constData(), nullptr, TIXML_ENCODING_UTF8);
    return !document.Error();
}
} // namespace Platform

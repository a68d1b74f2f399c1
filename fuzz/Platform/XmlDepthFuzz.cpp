// The depth the checked parser counts before it parses is the depth the parser itself reaches, for
// any bytes: a text the count finds shallow must not nest deeper in the parser.
#include "XmlText.h"

#include <QByteArray>

#include <tinyxml.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace
{
int ElementDepth(const TiXmlNode& node)
{
    int deepest = 0;
    for (const TiXmlNode* child = node.FirstChild(); child; child = child->NextSibling())
        deepest = std::max(deepest, ElementDepth(*child) + (child->ToElement() ? 1 : 0));
    return deepest;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Inputs stay short (a few thousand levels at most): the parser may descend them.
    const QByteArray text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    // The parser steps over the bytes a UTF-8 lead byte announces: zeros to spare stop it.
    const QByteArray padded = text + QByteArray(8, '\0');
    TiXmlBase::SetCondenseWhiteSpace(false);
    TiXmlDocument document;
    document.Parse(padded.constData(), nullptr, TIXML_ENCODING_UTF8);
    const int parsed = ElementDepth(document);
    const int counted = Platform::XmlNestingDepth(text, 1 << 20);
    if (counted != parsed)
    {
        std::fprintf(stderr, "the parser nests %d deep, the count says %d\n", parsed, counted);
        std::abort();
    }
    return 0;
}

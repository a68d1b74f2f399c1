// Translation XML from outside: reading it and looking texts up must never fail.
#include "Translator.h"
#include "XmlText.h"

#include <QByteArray>

#include <cstdint>
#include <tinyxml.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray xml(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    TiXmlDocument document;
    if (!Platform::ParseXmlText(document, xml))
        return 0;
    // One translator serves every input of the process, so each parse meets whatever state the
    // earlier inputs left in it.
    static CTranslator translator;
    // The input's length picks the flag: 10 bytes pass false, 11 pass true.
    translator.ParseXml(document, size % 2);
    translator.SetDefaultLanguage(QStringLiteral("de"));
    for (int id : {0, 1, 160, 1544})
        translator.GetString(id, QStringLiteral("en"));
    translator.TranslateText(QStringLiteral("Durchfluss"));
    return 0;
}

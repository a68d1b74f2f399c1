/*
 * Reads colours from text in two forms: six hexadecimal digits, as markup writes them, and three
 * decimal numbers separated by commas, as the registry holds the link colour. Neither function
 * reports an error; input that can't be used gives a fixed colour instead.
 */
#include "HtmlColor.h"

#include "LeadingInt.h"
#include "Registry.h"

#include <QStringList>

namespace
{
int HexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return 0;
}
} // namespace

COLORREF ParseHtmlColor(const QString& text)
{
    int begin = 0;
    while (begin < text.size() && (text[begin] == QLatin1Char('#') || text[begin] == QLatin1Char(' ')))
        ++begin;
    int end = text.size();
    while (end > begin && text[end - 1].isSpace())
        --end;
    // The length counts after trimming: "#ff8000" leaves six characters and goes on, "#fff" leaves
    // three and gives black.
    if (end - begin != 6)
        return 0;
    int bytes[3];
    // For "ff8000" the pairs give 15 * 16 + 15 = 255, 8 * 16 + 0 = 128 and 0.
    for (int i = 0; i < 3; ++i)
        bytes[i] = HexDigit(text[begin + 2 * i]) * 16 + HexDigit(text[begin + 2 * i + 1]);
    return RGB(bytes[0], bytes[1], bytes[2]);
}

COLORREF GetLinkColor()
{
    constexpr COLORREF kDefault = RGB(255, 0, 255);
    QString value;
    if (!Platform::CRegistry::ReadString(Platform::RegHive::CurrentUser,
                                         QStringLiteral("Software\\Microsoft\\Internet Explorer\\Settings"),
                                         QStringLiteral("Anchor Color"), value))
        return kDefault;
    // The value is read into a buffer of 64 bytes: a longer one cannot be read.
    if (value.toLocal8Bit().size() >= 64)
        return kDefault;
    const QStringList parts = value.split(QLatin1Char(','));
    if (parts.size() < 3)
        return kDefault;
    return RGB(ParseLeadingInt(parts[0]), ParseLeadingInt(parts[1]), ParseLeadingInt(parts[2]));
}

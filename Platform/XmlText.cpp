#include "XmlText.h"

#include <tinyxml.h>

#include <cstring>

namespace Platform
{
namespace
{
// Where a construct that nests nothing ends: just after its terminator, or the end of the text.
const char* SkipPast(const char* p, const char* end, const char* terminator, int& line)
{
    const size_t length = std::strlen(terminator);
    for (; p < end; ++p)
    {
        if (static_cast<size_t>(end - p) >= length && std::memcmp(p, terminator, length) == 0)
            return p + length;
        if (*p == '\n')
            ++line;
    }
    return end;
}

bool StartsWith(const char* p, const char* end, const char* prefix)
{
    const size_t length = std::strlen(prefix);
    return static_cast<size_t>(end - p) >= length && std::memcmp(p, prefix, length) == 0;
}

// The parser's test for the first character of an element name: a letter, "_" or any byte of a
// multi-byte UTF-8 sequence.
bool StartsElementName(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c >= 127;
}
} // namespace

int XmlNestingDepth(const QByteArray& text, int limit, int* line)
{
    const char* p = text.constData();
    const char* const end = p + text.size();
    int depth = 0;
    int deepest = 0;
    int current = 1;
    while (p < end)
    {
        const char c = *p++;
        if (c == '\n')
            ++current;
        if (c != '<')
            continue;
        // The same order of tests as the parser's: declaration or unknown, comment, CDATA,
        // other "<!" constructs, element, end tag.
        if (StartsWith(p, end, "!--"))
            p = SkipPast(p + 3, end, "-->", current);
        else if (StartsWith(p, end, "![CDATA["))
            p = SkipPast(p + 8, end, "]]>", current);
        else if (p < end && (*p == '?' || *p == '!'))
            p = SkipPast(p, end, ">", current);
        else if (p < end && *p == '/')
        {
            p = SkipPast(p, end, ">", current);
            if (depth > 0)
                --depth;
        }
        else if (p < end && StartsElementName(static_cast<unsigned char>(*p)))
        {
            // The start tag up to its ">", quoted attribute values skipped whole; "/>" closes it
            // at once.
            bool empty = false;
            while (p < end && *p != '>')
            {
                if (*p == '"' || *p == '\'')
                {
                    const char quote[2] = {*p, '\0'};
                    p = SkipPast(p + 1, end, quote, current);
                    continue;
                }
                if (*p == '\n')
                    ++current;
                empty = *p == '/';
                ++p;
            }
            if (p < end)
                ++p;
            if (empty)
                continue;
            if (++depth > deepest)
            {
                deepest = depth;
                if (deepest > limit)
                {
                    if (line)
                        *line = current;
                    return deepest;
                }
            }
        }
    }
    return deepest;
}

namespace
{
// Parses a text whose depth was checked.
bool ParseChecked(TiXmlDocument& document, const QByteArray& text)
{
    // The longest UTF-8 sequence is four bytes; more zeros than that stop every step beyond.
    constexpr qsizetype kSpareZeros = 8;
    QByteArray padded;
    padded.reserve(text.size() + kSpareZeros);
    padded.append(text);
    padded.append(kSpareZeros, '\0');
    // Text content is read as it was written: blanks in remarks, names and messages belong to
    // them. The parser's default condenses runs of blanks and trims both ends of every text; its
    // switch is one for the whole process (the parser library is shared), and every parse of the
    // system comes through here.
    TiXmlBase::SetCondenseWhiteSpace(false);
    document.Parse(padded.constData(), nullptr, TIXML_ENCODING_UTF8);
    return !document.Error();
}

// Sets the document's error for a text that nests too deep (the parser keeps the first error it
// was given, so an earlier one goes first).
void RefuseTooDeep(TiXmlDocument& document)
{
    document.ClearError();
    document.SetError(TiXmlBase::TIXML_ERROR_PARSING_ELEMENT, nullptr, nullptr, TIXML_ENCODING_UTF8);
}
} // namespace

bool ParseXmlText(TiXmlDocument& document, const QByteArray& text)
{
    if (XmlNestingDepth(text) <= MaxXmlDepth)
        return ParseChecked(document, text);
    RefuseTooDeep(document);
    return false;
}

bool ParseXmlText(TiXmlDocument& document, const QByteArray& text, QString* why)
{
    int line = 0;
    if (XmlNestingDepth(text, MaxXmlDepth, &line) > MaxXmlDepth)
    {
        RefuseTooDeep(document);
        if (why)
            *why = QStringLiteral("is nested deeper than %1 elements (line %2): not read").arg(MaxXmlDepth).arg(line);
        return false;
    }
    if (ParseChecked(document, text))
        return true;
    if (why)
    {
        // Without a tab size the parser keeps no place of its fault: the text is parsed once more
        // for it.
        TiXmlDocument located;
        const TiXmlDocument* report = &document;
        if (document.TabSize() <= 0)
        {
            located.SetTabSize(4);
            ParseChecked(located, text);
            report = &located;
        }
        *why = QStringLiteral("is not valid XML: %1 (line %2, column %3)")
                   .arg(QString::fromUtf8(report->ErrorDesc()))
                   .arg(report->ErrorRow())
                   .arg(report->ErrorCol());
    }
    return false;
}

bool ParseXmlText(TiXmlDocument& document, const QByteArray& text, const QString& source, QString* error)
{
    QString why;
    if (ParseXmlText(document, text, error ? &why : nullptr))
        return true;
    if (error)
        *error = QStringLiteral("'%1' %2").arg(source, why);
    return false;
}
} // namespace Platform

#include "XmlText.h"

#include "CodePage.h"

#include <tinyxml.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace Platform
{
namespace
{
// The parser's reading of a text, step by step as the parser reads it but without building
// anything: each step gives where the parser's step ends, or nullptr where the parser stops with an
// error. A zero byte ends the text for the parser (it reads a zero-terminated copy), and so does
// the end of the text; only a UTF-8 lead byte makes the parser step over a zero byte.
class CParserReading
{
public:
    explicit CParserReading(const QByteArray& text) : m_begin(text.constData()), m_end(m_begin + text.size()) {}

    const char* Begin() const { return m_begin; }

    // The byte at p as the parser sees it: zero at and beyond the end.
    char At(const char* p) const { return p < m_end ? *p : '\0'; }

    // The parser's blanks: the C library's, and the byte order mark and two other three-byte
    // sequences, wherever blanks may stand.
    static bool IsBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) || c == '\n' || c == '\r'; }
    const char* SkipBlanks(const char* p) const
    {
        if (!p)
            return p;
        while (At(p))
        {
            if (At(p) == '\xef' && ((At(p + 1) == '\xbb' && At(p + 2) == '\xbf') ||
                                     (At(p + 1) == '\xbf' && (At(p + 2) == '\xbe' || At(p + 2) == '\xbf'))))
                p += 3;
            else if (IsBlank(At(p)))
                ++p;
            else
                break;
        }
        return p;
    }

    // Whether the text at p starts with tag (ASCII letters in either case when ignoreCase).
    bool StartsWith(const char* p, const char* tag, bool ignoreCase = false) const
    {
        if (!p || !At(p))
            return false;
        for (; *tag; ++p, ++tag)
        {
            const char c = At(p);
            if (!c || (ignoreCase ? std::tolower(static_cast<unsigned char>(c)) != std::tolower(*tag) : c != *tag))
                return false;
        }
        return true;
    }
    bool StartsWith(const char* p, std::string_view bytes) const
    {
        return static_cast<size_t>(m_end - p) >= bytes.size() && std::memcmp(p, bytes.data(), bytes.size()) == 0;
    }

    // Names: a letter, "_" or any byte from 127 up, then also digits, "-", "." and ":".
    static bool StartsName(char c)
    {
        const auto b = static_cast<unsigned char>(c);
        return (b < 127 ? std::isalpha(b) != 0 : true) || c == '_';
    }
    const char* NameEnd(const char* p) const
    {
        if (!At(p) || !StartsName(At(p)))
            return nullptr;
        for (;; ++p)
        {
            const auto b = static_cast<unsigned char>(At(p));
            if (!b || !((b < 127 ? std::isalnum(b) != 0 : true) || b == '_' || b == '-' || b == '.' || b == ':'))
                return p;
        }
    }

    // One character of text or of an attribute value: as many bytes as a UTF-8 lead byte announces
    // (whatever follows), or a character reference. A numeric reference reaches to the first ";"
    // after "&#", wherever that is, as long as the digits just before it run back to an "#" (an "x"
    // for "&#x"); otherwise the parser stops. A named reference holds nothing the parser looks for,
    // so its bytes may as well be read one by one.
    const char* CharacterEnd(const char* p) const
    {
        const int length = TiXmlBase::utf8ByteTable[static_cast<unsigned char>(At(p))];
        if (length <= 0)
            return nullptr;
        if (length > 1)
            return m_end - p > length ? p + length : m_end;
        if (At(p) != '&' || At(p + 1) != '#' || !At(p + 2))
            return p + 1;
        const bool hex = At(p + 2) == 'x';
        if (hex && !At(p + 3))
            return nullptr;
        const char* semicolon = p + (hex ? 3 : 2);
        while (At(semicolon) && At(semicolon) != ';')
            ++semicolon;
        if (!At(semicolon))
            return nullptr;
        for (const char* q = semicolon - 1; *q != (hex ? 'x' : '#'); --q)
        {
            const bool digit = (*q >= '0' && *q <= '9') ||
                               (hex && ((*q >= 'a' && *q <= 'f') || (*q >= 'A' && *q <= 'F')));
            if (!digit)
                return nullptr;
        }
        return semicolon + 1;
    }

    // Text up to and past its terminator (nullptr when nothing follows it).
    const char* TextEnd(const char* p, const char* terminator) const
    {
        while (p && At(p) && !StartsWith(p, terminator))
            p = CharacterEnd(p);
        if (p && At(p))
            p += std::strlen(terminator);
        return p && At(p) ? p : nullptr;
    }

    // An attribute: name, "=", and a quoted value or one up to a blank, "/" or ">".
    const char* AttributeEnd(const char* p, std::string_view* name) const
    {
        p = SkipBlanks(p);
        const char* const nameEnd = NameEnd(p);
        if (!nameEnd || !At(nameEnd))
            return nullptr;
        *name = std::string_view(p, static_cast<size_t>(nameEnd - p));
        p = SkipBlanks(nameEnd);
        if (At(p) != '=')
            return nullptr;
        p = SkipBlanks(p + 1);
        if (At(p) == '\'' || At(p) == '"')
            return TextEnd(p + 1, At(p) == '"' ? "\"" : "'");
        for (; At(p) && !IsBlank(At(p)) && At(p) != '/' && At(p) != '>'; ++p)
            if (At(p) == '\'' || At(p) == '"')
                return nullptr;
        return At(p) ? p : nullptr;
    }

    // "<?xml" up to its ">": the values of version, encoding and standalone are quoted attribute
    // values (a ">" in them does not end it), anything else is skipped to a blank or ">".
    const char* DeclarationEnd(const char* p) const
    {
        p += 5;
        while (p && At(p))
        {
            if (At(p) == '>')
                return p + 1;
            p = SkipBlanks(p);
            std::string_view name;
            if (StartsWith(p, "version", true) || StartsWith(p, "encoding", true) || StartsWith(p, "standalone", true))
                p = AttributeEnd(p, &name);
            else
                while (At(p) && At(p) != '>' && !IsBlank(At(p)))
                    ++p;
        }
        return nullptr;
    }

    // From p (not nullptr) past the terminator, or to the end of the text.
    const char* SkipPast(const char* p, const char* terminator) const
    {
        while (At(p) && !StartsWith(p, terminator))
            ++p;
        return At(p) ? p + std::strlen(terminator) : p;
    }

    // Markup the parser does not know: up to the first ">".
    const char* UnknownEnd(const char* p) const
    {
        ++p;
        while (At(p) && At(p) != '>')
            ++p;
        return At(p) ? p + 1 : p;
    }

    // The line of p.
    int Line(const char* p) const { return 1 + static_cast<int>(std::count(m_begin, p, '\n')); }

private:
    const char* m_begin;
    const char* m_end;
};
} // namespace

int XmlNestingDepth(const QByteArray& text, int limit, int* line)
{
    const CParserReading reading(text);
    // The names of the elements whose content is being read, innermost last.
    std::vector<std::string_view> open;
    std::unordered_set<std::string_view> attributes;
    int deepest = 0;
    const char* p = reading.SkipBlanks(reading.Begin());
    // Where the blanks before p began: text keeps them.
    const char* blanks = p;
    while (p && reading.At(p))
    {
        if (reading.At(p) != '<')
        {
            // Outside the elements the parser reads markup only.
            if (open.empty())
                break;
            p = reading.TextEnd(blanks, "<");
            if (p)
                --p;
        }
        else if (!open.empty() && reading.StartsWith(p, "</"))
        {
            // The end tag of the innermost element, and no other.
            if (!reading.StartsWith(p + 2, open.back()))
                break;
            p = reading.SkipBlanks(p + 2 + open.back().size());
            if (reading.At(p) != '>')
                break;
            ++p;
            open.pop_back();
        }
        else if (reading.StartsWith(p, "<?xml", true))
            p = reading.DeclarationEnd(p);
        else if (reading.StartsWith(p, "<!--"))
            p = reading.SkipPast(p + 4, "-->");
        else if (reading.StartsWith(p, "<![CDATA["))
        {
            p = reading.SkipPast(p + 9, "]]>");
            if (!reading.At(p))
                break;
        }
        else if (reading.StartsWith(p, "<!") || !CParserReading::StartsName(reading.At(p + 1)))
            p = reading.UnknownEnd(p);
        else
        {
            // An element, one level below the innermost open one.
            const int depth = static_cast<int>(open.size()) + 1;
            if (depth > deepest)
            {
                deepest = depth;
                if (deepest > limit)
                {
                    if (line)
                        *line = reading.Line(p);
                    return deepest;
                }
            }
            p = reading.SkipBlanks(p + 1);
            const char* const nameEnd = reading.NameEnd(p);
            if (!nameEnd || !reading.At(nameEnd))
                break;
            const std::string_view name(p, static_cast<size_t>(nameEnd - p));
            p = nameEnd;
            // Its attributes (each name once) up to "/>", which closes it at once, or ">".
            attributes.clear();
            bool opened = false;
            bool closed = false;
            while (p && reading.At(p) && !opened && !closed)
            {
                p = reading.SkipBlanks(p);
                if (reading.At(p) == '/')
                {
                    if (reading.At(p + 1) != '>')
                        p = nullptr;
                    else
                        p += 2;
                    closed = true;
                }
                else if (reading.At(p) == '>')
                {
                    ++p;
                    opened = true;
                }
                else if (reading.At(p))
                {
                    std::string_view attribute;
                    p = reading.AttributeEnd(p, &attribute);
                    if (p && !attributes.insert(attribute).second)
                        p = nullptr;
                }
            }
            if (opened)
                open.push_back(name);
        }
        blanks = p;
        p = reading.SkipBlanks(p);
    }
    return deepest;
}

namespace
{
// Parses a text whose depth was checked.
bool ParseChecked(TiXmlDocument& document, const QByteArray& text)
{
    // Text content is read as it was written: blanks in remarks, names and messages belong to
    // them. The parser's default condenses runs of blanks and trims both ends of every text; its
    // switch is one for the whole process (the parser library is shared), and every parse of the
    // system comes through here.
    TiXmlBase::SetCondenseWhiteSpace(false);
    document.Parse(text.constData(), nullptr, TIXML_ENCODING_UTF8);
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

bool ParseXmlText(TiXmlDocument& document, const QByteArray& text) { return ParseXmlText(document, text, nullptr); }

bool ParseXmlText(TiXmlDocument& document, const QByteArray& bytes, QString* why)
{
    // The parser takes a UTF-8 lead byte for a character of as many bytes as it announces, whatever
    // follows: after a stray one it would read a "<" or a quote as part of a character, and beyond
    // the end of the text. What is not UTF-8 is replaced (U+FFFD) before the depth is counted and
    // the text parsed.
    const QByteArray text = IsValidUtf8(bytes) ? bytes : DecodeUtf8(bytes).toUtf8();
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
QString XmlAttributeText(const TiXmlElement* element, const char* name)
{
    return element ? DecodeUtf8(element->Attribute(name)) : QString();
}
} // namespace Platform

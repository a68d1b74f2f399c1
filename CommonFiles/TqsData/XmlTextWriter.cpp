/*
 * Builds an XML document as one growing byte array, with no tree behind it. StartElement leaves
 * its tag unclosed so that Attribute calls can append to it; the next child, character data or
 * EndElement then decides between ">" and " />". The stack of open names gives both the
 * indentation and the end tags. It keeps only the pointers, so a name must stay valid until its
 * EndElement. Attributes must directly follow StartElement, and each start needs its own
 * EndElement.
 */
#include "XmlTextWriter.h"

#include "FileNumber.h"

#include <cstdio>
#include <cstring>

CXmlTextWriter::CXmlTextWriter()
{
    m_text.reserve(64 * 1024);
}

void CXmlTextWriter::Indent()
{
    m_text.append(4 * m_open.size(), ' ');
}

void CXmlTextWriter::CloseStartTag()
{
    if (!m_startTagOpen)
        return;
    m_text += '>';
    m_startTagOpen = false;
}

void CXmlTextWriter::StartElement(const char* name)
{
    if (m_startTagOpen)
    {
        m_text += ">\n";
        m_startTagOpen = false;
    }
    Indent();
    m_text += '<';
    m_text += name;
    m_open.append(name);
    m_startTagOpen = true;
    m_inlineContent = false;
}

void CXmlTextWriter::Attribute(const char* name, const char* value)
{
    // Null is written as an empty attribute.
    Attribute(name, value, value ? static_cast<qsizetype>(std::strlen(value)) : 0);
}

void CXmlTextWriter::Attribute(const char* name, const char* value, qsizetype size)
{
    m_text += ' ';
    m_text += name;
    m_text += "=\"";
    AppendEscaped(value, size);
    m_text += '"';
}

void CXmlTextWriter::AppendEscaped(const char* value, qsizetype size)
{
    for (qsizetype i = 0; i < size; ++i)
    {
        // Unsigned, so that UTF-8 bytes from 0x80 up are copied and not taken for control
        // characters below 32. A tab (9) becomes "&#x09;".
        const unsigned char c = static_cast<unsigned char>(value[i]);
        switch (c)
        {
        case '&':
            m_text += "&amp;";
            break;
        case '<':
            m_text += "&lt;";
            break;
        case '>':
            m_text += "&gt;";
            break;
        case '"':
            m_text += "&quot;";
            break;
        case '\'':
            m_text += "&apos;";
            break;
        default:
            if (c < 32)
            {
                static const char hex[] = "0123456789ABCDEF";
                const char entity[] = {'&', '#', 'x', hex[c >> 4], hex[c & 15], ';'};
                m_text.append(entity, sizeof entity);
            }
            else
                m_text += static_cast<char>(c);
        }
    }
}

void CXmlTextWriter::Attribute(const char* name, const QString& value)
{
    // Plain ASCII texts (most of them) need no conversion.
    const QChar* p = value.constData();
    const qsizetype n = value.size();
    bool ascii = true;
    for (qsizetype i = 0; i < n && ascii; ++i)
        ascii = p[i].unicode() < 0x80;
    if (!ascii)
    {
        Attribute(name, value.toUtf8());
        return;
    }
    m_text += ' ';
    m_text += name;
    m_text += "=\"";
    char chunk[256];
    // 300 characters go out as chunks of 256 and 44.
    for (qsizetype begin = 0; begin < n; begin += static_cast<qsizetype>(sizeof chunk))
    {
        const qsizetype count = qMin<qsizetype>(n - begin, sizeof chunk);
        for (qsizetype i = 0; i < count; ++i)
            chunk[i] = static_cast<char>(p[begin + i].unicode());
        AppendEscaped(chunk, count);
    }
    m_text += '"';
}

void CXmlTextWriter::Attribute(const char* name, long long value)
{
    // Enough for the longest value, -9223372036854775808: 20 characters and the terminator.
    char buffer[24];
    const int length = std::snprintf(buffer, sizeof buffer, "%lld", value);
    Attribute(name, buffer, length);
}

void CXmlTextWriter::NumberAttribute(const char* name, double value)
{
    char buffer[kFileNumberBufferSize];
    Attribute(name, buffer, FormatFileNumber(value, buffer));
}

void CXmlTextWriter::CharacterData(const QByteArray& data)
{
    // A zero byte would end the file for its readers.
    QByteArray text = data;
    text.replace('\0', QByteArray());
    // The start tag stays open here, so an element without text or children still ends in " />".
    if (text.isEmpty())
        return;
    CloseStartTag();
    qsizetype begin = 0;
    while (begin < text.size())
    {
        const qsizetype stop = text.indexOf("]]>", begin);
        // The cut falls behind the "]]": "a]]>b" gives the sections "a]]" and ">b", neither of
        // which holds the end mark.
        const qsizetype end = stop < 0 ? text.size() : stop + 2;
        m_text += "<![CDATA[";
        m_text.append(text.constData() + begin, end - begin);
        m_text += "]]>";
        begin = end;
    }
    m_inlineContent = true;
}

void CXmlTextWriter::EndElement()
{
    // Taken off before Indent runs, so that the end tag lines up with its start tag. An element
    // must be open.
    const char* name = m_open.takeLast();
    if (m_startTagOpen)
    {
        m_text += " />\n";
        m_startTagOpen = false;
        return;
    }
    if (!m_inlineContent)
        Indent();
    m_text += "</";
    m_text += name;
    m_text += ">\n";
    m_inlineContent = false;
}

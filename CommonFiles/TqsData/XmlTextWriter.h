// Writes XML text directly, element by element, in the layout of the XML library's printer (four
// blanks per level, empty elements closed with " />", no declaration), with the same escaping: the
// five special characters as entities and control characters as "&#xNN;". For large files, where
// building a tree first and printing it costs several times the writing.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

class CXmlTextWriter
{
public:
    CXmlTextWriter();

    void StartElement(const char* name);
    // Attributes of the element just started, before its first child or text.
    void Attribute(const char* name, const char* value);
    void Attribute(const char* name, const QByteArray& value) { Attribute(name, value.constData(), value.size()); }
    void Attribute(const char* name, const QString& value);
    void Attribute(const char* name, long long value);
    void Attribute(const char* name, int value) { Attribute(name, static_cast<long long>(value)); }
    void NumberAttribute(const char* name, double value);
    // Character data as the element's content; a "]]>" inside splits it into several sections.
    void CharacterData(const QByteArray& text);
    void EndElement();

    const QByteArray& Text() const { return m_text; }

private:
    void Attribute(const char* name, const char* value, qsizetype size);
    void AppendEscaped(const char* value, qsizetype size);
    void CloseStartTag();
    void Indent();

    QByteArray m_text;
    QList<const char*> m_open;
    bool m_startTagOpen = false;
    bool m_inlineContent = false;
};

// One named value of a scale that fills text objects: shown to and edited by the operator.
#pragma once

#include <QString>

class CScaleVariable
{
public:
    CScaleVariable() = default;
    CScaleVariable(const QString& name, const QString& value, const QString& text, int accessLevel = 0)
        : m_name(name), m_value(value), m_text(text), m_accessLevel(accessLevel)
    {
    }

    bool operator==(const CScaleVariable&) const = default;

    QString m_name;
    QString m_value;
    // The description shown beside it.
    QString m_text;
    // Taken from the text object that defines it; 0 for generated variables.
    int m_accessLevel = 0;
};

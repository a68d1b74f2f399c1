// Splitting a text at one separator character, word by word.
#pragma once

#include <QString>

class CStringTokenizer
{
public:
    CStringTokenizer() = default;
    CStringTokenizer(const QString& text, QChar separator = QLatin1Char(' ')) { SetText(text, separator); }

    void SetText(const QString& text, QChar separator = QLatin1Char(' '));
    // True while words remain (the remainder is not empty).
    bool HasMoreTokens() const { return !m_remainder.isEmpty(); }
    // The remainder up to its first separator (all of it when there is none); that word and the one
    // separator after it leave the remainder. Two separators in a row give an empty word.
    QString NextToken();

private:
    QChar m_separator = QLatin1Char(' ');
    QString m_text;
    QString m_remainder;
};

/*
 * Cuts words off the front of a remainder kept between calls; "a;b;" split at ";" gives "a" and
 * "b", without an empty last word.
 */
#include "StringTokenizer.h"

void CStringTokenizer::SetText(const QString& text, QChar separator)
{
    m_separator = separator;
    m_text = text;
    m_remainder = text;
}

QString CStringTokenizer::NextToken()
{
    const qsizetype at = m_remainder.indexOf(m_separator);
    if (at < 0)
    {
        QString word = m_remainder;
        m_remainder.clear();
        return word;
    }
    QString word = m_remainder.left(at);
    m_remainder.remove(0, at + 1);
    return word;
}

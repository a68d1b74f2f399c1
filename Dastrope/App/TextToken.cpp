/*
 * Picks one token by cutting the text after each separator until the index is reached.
 */
#include "TextToken.h"

namespace
{
qsizetype TextTokenEnd(const QString& text, const QString& separators)
{
    for (qsizetype i = 0; i < text.size(); ++i)
        if (separators.contains(text[i]))
            return i;
    return -1;
}
} // namespace

// With "VX72/VX75" and "/", index 1 gives "VX75" and index 2 gives false. An empty token also
// gives false.
bool GetToken(const QString& text, QString& token, int index, const QString& separators)
{
    token.clear();
    if (index < 0)
        return false;
    QString rest = text;
    for (int i = 0; i < index; ++i)
    {
        const qsizetype end = TextTokenEnd(rest, separators);
        if (end < 0)
            return false;
        rest = rest.mid(end + 1);
    }
    const qsizetype end = TextTokenEnd(rest, separators);
    token = end < 0 ? rest : rest.left(end);
    return !token.isEmpty();
}

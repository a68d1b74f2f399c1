/*
 * Scrambles a text in three steps: characters change places between its halves, two thirds are
 * gathered ahead of the remaining third, and characters of the alphabet shift by their position.
 * UnscrambleText undoes the steps in reverse order, so both need the same alphabet, and a change
 * to one needs its mirror in the other.
 */
#include "ScrambleText.h"

#include "Registry.h"

#include <QSet>

const char* const ScrambleDefaultAlphabet = "HAVI5pt9ovaEkOq1jSGihPDQLfg0ynuBdcMzZwWYKeN_8mr7J-2TFRX6CUb3ls4x";

namespace
{
bool IsScrambleAlphabet(const QString& alphabet)
{
    if (alphabet.size() != 64)
        return false;
    QSet<QChar> seen;
    for (QChar c : alphabet)
        seen.insert(c);
    return seen.size() == 64;
}

// Exchanges positions i and n/2 + i for every even i below n/2: its own inverse.
void ScrambleExchange(QString& text)
{
    // With 6 characters, 0 and 3 and then 2 and 5 change places; the last character of an odd
    // length stays.
    const qsizetype half = text.size() / 2;
    for (qsizetype i = 0; i < half; i += 2)
        std::swap(text[i], text[half + i]);
}

void ScrambleShift(QString& text, const QString& alphabet, int direction)
{
    for (qsizetype i = 0; i < text.size(); ++i)
    {
        const qsizetype k = alphabet.indexOf(text[i]);
        // A character outside the alphabet passes through unchanged in both directions, yet its
        // position still counts.
        if (k < 0)
            continue;
        const qsizetype shift = (i + 1) % 64;
        // The added 64 keeps the index in range when shifting back: k = 0 less 1 gives -1, then
        // 63.
        text[i] = alphabet[((k + direction * shift) % 64 + 64) % 64];
    }
}
} // namespace

QString ScrambleAlphabet()
{
    QString alphabet;
    if (Platform::CRegistry::ReadString(Platform::RegHive::LocalMachine, QStringLiteral("Software\\Sorvanta\\AutoUpdate"),
                                        QStringLiteral("ScrambleAlphabet"), alphabet) &&
        IsScrambleAlphabet(alphabet))
        return alphabet;
    return QString::fromLatin1(ScrambleDefaultAlphabet);
}

QString ScrambleText(const QString& text) { return ScrambleText(text, ScrambleAlphabet()); }

QString UnscrambleText(const QString& text) { return UnscrambleText(text, ScrambleAlphabet()); }

QString ScrambleText(const QString& text, const QString& alphabet)
{
    QString work = text;
    ScrambleExchange(work);
    QString first;
    QString second;
    for (qsizetype i = 0; i < work.size(); ++i)
        (i % 3 ? first : second) += work[i];
    work = first + second;
    ScrambleShift(work, alphabet, 1);
    return work;
}

QString UnscrambleText(const QString& text, const QString& alphabet)
{
    const qsizetype n = text.size();
    if (n == 0)
        return text;
    QString work = text;
    ScrambleShift(work, alphabet, -1);
    // Positions 0, 3 and 6 went to the back part, so 7 characters give 7 - 2 - 1 = 4 in front and
    // 3 behind.
    const qsizetype firstLength = n - (n - 1) / 3 - 1;
    QString joined(n, QChar());
    qsizetype first = 0;
    qsizetype second = firstLength;
    for (qsizetype i = 0; i < n; ++i)
        joined[i] = (i % 3) ? work[first++] : work[second++];
    ScrambleExchange(joined);
    return joined;
}

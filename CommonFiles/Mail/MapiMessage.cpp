/*
 * Cuts a recipient list into entries in one pass and appends each parsed entry to the list that
 * the recipient class selects.
 */
#include "MapiMessage.h"

int CMapiMessage::AddRecipients(const QString& list, int recipientClass)
{
    QList<CMapiRecipient>* target = recipientClass == To    ? &m_to
                                    : recipientClass == Cc  ? &m_cc
                                    : recipientClass == Bcc ? &m_bcc
                                                            : nullptr;
    qsizetype start = 0;
    // The index runs one past the last character so that the end of the text closes an entry as a
    // separator does; otherwise "a;b" would lose "b".
    for (qsizetype i = 0; i <= list.size(); ++i)
    {
        if (i < list.size() && list.at(i) != QLatin1Char(',') && list.at(i) != QLatin1Char(';'))
            continue;
        const QString entry = list.mid(start, i - start);
        start = i + 1;
        if (entry.isEmpty())
            continue;
        CMapiRecipient recipient;
        const qsizetype open = entry.indexOf(QLatin1Char('<'));
        if (open >= 0)
        {
            recipient.name = entry.left(open);
            // Without a ">" behind the "<" the address stays empty, and
            // CMapiSession::SendArguments later leaves that recipient out.
            const qsizetype close = entry.indexOf(QLatin1Char('>'));
            if (close > open)
                recipient.address = entry.mid(open + 1, close - open - 1);
        }
        else
        {
            recipient.address = entry;
        }
        recipient.name = recipient.name.trimmed();
        recipient.address = recipient.address.trimmed();
        if (recipient.name.isEmpty())
            recipient.name = recipient.address;
        if (target)
            target->append(recipient);
    }
    return 1;
}

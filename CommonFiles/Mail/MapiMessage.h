// A mail as the mail session hands it on: To, CC and BCC recipients, subject, body and attached
// files (with the titles they are shown under), and what a read mail carries besides.
#pragma once

#include "MapiRecipient.h"

#include <QList>
#include <QString>
#include <QStringList>

class CMapiMessage
{
public:
    enum RecipientClass
    {
        To = 0,
        Cc = 1,
        Bcc = 2
    };

    // Back to the empty mail of construction.
    void Clear() { *this = CMapiMessage(); }
    // Adds the entries of a list separated by "," or ";" to the recipients of the class (other
    // classes add nothing). An entry "Name <address>" gives name and address, one without "<" is
    // the address; blanks around both go, and an empty name takes the address. Always 1.
    int AddRecipients(const QString& list, int recipientClass);

    QList<CMapiRecipient> m_to;
    QList<CMapiRecipient> m_cc;
    QList<CMapiRecipient> m_bcc;
    QString m_subject;
    QString m_body;
    QStringList m_attachments;
    // Titles of the attachments by index; without titles each file shows under its path.
    QStringList m_attachmentTitles;
    // Filled only when a mail is read.
    CMapiRecipient m_originator;
    QString m_dateReceived;
    QString m_messageType;
    int m_flags = 0;
};

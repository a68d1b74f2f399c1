/*
 * Hands mails to the desktop by running "xdg-email" as a child process. The program path found by
 * Load decides whether Logon and Send can work at all, while the session itself is only a flag.
 * Send turns the mail into arguments, starts the process, waits for it and translates its exit
 * code. Results pass through Finish, which keeps the code for GetLastError. Send does not check
 * for an open session, so logging on first is up to the caller.
 */
#include "MapiSession.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>

namespace
{
// An address that "xdg-email" would take for an option or for a whole mail link (with its own
// recipients, subject or attachments).
bool MailAddressRefused(const QString& address)
{
    return address.startsWith(QLatin1Char('-')) || address.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive);
}
} // namespace

CMapiSession::CMapiSession() { Load(); }

CMapiSession::~CMapiSession()
{
    Logoff();
    Unload();
}

void CMapiSession::Load()
{
    if (IsLoaded())
        return;
    m_program = QStandardPaths::findExecutable(QStringLiteral("xdg-email"));
}

void CMapiSession::Unload() { m_program.clear(); }

// Reduces a result code to 1 for success and 0 for everything else; the reason for a 0 has to be
// read from GetLastError before a later call overwrites it.
int CMapiSession::Finish(int result)
{
    m_nLastError = result;
    return result == SUCCESS_SUCCESS ? 1 : 0;
}

int CMapiSession::Logon(const QString& profile, const QString& password, QWidget* parent)
{
    Q_UNUSED(profile);
    Q_UNUSED(password);
    Q_UNUSED(parent);
    Logoff();
    if (!IsLoaded())
        return Finish(MAPI_E_LOGIN_FAILURE);
    // No real handle stands behind this value; being nonzero is what marks the session as open.
    m_hSession = 1;
    return Finish(SUCCESS_SUCCESS);
}

int CMapiSession::LogonShared() { return Logon(QString(), QString()); }

int CMapiSession::Logoff()
{
    // With no session open the last error is left alone, so the code of a failed logon survives a
    // Logoff that follows it.
    if (!m_hSession)
        return 0;
    m_hSession = 0;
    m_nLastError = SUCCESS_SUCCESS;
    return 1;
}

int CMapiSession::Resolve(const QString& name, CMapiRecipient* resolved)
{
    Q_UNUSED(name);
    Q_UNUSED(resolved);
    return Finish(MAPI_E_UNKNOWN_RECIPIENT);
}

QStringList CMapiSession::SendArguments(const CMapiMessage& message, bool* refused)
{
    if (refused)
        *refused = false;
    QStringList arguments{QStringLiteral("--utf8")};
    if (!message.m_subject.isEmpty())
        arguments << QStringLiteral("--subject") << message.m_subject;
    if (!message.m_body.isEmpty())
        arguments << QStringLiteral("--body") << message.m_body;
    // To addresses are collected apart because they go last, as bare arguments without an option.
    // Subject S, To A and Cc B give: --utf8 --subject S --cc B A.
    QStringList to;
    const struct
    {
        const QList<CMapiRecipient>* list;
        const char* option;
    } classes[] = {{&message.m_to, nullptr}, {&message.m_cc, "--cc"}, {&message.m_bcc, "--bcc"}};
    for (const auto& recipientClass : classes)
        for (const CMapiRecipient& recipient : *recipientClass.list)
        {
            if (recipient.address.isEmpty())
                continue;
            if (MailAddressRefused(recipient.address))
            {
                if (refused)
                    *refused = true;
                // An accepted mail yields at least "--utf8", so an empty list means refusal even
                // to a caller that passes no flag.
                return QStringList();
            }
            if (recipientClass.option)
                arguments << QLatin1String(recipientClass.option) << recipient.address;
            else
                to << recipient.address;
        }
    for (const QString& path : message.m_attachments)
        arguments << QStringLiteral("--attach") << path;
    return arguments + to;
}

int CMapiSession::Send(CMapiMessage& message, int resolve, int showDialog, QWidget* parent)
{
    Q_UNUSED(showDialog);
    Q_UNUSED(parent);
    if (!IsLoaded())
        return Finish(MAPI_E_FAILURE);
    // A recipient is replaced only when Resolve succeeds, so an unresolved one keeps its typed
    // address. The error code Resolve leaves behind is overwritten by the Finish call that ends
    // each path below.
    if (resolve)
        for (QList<CMapiRecipient>* list : {&message.m_to, &message.m_cc, &message.m_bcc})
            for (CMapiRecipient& recipient : *list)
            {
                CMapiRecipient found;
                if (Resolve(recipient.name, &found))
                    recipient = found;
            }
    bool refused = false;
    const QStringList arguments = SendArguments(message, &refused);
    if (refused)
        return Finish(MAPI_E_INVALID_RECIPS);

    // Created on the heap because the process may outlive this call; each path below either
    // deletes it or passes it to the application object.
    auto* process = new QProcess();
    process->setProgram(m_program);
    process->setArguments(arguments);
    process->setStandardInputFile(QProcess::nullDevice());
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->start();
    if (!process->waitForStarted(10000))
    {
        delete process;
        return Finish(MAPI_E_FAILURE);
    }
    // The wait also returns false when the process has already ended, so its state is checked to
    // tell a real timeout from that case.
    if (!process->waitForFinished(m_nSendTimeoutMs) && process->state() != QProcess::NotRunning)
    {
        // The mail program keeps its window: the mail is in its hands. Its process object goes
        // when it ends.
        if (QCoreApplication* app = QCoreApplication::instance())
        {
            process->setParent(app);
            QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
        }
        else
        {
            // Destroying a running QProcess kills its program, and without an application object
            // nothing could delete it later, so this waits without limit.
            process->waitForFinished(-1);
            delete process;
        }
        return Finish(SUCCESS_SUCCESS);
    }
    // Both values must be read before the process object is deleted, and the exit code means
    // something only after a normal exit.
    const bool crashed = process->exitStatus() != QProcess::NormalExit;
    const int code = process->exitCode();
    delete process;
    // "xdg-email" ends with 2 when a file to attach does not exist.
    if (crashed)
        return Finish(MAPI_E_FAILURE);
    return Finish(code == 0 ? SUCCESS_SUCCESS : code == 2 ? MAPI_E_ATTACHMENT_NOT_FOUND : MAPI_E_FAILURE);
}

int CMapiSession::FindNext(QString& messageId, const QString& seedMessageId, int flags, const QString& messageType,
                           int useParent, QWidget* parent)
{
    Q_UNUSED(seedMessageId);
    Q_UNUSED(flags);
    Q_UNUSED(messageType);
    Q_UNUSED(useParent);
    Q_UNUSED(parent);
    messageId.clear();
    return Finish(MAPI_E_NOT_SUPPORTED);
}

int CMapiSession::Read(const QString& messageId, CMapiMessage& message, int flags, int useParent, QWidget* parent)
{
    Q_UNUSED(messageId);
    Q_UNUSED(flags);
    Q_UNUSED(useParent);
    Q_UNUSED(parent);
    Q_UNUSED(message);
    return Finish(MAPI_E_NOT_SUPPORTED);
}

/*
 * Takes a mail through program check, logon and send; the first stage that fails names the result,
 * and an open session is reused.
 */
#include "MailHandOver.h"

#include "MapiSession.h"

MailHandOverResult HandOverMail(CMapiSession& session, CMapiMessage& message, QWidget* owner)
{
    if (!session.IsLoaded())
        return MailHandOverResult::NoMailProgram;
    if (!session.IsLoggedOn() && !session.LogonShared() && !session.Logon(QString(), QString(), owner))
        return MailHandOverResult::LogonFailed;
    return session.Send(message, 0, 1, owner) ? MailHandOverResult::Sent : MailHandOverResult::SendFailed;
}

// The application's support mail: the versions of the program and its databases, addressed to the
// maker's support and handed to the desktop's mail program.
#include "Mirentol32App.h"

#include "ProcessObjects.h"
#include "Resource.h"
#include "WaitCursor.h"

#include "SubstanceDb.h"
#include "XMessageBox.h"

namespace
{
constexpr int IDS_SUPPORT_MAIL_SEND_FAILED = 376;  // the mail could not be sent
constexpr int IDS_SUPPORT_MAIL_NO_PROGRAM = 377;   // no mail program found
constexpr int IDS_SUPPORT_MAIL_LOGON_FAILED = 378; // the logon at the mail program failed
constexpr int IDS_SUPPORT_MAIL_ADDRESS = 381;      // the maker's support address
} // namespace

QString CMirentol32App::SupportMailSubject() const
{
    return GetString(IDS_PROGRAM_NAME) + QStringLiteral(" - Support request");
}

// Builds four lines of text: program version and build, core version, database version, substance
// database version. It only reads members and globals, so it can be called at any time.
QString CMirentol32App::SupportMailBody() const
{
    // Zeros are what the mail shows for parts that GetFileVersionParts leaves unset.
    int major = 0;
    int minor = 0;
    int build = 0;
    int revision = 0;
    GetFileVersionParts(GetExePath(), major, minor, build, revision);
    return QStringLiteral("MIRENTOL Version %1.%2.%3.%4 Build %5").arg(major).arg(minor).arg(build).arg(revision).arg(QLatin1String(kProgramRevision)) +
           QStringLiteral("\nCore Version ") + m_strCoreVersion + QStringLiteral("\nDB Version ") + m_strDbVersion +
           QStringLiteral("\nSubstance DB Version ") + (g_substanceDb ? g_substanceDb->GetRevision() : QString());
}

void CMirentol32App::OnEmailSupport()
{
    CMapiMessage message;
    message.m_subject = SupportMailSubject();
    message.m_body = SupportMailBody();
    message.AddRecipients(GetString(IDS_SUPPORT_MAIL_ADDRESS), CMapiMessage::To);

    // The wait cursor is ended before each message box, so that the user does not answer the box
    // under it.
    CWaitCursor wait;
    const QString caption = GetString(IDS_PROGRAM_NAME) + QStringLiteral(": ") + GetString(IDS_ERROR);
    if (!m_mapiSession.IsLoaded())
    {
        wait.End();
        m_logger.Warn("%s[%d] support mail: no mail program (xdg-email) found", TRACE_FILE, __LINE__);
        XMessageBox(nullptr, GetString(IDS_SUPPORT_MAIL_NO_PROGRAM), caption, MB_OK | MB_ICONERROR);
        return;
    }
    // The conditions run left to right and stop at the first success: a session already logged on
    // is used again, then a shared one is tried, then a logon with empty arguments. The session is
    // a member and is not logged off here.
    if (!m_mapiSession.IsLoggedOn() && !m_mapiSession.LogonShared() && !m_mapiSession.Logon(QString(), QString()))
    {
        wait.End();
        m_logger.Error("%s[%d] support mail: logon failed (%d)", TRACE_FILE, __LINE__, m_mapiSession.GetLastError());
        XMessageBox(nullptr, GetString(IDS_SUPPORT_MAIL_LOGON_FAILED), caption, MB_OK | MB_ICONERROR);
        return;
    }
    // Zero means failure; after a success no message is shown.
    const int sent = m_mapiSession.Send(message, 0, 1);
    wait.End();
    if (!sent)
    {
        m_logger.Error("%s[%d] support mail: not handed over (%d)", TRACE_FILE, __LINE__, m_mapiSession.GetLastError());
        XMessageBox(nullptr, GetString(IDS_SUPPORT_MAIL_SEND_FAILED), caption, MB_OK | MB_ICONERROR);
    }
}

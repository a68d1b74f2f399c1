// The login: who works with the program and at which access level. The user table of the
// production database, the "autologon" setting, the login dialog and the operating-system user are
// asked in this order. A user-table row is looked up only for the user the program runs as, so a
// name typed in the dialog gets the level of its password and nothing more.
#include "Mirentol32App.h"

#include "AccessLevelPasswords.h"
#include "LoginDlg.h"
#include "Mirentol32Dlg.h"
#include "ProcessObjects.h"
#include "Resource.h"

#include "ProgramSettings.h"
#include "TqsData.h"
#include "TqsProductionDb.h"

#include "XMessageBox.h"

#include "RegisteredMessages.h"

namespace
{
constexpr uint32_t MB_LOGIN_TASKMODAL = 0x2000;
} // namespace

int CMirentol32App::Login(int useDatabase, int useSettings, int askUser, int useWindowsUser)
{
    CLoginDlg dialog;
    dialog.SetBitmap(1);
    dialog.SetVersionTextPos(160, 56);
    dialog.SetVersionTextColor(0xFF4040);
    QString user = CLoginDlg::GetWindowsUserName();
    QString password;
    int level = 0;
    bool found = false;
    bool levelFromPassword = false;

    if (useDatabase)
    {
        g_bCanReadData = 0;
        g_bCanWriteData = 0;
        // Read on the worker: the windows (at start the splash window) go on painting meanwhile.
        int rowFound = 0;
        int rowLevel = 0;
        int canRead = 0;
        int canWrite = 0;
        if (OpenProductionDb(ReadNote(IDS_DB_CHECKING, QStringLiteral("the user table's row of ") + user), 0, 0, 0,
                                [&](CTqsProductionDb& db) {
                                    rowFound = ReadDbUserRights(&db, user, rowLevel, canRead, canWrite);
                                }))
        {
            if (rowFound)
            {
                g_bCanReadData = canRead;
                // Nobody writes into a read-only database, whatever the user table grants.
                g_bCanWriteData = m_bProductionDbReadOnly ? 0 : canWrite;
            }
            if (rowFound && rowLevel >= 1 && rowLevel <= 3)
            {
                level = rowLevel;
                found = true;
                m_logger.Info("%s[%d] user %s logged in from the user table", TRACE_FILE, __LINE__, qUtf8Printable(user));
            }
        }
        // The operator is asked because the configured database could not say who he is.
        else if (m_bProductionDbConfigured)
            dialog.SetNotice(GetString(IDS_LOGIN_NO_PRODUCTION_DB));
    }
    const int autoLogon = g_settings ? g_settings->m_general.AutoLogon : -1;
    if (!found && useSettings && autoLogon >= 1 && autoLogon <= 3)
    {
        level = autoLogon;
        found = true;
        m_logger.Info("%s[%d] user %s logged in automatically at level %d", TRACE_FILE, __LINE__, qUtf8Printable(user), level);
    }
    if (!found && askUser)
    {
        user.clear();
        for (;;)
        {
            if (!dialog.Ask(user, password))
            {
                m_logger.Info("%s[%d] login cancelled", TRACE_FILE, __LINE__);
                return 0;
            }
            if (!user.isEmpty())
                break;
            XMessageBox(m_pMainDlg, GetString(IDS_LOGIN_NAME_MISSING), GetString(IDS_LOGIN_WARNING_CAPTION),
                        MB_OK | MB_ICONWARNING | MB_LOGIN_TASKMODAL);
        }
        found = true;
        levelFromPassword = true;
    }
    if (!found && useWindowsUser)
    {
        user = CLoginDlg::GetWindowsUserName();
        found = true;
        levelFromPassword = true;
    }
    if (!found)
        return 0;

    if (levelFromPassword)
        level = CAccessLevelPasswords::LevelOfPassword(password);
    password.fill(QLatin1Char(' '));
    g_data->m_UserName = user;
    g_data->m_AccessLevel = level;
    m_logger.Info("%s[%d] logged in: %s, level %d", TRACE_FILE, __LINE__, qUtf8Printable(user), level);
    if (m_pMainDlg)
        Platform::SendMessage(m_pMainDlg, WM_USER + 31, 0, 0);
    return 1;
}

void CMirentol32App::OnLoginAgain()
{
    Login(0, 0, 1, 0);
    // The rights (and, for the user the program runs as, the user table's level) follow the login.
    TestProductionDb(0);
    if (m_pMainDlg)
        Platform::SendMessage(m_pMainDlg, WM_USER + 31, 0, 0);
}

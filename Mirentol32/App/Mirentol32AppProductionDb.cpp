// The application's dealings with the production database: opening and testing it with the user's
// rights, the user table and the release of the record lock this program holds. Every operation
// opens its own database object and closes it before it returns; nothing keeps the database open
// between commands.
#include "Mirentol32App.h"

#include "Mirentol32Dlg.h"
#include "ProcessObjects.h"
#include "Resource.h"

#include "ProgramSettings.h"
#include "TqsData.h"
#include "TqsProductionDb.h"

#include "RegisteredMessages.h"
#include "XMessageBox.h"

#include "ProgramInfo.h"

int g_bCanReadData = 0;
int g_bCanWriteData = 0;

namespace
{
// The access level of a user_level text of the user table (any letter case).
int UserTableLevel(const QString& text)
{
    const QString level = text.trimmed().toLower();
    if (level == QLatin1String("experte"))
        return 1;
    if (level == QLatin1String("qnm experte"))
        return 2;
    if (level == QLatin1String("admin"))
        return 3;
    return 0;
}
} // namespace

int CMirentol32App::OpenProductionDb(CTqsProductionDb* db, int readRights, int checkSchema, int showError)
{
    const QString connection = g_settings ? g_settings->m_general.DbConnection : QString();
    if (db)
        db->Close();
    m_bProductionDbAvailable = 0;
    if (readRights)
    {
        g_bCanReadData = 0;
        g_bCanWriteData = 0;
    }

    // No connection configured: the program keeps its documents in XML files, without a word.
    const bool configured = !connection.isEmpty() && connection != GetString(IDS_NO_DB_CONNECTION);
    m_bProductionDbConfigured = configured ? 1 : 0;
    if (db && configured)
    {
        const QString dataLink = GetAppFolder() + connection + QStringLiteral(".udl");
        const HRESULT hr = db->Open(dataLink);
        if (FAILED(hr))
        {
            NoteProductionDbFailure(QStringLiteral("(0x%1): %2")
                                        .arg(static_cast<unsigned>(hr), 8, 16, QLatin1Char('0'))
                                        .arg(db->GetErrorText()),
                                    dataLink);
        }
        else
        {
            NoteProductionDbFailure(QString(), dataLink);
            // The splash window's first line shows string 72 here once the application base has one.
            m_logger.Trace("%s[%d] %s", TRACE_FILE, __LINE__, qUtf8Printable(GetString(IDS_CHECKING_DB_STRUCTURE)));
            if (!checkSchema || db->CheckTables())
            {
                m_bProductionDbAvailable = 1;
                NoteProductionDbReadOnly(db->GetSession().IsReadOnly(), dataLink);
            }
            else
            {
                m_logger.Error("%s[%d] production database %s does not have the expected tables", TRACE_FILE, __LINE__,
                               qUtf8Printable(dataLink));
                db->Close();
            }
            // The user table is looked up for the user the program runs as: a name typed at the
            // login takes no row's rights or level.
            int level = 0;
            int canRead = 0;
            int canWrite = 0;
            const QString systemUser = Platform::UserName();
            if (readRights && db->IsOpen() && ReadDbUserRights(db, systemUser, level, canRead, canWrite))
            {
                g_bCanReadData = canRead;
                g_bCanWriteData = canWrite;
                if (g_data && g_data->m_UserName == systemUser)
                    g_data->m_AccessLevel = level;
            }
            // Nobody writes into a read-only database, whatever the user table grants.
            if (m_bProductionDbAvailable && m_bProductionDbReadOnly)
                g_bCanWriteData = 0;
        }
    }

    if (!m_bProductionDbAvailable && showError && configured)
        AppMessageBox(IDS_PRODUCTION_DB_FAILED, MB_OK | MB_ICONWARNING);

    ShowRightsInMainWindow();
    return m_bProductionDbAvailable;
}

void CMirentol32App::NoteProductionDbReadOnly(bool readOnly, const QString& dataLink)
{
    if (readOnly == (m_bProductionDbReadOnly != 0))
        return;
    m_bProductionDbReadOnly = readOnly ? 1 : 0;
    if (readOnly)
        m_logger.Warn("%s[%d] production database %s is read-only: records can be read but not saved there",
                      TRACE_FILE, __LINE__, qUtf8Printable(dataLink));
    else
        m_logger.Info("%s[%d] production database %s can be written again", TRACE_FILE, __LINE__,
                      qUtf8Printable(dataLink));
}

void CMirentol32App::NoteProductionDbFailure(const QString& failure, const QString& dataLink)
{
    // A reason is new also where another connection fails alike.
    const QString noted = failure.isEmpty() ? QString() : dataLink + QLatin1Char(' ') + failure;
    if (noted == m_strProductionDbFailure)
        return;
    m_strProductionDbFailure = noted;
    if (!failure.isEmpty())
        m_logger.Error("%s[%d] production database %s not opened %s; records are kept in XML files", TRACE_FILE,
                       __LINE__, qUtf8Printable(dataLink), qUtf8Printable(failure));
    else
        m_logger.Info("%s[%d] production database %s opened again", TRACE_FILE, __LINE__, qUtf8Printable(dataLink));
}

void CMirentol32App::ShowRightsInMainWindow()
{
    if (!m_pMainDlg)
        return;
    m_pMainDlg->UpdateMenuState(g_bCanReadData, g_bCanWriteData);
    // The main window's status message (WM_USER + 31) without a text refreshes its panes; with a
    // text it also shows it in the message pane: once when the database is found read-only or the
    // configured one cannot be opened, and taken back when that is over.
    // (Before the window's initialisation has made its status bar there is no pane to say it in.)
    QString notice;
    if (m_bProductionDbAvailable && m_bProductionDbReadOnly)
        notice = GetString(IDS_PRODUCTION_DB_READ_ONLY_PANE);
    else if (!m_bProductionDbAvailable && m_bProductionDbConfigured)
        notice = GetString(IDS_PRODUCTION_DB_MISSING);
    if (m_pMainDlg->m_statusBar.GetParts() > 0 && notice != m_strProductionDbNotice)
    {
        m_strProductionDbNotice = notice;
        Platform::SendMessage(m_pMainDlg, WM_USER + 31, 0, reinterpret_cast<LPARAM>(&notice));
        return;
    }
    Platform::SendMessage(m_pMainDlg, WM_USER + 31, 0, 0);
}

int CMirentol32App::TestProductionDb(int showError)
{
    CTqsProductionDb db;
    if (!OpenProductionDb(&db, 1, 1, showError))
        return 0;
    db.Close();
    return 1;
}

int CMirentol32App::ReadDbUserRights(CTqsProductionDb* db, const QString& userName, int& level, int& canRead,
                                     int& canWrite)
{
    level = 0;
    canRead = 0;
    canWrite = 0;
    if (!db || !db->IsOpen())
        return 0;
    CDynamicRecordSetOleDb rs;
    if (!rs.Open(db->GetSession(), QStringLiteral("SELECT * FROM tqs_user WHERE user_name=?"), {userName}))
    {
        // A database without a user table has no rows for anybody.
        m_logger.Debug("%s[%d] no user table: %s", TRACE_FILE, __LINE__, qUtf8Printable(rs.m_strSQL));
        return 0;
    }
    // The name must be the same to the letter, also where the server compares without case.
    bool found = false;
    while (!found && rs.MoveNext())
        found = rs.GetStringByName(QStringLiteral("user_name")) == userName;
    if (!found)
    {
        m_logger.Debug("%s[%d] user %s has no row in the user table", TRACE_FILE, __LINE__, qUtf8Printable(userName));
        return 0;
    }
    level = UserTableLevel(rs.GetStringByName(QStringLiteral("user_level")));
    canRead = rs.GetBoolByName(QStringLiteral("can_read_data")) ? 1 : 0;
    canWrite = rs.GetBoolByName(QStringLiteral("can_write_data")) ? 1 : 0;
    m_logger.Info("%s[%d] user %s: level %d, read %d, write %d", TRACE_FILE, __LINE__, qUtf8Printable(userName), level,
                  canRead, canWrite);
    return 1;
}

void CMirentol32App::UnlockLoadedRecord()
{
    const TqsOrderKey key = m_LockedRecordKey;
    if (key.BARC.isEmpty() && key.KOMN.isEmpty() && key.POSI == 0)
        return;
    // The exit routine tells the user of nothing: there the failure is only logged.
    CTqsProductionDb db;
    if (!OpenProductionDb(&db, 0, 1, m_bExitDone ? 0 : 1))
    {
        m_logger.Error("%s[%d] could not unlock record %s: no production database", TRACE_FILE, __LINE__,
                       qUtf8Printable(CTqsProductionDb::DescribeKey(key, 1)));
        return;
    }
    const QString user = g_data ? g_data->m_UserName : QString();
    if (!db.UnlockRecord(key, user))
    {
        m_logger.Error("%s[%d] could not unlock record %s", TRACE_FILE, __LINE__,
                       qUtf8Printable(CTqsProductionDb::DescribeKey(key, 1)));
        db.Close();
        return;
    }
    db.Close();
    m_LockedRecordKey.Clear();
}

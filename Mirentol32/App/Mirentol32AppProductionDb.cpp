// The application's dealings with the production database: opening and testing it with the user's
// rights, the user table and the release of the record lock this program holds. Every operation
// opens its own database object and closes it before it returns; nothing keeps the database open
// between commands.
#include "Mirentol32App.h"

#include "FillText.h"
#include "MainWindowPages.h"
#include "Mirentol32Dlg.h"
#include "ProcessObjects.h"
#include "Resource.h"

#include "LockWaitAsker.h"
#include "ProgressDialog.h"
#include "RecordSearcher.h"

#include "ProgramSettings.h"
#include "SubstanceDb.h"
#include "TqsData.h"
#include "TqsProductionDb.h"

#include "RegisteredMessages.h"
#include "XMessageBox.h"

#include "ThreadDialog.h"

#include "BusyWork.h"
#include "DataLink.h"
#include "ProgramInfo.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocale>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

int g_bCanReadData = 0;
int g_bCanWriteData = 0;

namespace
{
// A text column of the production database and how the operator knows it: the label of the page
// that shows it (translated as the page is), or a text of the string table.
struct FieldName
{
    const char* table; // nullptr: any table
    const char* column;
    const char* label; // the page's label as its template has it
    int textId;
};

const FieldName kFieldNames[] = {
    {"tqs_orders", "BARC", "Produktionsauftrag / PA Nr.:", 0},
    {"tqs_orders", "KOMN", "Projekt / VK Nr.:", 0},
    {"tqs_orders", "Remarks", "Besondere Hinweise", 0},
    {"tqs_orders_device", "DeviceFamilyName", "Gerätetyp", 0},
    {"tqs_orders_device", "ConeSizeName", "Konusgröße", 0},
    {"tqs_orders_device", "ConeTypeName", "Konus", 0},
    {"tqs_orders_device", "FloatShapeName", "Schwebekörperform", 0},
    {"tqs_orders_device", "FloatMaterialName", "Schwebekörperwerkstoff", 0},
    {"tqs_orders_device", "DisplayTypeName", "Anzeigetyp", 0},
    {"tqs_orders_device", "TransmitterTypeName", "Transmitter", 0},
    {"tqs_orders_device", "DampingTypeName", "Dämpfung", 0},
    {"tqs_orders_device", "AruTable", "Alpha-Ru-Tabelle", 0},
    {"tqs_orders_physical_data", "SubstanceName", "Messstoff:", 0},
    {"tqs_orders_physical_data", "SubstanceFormula", "Chem. Formel:", 0},
    {"tqs_scales", "ScaleDefinitionFile", "Skalendefinitionsdatei:", 0},
    {"tqs_orders_calculations", "CalculationName", nullptr, IDS_FIELD_CALCULATION_NAME},
    {"tqs_orders_revisions", "RevisionName", nullptr, IDS_FIELD_REVISION_USER},
    {"tqs_record_locks", "UserName", nullptr, IDS_FIELD_REVISION_USER},
    {"tqs_record_locks", "ComputerName", nullptr, IDS_FIELD_COMPUTER_NAME},
    {"tqs_orders_physical_values", "UnitName", nullptr, IDS_FIELD_UNIT},
    {"tqs_devices", "TagNo", nullptr, IDS_FIELD_TAG_NUMBER},
    {"tqs_scales_variables", nullptr, nullptr, IDS_FIELD_SCALE_LABEL},
    {"tqs_scales_properties", nullptr, nullptr, IDS_FIELD_SCALE_LABEL},
    {"tqs_transmitters_variables", nullptr, nullptr, IDS_FIELD_TRANSMITTER_VALUE},
    {nullptr, nullptr, nullptr, IDS_FIELD_VERSION}, // the versions of the revisions and calculations
};

// Opens a connection of its own to the server of the data-link file with short time-outs (connect,
// each answer), beside the work that runs: a server that does not answer holds it a few seconds.
bool OpenBriefly(const QString& link, CTqsProductionDb& db)
{
    Platform::DataLinkProperties properties;
    QString why;
    if (!Platform::CDataLink::ReadFile(link, properties, why))
        return false;
    properties.connectTimeout = CLockWaitAsker::TimeoutSeconds;
    properties.readTimeout = CLockWaitAsker::TimeoutSeconds;
    return SUCCEEDED(db.Open(properties));
}

// A text as a message quotes it: its first 40 characters.
QString QuotedStart(const QString& text) { return text.size() > 40 ? text.left(40) + QStringLiteral("...") : text; }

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

QString CMirentol32App::ProductionDbLinkFile() const
{
    const QString connection = g_settings ? g_settings->m_general.DbConnection : QString();
    // No connection configured: the program keeps its documents in XML files, without a word.
    if (connection.isEmpty() || connection == GetString(IDS_NO_DB_CONNECTION))
        return QString();
    return GetAppFolder() + connection + QStringLiteral(".udl");
}

CRecordSearcher& CMirentol32App::RecordSearcher()
{
    if (!m_recordSearcher)
        m_recordSearcher = std::make_unique<CRecordSearcher>();
    return *m_recordSearcher;
}

void CMirentol32App::NoteProductionDbOpen(const QString& dataLink, const QString& failure, bool readOnly, bool available)
{
    m_bProductionDbConfigured = 1;
    NoteProductionDbFailure(failure, dataLink);
    m_bProductionDbAvailable = available && failure.isEmpty() ? 1 : 0;
    if (m_bProductionDbAvailable)
        NoteProductionDbReadOnly(readOnly, dataLink);
    ShowRightsInMainWindow();
}

QString CMirentol32App::ProductionDbOpenFailedText(const QString& cause) const
{
    return cause.isEmpty() ? GetString(IDS_PRODUCTION_DB_FAILED) : GetString(IDS_PRODUCTION_DB_FAILED) + QStringLiteral("\n\n") + cause;
}

QString CMirentol32App::ServerNotAnsweringText(int failedId, const ProductionDbFailure& lost) const
{
    return GetString(failedId) + QLatin1Char('\n') + ServerNotAnsweringCause(lost);
}

QString CMirentol32App::ServerNotAnsweringCause(const ProductionDbFailure& lost) const
{
    return lost.kind == ProductionDbFailure::ServerSlow ? ProductionDbFailureText(lost) : GetString(IDS_DB_SERVER_UNREACHABLE);
}

CMirentol32App::DatabaseWorkNote CMirentol32App::ReadNote(int doing, const QString& what)
{
    return {doing, IDS_DB_WORK_WAITS, IDS_DB_WORK_WAITS_FOR, what, true};
}

int CMirentol32App::OpenProductionDb(const DatabaseWorkNote& note, int readRights, int checkSchema, int showError,
                                        const std::function<void(CTqsProductionDb&)>& work, ProductionDbFailure* lost)
{
    const QString dataLink = ProductionDbLinkFile();
    const bool configured = !dataLink.isEmpty();
    m_bProductionDbConfigured = configured ? 1 : 0;
    if (!configured)
    {
        m_bProductionDbAvailable = 0;
        if (readRights)
            g_bCanReadData = g_bCanWriteData = 0;
        ShowRightsInMainWindow();
        return 0;
    }
    // What the worker found; the program's state follows it here, on the windows' thread.
    struct Found
    {
        bool passed = false;
        bool readOnly = false;
        QStringList missingTables;
        ProductionDbFailure checkFailure;
        bool rights = false;
        int level = 0;
        int canRead = 0;
        int canWrite = 0;
    } found;
    // The user table is looked up for the user the program runs as: a name typed at the login
    // takes no row's rights or level.
    const QString systemUser = Platform::UserName();
    const bool endedBefore = g_bSystemShutdown != 0;
    if (checkSchema)
        m_logger.Trace("%s[%d] %s", TRACE_FILE, __LINE__, qUtf8Printable(GetString(IDS_CHECKING_DB_STRUCTURE)));
    ProductionDbFailure failure;
    QString error;
    const bool opened = RunDatabaseWork(dataLink, note,
                                        [&](CTqsProductionDb& db) {
                                            found.readOnly = db.GetSession().IsReadOnly();
                                            if (checkSchema && !db.CheckTables())
                                            {
                                                found.checkFailure = db.GetFailure();
                                                // A server that stopped answering is no schema to name.
                                                if (found.checkFailure.kind != ProductionDbFailure::ConnectionLost &&
                                                    !db.GetSession().IsAway())
                                                    found.missingTables = db.MissingTables();
                                                return;
                                            }
                                            found.passed = true;
                                            if (readRights)
                                                found.rights = ReadDbUserRights(&db, systemUser, found.level,
                                                                                found.canRead, found.canWrite) != 0;
                                            if (work)
                                                work(db);
                                        },
                                        failure, error);
    // The session's end came during the read and stopped it: what was read counts no more, and
    // nobody is told.
    if (note.reads && !endedBefore && g_bSystemShutdown)
    {
        m_logger.Warn("%s[%d] %s is not used: the session ends", TRACE_FILE, __LINE__, qUtf8Printable(note.what));
        return 0;
    }
    // A read the server did not answer in time (it is busy), or a command that asks the server
    // again the next time whose server stopped answering during its work: nothing is given up, the
    // rights and the state of the connection stay as they were until the next check. The command
    // says what it did not do (or its caller does, given lost).
    // A server that took the connection but never greeted it is stopped or overloaded, as one that
    // stopped answering during the work is: it may answer at the next command.
    const bool serverLost = (opened && failure.kind == ProductionDbFailure::ConnectionLost) ||
                            failure.kind == ProductionDbFailure::ServerNotAnswering;
    const bool serverSlow = opened && failure.kind == ProductionDbFailure::ServerSlow;
    if (serverSlow || (serverLost && (note.notDone || lost)))
    {
        const QString how = serverSlow ? QStringLiteral("did not answer within %1 s").arg(ReadTimeoutSeconds)
                                       : QStringLiteral("stopped answering");
        m_logger.Warn("%s[%d] %s: the server %s (%s); the connection stays in use", TRACE_FILE, __LINE__,
                      qUtf8Printable(note.what), qUtf8Printable(how), qUtf8Printable(error));
        if (lost)
            *lost = failure;
        else if (showError)
            AppMessageBox(note.notDone ? ServerNotAnsweringText(note.notDone, failure) : ProductionDbFailureText(failure),
                          MB_OK | MB_ICONWARNING);
        ShowRightsInMainWindow();
        return 0;
    }
    QString cause;
    if (!opened)
    {
        NoteProductionDbFailure(QStringLiteral("(%1)").arg(error), dataLink);
        cause = ProductionDbFailureText(failure);
    }
    else if (serverLost)
    {
        NoteProductionDbFailure(QStringLiteral("(the server stopped answering: %1)").arg(error), dataLink);
        cause = GetString(IDS_DB_SERVER_UNREACHABLE);
    }
    else
    {
        NoteProductionDbFailure(QString(), dataLink);
        if (!found.passed)
        {
            m_logger.Error("%s[%d] production database %s does not have the expected tables", TRACE_FILE, __LINE__,
                           qUtf8Printable(dataLink));
            cause = SchemaMismatchText(found.missingTables, found.checkFailure);
        }
    }
    m_bProductionDbAvailable = opened && found.passed && !serverLost ? 1 : 0;
    if (m_bProductionDbAvailable)
        NoteProductionDbReadOnly(found.readOnly, dataLink);
    if (readRights)
    {
        g_bCanReadData = m_bProductionDbAvailable && found.rights ? found.canRead : 0;
        g_bCanWriteData = m_bProductionDbAvailable && found.rights ? found.canWrite : 0;
        if (m_bProductionDbAvailable && found.rights && g_data && g_data->m_UserName == systemUser)
            g_data->m_AccessLevel = found.level;
    }
    // Nobody writes into a read-only database, whatever the user table grants.
    if (m_bProductionDbAvailable && m_bProductionDbReadOnly)
        g_bCanWriteData = 0;

    // A database without the program's tables says which ones and how to create them.
    if (!m_bProductionDbAvailable && showError)
        AppMessageBox(ProductionDbOpenFailedText(cause), MB_OK | MB_ICONWARNING);

    ShowRightsInMainWindow();
    return m_bProductionDbAvailable;
}

int CMirentol32App::ReadOrderSystemData(const QString& what, const QString& leftOut,
                                        const std::function<bool(CTqsProductionDb&)>& work)
{
    ProductionDbFailure lost;
    ProductionDbFailure refused;
    bool answered = true;
    const int opened = OpenProductionDb(ReadNote(IDS_DB_READING, what), 1, 1, 0,
                                        [&](CTqsProductionDb& db) {
                                            if (work(db))
                                                return;
                                            answered = false;
                                            refused = db.GetFailure();
                                        },
                                        &lost);
    if (opened && answered)
        return 1;
    // Why the values are missing. Nothing more to say where no database is configured or it
    // could not be opened (the main window's pane says so), or the session's end stopped the read.
    QString why;
    if (lost.kind != ProductionDbFailure::None)
        why = ServerNotAnsweringCause(lost);
    else if (opened)
    {
        why = ProductionDbFailureText(refused);
        if (why.isEmpty())
            why = GetString(IDS_SQL_ERROR);
    }
    else
        return 0;
    m_logger.Warn("%s[%d] %s: left out, the read failed", TRACE_FILE, __LINE__, qUtf8Printable(what));
    AppMessageBox(leftOut + QLatin1Char('\n') + why, MB_OK | MB_ICONWARNING);
    return -1;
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
    DatabaseWorkNote note = ReadNote(IDS_DB_CHECKING, QStringLiteral("the check of the production database"));
    note.notDone = IDS_DB_NOT_CHECKED;
    return OpenProductionDb(note, 1, 1, showError);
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
    const auto isEmpty = [](const TqsOrderKey& key) { return key.BARC.isEmpty() && key.KOMN.isEmpty() && key.POSI == 0; };
    // The record worked on, and every earlier lock whose release failed: each with the row this
    // program wrote, the one row its release removes.
    QList<OwnLock> locks;
    if (!isEmpty(m_LockedRecordKey))
        locks << OwnLock{m_LockedRecordKey, m_LockedRecordRow};
    for (const OwnLock& lock : std::as_const(m_UnreleasedLocks))
        if (!locks.contains(lock))
            locks << lock;
    if (locks.isEmpty())
        return;
    QList<TqsOrderKey> keys;
    for (const OwnLock& lock : std::as_const(locks))
        keys << lock.key;
    // At the program's end (the exit and the session's end, each with its bound) the database is
    // not checked first: the release's own connection, within the bound, finds whether it is there.
    const bool ending = !m_endOfSession.isForever();
    QString link;
    DatabaseWorkNote check = ReadNote(IDS_DB_CHECKING, QStringLiteral("the check of the production database"));
    ProductionDbFailure notAnsweredCheck;
    if (ending || OpenProductionDb(check, 0, 1, 1, {}, &notAnsweredCheck))
        link = ProductionDbLinkFile();
    if (link.isEmpty())
    {
        for (const TqsOrderKey& key : std::as_const(keys))
            m_logger.Error("%s[%d] could not unlock record %s: no production database", TRACE_FILE, __LINE__,
                           qUtf8Printable(CTqsProductionDb::DescribeKey(key, 1)));
        if (ending)
            TellLocksKept(keys);
        // A server that did not answer the check is given up no more than a load or a save gives it
        // up: the rights and the connection stay, and the operator hears what was not done.
        else if (notAnsweredCheck.kind != ProductionDbFailure::None && !CThreadDialog::IsAutomationDialogOpen())
        {
            QStringList records;
            for (const TqsOrderKey& key : std::as_const(keys))
                records << RecordName(key);
            AppMessageBox(FillText(GetString(IDS_LOCK_NOT_RELEASED_YET), {records.join(QStringLiteral("; "))}) +
                              QLatin1Char('\n') + ServerNotAnsweringCause(notAnsweredCheck),
                          MB_OK | MB_ICONWARNING);
        }
        return;
    }
    QList<TqsOrderKey> kept;
    QList<std::pair<TqsOrderKey, RecordLockHolder>> takenOver;
    for (const OwnLock& lock : std::as_const(locks))
    {
        const TqsOrderKey& key = lock.key;
        const auto forget = [&] {
            m_UnreleasedLocks.removeAll(lock);
            if (m_LockedRecordKey == key)
            {
                m_LockedRecordKey.Clear();
                m_LockedRecordRow = RecordLockRow();
            }
        };
        // A record this program never wrote a row for has nothing of its own to remove.
        if (lock.row.IsEmpty())
        {
            m_logger.Warn("%s[%d] record %s: this program wrote no lock row of it, nothing to release", TRACE_FILE, __LINE__,
                          qUtf8Printable(CTqsProductionDb::DescribeKey(key, 1)));
            forget();
            continue;
        }
        RecordLockHolder holder;
        ProductionDbFailure why;
        QElapsedTimer attempt;
        attempt.start();
        // Each attempt removes this program's row and no other, in one statement: a row that another
        // program wrote meanwhile (it took the record over while this release waited for a server
        // that did not answer) stays.
        const auto release = [&] {
            return LockWorkAside(link, IDS_DB_UNLOCKING,
                                 QStringLiteral("the unlock of ") + CTqsProductionDb::DescribeKey(key, 1),
                                 [&](CTqsProductionDb& worker) {
                                     RecordLockRow standing;
                                     const int done = worker.ReleaseRecordLock(key, lock.row, standing);
                                     // Who holds the row now.
                                     if (done != 1)
                                         ReadLockHolder(worker, key, lock.row.user, lock.row, holder);
                                     return done;
                                 },
                                 &why);
        };
        int released = release();
        // At the end a row of this program that another connection holds (it waits for it, as a
        // save of a second program does) is released once it lets go, while the bound leaves time
        // for another attempt: an attempt the server ended for that connection's lock, or one that
        // waited for it (SQLite's busy file). A release refused at once is not repeated.
        const auto heldOff = [&] {
            return holder.kind == RecordLockHolder::ThisProgram &&
                   (why.kind == ProductionDbFailure::OtherBenchLocks || attempt.elapsed() >= 1000);
        };
        // So is a release whose server did not answer (a stopped or overloaded server, a hung host, a
        // network that carries nothing): it may answer again within the bound. A server that refused
        // the connection at once is gone.
        const auto notAnswered = [&] {
            return why.kind == ProductionDbFailure::ServerNotAnswering || why.kind == ProductionDbFailure::ConnectionLost ||
                   (why.kind == ProductionDbFailure::ServerUnreachable && attempt.elapsed() >= 1000);
        };
        while (released < 0 && ending && (heldOff() || notAnswered()) &&
               m_endOfSession.remainingTime() > kEndOfSessionCloseMs + 1000)
        {
            m_logger.Warn("%s[%d] the lock of record %s %s: the release is tried again", TRACE_FILE, __LINE__,
                          qUtf8Printable(CTqsProductionDb::DescribeKey(key, 1)),
                          notAnswered() ? "was not released, the server not answering" : "is held by another connection");
            // An attempt the server ended at once (a deadlock) is not repeated at once.
            if (const qint64 pause = 1000 - attempt.elapsed(); pause > 0)
                Platform::BusyWork::Run([pause] { std::this_thread::sleep_for(std::chrono::milliseconds(pause)); });
            attempt.restart();
            holder = RecordLockHolder();
            why.Clear();
            released = release();
        }
        if (released < 0)
        {
            m_logger.Error("%s[%d] could not unlock record %s", TRACE_FILE, __LINE__,
                           qUtf8Printable(CTqsProductionDb::DescribeKey(key, 1)));
            kept << key;
            if (m_LockedRecordKey != key && !m_UnreleasedLocks.contains(lock))
                m_UnreleasedLocks << lock;
            continue;
        }
        // Removed, or not this program's any more: a row of another program or user is theirs.
        if (released == 0)
            m_logger.Warn("%s[%d] record %s: the lock row is not this program's (%s), it stays", TRACE_FILE, __LINE__,
                          qUtf8Printable(CTqsProductionDb::DescribeKey(key, 1)),
                          holder.kind == RecordLockHolder::Nobody ? "none stands there" : qUtf8Printable(holder.user));
        // A row this program knows it wrote was taken over by another program of its user.
        if (released == 0 && holder.kind == RecordLockHolder::OtherProgram && lock.written)
            takenOver << std::pair{key, holder};
        forget();
    }
    if (ending)
        TellLocksKept(kept);
    // The operator of a program whose record another program took over hears it (the session's end
    // and the unattended run ask and tell nobody).
    if (g_bSystemShutdown || CThreadDialog::IsAutomationDialogOpen())
        return;
    for (const auto& [key, holder] : std::as_const(takenOver))
        AppMessageBox(FillText(GetString(IDS_RECORD_TAKEN_OVER),
                               {RecordName(key), holder.computer, QLocale().toString(holder.since, QLocale::ShortFormat)}) +
                          QLatin1Char('\n') + GetString(IDS_TAKEN_OVER_LOCK_LEFT),
                      MB_OK | MB_ICONWARNING);
}

QString CMirentol32App::RecordName(const TqsOrderKey& key)
{
    return QStringLiteral("PA %1, VK %2, Pos. %3, Rev. %4")
        .arg(key.BARC, key.KOMN)
        .arg(key.POSI, POSITION_NUMBER_WIDTH, 10, QLatin1Char('0'))
        .arg(key.Revision);
}

void CMirentol32App::TellLocksKept(const QList<TqsOrderKey>& keys)
{
    // The session's end asks and tells nobody; the exit names each record other benches cannot
    // load now.
    if (keys.isEmpty() || g_bSystemShutdown)
        return;
    QStringList records;
    for (const TqsOrderKey& key : keys)
        records << RecordName(key);
    AppMessageBox(FillText(GetString(IDS_EXIT_LOCK_KEPT), {records.join(QStringLiteral("; "))}), MB_OK | MB_ICONWARNING);
}

void CMirentol32App::HoldRecordLock(const TqsOrderKey& key, const RecordLockRow& row)
{
    const TqsOrderKey& held = m_LockedRecordKey;
    const OwnLock previous{held, m_LockedRecordRow};
    if (!(held.BARC.isEmpty() && held.KOMN.isEmpty() && held.POSI == 0) && !(held == key) &&
        !m_UnreleasedLocks.contains(previous))
    {
        m_logger.Warn("%s[%d] the lock of record %s is still held: it is released later", TRACE_FILE, __LINE__,
                      qUtf8Printable(CTqsProductionDb::DescribeKey(held, 1)));
        m_UnreleasedLocks << previous;
    }
    m_LockedRecordKey = key;
    m_LockedRecordRow = row;
    m_UnreleasedLocks.removeIf([&key](const OwnLock& lock) { return lock.key == key; });
}

void CMirentol32App::DropRecordLock(const TqsOrderKey& key, bool keepRow)
{
    RecordLockRow row = OwnLockRow(key);
    m_UnreleasedLocks.removeIf([&key](const OwnLock& lock) { return lock.key == key; });
    if (m_LockedRecordKey == key)
    {
        m_LockedRecordKey.Clear();
        m_LockedRecordRow = RecordLockRow();
    }
    if (keepRow)
        KeepRowForRelease(key, row);
}

void CMirentol32App::KeepRowForRelease(const TqsOrderKey& key, const RecordLockRow& row)
{
    if (!row.IsEmpty() && !m_UnreleasedLocks.contains(OwnLock{key, row}))
        m_UnreleasedLocks << OwnLock{key, row, false};
}

RecordLockRow CMirentol32App::OwnLockRow(const TqsOrderKey& key) const
{
    if (m_LockedRecordKey == key)
        return m_LockedRecordRow;
    for (const OwnLock& lock : m_UnreleasedLocks)
        if (lock.key == key)
            return lock.row;
    return RecordLockRow();
}

int CMirentol32App::TakeRecordLockAside(const QString& link, const TqsOrderKey& key, const QString& user, RecordLockRow& row,
                                        RecordLockHolder& holder)
{
    const RecordLockRow own = OwnLockRow(key);
    row = CTqsProductionDb::NewLockRow(user);
    holder = RecordLockHolder();
    return LockWorkAside(link, IDS_DB_LOCKING, QStringLiteral("the lock of ") + CTqsProductionDb::DescribeKey(key, 1),
                         [&](CTqsProductionDb& worker) {
                             RecordLockRow standing;
                             const int taken = worker.TakeRecordLock(key, row, standing);
                             if (taken == 1)
                                 return 1;
                             ReadLockHolder(worker, key, user, own, holder);
                             // A row this program wrote before (its release failed) is its own again.
                             if (holder.kind == RecordLockHolder::ThisProgram)
                             {
                                 row = own;
                                 return 1;
                             }
                             return taken;
                         });
}

int CMirentol32App::TakeOverRecordLock(const TqsOrderKey& key, RecordLockHolder& holder, bool& declined)
{
    declined = false;
    // Nobody to ask: not taken.
    if (g_bSystemShutdown || CThreadDialog::IsAutomationDialogOpen())
    {
        m_logger.Warn("%s[%d] record %s is held by another program of %s on %s: not taken, nobody to ask", TRACE_FILE,
                      __LINE__, qUtf8Printable(CTqsProductionDb::DescribeKey(key, 1)), qUtf8Printable(holder.user),
                      qUtf8Printable(holder.computer));
        return 0;
    }
    const QString question = FillText(GetString(IDS_TAKE_OVER_RECORD),
                                      {RecordName(key), holder.computer, QLocale().toString(holder.since, QLocale::ShortFormat)});
    if ((AppMessageBox(question, MB_YESNO | MB_ICONQUESTION) & 0xFFFF) != IDYES)
    {
        m_logger.Info("%s[%d] record %s: the operator leaves it to the other program", TRACE_FILE, __LINE__,
                      qUtf8Printable(CTqsProductionDb::DescribeKey(key, 1)));
        declined = true;
        return 0;
    }
    // The very row the operator was told of becomes this program's (one statement conditioned on
    // it); a row that changed meanwhile is not taken.
    const RecordLockRow seen = holder.Row();
    const RecordLockRow mine = CTqsProductionDb::NewLockRow(seen.user, seen.since);
    const int taken = LockWorkAside(ProductionDbLinkFile(), IDS_DB_LOCKING,
                                    QStringLiteral("the takeover of the lock of ") + CTqsProductionDb::DescribeKey(key, 1),
                                    [&](CTqsProductionDb& worker) {
                                        const int done = worker.TakeOverRecordLock(key, seen, mine);
                                        if (done != 1)
                                            ReadLockHolder(worker, key, seen.user, mine, holder);
                                        return done;
                                    });
    if (taken == 1 || holder.kind == RecordLockHolder::ThisProgram)
    {
        HoldRecordLock(key, mine);
        holder = RecordLockHolder{RecordLockHolder::ThisProgram, mine.user, mine.computer, mine.since};
        return 1;
    }
    if (taken < 0)
    {
        // The answer may have been lost after the row was written: that row is released later.
        m_logger.Error("%s[%d] could not take over the lock of record %s", TRACE_FILE, __LINE__,
                       qUtf8Printable(CTqsProductionDb::DescribeKey(key, 1)));
        KeepRowForRelease(key, mine);
    }
    return taken;
}

bool CMirentol32App::SettleOtherProgramsLock(const TqsOrderKey& key, RecordLockHolder& holder, bool interactive)
{
    // The row this program believed its own is another's now (taken over), or gone: the record is
    // not this program's any more, and the save is refused. The row is not released.
    const bool heldHere = m_LockedRecordKey == key && !m_LockedRecordRow.IsEmpty();
    if (heldHere && (holder.kind == RecordLockHolder::OtherProgram || holder.kind == RecordLockHolder::Nobody))
        return true;
    if (holder.kind != RecordLockHolder::OtherProgram || !interactive)
        return true;
    bool declined = false;
    TakeOverRecordLock(key, holder, declined);
    return !declined;
}

QString CMirentol32App::LockRefusalText(const TqsOrderKey& key, const RecordLockHolder& holder)
{
    const bool heldHere = m_LockedRecordKey == key && !m_LockedRecordRow.IsEmpty();
    QString text;
    if (heldHere && holder.kind == RecordLockHolder::OtherProgram)
    {
        text = FillText(GetString(IDS_RECORD_TAKEN_OVER),
                        {RecordName(key), holder.computer, QLocale().toString(holder.since, QLocale::ShortFormat)});
        DropRecordLock(key, false);
    }
    else if (heldHere && holder.kind == RecordLockHolder::Nobody)
    {
        text = FillText(GetString(IDS_OWN_LOCK_GONE), {RecordName(key)});
        DropRecordLock(key, false);
    }
    // A lock table that could not be read counts as held.
    else if (holder.kind == RecordLockHolder::OtherUser || holder.kind == RecordLockHolder::Unknown ||
             holder.kind == RecordLockHolder::OtherProgram)
        text = LockedRecordText(holder.user, holder.computer, holder.since);
    if (!text.isEmpty())
        m_logger.Warn("%s[%d] record %s is locked by %s on %s: not saved", TRACE_FILE, __LINE__,
                      qUtf8Printable(CTqsProductionDb::DescribeKey(key, 1)), qUtf8Printable(holder.user),
                      qUtf8Printable(holder.computer));
    return text;
}

QString CMirentol32App::ProductionDbFailureText(const ProductionDbFailure& failure) const
{
    switch (failure.kind)
    {
    case ProductionDbFailure::TextTooLong:
    {
        QString field;
        for (const FieldName& f : kFieldNames)
        {
            if ((f.table && failure.table != QLatin1String(f.table)) || (f.column && failure.column != QLatin1String(f.column)))
                continue;
            if (f.label)
            {
                field = TranslateText(QString::fromUtf8(f.label));
                if (field.isEmpty())
                    field = QString::fromUtf8(f.label);
                if (field.endsWith(QLatin1Char(':')))
                    field.chop(1);
            }
            else
                field = GetString(f.textId);
            break;
        }
        // A scale label row is composed of fields the operator types: those are named.
        if (failure.table == QLatin1String("tqs_scales_variables") && m_pMainDlg)
            if (const QStringList fields = MainWindowPages::ScaleRowFields(m_pMainDlg->m_pageScale, failure.text);
                !fields.isEmpty())
                field = fields.join(QStringLiteral("“, „"));
        return FillText(GetString(failure.bytes ? IDS_DB_TEXT_TOO_LONG_BYTES : IDS_DB_TEXT_TOO_LONG),
                        {field.trimmed(), QString::number(failure.limit), QuotedStart(failure.text), QString::number(failure.length)});
    }
    case ProductionDbFailure::TableMissing:
        return FillText(GetString(IDS_DB_TABLE_MISSING), {failure.table});
    case ProductionDbFailure::TableNotCreated:
        return FillText(GetString(IDS_DB_TABLE_NOT_CREATED), {failure.table});
    case ProductionDbFailure::ColumnMissing:
        return FillText(GetString(IDS_DB_COLUMN_MISSING), {failure.table, failure.column});
    case ProductionDbFailure::ColumnType:
        return FillText(GetString(IDS_DB_COLUMN_TYPE), {failure.column, failure.table});
    case ProductionDbFailure::OtherBenchLocks:
        return GetString(IDS_DB_OTHER_BENCH_LOCKS);
    case ProductionDbFailure::ServerTooSlow:
        return GetString(IDS_DB_SERVER_TOO_SLOW);
    case ProductionDbFailure::ServerSlow:
        return GetString(IDS_DB_SERVER_NOT_IN_TIME);
    case ProductionDbFailure::StatementBinlog:
        return GetString(IDS_DB_STATEMENT_BINLOG);
    case ProductionDbFailure::ConnectionLost:
    case ProductionDbFailure::CommitOutcomeUnknown:
        return GetString(IDS_DB_CONNECTION_LOST);
    case ProductionDbFailure::LoginRefused:
        return GetString(IDS_DB_LOGIN_REFUSED);
    case ProductionDbFailure::ConnectionLimit:
        return GetString(IDS_DB_CONNECTION_LIMIT);
    case ProductionDbFailure::ServerUnreachable:
    case ProductionDbFailure::ServerNotAnswering:
        return GetString(IDS_DB_SERVER_UNREACHABLE);
    case ProductionDbFailure::NotOpened:
        return GetString(IDS_DB_NOT_OPENED);
    case ProductionDbFailure::Statement:
        return GetString(IDS_SQL_ERROR) + QLatin1Char('\n') + GetString(IDS_DB_STATEMENT_REFUSED);
    case ProductionDbFailure::None:
        break;
    }
    return QString();
}

QString CMirentol32App::SchemaMismatchText(const QStringList& missingTables, const ProductionDbFailure& failure) const
{
    const QString cause = missingTables.isEmpty()
                              ? ProductionDbFailureText(failure)
                              : FillText(GetString(IDS_DB_TABLES_MISSING), {missingTables.join(QStringLiteral(", "))});
    return cause.isEmpty() ? cause : cause + QLatin1Char('\n') + GetString(IDS_DB_CREATE_TABLES_HINT);
}

QString CMirentol32App::ProductionDbWriteCause(bool readOnly, const ProductionDbFailure& failure) const
{
    if (readOnly)
        return GetString(IDS_PRODUCTION_DB_READ_ONLY);
    if (const QString cause = ProductionDbFailureText(failure); !cause.isEmpty())
        return cause;
    return GetString(IDS_SQL_ERROR);
}

bool CMirentol32App::RunDatabaseWork(const QString& link, const DatabaseWorkNote& note,
                                     const std::function<void(CTqsProductionDb&)>& work, ProductionDbFailure& failure,
                                     QString& error)
{
    // The work runs on a connection of its own on a worker, so that the windows paint while it
    // waits for another bench. Who holds what it waits for is asked on the lock-wait asker's
    // thread: a server that stops answering holds that thread, never the windows.
    std::atomic<qint64> connection{0};
    std::atomic<bool> waiting{false};
    bool opened = false;
    failure.Clear();
    error.clear();
    // At the session's end the work has what is left of the end's bound: it waits for the server
    // no longer, and none begins without time for it.
    const bool begunInEnd = !m_endOfSession.isForever();
    const qint64 leftAtStart = begunInEnd ? m_endOfSession.remainingTime() - kEndOfSessionCloseMs : 0;
    if (begunInEnd && leftAtStart < 1000)
    {
        error = QStringLiteral("the session's end leaves no time for it");
        m_logger.Error("%s[%d] %s not done: %s", TRACE_FILE, __LINE__, qUtf8Printable(note.what), qUtf8Printable(error));
        return false;
    }
    // Opened, used and closed on the worker; the windows only ask it to stop.
    CTqsProductionDb worker;
    bool stopAsked = false;
    std::atomic<bool> stopping{false};
    std::thread ender;
    // A read that runs long: whether its server still takes a connection meanwhile (asked once, on a
    // thread of its own, in time to be known when the read's time runs out). A read that ran out
    // of its time on such a server met a busy server (a table another session locked, a change of
    // a table's structure), not a gone one.
    std::thread prober;
    std::atomic<bool> serverTakesConnections{false};
    bool ranOutOfTime = false;
    QElapsedTimer running;
    running.start();
    std::unique_ptr<svProgressDialog> shown;
    QString told;
    // The lock tables need the PROCESS right: an account without it is not asked again during
    // this work (the note then says another bench, without its name). A server that stops
    // answering leaves the last answer standing.
    bool askServer = !note.reads;
    bool watching = false;
    bool serverWaits = false;
    QString serverHolder;
    QTimer watch;
    watch.setInterval(1000);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        // The session ends: work that began before is stopped in time for the releases after it,
        // work of the end itself before the end's bound.
        if (!stopAsked && !m_endOfSession.isForever() &&
            ((note.reads && !begunInEnd) ||
             m_endOfSession.remainingTime() <= (begunInEnd ? kEndOfSessionCloseMs : EndOfSessionReserve())))
        {
            stopAsked = true;
            stopping = true;
            m_logger.Warn("%s[%d] %s is stopped: the session ends", TRACE_FILE, __LINE__, qUtf8Printable(note.what));
            worker.RequestStop();
            // A statement the server runs (it waits for another bench) is ended from a connection
            // of its own, with short time-outs.
            if (const qint64 id = connection.load(); id > 0)
                ender = std::thread([link, id] {
                    CTqsProductionDb killer;
                    if (OpenBriefly(link, killer))
                        killer.EndStatementOf(id);
                });
        }
        if (note.reads && !prober.joinable() &&
            running.elapsed() >= (ReadTimeoutSeconds - CLockWaitAsker::TimeoutSeconds - 1) * 1000)
            prober = std::thread([link, &serverTakesConnections] {
                CTqsProductionDb probe;
                serverTakesConnections = OpenBriefly(link, probe);
            });
        if (askServer && connection.load() > 0)
        {
            if (!m_lockWaitAsker)
                m_lockWaitAsker = std::make_unique<CLockWaitAsker>();
            if (!watching)
            {
                m_lockWaitAsker->Watch(link, connection.load());
                watching = true;
            }
            const CLockWaitAsker::Answer answer = m_lockWaitAsker->LastAnswer();
            if (answer.asked && answer.waits >= 0)
            {
                serverWaits = answer.waits == 1;
                serverHolder = answer.holder;
                // A write that waited for another bench's row and then ran out of its time ran out
                // for that bench, not for a slow server.
                if (serverWaits)
                    worker.NoteLockWaitSeen();
            }
            else if (answer.asked && !serverWaits)
            {
                askServer = false;
                m_lockWaitAsker->StopWatching();
            }
        }
        const bool waits = waiting.load() || serverWaits;
        const QString holder = serverWaits ? serverHolder : QString();
        QString text = GetString(note.doing);
        if (waits)
            text += QStringLiteral("\n\n") + (holder.isEmpty() ? GetString(note.waits) : FillText(GetString(note.waitsFor), {holder}));
        if (waits && text != told)
            m_logger.Warn("%s[%d] %s waits for another bench%s%s", TRACE_FILE, __LINE__, qUtf8Printable(note.what),
                          holder.isEmpty() ? "" : ": ", qUtf8Printable(holder));
        if (!shown)
        {
            shown = std::make_unique<svProgressDialog>();
            shown->Create(GetString(IDS_PROGRAM_NAME), text, 0, 0);
        }
        else if (text != told)
            shown->SetText(text, 0);
        told = text;
    });
    watch.start();
    ++m_nDatabaseWork;
    Platform::BusyWork::Run([&] {
        Platform::DataLinkProperties properties;
        if (!Platform::CDataLink::ReadFile(link, properties, error))
        {
            failure.kind = ProductionDbFailure::NotOpened;
            return;
        }
        // A read waits for no other bench: a server that takes longer for an answer does not
        // answer.
        if (note.reads)
            properties.readTimeout = std::min(properties.readTimeout, ReadTimeoutSeconds);
        const int seconds = static_cast<int>(std::max<qint64>(1, leftAtStart / 1000));
        if (begunInEnd)
        {
            properties.connectTimeout = std::min(properties.connectTimeout, seconds);
            properties.readTimeout = std::min(properties.readTimeout, seconds);
        }
        if (FAILED(worker.Open(properties)))
        {
            error = worker.GetErrorText();
            failure = worker.GetFailure();
            return;
        }
        opened = true;
        connection = worker.GetConnectionId();
        // No lock wait of the end's work outlasts the end.
        if (begunInEnd && worker.GetSession().GetEngine() == Platform::DataLinkEngine::MySql)
        {
            CDynamicRecordSetOleDb rs;
            rs.Open(worker.GetSession(), QStringLiteral("SET SESSION innodb_lock_wait_timeout = %1").arg(seconds));
        }
        worker.SetWaitObserver([&waiting] { waiting = true; });
        QElapsedTimer took;
        took.start();
        work(worker);
        // The connection broke during the work (its server stopped answering, or went away).
        if (failure.kind == ProductionDbFailure::None &&
            (worker.GetFailure().kind == ProductionDbFailure::ConnectionLost || worker.GetSession().IsAway()))
        {
            failure.kind = ProductionDbFailure::ConnectionLost;
            if (error.isEmpty())
                error = worker.GetErrorText();
            ranOutOfTime = note.reads && !stopping.load() && took.elapsed() >= ReadTimeoutSeconds * 1000 - 500 &&
                           worker.GetSession().GetEngine() == Platform::DataLinkEngine::MySql;
        }
        worker.Close();
    });
    --m_nDatabaseWork;
    watch.stop();
    if (ender.joinable())
        ender.join();
    if (prober.joinable())
        prober.join();
    if (ranOutOfTime && serverTakesConnections.load())
        failure.kind = ProductionDbFailure::ServerSlow;
    if (watching)
        m_lockWaitAsker->StopWatching();
    if (shown)
        shown->Close();
    if (!opened)
        m_logger.Error("%s[%d] %s: no connection to the production database: %s", TRACE_FILE, __LINE__,
                       qUtf8Printable(note.what), qUtf8Printable(error));
    ResumeEndOfSession();
    return opened;
}

int CMirentol32App::StoreOrder(const QString& link, ProductionDbFailure& failure, QString& error, bool& readOnly,
                               RecordLockHolder& lockedBy)
{
    // The worker saves a copy of the document: the windows may read the document meanwhile, and
    // what is stored is what the operator had when the save began.
    CTqsData saved;
    saved.CopyContentFrom(*g_data);
    int result = SAVE_ORDER_FAILED;
    readOnly = false;
    const QString record = CTqsProductionDb::DescribeKey(CTqsProductionDb::MakeOrderKey(*g_data), 1);
    // The session's end keeps the document (as this save's copy) before it waits for it.
    m_bSaveInProgress = true;
    const QString user = saved.m_UserName;
    const TqsOrderKey key = CTqsProductionDb::MakeOrderKey(saved);
    // Only the row this program wrote goes with the save; a row another program wrote refuses it.
    const RecordLockRow own = OwnLockRow(key);
    // The units a transmitter's table is read in, from the substance database on this thread.
    const LinearizationSeries::FlowUnits units = LinearizationSeries::FlowUnits::Read(g_substanceDb);
    RunDatabaseWork(link, {IDS_DB_SAVING, IDS_DB_SAVE_WAITS, IDS_DB_SAVE_WAITS_FOR, QStringLiteral("the save of ") + record},
                    [&](CTqsProductionDb& worker) {
                        worker.SetSaveLock(own);
                        worker.SetFlowUnits(units);
                        result = worker.SaveOrder(&saved);
                        error = worker.GetErrorText();
                        failure = worker.GetFailure();
                        // Asked here, where a server that does not answer holds no window.
                        readOnly = result != SAVE_ORDER_OK && worker.GetSession().IsReadOnly();
                        if (result == SAVE_ORDER_LOCKED)
                            ReadLockHolder(worker, key, user, own, lockedBy);
                    },
                    failure, error);
    m_bSaveInProgress = false;
    // What the save changed in its copy: the revision it stored (also one that may be stored),
    // and the transmitter values that count as stored now.
    if (result == SAVE_ORDER_OK || result == SAVE_ORDER_OUTCOME_UNKNOWN)
        g_data->m_Security.Revisions = saved.m_Security.Revisions;
    // A save that may have stored the record may have taken this program's row with it: the row
    // is released later where it still stands, and the record is held no more until it is locked
    // again (the next load).
    if (result == SAVE_ORDER_OUTCOME_UNKNOWN && !own.IsEmpty())
        DropRecordLock(key, true);
    if (result == SAVE_ORDER_OK)
        for (DeviceEntry& device : g_data->m_Devices)
            device.Transmitter.TakeSnapshot();
    return result;
}

void CMirentol32App::ReadLockHolder(CTqsProductionDb& db, const TqsOrderKey& key, const QString& user,
                                    const RecordLockRow& own, RecordLockHolder& holder)
{
    RecordLockRow row;
    const int found = db.ReadRecordLock(key, row);
    holder = RecordLockHolder();
    if (found < 0)
    {
        holder.user = user;
        return;
    }
    holder.user = row.user;
    holder.computer = row.computer;
    holder.since = row.since;
    if (found == 0)
        holder.kind = RecordLockHolder::Nobody;
    else if (row.user != user)
        holder.kind = RecordLockHolder::OtherUser;
    else if (!own.IsEmpty() && row == own)
        holder.kind = RecordLockHolder::ThisProgram;
    else
        holder.kind = RecordLockHolder::OtherProgram;
}

int CMirentol32App::LockWorkAside(const QString& link, int doing, const QString& what,
                                  const std::function<int(CTqsProductionDb&)>& work, ProductionDbFailure* why)
{
    int done = -1;
    ProductionDbFailure failure;
    QString error;
    RunDatabaseWork(link, {doing, IDS_DB_WORK_WAITS, IDS_DB_WORK_WAITS_FOR, what},
                    [&](CTqsProductionDb& worker) {
                        done = work(worker);
                        if (done != 1 && why)
                            *why = worker.GetFailure();
                    },
                    failure, error);
    if (done != 1 && why && failure.kind != ProductionDbFailure::None)
        *why = failure;
    return done;
}

int CMirentol32App::DeleteOrderAside(const QString& link, const TqsOrderKey& key, const RecordLockRow& own,
                                     ProductionDbFailure& failure, QString& error, bool& readOnly, RecordLockHolder& lockedBy)
{
    int deleted = 0;
    readOnly = false;
    const QString user = g_data ? g_data->m_UserName : QString();
    RunDatabaseWork(link, {IDS_DB_DELETING, IDS_DB_WORK_WAITS, IDS_DB_WORK_WAITS_FOR,
                         QStringLiteral("the deletion of ") + CTqsProductionDb::DescribeKey(key, 1)},
                    [&](CTqsProductionDb& worker) {
                        // Only the row this program wrote (or none) goes with the record.
                        worker.SetSaveLock(own);
                        deleted = worker.DeleteOrder(key);
                        error = worker.GetErrorText();
                        failure = worker.GetFailure();
                        readOnly = deleted == 0 && worker.GetSession().IsReadOnly();
                        if (deleted < 0)
                            ReadLockHolder(worker, key, user, own, lockedBy);
                    },
                    failure, error);
    return deleted;
}

bool CMirentol32App::DeferEndOfSession()
{
    if (m_nDatabaseWork == 0)
        return false;
    if (!m_bEndOfSessionWaited)
    {
        m_logger.Info("%s[%d] the session ends while the production database is written: the program ends when that is done",
                      TRACE_FILE, __LINE__);
        // What the write holds is kept before the wait, whatever comes of it: a save's document
        // as its copy (a kill during the wait loses nothing), other unsaved work as at the end.
        if (m_bSaveInProgress)
        {
            // Only a copy written for the wait goes again once the save stored the record.
            QString path;
            bool written = false;
            if (KeepSaveCopy(path, &written) && written)
                m_strEndOfSessionCopy = path;
        }
        // At the exit the operator decided on the document already: what was not saved then was
        // dropped on purpose.
        else if (!m_bExitDone)
        {
            KeepUnsavedWork();
        }
    }
    m_bEndOfSessionWaited = true;
    m_bEndOfSessionPending = true;
    return true;
}

void CMirentol32App::ResumeEndOfSession()
{
    if (!m_bEndOfSessionPending || m_nDatabaseWork > 0)
        return;
    m_bEndOfSessionPending = false;
    // Once the command that wrote has ended too (it takes or releases the record's lock after its
    // write): in an event-loop turn without work in progress.
    Platform::BusyWork::WhenFree(QCoreApplication::instance(), [this] { OnEndSession(); });
}

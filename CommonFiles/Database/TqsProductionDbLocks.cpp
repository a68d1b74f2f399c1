// Order keys, the questions around an order revision (exists, write-protected, latest revision),
// the record locks and the deletion of a revision.
#include "ProductionTransaction.h"
#include "SqlDialect.h"
#include "TqsData.h"
#include "TqsProductionDb.h"

#include <QSysInfo>

namespace
{
// The wall-clock time of a lock, to the second.
QDateTime LockTimeNow()
{
    const QDateTime now = QDateTime::currentDateTime();
    const QTime t = now.time();
    return QDateTime(now.date(), QTime(t.hour(), t.minute(), t.second()));
}

QDateTime EmptyLockTime() { return QDateTime(QDate(1899, 12, 30), QTime(0, 0)); }
} // namespace

QString GetLocalComputerName()
{
    return QSysInfo::machineHostName().left(64);
}

TqsOrderKey CTqsProductionDb::MakeOrderKey(const CTqsData& data)
{
    TqsOrderKey key;
    key.BARC = data.m_Commission.PaNo;
    key.KOMN = data.m_Commission.VkNo;
    key.POSI = data.m_Commission.PositionNo;
    key.Revision = data.m_Commission.Revision;
    return key;
}

void CTqsProductionDb::SetOrderKey(CTqsData& data, const TqsOrderKey& key)
{
    data.m_Commission.PaNo = key.BARC;
    data.m_Commission.VkNo = key.KOMN;
    data.m_Commission.PositionNo = key.POSI;
    data.m_Commission.Revision = key.Revision;
}

bool CTqsProductionDb::HasEnoughPrimaryKeys(const TqsOrderKey& key)
{
    return !key.BARC.isEmpty() || (!key.KOMN.isEmpty() && key.POSI != 0);
}

bool CTqsProductionDb::CheckPrimaryKeys(int line, const TqsOrderKey& key)
{
    if (HasEnoughPrimaryKeys(key))
        return true;
    m_Logger.SetLocation(line, TRACE_FILE).Error("not enough primary keys %s", qUtf8Printable(DescribeKey(key, 1)));
    return false;
}

QString CTqsProductionDb::BuildKeyColumns() { return QStringLiteral("BARC, KOMN, POSI, Revision"); }

SqlPiece CTqsProductionDb::BuildKeyValues(const TqsOrderKey& key)
{
    return {QStringLiteral("?, ?, ?, ?"), {BindText(key.BARC), BindText(key.KOMN), static_cast<int>(key.POSI), key.Revision}};
}

SqlPiece CTqsProductionDb::BuildKeyWhere(const TqsOrderKey& key, int withRevision)
{
    if (withRevision)
        return {QStringLiteral("(BARC=? AND KOMN=? AND POSI=? AND Revision=?)"),
                {BindText(key.BARC), BindText(key.KOMN), static_cast<int>(key.POSI), key.Revision}};
    return {QStringLiteral("(BARC=? AND KOMN=? AND POSI=?)"), {BindText(key.BARC), BindText(key.KOMN), static_cast<int>(key.POSI)}};
}

QString CTqsProductionDb::DescribeKey(const TqsOrderKey& key, int withRevision)
{
    QString text = QStringLiteral("(BARC='%1' AND KOMN='%2' AND POSI=%3").arg(key.BARC, key.KOMN).arg(key.POSI);
    if (withRevision)
        text += QStringLiteral(" AND Revision=%1").arg(key.Revision);
    return text + QLatin1Char(')');
}

int CTqsProductionDb::QueryOrders(const CTqsData* data)
{
    if (!data)
        return 0;
    const SqlPiece where = BuildKeyWhere(MakeOrderKey(*data), 1);
    CDynamicRecordSetOleDb rs;
    if (!Query(__LINE__, rs, QStringLiteral("SELECT * FROM tqs_orders WHERE %1").arg(where.sql), where.params))
        return 0;
    return rs.MoveNext() ? 1 : 0;
}

int CTqsProductionDb::IsWriteProtected(const CTqsData* data)
{
    if (!data)
        return 0;
    const SqlPiece where = BuildKeyWhere(MakeOrderKey(*data), 1);
    return QueryInt(__LINE__, QStringLiteral("SELECT WriteProtected FROM tqs_orders WHERE %1").arg(where.sql), where.params, 0, false) == 1
               ? 1
               : 0;
}

int CTqsProductionDb::GetLatestRevision(const TqsOrderKey& key)
{
    const SqlPiece where = BuildKeyWhere(key, 0);
    return QueryInt(__LINE__, QStringLiteral("SELECT Revision FROM tqs_orders WHERE %1 ORDER BY Revision DESC").arg(where.sql),
                    where.params, -1, false);
}

int CTqsProductionDb::GetLatestCalibrationRevision(const CTqsData* data)
{
    if (!data)
        return -1;
    const TqsOrderKey key = MakeOrderKey(*data);
    if (!CheckPrimaryKeys(__LINE__, key))
        return -1;
    const SqlPiece where = BuildKeyWhere(key, 1);
    return QueryInt(__LINE__,
                    QStringLiteral("SELECT DISTINCT CalibrationRevision FROM tqs_calibration_data WHERE %1 ORDER BY CalibrationRevision DESC")
                        .arg(where.sql),
                    where.params, -1, false);
}

int CTqsProductionDb::ReadLock(int line, const SqlPiece& where, QString& holder, QString* computerName, QDateTime* lockingTime)
{
    CDynamicRecordSetOleDb rs;
    if (!Query(line, rs, QStringLiteral("SELECT * FROM tqs_record_locks WHERE %1").arg(where.sql), where.params))
        return -1;
    if (!rs.MoveNext())
        return 0;
    holder = rs.GetStringByName(QStringLiteral("UserName")).trimmed();
    if (computerName)
        *computerName = rs.GetStringByName(QStringLiteral("ComputerName"));
    if (lockingTime)
        *lockingTime = rs.GetDateTimeByName(QStringLiteral("LockingTime"));
    return 1;
}

int CTqsProductionDb::GetRecordLock(const TqsOrderKey& key, QString& userName, QString& computerName, QDateTime& lockingTime)
{
    QString holder;
    const int found = ReadLock(__LINE__, BuildKeyWhere(key, 1), holder, &computerName, &lockingTime);
    if (found < 0)
        return 1;
    if (found == 0)
    {
        userName.clear();
        computerName.clear();
        lockingTime = EmptyLockTime();
        return 0;
    }
    if (holder == userName)
        return 0;
    userName = holder;
    return 1;
}

int CTqsProductionDb::LockRecord(const TqsOrderKey& key, const QString& userName)
{
    const SqlPiece where = BuildKeyWhere(key, 1);
    QString holder;
    int found = ReadLock(__LINE__, where, holder);
    if (found == 0)
    {
        // Taking the lock is the one INSERT: the primary key of the lock row lets only one of
        // several benches succeed; the others find the winner's row afterwards.
        if (InsertRow(__LINE__, "tqs_record_locks", "UserName, ComputerName, LockingTime", key,
                      {BindText(userName), BindText(GetLocalComputerName()), LockTimeNow()}))
            return 1;
        found = ReadLock(__LINE__, where, holder);
    }
    if (found != 1)
        return 0;
    if (holder != userName)
    {
        m_Logger.SetLocation(__LINE__, TRACE_FILE)
            .Warn("Record %s locked already by user %s", qUtf8Printable(DescribeKey(key, 1)), qUtf8Printable(holder));
        return 0;
    }
    // Held by this user already: refresh the time; the recorded computer stays.
    QVariantList params{LockTimeNow()};
    params << where.params;
    return Execute(__LINE__, QStringLiteral("UPDATE tqs_record_locks SET LockingTime=? WHERE %1").arg(where.sql), params) ? 1 : 0;
}

int CTqsProductionDb::UnlockRecord(const TqsOrderKey& key, const QString& userName)
{
    const SqlPiece where = BuildKeyWhere(key, 1);
    QString holder;
    const int found = ReadLock(__LINE__, where, holder);
    if (found < 0)
        return 0;
    if (found == 0)
    {
        m_Logger.SetLocation(__LINE__, TRACE_FILE).Info("Record %s was not locked", qUtf8Printable(DescribeKey(key, 1)));
        return 1;
    }
    if (holder != userName)
    {
        m_Logger.SetLocation(__LINE__, TRACE_FILE)
            .Warn("Record %s locked already by user %s", qUtf8Printable(DescribeKey(key, 1)), qUtf8Printable(holder));
        return 0;
    }
    return Execute(__LINE__, QStringLiteral("DELETE FROM tqs_record_locks WHERE %1").arg(where.sql), where.params) ? 1 : 0;
}

int CTqsProductionDb::ReleaseLockForSave(const TqsOrderKey& key, const QString& userName, QString& holder)
{
    const SqlPiece where = BuildKeyWhere(key, 1);
    // Writing the lock row (or, without one, its place) first keeps other benches from taking,
    // changing or removing it until the save's transaction ends: what is read next stays true.
    if (!Execute(__LINE__, QStringLiteral("UPDATE tqs_record_locks SET LockingTime=LockingTime WHERE %1").arg(where.sql),
                 where.params))
        return -1;
    RecordLockRow row;
    const int found = ReadRecordLock(key, row);
    if (found <= 0)
        return found < 0 ? -1 : 1;
    holder = row.user;
    // The saver's own row goes with the save; a row of its user that another program wrote is
    // that program's.
    const bool saversRow = m_SaveLock ? row == *m_SaveLock : row.user == userName;
    if (!saversRow)
        return 0;
    const SqlPiece own = m_SaveLock ? LockRowWhere(key, row) : where;
    return Execute(__LINE__, QStringLiteral("DELETE FROM tqs_record_locks WHERE %1").arg(own.sql), own.params) ? 1 : -1;
}

RecordLockRow CTqsProductionDb::NewLockRow(const QString& user, const QDateTime& after)
{
    RecordLockRow row{user, GetLocalComputerName(), LockTimeNow()};
    // Compared as stored: the wall-clock time, to the second.
    const QDateTime earlier(after.date(), QTime(after.time().hour(), after.time().minute(), after.time().second()));
    if (after.isValid() && row.since <= earlier)
        row.since = earlier.addSecs(1);
    return row;
}

SqlPiece CTqsProductionDb::LockRowWhere(const TqsOrderKey& key, const RecordLockRow& row)
{
    SqlPiece where = BuildKeyWhere(key, 1);
    where.sql += QStringLiteral(" AND TRIM(UserName)=? AND ComputerName=? AND LockingTime=?");
    where.params << BindText(row.user) << BindText(row.computer) << row.since;
    return where;
}

int CTqsProductionDb::ReadRecordLock(const TqsOrderKey& key, RecordLockRow& row)
{
    row = RecordLockRow();
    const int found = ReadLock(__LINE__, BuildKeyWhere(key, 1), row.user, &row.computer, &row.since);
    if (found <= 0)
        row = RecordLockRow();
    return found;
}

int CTqsProductionDb::TakeRecordLock(const TqsOrderKey& key, const RecordLockRow& mine, RecordLockRow& holder)
{
    holder = RecordLockRow();
    int found = ReadRecordLock(key, holder);
    if (found < 0)
        return -1;
    if (found == 0)
    {
        // The one INSERT: the primary key of the lock row lets only one of several programs
        // succeed; the others find the winner's row afterwards.
        if (InsertRow(__LINE__, "tqs_record_locks", "UserName, ComputerName, LockingTime", key,
                      {BindText(mine.user), BindText(mine.computer), mine.since}))
            return 1;
        // A connection that broke may have taken the row with its lost answer.
        if (m_Failure.kind == ProductionDbFailure::ConnectionLost || m_Session.IsAway())
            return -1;
        found = ReadRecordLock(key, holder);
        if (found <= 0)
            return -1;
    }
    m_Logger.SetLocation(__LINE__, TRACE_FILE)
        .Warn("Record %s locked already by user %s on %s", qUtf8Printable(DescribeKey(key, 1)), qUtf8Printable(holder.user),
              qUtf8Printable(holder.computer));
    return 0;
}

int CTqsProductionDb::TakeOverRecordLock(const TqsOrderKey& key, const RecordLockRow& seen, const RecordLockRow& mine)
{
    // Only a row of the same user is taken over, and only the very row the operator was told of.
    if (seen.user != mine.user || seen.IsEmpty())
        return 0;
    const SqlPiece where = LockRowWhere(key, seen);
    QVariantList params{BindText(mine.computer), mine.since};
    params << where.params;
    CDynamicRecordSetOleDb rs;
    if (!Query(__LINE__, rs, QStringLiteral("UPDATE tqs_record_locks SET ComputerName=?, LockingTime=? WHERE %1").arg(where.sql),
               params))
        return -1;
    if (rs.GetRowsAffected() > 0)
    {
        m_Logger.SetLocation(__LINE__, TRACE_FILE)
            .Warn("Record %s taken over from %s on %s (since %s)", qUtf8Printable(DescribeKey(key, 1)),
                  qUtf8Printable(seen.user), qUtf8Printable(seen.computer),
                  qUtf8Printable(seen.since.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))));
        return 1;
    }
    m_Logger.SetLocation(__LINE__, TRACE_FILE)
        .Warn("Record %s: its lock row changed before it was taken over", qUtf8Printable(DescribeKey(key, 1)));
    return 0;
}

int CTqsProductionDb::ReleaseRecordLock(const TqsOrderKey& key, const RecordLockRow& mine, RecordLockRow& holder)
{
    holder = RecordLockRow();
    // One statement that removes this row and no other: a row that another program wrote in its
    // place meanwhile (also while this release waited for a server that did not answer) stays.
    const SqlPiece where = LockRowWhere(key, mine);
    CDynamicRecordSetOleDb rs;
    if (!Query(__LINE__, rs, QStringLiteral("DELETE FROM tqs_record_locks WHERE %1").arg(where.sql), where.params))
        return -1;
    if (rs.GetRowsAffected() > 0)
        return 1;
    rs.Close();
    if (ReadRecordLock(key, holder) <= 0)
        m_Logger.SetLocation(__LINE__, TRACE_FILE).Info("Record %s was not locked", qUtf8Printable(DescribeKey(key, 1)));
    else
        m_Logger.SetLocation(__LINE__, TRACE_FILE)
            .Warn("Record %s locked by user %s on %s since %s: another program's row, not released",
                  qUtf8Printable(DescribeKey(key, 1)), qUtf8Printable(holder.user), qUtf8Printable(holder.computer),
                  qUtf8Printable(holder.since.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))));
    return 0;
}

bool CTqsProductionDb::DeleteOrderRows(const TqsOrderKey& key, bool withLock)
{
    const SqlPiece where = BuildKeyWhere(key, 1);
    for (const TableDefinition& table : m_Tables)
    {
        if (!withLock && table.Name == QLatin1String("tqs_record_locks"))
            continue;
        if (!CSqlDialect::IsPlainIdentifier(table.Name) ||
            !Execute(__LINE__, QStringLiteral("DELETE FROM %1 WHERE %2").arg(table.Name, where.sql), where.params))
            return false;
    }
    return true;
}

int CTqsProductionDb::DeleteOrder(const TqsOrderKey& key)
{
    m_Error.clear();
    m_Failure.Clear();
    if (!CheckPrimaryKeys(__LINE__, key))
        return 0;
    // Like a save: committed reads (no gap locks beside other benches' rows), repeated whole when
    // the server ends it for another bench's locks.
    return WriteRepeated("deletion", key, 0, [&] {
        CProductionTransaction transaction(m_Session, m_Logger, CProductionTransaction::Reads::Committed, m_WaitObserver,
                                           &m_StopRequested);
        if (!transaction.IsActive())
        {
            m_Error = transaction.ErrorText();
            return 0;
        }
        // The deleter's row (SetSaveLock) is held for the transaction and read in it: a revision
        // whose lock row another program wrote meanwhile (it loaded the record while the operator
        // was asked) is not deleted under that program.
        if (m_SaveLock)
        {
            QString holder;
            const int free = ReleaseLockForSave(key, m_SaveLock->user, holder);
            if (free < 0)
                return 0;
            if (free == 0)
            {
                m_Logger.SetLocation(__LINE__, TRACE_FILE)
                    .Warn("Record %s locked by user %s: not deleted", qUtf8Printable(DescribeKey(key, 1)),
                          qUtf8Printable(holder));
                return -1;
            }
        }
        if (!DeleteOrderRows(key, true))
            return 0;
        if (!transaction.Commit())
        {
            NoteCommitFailure(transaction);
            return 0;
        }
        return 1;
    });
}

bool CTqsProductionDb::DeleteDocumentOrder(const CTqsData* data)
{
    return data && DeleteOrder(MakeOrderKey(*data)) == 1;
}

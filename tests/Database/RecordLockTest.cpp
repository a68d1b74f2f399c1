// Order keys, the bookkeeping questions and the record locks on both engines, with two benches
// racing for the same locks.
#include "ProductionDbFixture.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>

namespace
{
// Drives CTqsProductionDb through its own calls and uses plain SQL beside them to plant rows,
// spoil the lock table or count what is left. Most tests work on the one order that Key() builds,
// where only the revision varies, so a new revision number gives a test a separate lock. Locks are
// tried in two ways: by user name (LockRecord, GetRecordLock, UnlockRecord) and by the exact row a
// program wrote (TakeRecordLock, TakeOverRecordLock, ReleaseRecordLock, SetSaveLock). Many checks
// count whole tables, so a test needs a database without rows from an earlier one.
TqsOrderKey Key(int revision = 0) { return TqsOrderKey{"4711", "K-0815", 7, revision}; }
} // namespace

TEST(ProductionKeys, KeyPiecesAndLogForms)
{
    const TqsOrderKey a{"A", "", 0, 2};
    // The second argument decides whether Revision takes part: 1 names one revision, 0 the order
    // with all its revisions.
    EXPECT_EQ(CTqsProductionDb::DescribeKey(a, 1), "(BARC='A' AND KOMN='' AND POSI=0 AND Revision=2)");
    EXPECT_EQ(CTqsProductionDb::DescribeKey(a, 0), "(BARC='A' AND KOMN='' AND POSI=0)");
    EXPECT_EQ(CTqsProductionDb::DescribeKey(TqsOrderKey{"", "1", 65535, 0}, 0), "(BARC='' AND KOMN='1' AND POSI=65535)");

    const SqlPiece where = CTqsProductionDb::BuildKeyWhere(TqsOrderKey{"O'Neil", "", 65535, 4}, 1);
    EXPECT_EQ(where.sql, "(BARC=? AND KOMN=? AND POSI=? AND Revision=?)");
    // The values travel as parameters beside the placeholders, so the quote in O'Neil stays single
    // and needs no escaping.
    EXPECT_EQ(where.params, (QVariantList{"O'Neil", "", 65535, 4}));
    // An empty KOMN has to be bound as an empty text. Bound as NULL, the comparison KOMN=NULL
    // would be true for no row and the order would not be found.
    EXPECT_FALSE(where.params[1].isNull());
    EXPECT_EQ(CTqsProductionDb::BuildKeyWhere(a, 0).params.size(), 3);
    EXPECT_EQ(CTqsProductionDb::BuildKeyValues(a).sql, "?, ?, ?, ?");
    EXPECT_EQ(CTqsProductionDb::BuildKeyColumns(), "BARC, KOMN, POSI, Revision");

    // A BARC is enough by itself, even with POSI 0. Without one, KOMN and a POSI other than 0 are
    // needed together: "123" with 0 fails, "123" with 1 passes, and a POSI alone fails.
    EXPECT_TRUE(CTqsProductionDb::HasEnoughPrimaryKeys(a));
    EXPECT_FALSE(CTqsProductionDb::HasEnoughPrimaryKeys(TqsOrderKey{"", "123", 0, 0}));
    EXPECT_TRUE(CTqsProductionDb::HasEnoughPrimaryKeys(TqsOrderKey{"", "123", 1, 0}));
    EXPECT_FALSE(CTqsProductionDb::HasEnoughPrimaryKeys(TqsOrderKey{"", "", 1, 0}));

    CTqsData doc;
    CTqsProductionDb::SetOrderKey(doc, TqsOrderKey{"B", "K", 9, 3});
    EXPECT_EQ(CTqsProductionDb::MakeOrderKey(doc), (TqsOrderKey{"B", "K", 9, 3}));
}

using RecordLocks = ProductionDbFixture;

TEST_P(RecordLocks, LockRefreshForeignLockAndUnlock)
{
    const TqsOrderKey key = Key();
    // Both texts start filled so that the checks below can tell that a free record clears them.
    QString user = "meier", computer = "x";
    QDateTime time;
    // The user name goes in as the one who asks and comes out as the holder. The result 0 means
    // that nobody else's lock is in the way.
    EXPECT_EQ(Db().GetRecordLock(key, user, computer, time), 0);
    EXPECT_TRUE(user.isEmpty());
    EXPECT_TRUE(computer.isEmpty());
    // This is day zero of an OLE date, the value for "no time".
    EXPECT_EQ(time, QDateTime(QDate(1899, 12, 30), QTime(0, 0)));

    EXPECT_EQ(Db().LockRecord(key, "meier"), 1);
    // The call above emptied the name, so it is set again before asking as the holder.
    user = "meier";
    // One's own lock also gives 0, but now the computer and time of the row are filled in.
    EXPECT_EQ(Db().GetRecordLock(key, user, computer, time), 0);
    EXPECT_EQ(computer, GetLocalComputerName());
    EXPECT_LE(std::abs(time.secsTo(QDateTime::currentDateTime())), 5);

    // The holder locks again: refreshed. Another user, also one spelt in another case, is refused.
    ASSERT_TRUE(Exec("UPDATE tqs_record_locks SET LockingTime='2020-01-02 03:04:05', ComputerName='elsewhere'"));
    // The row now names another computer, yet the lock is granted: here the user name alone
    // decides who holds it.
    EXPECT_EQ(Db().LockRecord(key, "meier"), 1);
    EXPECT_EQ(Db().LockRecord(key, "Meier"), 0);
    EXPECT_EQ(Db().LockRecord(key, "schulz"), 0);
    user = "schulz";
    EXPECT_EQ(Db().GetRecordLock(key, user, computer, time), 1);
    EXPECT_EQ(user, "meier");
    // The refresh by the holder moved the time on from the planted 2020 but left the planted
    // computer name in the row.
    EXPECT_EQ(computer, "elsewhere");
    EXPECT_GT(time.date().year(), 2020);

    EXPECT_EQ(Db().UnlockRecord(key, "schulz"), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqs_record_locks"), 1);
    EXPECT_EQ(Db().UnlockRecord(key, "meier"), 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqs_record_locks"), 0);
    // Unlocking a record that has no row counts as success, unlike ReleaseRecordLock, which
    // returns 0 when it finds nothing to remove.
    EXPECT_EQ(Db().UnlockRecord(key, "meier"), 1);

    // Other revisions are other locks; a name with trailing blanks in the row still matches.
    EXPECT_EQ(Db().LockRecord(Key(1), "meier"), 1);
    EXPECT_EQ(Db().LockRecord(Key(2), "schulz"), 1);
    ASSERT_TRUE(Exec("UPDATE tqs_record_locks SET UserName='schulz   ' WHERE Revision=2"));
    EXPECT_EQ(Db().LockRecord(Key(2), "schulz"), 1);
    EXPECT_EQ(Db().UnlockRecord(Key(2), "schulz"), 1);
}

TEST_P(RecordLocks, KeysAndNamesWithQuotesAreValuesNotSql)
{
    const TqsOrderKey key{"1' OR 1=1", "K'", 3, 0};
    EXPECT_EQ(Db().LockRecord(key, "O'Brien"), 1);
    EXPECT_EQ(Db().LockRecord(Key(), "x'); DELETE FROM tqs_record_locks; --"), 1);
    // Two rows show that the DELETE inside the second user name was stored as text and not run.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqs_record_locks"), 2);
    QString user = "someone", computer;
    QDateTime time;
    EXPECT_EQ(Db().GetRecordLock(key, user, computer, time), 1);
    EXPECT_EQ(user, "O'Brien");
    EXPECT_EQ(Db().UnlockRecord(key, "O'Brien"), 1);
    // Exactly one row goes. Had OR 1=1 in the key been read as a condition, the delete would have
    // matched the other lock as well.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqs_record_locks"), 1);
}

TEST_P(RecordLocks, ALockTableThatCannotBeReadReportsFailure)
{
    ASSERT_TRUE(Exec("DROP TABLE tqs_record_locks"));
    QString user = "meier", computer;
    QDateTime time;
    // A failed read answers 1, as a foreign lock does, so a caller treats the record as taken and
    // not as free. The name passed in stays, since no holder is known.
    EXPECT_EQ(Db().GetRecordLock(Key(), user, computer, time), 1);
    EXPECT_EQ(user, "meier");
    EXPECT_EQ(Db().LockRecord(Key(), "meier"), 0);
    EXPECT_EQ(Db().UnlockRecord(Key(), "meier"), 0);
}

TEST_P(RecordLocks, ALockThatCannotBeWrittenReportsFailure)
{
    // The condition limits the failure to revision 5, so the next lock on revision 4 can show that
    // the others still work.
    ASSERT_TRUE(FailingTrigger("tqs_record_locks", "INSERT", "NEW.Revision = 5"));
    EXPECT_EQ(Db().LockRecord(Key(5), "meier"), 0);
    EXPECT_EQ(Db().LockRecord(Key(4), "meier"), 1);
    ASSERT_TRUE(FailingTrigger("tqs_record_locks", "DELETE", "OLD.Revision = 4"));
    EXPECT_EQ(Db().UnlockRecord(Key(4), "meier"), 0);
    // The one row is revision 4, which the refused delete left in place; revision 5 was never
    // written.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqs_record_locks"), 1);
}

TEST_P(RecordLocks, TwoBenchesRaceForTheSameLocks)
{
    // An SQLite file of the race lives in memory where it can: each lock is a commit, and waiting
    // for the disk would only slow the race down.
    QString link = DataLinkFile();
    QTemporaryDir memory(QStringLiteral("/dev/shm/mirentol-race-XXXXXX"));
    std::unique_ptr<CTqsProductionDb> memoryDb;
    // On the other engine, or where the memory folder cannot be made, the race runs on the
    // fixture's own database.
    if (GetEngine() == DbTest::Engine::SQLite && memory.isValid())
    {
        // Creates an empty file, which SQLite accepts as a new database. The link below names it
        // without a folder because it lies beside the link.
        QFile(memory.filePath("race.db")).open(QIODevice::WriteOnly);
        link = memory.filePath("race.udl");
        QFile udl(link);
        ASSERT_TRUE(udl.open(QIODevice::WriteOnly));
        udl.write("[oledb]\r\n; Everything after this line is an OLE DB initstring\r\nProvider=SQLite;Data Source=race.db\r\n");
        udl.close();
        memoryDb = std::make_unique<CTqsProductionDb>();
        ASSERT_TRUE(SUCCEEDED(memoryDb->Open(link)));
        ASSERT_TRUE(memoryDb->CreateTables());
        // Bench A must work on the file that the link names to bench B. With the fixture's
        // database left in place, the two would lock in different files and never meet.
        m_db = std::move(memoryDb);
    }
    QProcess other;
    // The racer's error output goes straight to the test's own, so its standard output carries
    // nothing but the answers read here.
    other.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    other.start(QStringLiteral(MIRENTOL_LOCK_RACER), {link, "bench-B"});
    ASSERT_TRUE(other.waitForStarted(10000));
    ASSERT_TRUE(other.waitForReadyRead(10000));
    // Waiting for this word keeps the racer's start-up time out of the first round.
    ASSERT_EQ(other.readLine().trimmed(), "ready");

    constexpr int Rounds = 200;
    int won = 0;
    for (int round = 0; round < Rounds; ++round)
    {
        // Both benches start at the same moment, a little ahead, so that both usually find the
        // revision unlocked and both insert the lock row.
        const auto start = std::chrono::steady_clock::now() + std::chrono::milliseconds(1);
        // The start time is sent as a raw steady_clock count, which means the same moment in both
        // processes only because they run on one machine and share that clock.
        other.write(QByteArray::number(round) + ' ' + QByteArray::number(static_cast<qint64>(start.time_since_epoch().count())) + '\n');
        ASSERT_TRUE(other.waitForBytesWritten(1000));
        // Spins instead of sleeping, since a sleep may overrun a head start of one millisecond.
        while (std::chrono::steady_clock::now() < start)
        {
        }
        const int mine = Db().LockRecord(Key(round), "bench-A");
        // Data may arrive in pieces, so it waits until a whole line is there.
        while (!other.canReadLine())
            ASSERT_TRUE(other.waitForReadyRead(10000)) << "round " << round;
        const QList<QByteArray> answer = other.readLine().trimmed().split(' ');
        ASSERT_EQ(answer.size(), 2);
        ASSERT_EQ(answer[0].toInt(), round);
        const int theirs = answer[1].toInt();
        // A sum of 2 would mean two holders, a sum of 0 that both were turned away.
        ASSERT_EQ(mine + theirs, 1) << "round " << round << ": exactly one bench holds the lock";
        won += mine;
        // The loser sees who holds it.
        QString loser = mine ? "bench-B" : "bench-A", computer;
        QDateTime time;
        // The loser's name goes in as the asker and is overwritten with the holder's, which is why
        // the next line expects the winner in it.
        ASSERT_EQ(Db().GetRecordLock(Key(round), loser, computer, time), 1);
        ASSERT_EQ(loser, mine ? "bench-A" : "bench-B");
    }
    // The end of its input is the racer's signal to finish.
    other.closeWriteChannel();
    EXPECT_TRUE(other.waitForFinished(10000));
    QString holder;
    int held = 0;
    for (int round = 0; round < Rounds; ++round)
    {
        QString computer;
        QDateTime time;
        // The name is reset for each round because the call replaces it with the holder.
        // Otherwise, if bench-A had won rounds 0 and 1, round 1 would be asked as bench-A and
        // count 0.
        held += Db().GetRecordLock(Key(round), holder = "nobody", computer, time);
    }
    EXPECT_EQ(held, Rounds);
    // Recorded only, not checked: any split of the wins is valid.
    RecordProperty("won_by_first_bench", won);
}

// Two programs of one user on this computer: their rows differ only in the time. Each program
// removes, takes over and saves under only the row it wrote, every one of them one statement
// conditioned on that row; a row another program wrote in its place stays, and refuses the save.
TEST_P(RecordLocks, AProgramWorksOnlyUnderTheRowItWrote)
{
    const QString me = QStringLiteral("mueller");
    CTqsData doc;
    doc.NewDocument(false);
    doc.m_UserName = me;
    doc.m_Commission.Remarks = QStringLiteral("stored");
    CTqsProductionDb::SetOrderKey(doc, Key());
    // No lock row exists yet, so a save without a lock of its own goes through. The same kind of
    // save is refused further down, once another program's row stands.
    ASSERT_EQ(Db().SaveOrder(&doc), SAVE_ORDER_OK);

    const RecordLockRow first = CTqsProductionDb::NewLockRow(me);
    RecordLockRow holder;
    ASSERT_EQ(Db().TakeRecordLock(Key(), first, holder), 1);
    // The second program's row, written in the same second: a later time all the same.
    const RecordLockRow second = CTqsProductionDb::NewLockRow(me, first.since);
    EXPECT_EQ(second.computer, first.computer);
    // User and computer are equal, so with equal times the two rows would be the same and each
    // program could remove the other's.
    EXPECT_GT(second.since, first.since);
    EXPECT_EQ(Db().TakeRecordLock(Key(), second, holder), 0) << "a row stands there";
    EXPECT_EQ(holder, first);

    // A takeover of a row other than the one stands there changes nothing.
    RecordLockRow stale = first;
    stale.since = first.since.addSecs(-60);
    // The first row is what the caller believes is stored, the second what shall replace it. The
    // exchange happens only if the stored row matches, and one minute's difference is enough to
    // prevent it.
    EXPECT_EQ(Db().TakeOverRecordLock(Key(), stale, second), 0);
    ASSERT_EQ(Db().ReadRecordLock(Key(), holder), 1);
    EXPECT_EQ(holder, first);
    ASSERT_EQ(Db().TakeOverRecordLock(Key(), first, second), 1);
    ASSERT_EQ(Db().ReadRecordLock(Key(), holder), 1);
    EXPECT_EQ(holder, second);

    // The first program's release (and every retry of it) leaves the second's row.
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        // A refused release reports the row that stands there instead, so the caller learns who
        // took over.
        EXPECT_EQ(Db().ReleaseRecordLock(Key(), first, holder), 0);
        EXPECT_EQ(holder, second);
    }
    // Its save is refused and changes nothing; the second program's save goes through.
    doc.m_Commission.Remarks = QStringLiteral("first program");
    // Names the lock row under which the following saves run; it stays set until the next call.
    Db().SetSaveLock(first);
    EXPECT_EQ(Db().SaveOrder(&doc), SAVE_ORDER_LOCKED);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM tqs_orders WHERE Remarks='stored'")), 1);
    Db().SetSaveLock(RecordLockRow());
    EXPECT_EQ(Db().SaveOrder(&doc), SAVE_ORDER_LOCKED) << "a program that holds no row is refused too";
    doc.m_Commission.Remarks = QStringLiteral("second program");
    Db().SetSaveLock(second);
    EXPECT_EQ(Db().SaveOrder(&doc), SAVE_ORDER_OK);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM tqs_orders WHERE Remarks='second program'")), 1);
    EXPECT_EQ(Db().ReadRecordLock(Key(), holder), 0) << "the second program's row went with its save";

    // The save removed the row, so it has to be taken again before its release can be tested.
    ASSERT_EQ(Db().TakeRecordLock(Key(), second, holder), 1);
    EXPECT_EQ(Db().ReleaseRecordLock(Key(), second, holder), 1);
    EXPECT_EQ(Db().ReadRecordLock(Key(), holder), 0);
    EXPECT_EQ(Db().ReleaseRecordLock(Key(), second, holder), 0) << "nothing left to remove";
    // An empty holder tells "no row at all" apart from "someone else's row", as both return 0.
    EXPECT_TRUE(holder.IsEmpty());
}

TEST_P(RecordLocks, BookkeepingQuestions)
{
    CTqsData doc;
    CTqsProductionDb::SetOrderKey(doc, Key(1));
    EXPECT_EQ(Db().QueryOrders(&doc), 0);
    EXPECT_EQ(Db().QueryOrders(nullptr), 0);
    EXPECT_EQ(Db().IsWriteProtected(&doc), 0);
    // -1 stands for "none", because 0 is a valid revision number.
    EXPECT_EQ(Db().GetLatestRevision(Key()), -1);
    EXPECT_EQ(Db().GetLatestCalibrationRevision(&doc), -1);
    EXPECT_EQ(Db().GetLatestCalibrationRevision(nullptr), -1);

    // The planted rows hold traps: revision 2 is missing, revision 3 has the protection value 2,
    // and revision 9 belongs to position 8.
    ASSERT_TRUE(Exec("INSERT INTO tqs_orders (BARC, KOMN, POSI, Revision, WriteProtected) VALUES "
                     "('4711', 'K-0815', 7, 0, 0), ('4711', 'K-0815', 7, 1, 1), ('4711', 'K-0815', 7, 3, 2), "
                     "('4711', 'K-0815', 8, 9, 0)"));
    ASSERT_TRUE(Exec("INSERT INTO tqs_calibration_data (BARC, KOMN, POSI, Revision, CalibrationRevision, DeviceNo, ScaleNo, DataNo) "
                     "VALUES ('4711', 'K-0815', 7, 1, 0, 0, 0, 0), ('4711', 'K-0815', 7, 1, 2, 0, 0, 0), "
                     "('4711', 'K-0815', 7, 2, 5, 0, 0, 0)"));
    EXPECT_EQ(Db().QueryOrders(&doc), 1);
    EXPECT_EQ(Db().IsWriteProtected(&doc), 1);
    // The highest stored number counts, not the number of rows; the 9 of position 8 is another
    // order.
    EXPECT_EQ(Db().GetLatestRevision(Key()), 3);
    // Only revision 1 of the document is searched, with 0 and 2, so the 5 under revision 2 does
    // not count.
    EXPECT_EQ(Db().GetLatestCalibrationRevision(&doc), 2);
    CTqsProductionDb::SetOrderKey(doc, Key(3));
    // Revision 3 holds the value 2, which does not count as write-protected; revision 1 with the
    // value 1 does.
    EXPECT_EQ(Db().IsWriteProtected(&doc), 0);
    CTqsProductionDb::SetOrderKey(doc, TqsOrderKey{"", "K-0815", 0, 1});
    EXPECT_EQ(Db().GetLatestCalibrationRevision(&doc), -1);
}

TEST_P(RecordLocks, DeleteClearsEveryTableOfTheRevisionOrNothing)
{
    for (const TableDefinition& table : Db().GetTables())
        for (int revision = 0; revision < 2; ++revision)
        {
            // Each table's own key columns beyond the order key get zeros and names.
            QStringList columns{"BARC", "KOMN", "POSI", "Revision"};
            QStringList values{"'4711'", "'K-0815'", "7", QString::number(revision)};
            // Starts after the four order key columns, which this loop expects to come first in
            // each table. Only columns that must not be null are filled, just enough for the
            // insert to be accepted.
            for (size_t i = 4; i < table.Fields.size(); ++i)
                if (table.Fields[i].Definition.contains("NOT NULL"))
                {
                    columns << table.Fields[i].Name;
                    values << (table.Fields[i].Type == DBTYPE_STR ? "'n'" : "0");
                }
            ASSERT_TRUE(Exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table.Name, columns.join(", "), values.join(", "))));
        }
    // The calibration table is not in the list of GetTables, so it gets its row separately.
    ASSERT_TRUE(Exec("INSERT INTO tqs_calibration_data (BARC, KOMN, POSI, Revision, CalibrationRevision, DeviceNo, ScaleNo, DataNo) "
                     "VALUES ('4711', 'K-0815', 7, 1, 0, 0, 0, 0)"));
    const int tables = static_cast<int>(Db().GetTables().size());

    // Without a BARC and with POSI 0 the key is too weak to delete by.
    EXPECT_EQ(Db().DeleteOrder(TqsOrderKey{"", "K-0815", 0, 1}), 0);
    // A table late in the list refuses: nothing of the revision goes.
    ASSERT_TRUE(FailingTrigger("tqs_transmitters_variables", "DELETE", "OLD.Revision = 1"));
    EXPECT_EQ(Db().DeleteOrder(Key(1)), 0);
    // Both revisions still have their row in each table, so deletions made before the trigger
    // struck were undone.
    for (const TableDefinition& table : Db().GetTables())
        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table.Name)), 2) << qPrintable(table.Name);
    // The trigger has to go first, or the next deletion would fail on it too.
    ASSERT_TRUE(Exec("DROP TRIGGER fail_tqs_transmitters_variables_delete"));

    EXPECT_EQ(Db().DeleteOrder(Key(1)), 1);
    int left = 0;
    for (const TableDefinition& table : Db().GetTables())
        left += Count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE Revision=0").arg(table.Name)) +
                Count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE Revision=1").arg(table.Name));
    // There were two rows a table, one for each revision; with one revision deleted, the sum is
    // one for each table.
    EXPECT_EQ(left, tables);
    // The calibration points stay.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqs_calibration_data"), 1);
    CTqsData doc;
    CTqsProductionDb::SetOrderKey(doc, Key(0));
    EXPECT_TRUE(Db().DeleteDocumentOrder(&doc));
    EXPECT_FALSE(Db().DeleteDocumentOrder(nullptr));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqs_orders"), 0);
}

// The TEST_P bodies run once for each engine through this line; the key test at the top is a plain
// TEST and needs no database.
MIRENTOL_DB_ENGINES(RecordLocks);

// Loading, saving and deleting order records through the application's commands, on a production
// database of each engine; the lock rows are read back with the engine's own client.
#include "DocCommandsFixture.h"

#include "Mirentol32App.h"
#include "Mirentol32Dlg.h"
#include "NavigationBar.h"
#include "ProcessObjects.h"
#include "SelectDbRecordsDlg.h"

#include "ProgramSettings.h"
#include "TqsData.h"

#include "DataLink.h"
#include "DocumentFileDialog.h"
#include "HandOverChannel.h"
#include "ProgramInfo.h"
#include "WinAppEx.h"

#include "CommitAnswerCutter.h"
#include "OtherBench.h"
#include "StoppableServer.h"
#include "DialogLayoutCheck.h"
#include "ProgressDialog.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <memory>
#include <thread>

namespace
{
const QString kLoadFailed = QStringLiteral("Die Daten konnten nicht geladen werden.");
const QString kOverwrite = QStringLiteral(
    "Es existiert bereits ein Datensatz mit gleichen Schlüsselwerten.\nSoll der vorhandene Datensatz überschrieben werden?");
const QString kWriteProtected =
    QStringLiteral("Diese Revision des Datensatzes ist schreibgeschützt und kann nicht überschrieben werden.\n"
                   "Wollen Sie eine neue Revision des Datensatzes anlegen?");
const QString kSaved = QStringLiteral("Die Daten wurden erfolgreich gespeichert.");
const QString kDeleteQuestion = QStringLiteral("Wollen Sie den Datensatz wirklich löschen?");
// Box 126 of a production database whose server cannot be reached or stopped answering.
const QString kServerGone = QStringLiteral("Der Datenbankserver ist nicht erreichbar oder antwortet nicht.");
const QString kServerGoneBox = QStringLiteral("Die Produktionsdatenbank konnte nicht geöffnet werden.\n\nDie Datenbankanbindung "
                                              "wird deaktiviert.\nDaten können nur in/aus XML-Dateien gespeichert/gelesen "
                                              "werden.\n\n") +
                               kServerGone;

QString LockedBy(const QString& user, const QString& computer, const QDateTime& since)
{
    return QStringLiteral("Der Datensatz ist bereits in Bearbeitung und kann nicht noch mal geöffnet werden.\n"
                          "Benutzer: %1 Computer: %2 (seit %3)")
        .arg(user, computer, QLocale().toString(since, QLocale::ShortFormat));
}

const TqsOrderKey kFirst{QStringLiteral("100200"), QStringLiteral("300400"), 10, 0};
const TqsOrderKey kSecond{QStringLiteral("100200"), QStringLiteral("300400"), 20, 0};
} // namespace

using RecordCommands = DocCommandsFixture;

TEST_P(RecordCommands, LoadTakesTheLockAndReleasesThePrevious)
{
    const QString me = Platform::UserName();
    ASSERT_TRUE(StoreOrder(kFirst, 0, 2));
    ASSERT_TRUE(StoreOrder(kSecond));

    EXPECT_EQ(App().LoadRecord(kFirst, 1), 1);
    EXPECT_EQ(g_data->m_Commission.Remarks, QStringLiteral("stored 0"));
    EXPECT_EQ(g_data->m_Devices.size(), 2);
    EXPECT_EQ(App().m_LockedRecordKey, kFirst);
    EXPECT_EQ(App().m_strLastVkNo, QStringLiteral("300400"));
    EXPECT_EQ(App().m_nLastPositionNo, 10);
    EXPECT_EQ(LockRows(), QStringList{QStringLiteral("100200|300400|10|0|") + me});

    // The own record again: released and taken again.
    EXPECT_EQ(App().LoadRecord(kFirst, 1), 1);
    EXPECT_EQ(LockRows(), QStringList{QStringLiteral("100200|300400|10|0|") + me});

    // A second record: the first lock goes.
    EXPECT_EQ(App().LoadRecord(kSecond, 1), 1);
    EXPECT_EQ(LockRows(), QStringList{QStringLiteral("100200|300400|20|0|") + me});
    EXPECT_EQ(App().m_LockedRecordKey, kSecond);
    EXPECT_TRUE(TakeAsked().isEmpty());
}

// Another program holds a lock row of this program's user past the lock-wait time (it writes
// the row, as a second program of the same user saving the record): whatever this program could
// not release or take of it is released at the next chance and at the exit, so that no lock row
// outlives the program. The record this program holds, loaded again, needs neither. The exit
// itself waits for the holder within the end's bound.
TEST_P(RecordCommands, ALockThatCouldNotBeReleasedIsReleasedLater)
{
    const QString me = Platform::UserName();
    // On a server a lock waits 3 s here (SQLite: its busy time-out of 5 s).
    std::unique_ptr<StoppableServer> server;
    QString link = ProgramFolder().File(QStringLiteral("Produktion.udl"));
    if (GetEngine() == DbTest::Engine::MariaDB)
    {
        server = std::make_unique<StoppableServer>(ProgramFolder().Path(), &kFirst,
                                                   QStringList{QStringLiteral("--innodb-lock-wait-timeout=3")});
        if (server->Skipped())
            MIRENTOL_REQUIRE_SERVER();
        ASSERT_EQ(server->Problem(), "");
        link = server->Link();
    }
    CTqsProductionDb db;
    ASSERT_TRUE(SUCCEEDED(db.Open(link)));
    for (const TqsOrderKey& key : {kFirst, kSecond})
    {
        CTqsData doc;
        doc.NewDocument(false);
        doc.m_Commission.Remarks = QStringLiteral("stored");
        CTqsProductionDb::SetOrderKey(doc, key);
        ASSERT_EQ(db.SaveOrder(&doc), SAVE_ORDER_OK);
    }
    const auto lockRows = [&db] {
        QStringList rows;
        CDynamicRecordSetOleDb rs;
        if (rs.Open(db.GetSession(), QStringLiteral("SELECT BARC, KOMN, POSI, UserName FROM tqs_record_locks ORDER BY POSI")))
            while (rs.MoveNext())
                rows << QStringLiteral("%1|%2|%3|%4").arg(rs.GetString(1), rs.GetString(2)).arg(rs.GetLong(3)).arg(rs.GetString(4));
        return rows;
    };
    const QString first = QStringLiteral("100200|300400|10|") + me;
    const QString second = QStringLiteral("100200|300400|20|") + me;
    // SQLite's writer holds the whole file: the other record's lock cannot be taken meanwhile.
    const bool wholeFile = GetEngine() == DbTest::Engine::SQLite;
    const QStringList bothOrFirst = wholeFile ? QStringList{first} : QStringList{first, second};
    const struct
    {
        const char* name;
        // The lock row of kFirst this program's user holds before (taken by the load, or left by an
        // earlier program).
        bool loadedBefore;
        // While the other program holds kFirst's lock row.
        std::function<void()> meanwhile;
        QStringList rowsAfter;     // once the other program has let go
        std::function<void()> next; // the next chance, before the exit
        QStringList rowsAtExit;    // what the exit leaves
    } cases[] = {
        {"the record held, loaded again", true, [&] { EXPECT_EQ(App().LoadRecord(kFirst, 1), 1); }, {first}, {}, {}},
        {"another record loaded, then the exit", true, [&] { EXPECT_EQ(App().LoadRecord(kSecond, 1), 1); }, bothOrFirst,
         {}, {}},
        {"another record loaded, then a new document", true, [&] { EXPECT_EQ(App().LoadRecord(kSecond, 1), 1); },
         bothOrFirst, [&] { App().NewDocument(0); }, {}},
        // Another program's row of this user (an earlier program's): the load asks before it takes
        // it over; the takeover waits for the program that writes the row and is not done, so the
        // record is not this program's, and its row is the other program's to release.
        {"a lock row of this user found by the load", false,
         [&] {
             EXPECT_EQ(App().LoadRecord(kFirst, 1), 0);
             const QStringList asked = TakeAsked();
             ASSERT_EQ(asked.size(), 2);
             EXPECT_TRUE(asked[0].startsWith(QStringLiteral("Der Datensatz PA 100200, VK 300400, Pos. 0010, Rev. 0 ist unter "
                                                            "Ihrem Benutzernamen bereits in einem anderen Programm")))
                 << qPrintable(asked[0]);
             EXPECT_TRUE(asked[1].startsWith(QStringLiteral("Der Datensatz ist bereits in Bearbeitung"))) << qPrintable(asked[1]);
         },
         {first}, {}, {first}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        App().m_bExitDone = 0;
        App().m_LockedRecordKey.Clear();
        App().m_UnreleasedLocks.clear();
        g_data->NewDocument(false);
        if (c.loadedBefore)
            ASSERT_EQ(App().LoadRecord(kFirst, 1), 1);
        else
            ASSERT_EQ(db.LockRecord(kFirst, me), 1);
        ASSERT_EQ(lockRows(), QStringList{first});
        {
            OtherBench other(link, kFirst, OtherBench::Holds::ExistingLockRow);
            ASSERT_TRUE(other.IsHolding());
            c.meanwhile();
        }
        EXPECT_EQ(lockRows(), c.rowsAfter);
        if (c.next)
        {
            c.next();
            EXPECT_EQ(lockRows(), QStringList()) << "released at the next chance";
        }
        App().ExitInstance();
        EXPECT_EQ(lockRows(), c.rowsAtExit) << "no lock row of this program outlives it";
        EXPECT_TRUE(TakeAsked().isEmpty());
    }
    EXPECT_EQ(LogLinesWith(QStringLiteral("could not unlock record (BARC='100200' AND KOMN='300400' AND POSI=10")).size(), 3)
        << "the two loads of another record, and the new document after the takeover that was not done (the row it "
           "tried is released while the other program still writes the record's row)";
    EXPECT_EQ(LogLinesWith(QStringLiteral("could not lock record")).size(), wholeFile ? 2 : 0)
        << "on SQLite the loads of the other record";
    EXPECT_EQ(LogLinesWith(QStringLiteral("could not take over the lock of record")).size(), 1)
        << "the load that found another program's row";

    struct Bound
    {
        ~Bound() { CMirentol32App::SetEndOfSessionBound(60000); }
    } bound;
    // At the exit the release waits for the holder within the end's bound; a row still held when
    // the bound runs out is named in a box that says what to do.
    const struct
    {
        const char* name;
        int boundMs;
        int letGoAfterMs; // 0: holds past the bound
        QStringList rowsAfter;
        QStringList asked;
    } exits[] = {
        {"the holder lets go after the server's lock-wait time", 10000, 4500, {}, {}},
        {"the holder keeps it past the bound", 6000, 0, {first},
         {QStringLiteral("Die Sperre des Datensatzes PA 100200, VK 300400, Pos. 0010, Rev. 0 konnte nicht aufgehoben "
                         "werden.\nAndere Arbeitsplätze können ihn nicht laden, bis Sie ihn in diesem Programm erneut "
                         "laden und das Programm wieder beenden oder bis der Administrator der Datenbank seine Sperre "
                         "aufhebt.")}},
    };
    for (const auto& c : exits)
    {
        SCOPED_TRACE(c.name);
        CMirentol32App::SetEndOfSessionBound(c.boundMs);
        App().m_bExitDone = 0;
        App().m_LockedRecordKey.Clear();
        ASSERT_TRUE(db.UnlockRecord(kFirst, me));
        ASSERT_EQ(App().LoadRecord(kFirst, 1), 1);
        ASSERT_EQ(lockRows(), QStringList{first});
        {
            OtherBench other(link, kFirst, OtherBench::Holds::ExistingLockRow);
            ASSERT_TRUE(other.IsHolding());
            if (c.letGoAfterMs)
                QTimer::singleShot(c.letGoAfterMs, [&other] { other.Release(); });
            QElapsedTimer clock;
            clock.start();
            App().ExitInstance();
            EXPECT_LT(clock.elapsed(), c.boundMs) << "within the end's bound";
            EXPECT_EQ(TakeAsked(), c.asked);
        }
        EXPECT_EQ(lockRows(), c.rowsAfter);
    }
    App().m_bExitDone = 0;
}

// At the session's end the program releases what it holds and takes no lock: neither after the
// save that the end waits for (the save took the record's lock row with it) nor for a record loaded.
TEST_P(RecordCommands, AtTheSessionsEndNoLockIsTaken)
{
    ASSERT_TRUE(StoreOrder(kFirst));
    ASSERT_TRUE(StoreOrder(kSecond));
    ASSERT_EQ(App().LoadRecord(kFirst, 1), 1);
    ASSERT_EQ(LockRows().size(), 1);
    struct SessionEnds
    {
        SessionEnds() { g_bSystemShutdown = 1; }
        ~SessionEnds() { g_bSystemShutdown = 0; }
    } sessionEnds;
    g_data->m_Commission.Remarks = QStringLiteral("beim Abmelden");
    EXPECT_EQ(App().SaveRecord(0), 1);
    EXPECT_EQ(LockRows(), QStringList()) << "the saved record is not locked again";
    EXPECT_TRUE(App().m_LockedRecordKey.BARC.isEmpty());
    EXPECT_EQ(App().LoadRecord(kSecond, 1), 1);
    EXPECT_EQ(LockRows(), QStringList()) << "a record loaded is not locked";
    EXPECT_EQ(TakeAsked(), QStringList());
}

TEST_P(RecordCommands, LoadOfAnotherUsersRecordGivesANewDocument)
{
    const QString me = Platform::UserName();
    ASSERT_TRUE(StoreOrder(kFirst));
    ASSERT_TRUE(StoreOrder(kSecond));
    ASSERT_EQ(App().LoadRecord(kSecond, 1), 1);
    ForeignLock(kFirst, QStringLiteral("schulz"), QStringLiteral("PC-7"), QStringLiteral("2024-03-05 06:07:08"));

    EXPECT_EQ(App().LoadRecord(kFirst, 1), 0);
    EXPECT_EQ(TakeAsked(), QStringList{LockedBy(QStringLiteral("schulz"), QStringLiteral("PC-7"),
                                                QDateTime(QDate(2024, 3, 5), QTime(6, 7, 8)))});
    EXPECT_EQ(g_data->m_Commission.PaNo, QStringLiteral("0")) << "the foreign record's data are discarded";
    EXPECT_TRUE(g_data->m_Commission.Remarks.isEmpty());
    EXPECT_TRUE(App().m_LockedRecordKey.BARC.isEmpty()) << "this program holds no lock";
    EXPECT_EQ(LockRows(), QStringList{QStringLiteral("100200|300400|10|0|schulz")}) << "own lock of 20 released";
}

TEST_P(RecordCommands, UnreadableLockTableCountsAsLocked)
{
    const QString me = Platform::UserName();
    ASSERT_TRUE(StoreOrder(kFirst));
    ASSERT_TRUE(Exec(QStringLiteral("DROP TABLE tqs_record_locks")));
    // The schema check would refuse the database: the load must not get that far to be refused.
    QString holder = me;
    QString computer;
    QDateTime since;
    EXPECT_EQ(Db().GetRecordLock(kFirst, holder, computer, since), 1);
    EXPECT_EQ(holder, me);
    EXPECT_EQ(Db().LockRecord(kFirst, me), 0);
}

// A load that fails keeps the operator's document: nothing of it is lost.
TEST_P(RecordCommands, FailedLoadKeepsTheDocument)
{
    g_data->m_Commission.PaNo = QStringLiteral("777777");
    g_data->m_Commission.Remarks = QStringLiteral("ungespeichert");
    EXPECT_EQ(App().LoadRecord(kFirst, 1), 0);
    EXPECT_EQ(TakeAsked(), QStringList{kLoadFailed});
    EXPECT_EQ(g_data->m_Commission.PaNo, QStringLiteral("777777"));
    EXPECT_EQ(g_data->m_Commission.Remarks, QStringLiteral("ungespeichert"));
    EXPECT_TRUE(LockRows().isEmpty());
}

TEST_P(RecordCommands, SaveDecidesByTheStoredRecord)
{
    const QString me = Platform::UserName();
    struct Case
    {
        const char* name;
        int stored;         // -1: none, else its write protection
        int interactive;
        int heldByProgram;  // the program holds the record's lock
        bool yes;
        int result;
        QStringList asked;
        int revision;       // of the document afterwards
        QStringList revisions; // stored revisions of the order afterwards
    };
    const Case cases[] = {
        {"new record: stored and locked", -1, 1, 0, true, 1, {kSaved}, 0, {QStringLiteral("0")}},
        {"existing, overwrite refused", 0, 1, 0, false, 0, {kOverwrite}, 0, {QStringLiteral("0")}},
        {"existing, overwritten", 0, 1, 0, true, 1, {kOverwrite, kSaved}, 0, {QStringLiteral("0")}},
        {"write-protected, no new revision", 1, 1, 0, false, 0, {kWriteProtected}, 0, {QStringLiteral("0")}},
        {"write-protected, new revision", 1, 1, 0, true, 1, {kWriteProtected, kSaved}, 1,
         {QStringLiteral("0"), QStringLiteral("1")}},
        {"quiet, own locked record: no question", 0, 0, 1, false, 1, {}, 0, {QStringLiteral("0")}},
        {"quiet, write-protected: not saved, nothing asked", 1, 0, 1, true, 0, {}, 0, {QStringLiteral("0")}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Exec(QStringLiteral("DELETE FROM tqs_orders"));
        Exec(QStringLiteral("DELETE FROM tqs_record_locks"));
        App().m_LockedRecordKey.Clear();
        if (c.stored >= 0)
        {
            ASSERT_TRUE(StoreOrder(kFirst, c.stored));
        }
        if (c.heldByProgram)
        {
            ASSERT_EQ(App().LoadRecord(kFirst, 1), 1);
            TakeAsked();
        }
        g_data->NewDocument(false);
        CTqsProductionDb::SetOrderKey(*g_data, kFirst);
        g_data->m_Commission.Remarks = QStringLiteral("neu");
        App().m_strLastVkNo = kFirst.KOMN;
        App().m_nLastPositionNo = kFirst.POSI;
        Answerer() = ShellTest::RecordingAnswerer(c.yes);
        EXPECT_EQ(App().SaveRecord(c.interactive), c.result);
        EXPECT_EQ(TakeAsked(), c.asked);
        EXPECT_EQ(g_data->m_Commission.Revision, c.revision);
        EXPECT_EQ(Cli(QStringLiteral("SELECT Revision FROM tqs_orders ORDER BY Revision")), c.revisions);
        const QStringList remarks = Cli(QStringLiteral("SELECT Remarks FROM tqs_orders WHERE Revision=%1").arg(c.revision));
        EXPECT_EQ(remarks, QStringList{c.result ? QStringLiteral("neu") : QStringLiteral("stored 0")});
        if (c.result)
        {
            EXPECT_EQ(LockRows(), QStringList{QStringLiteral("100200|300400|10|%1|%2").arg(c.revision).arg(me)});
            EXPECT_EQ(App().m_LockedRecordKey, CTqsProductionDb::MakeOrderKey(*g_data));
        }
    }
}

TEST_P(RecordCommands, SaveOverAnotherUsersLockStoresNothing)
{
    ASSERT_TRUE(StoreOrder(kFirst));
    ASSERT_TRUE(StoreOrder(kSecond));
    // The program holds the second record; the first, which it writes, is another user's.
    ASSERT_EQ(App().LoadRecord(kSecond, 1), 1);
    ForeignLock(kFirst, QStringLiteral("schulz"));
    // A file of the copy's name lies beside the program already (the file the operator opened, or an
    // earlier copy of the order): it stays as it is, under its name.
    ProgramFolder().Write(QStringLiteral("100200_300400_0010.xml"), "<earlier/>");
    CTqsProductionDb::SetOrderKey(*g_data, kFirst);
    g_data->m_Commission.Remarks = QStringLiteral("neu");
    EXPECT_EQ(App().SaveRecord(1), 0);
    const QStringList asked = TakeAsked();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].contains(QLatin1String("Benutzer: schulz Computer: PC-7"))) << qPrintable(asked[0]);
    EXPECT_EQ(Cli(QStringLiteral("SELECT Remarks FROM tqs_orders WHERE POSI=10")), QStringList{QStringLiteral("stored 0")});
    EXPECT_EQ(App().m_LockedRecordKey, kSecond) << "the program's own lock stays";
    // The work the database refused is kept beside the program, as by every refused save, under
    // the first free name, which the box names.
    const QString copy = ProgramFolder().File(QStringLiteral("100200_300400_0010_2.xml"));
    EXPECT_TRUE(asked[0].endsWith(QStringLiteral("\n\nDie Daten wurden in die Datei %1 geschrieben.").arg(copy))) << qPrintable(asked[0]);
    EXPECT_TRUE(TestSupport::ReadFile(copy).contains("neu"));
    EXPECT_EQ(TestSupport::ReadFile(ProgramFolder().File(QStringLiteral("100200_300400_0010.xml"))), QByteArray("<earlier/>"));
    EXPECT_EQ(QDir(ProgramFolder().Path()).entryList({QStringLiteral("100200_300400_0010*")}),
              (QStringList{QStringLiteral("100200_300400_0010.xml"), QStringLiteral("100200_300400_0010_2.xml")}));
}

// Held is what the lock table says: the record this program believes it holds, loaded again, takes
// its lock row anew when no row of this user is there (a bench of the same user saved or unlocked
// it), and is refused when another user's row is there now.
TEST_P(RecordCommands, AReloadOfTheHeldRecordTakesItsLockWhereNoRowIsLeft)
{
    const QString me = Platform::UserName();
    const QString mine = QStringLiteral("100200|300400|10|0|") + me;
    ASSERT_TRUE(StoreOrder(kFirst));
    ASSERT_EQ(App().LoadRecord(kFirst, 1), 1);
    ASSERT_EQ(LockRows(), QStringList{mine});

    ASSERT_TRUE(Exec(QStringLiteral("DELETE FROM tqs_record_locks")));
    EXPECT_EQ(App().LoadRecord(kFirst, 1), 1);
    EXPECT_EQ(LockRows(), QStringList{mine}) << "taken again";
    EXPECT_EQ(App().m_LockedRecordKey, kFirst);

    ASSERT_TRUE(Exec(QStringLiteral("DELETE FROM tqs_record_locks")));
    ForeignLock(kFirst, QStringLiteral("schulz"));
    EXPECT_EQ(App().LoadRecord(kFirst, 1), 0);
    EXPECT_EQ(TakeAsked(), QStringList{LockedBy(QStringLiteral("schulz"), QStringLiteral("PC-7"),
                                                QDateTime(QDate(2024, 3, 5), QTime(6, 7, 8)))});
    EXPECT_TRUE(App().m_LockedRecordKey.BARC.isEmpty()) << "this program holds nothing";
    EXPECT_EQ(LockRows(), QStringList{QStringLiteral("100200|300400|10|0|schulz")});
}

// The checks before a save, in both modes: order numbers too short for the setting or both missing,
// or a calculation changed since it was last calculated, give their box and nothing is written, no
// record, no lock and no copy beside the program.
TEST_P(RecordCommands, SaveChecksComeBeforeAnythingIsWritten)
{
    const QString paTooShort = QStringLiteral(
        "Die PA-Nummer muss 6stellig sein.\nBitte korrigieren Sie die PA-Nummer in der Karteikarte 'Auftrag'.");
    const QString vkTooShort = QStringLiteral(
        "Die VK-Nummer muss 6stellig sein.\nBitte korrigieren Sie die VK-Nummer in der Karteikarte 'Auftrag'.");
    const QString noNumbers = QStringLiteral("Bitte geben Sie eine gültige VK oder PA Nummer ein.");
    const struct
    {
        const char* name;
        const char* paNo;
        const char* vkNo;
        int minLength;
        bool changedCalculation;
        QString box;
    } cases[] = {
        {"PA number one digit short", "10020", "300400", 6, false, paTooShort},
        {"VK number one digit short", "100200", "30040", 6, false, vkTooShort},
        {"a shorter setting, and still too short", "100", "300400", 4, false, paTooShort},
        {"PA number 0, VK number empty", "0", "", 6, false, noNumbers},
        {"both empty", "", "", 6, false, noNumbers},
        {"a calculation not calculated again", "100200", "300400", 6, true,
         QStringLiteral("Folgende Umrechnungen enthalten veränderte Daten, wurden aber nicht erneut berechnet:\n\n"
                        "Dichte 850\n\nBitte führen Sie eine Berechnung durch, damit die Ergebnisse zu den Daten passen.")},
    };
    for (const auto& c : cases)
        for (int interactive : {1, 0})
        {
            SCOPED_TRACE(std::string(c.name) + (interactive ? ", interactive" : ", quiet"));
            g_data->NewDocument(false);
            g_data->m_Commission.PaNo = QString::fromUtf8(c.paNo);
            g_data->m_Commission.VkNo = QString::fromUtf8(c.vkNo);
            g_data->m_Commission.PositionNo = 10;
            g_data->m_Calculations[0].Name = QStringLiteral("Dichte 850");
            g_data->m_Calculations[0].NeedsRecalculation = c.changedCalculation ? 1 : 0;
            g_settings->m_general.MinPavkLength = c.minLength;
            EXPECT_EQ(App().SaveRecord(interactive), 0);
            EXPECT_EQ(TakeAsked(), QStringList{c.box});
            EXPECT_EQ(Cli(QStringLiteral("SELECT COUNT(*) FROM tqs_orders")), QStringList{QStringLiteral("0")});
            EXPECT_TRUE(LockRows().isEmpty());
            EXPECT_TRUE(QDir(ProgramFolder().Path()).entryList({QStringLiteral("*_0010.xml")}).isEmpty());
        }

    // Five digits are enough when the setting asks for four.
    g_data->NewDocument(false);
    CTqsProductionDb::SetOrderKey(*g_data, {QStringLiteral("10020"), QStringLiteral("30040"), 10, 0});
    g_settings->m_general.MinPavkLength = 4;
    EXPECT_EQ(App().SaveRecord(0), 1);
    EXPECT_TRUE(TakeAsked().isEmpty());
}

// The revision list belongs to the order it was loaded or saved with: saving under another VK or
// position number starts it afresh, saving the same order adds to it.
namespace
{
// The program's data link leads through a stand-in for the way to the server on this port of
// this computer (later keys win).
void LeadThrough(const QString& link, const QString& init, int port)
{
    QFile file(link);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(DbTest::Utf16LeWithBom(QStringLiteral("[oledb]\r\n%1Data Source=127.0.0.1;Port=%2;\r\n").arg(init).arg(port)));
}
} // namespace

TEST_P(RecordCommands, RevisionsStayWithTheirOrder)
{
    const QString me = g_data->m_UserName;
    const struct
    {
        const char* name;
        const char* lastVkNo;
        int lastPositionNo;
        QStringList stored;
    } cases[] = {
        {"the same order", "300400", 10, {QStringLiteral("meyer"), QStringLiteral("jung"), me}},
        {"another VK number", "300401", 10, {me}},
        {"another position", "300400", 20, {me}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        for (const char* table : {"tqs_orders", "tqs_orders_revisions", "tqs_record_locks"})
            Exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
        App().m_LockedRecordKey.Clear();
        g_data->NewDocument(false);
        CTqsProductionDb::SetOrderKey(*g_data, kFirst);
        g_data->m_Security.Revisions.clear();
        for (const char* user : {"meyer", "jung"})
        {
            RevisionEntry earlier;
            earlier.User = QLatin1String(user);
            g_data->m_Security.Revisions.append(earlier);
        }
        App().m_strLastVkNo = QString::fromUtf8(c.lastVkNo);
        App().m_nLastPositionNo = c.lastPositionNo;
        ASSERT_EQ(App().SaveRecord(0), 1);
        EXPECT_EQ(Cli(QStringLiteral("SELECT RevisionName FROM tqs_orders_revisions ORDER BY RevisionNo")), c.stored);
        // The order saved is now the one the list belongs to.
        EXPECT_EQ(App().m_strLastVkNo, kFirst.KOMN);
        EXPECT_EQ(App().m_nLastPositionNo, kFirst.POSI);
    }
}

// A store the database does not take: one box that says why and where the document went instead,
// and the document kept beside the program under a name from the typed numbers that stays inside
// the program folder.
TEST_P(RecordCommands, EveryFailedStoreKeepsACopyAndSaysWhy)
{
    const TqsOrderKey key{QStringLiteral("10/20"), QStringLiteral("300400"), 10, 0};
    const QString copy = ProgramFolder().File(QStringLiteral("10_20_300400_0010.xml"));
    const QString copyLine = QStringLiteral("\n\nDie Daten wurden in die Datei %1 geschrieben.").arg(copy);
    const QString notSaved = QStringLiteral("Die Daten konnten nicht gespeichert werden.\n");
    struct Case
    {
        const char* name;
        std::function<void()> prepare;
        QString begins; // the box's text, before the line about the copy
        QString contains;
        QString logged; // the database's own words: in the trace log, not in the box
    };
    const Case cases[] = {
        {"refused by the database: the operator's words, the database's in the trace log",
         [this] { ASSERT_TRUE(FailingTrigger(QStringLiteral("tqs_orders"), QStringLiteral("INSERT"), QStringLiteral("NEW.POSI=10"))); },
         notSaved + QStringLiteral("Fehler im SQL.\nDie Datenbank hat eine Anweisung abgelehnt. Ihre Meldung steht in der "
                                   "Protokolldatei."),
         {}, QStringLiteral("injected failure")},
        {"a read-only database",
         [this] {
             QFile link(ProgramFolder().File(QStringLiteral("Produktion.udl")));
             ASSERT_TRUE(link.open(QIODevice::WriteOnly | QIODevice::Truncate));
             link.write(DbTest::Utf16LeWithBom(QStringLiteral("[oledb]\r\n%1Mode=Read;\r\n").arg(Database().InitString())));
         },
         notSaved + QStringLiteral("Die Produktionsdatenbank ist schreibgeschützt: Datensätze können nur gelesen werden."), {}, {}},
        // A new record, so no lock is looked at before the store; the store finds the lock.
        {"another bench's lock found by the store", [this, key] { ForeignLock(key, QStringLiteral("schulz")); },
         notSaved + QStringLiteral("Der Datensatz ist bereits in Bearbeitung"), QStringLiteral("Benutzer: schulz Computer: PC-7"), {}},
    };
    g_settings->m_general.MinPavkLength = 4;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Exec(QStringLiteral("DROP TRIGGER IF EXISTS fail_tqs_orders_insert"));
        Exec(QStringLiteral("DELETE FROM tqs_record_locks"));
        Database().WriteDataLink(ProgramFolder().File(QStringLiteral("Produktion.udl")));
        QFile::remove(copy);
        c.prepare();
        g_data->NewDocument(false);
        CTqsProductionDb::SetOrderKey(*g_data, key);
        g_data->m_Commission.Remarks = QStringLiteral("nicht gespeichert");
        const QList<RevisionEntry> revisionsBefore = g_data->m_Security.Revisions;
        App().m_strLastVkNo = key.KOMN;
        App().m_nLastPositionNo = key.POSI;
        EXPECT_EQ(App().SaveRecord(1), 0);
        const QStringList asked = TakeAsked();
        ASSERT_EQ(asked.size(), 1);
        EXPECT_TRUE(asked[0].startsWith(c.begins)) << qPrintable(asked[0]);
        EXPECT_TRUE(asked[0].contains(c.contains)) << qPrintable(asked[0]);
        if (!c.logged.isEmpty())
        {
            EXPECT_FALSE(asked[0].contains(c.logged)) << qPrintable(asked[0]);
            EXPECT_FALSE(LogLinesWith(c.logged).isEmpty());
        }
        EXPECT_TRUE(asked[0].endsWith(copyLine)) << qPrintable(asked[0]);
        CTqsData kept;
        ASSERT_TRUE(kept.ReadXml(copy));
        EXPECT_EQ(kept.m_Commission.Remarks, QStringLiteral("nicht gespeichert"));
        EXPECT_EQ(QDir(ProgramFolder().Path()).entryList({QStringLiteral("*.xml")}).filter(QStringLiteral("0010")).size(), 1);
        // The copy carries the attempt's revision entry; the document keeps the revisions the
        // database holds, so that the next save stores no entry of a save that stored nothing.
        ASSERT_EQ(kept.m_Security.Revisions.size(), revisionsBefore.size() + 1);
        EXPECT_EQ(kept.m_Security.Revisions.last().User, g_data->m_UserName);
        EXPECT_EQ(g_data->m_Security.Revisions, revisionsBefore);
        EXPECT_TRUE(Cli(QStringLiteral("SELECT Remarks FROM tqs_orders")).isEmpty());
    }
}

// A text longer than its column: the box names the field as its page shows it, in the program's
// language; the database layer's own words go to the trace log.
TEST_P(RecordCommands, ATextTooLongIsNamedAsThePageShowsIt)
{
    const QString formula = QStringLiteral("C6H12O6-C12H22O11-C6H10O5-CH3COOH-C2H5OH");
    const QString remarks = QString(33000, QChar(0xE4));
    const QString remarksStart = remarks.left(40) + QStringLiteral("...");
    const struct
    {
        const char* language;
        bool inFormula; // else in the remarks
        QString box;
    } cases[] = {
        {"de", true,
         QStringLiteral("Die Daten konnten nicht gespeichert werden.\nDer Text im Feld „Chem. Formel“ ist zu lang für die "
                        "Datenbank: Sie nimmt dort höchstens 32 Zeichen auf, der Text „%1“ hat 40.\nBitte kürzen Sie den Text.")
             .arg(formula)},
        {"en", true,
         QStringLiteral("The data could not be saved.\nThe text in the field “Chem. formula” is too long for the database: it "
                        "takes at most 32 characters there, the text “%1” has 40.\nPlease shorten the text.")
             .arg(formula)},
        {"de", false,
         QStringLiteral("Die Daten konnten nicht gespeichert werden.\nDer Text im Feld „Besondere Hinweise“ ist zu lang für "
                        "die Datenbank: Sie nimmt dort höchstens 65535 Bytes auf (Umlaute und andere Sonderzeichen zählen "
                        "mehrfach), der Text „%1“ hat 66000.\nBitte kürzen Sie den Text.")
             .arg(remarksStart)},
        {"en", false,
         QStringLiteral("The data could not be saved.\nThe text in the field “Special notes” is too long for the database: it "
                        "takes at most 65535 bytes there (umlauts and other special characters count more than once), the "
                        "text “%1” has 66000.\nPlease shorten the text.")
             .arg(remarksStart)},
    };
    ASSERT_EQ(formula.size(), 40);
    // The program's language library beside it, as its start finds it.
    App().SetResourceBaseName(QStringLiteral("Mirentol"));
    App().SetDefaultLanguage(QStringLiteral("de"));
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.language) + (c.inFormula ? " formula" : " remarks"));
        ASSERT_EQ(App().SetLanguage(QLatin1String(c.language)), 0);
        g_data->NewDocument(false);
        CTqsProductionDb::SetOrderKey(*g_data, kFirst);
        if (c.inFormula)
            g_data->m_Calculations[0].Substance[0].Formula = formula;
        else
            g_data->m_Commission.Remarks = remarks;
        EXPECT_EQ(App().SaveRecord(1), 0);
        const QStringList asked = TakeAsked();
        ASSERT_EQ(asked.size(), 1);
        EXPECT_TRUE(asked[0].startsWith(c.box + QStringLiteral("\n\n"))) << qPrintable(asked[0]);
        EXPECT_FALSE(asked[0].contains(QStringLiteral("holds at most"))) << qPrintable(asked[0]);
        EXPECT_FALSE(LogLinesWith(QStringLiteral("holds at most")).isEmpty());
        EXPECT_TRUE(Cli(QStringLiteral("SELECT Remarks FROM tqs_orders")).isEmpty());
    }
    App().SetLanguage(QStringLiteral("de"));
}

// Another bench holds the record while it writes it: the save waits, the windows go on painting
// and a note says so, naming the other bench where the server tells; once the other bench lets go
// the record is stored.
TEST_P(RecordCommands, ASaveThatWaitsForAnotherBenchSaysSoAndThenStores)
{
    ASSERT_TRUE(StoreOrder(kFirst));
    OtherBench other(ProgramFolder().File(QStringLiteral("Produktion.udl")), kFirst);
    ASSERT_TRUE(other.IsHolding());
    QString note;
    QTimer watch;
    watch.setInterval(50);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const QString text = NoteText();
        if (note.isEmpty() && text.contains(QStringLiteral("wartet auf einen anderen Arbeitsplatz")))
        {
            note = text;
            for (QWidget* window : QApplication::topLevelWidgets())
                if (auto* shown = qobject_cast<svProgressDialog*>(window); shown && shown->isVisible())
                {
                    EXPECT_TRUE(TestSupport::SaveScreenshot(shown, QStringLiteral("SaveWaitsForAnotherBench_%1")
                                                                        .arg(QString::fromStdString(DbTest::EngineName({GetParam(), 0})))));
                    EXPECT_TRUE(TestSupport::DialogLayoutProblems(shown).isEmpty())
                        << TestSupport::DialogLayoutProblems(shown).join('\n').toStdString();
                }
            other.Release();
        }
    });
    watch.start();
    CTqsProductionDb::SetOrderKey(*g_data, kFirst);
    g_data->m_Commission.Remarks = QStringLiteral("nach dem Warten");
    EXPECT_EQ(App().SaveRecord(1), 1);
    watch.stop();
    const QString waits = QStringLiteral("Die Daten werden in der Datenbank gespeichert...\n\n"
                                         "Die Speicherung wartet auf einen anderen Arbeitsplatz, der dieselben Datensätze schreibt");
    // On a server the lock tables name the other bench's account and computer.
    EXPECT_EQ(note, GetEngine() == DbTest::Engine::MariaDB
                        ? waits + QStringLiteral(": %1@127.0.0.1").arg(QString::fromLocal8Bit(qgetenv("MIRENTOL_TEST_MYSQL_USER")))
                        : waits + QLatin1Char('.'));
    EXPECT_TRUE(NoteText().isEmpty()) << "the note goes with the save";
    EXPECT_EQ(TakeAsked(), (QStringList{kOverwrite, kSaved}));
    EXPECT_EQ(Cli(QStringLiteral("SELECT Remarks FROM tqs_orders")), QStringList{QStringLiteral("nach dem Warten")});
    EXPECT_FALSE(LogLinesWith(QStringLiteral("waits for another bench")).isEmpty());
}

// Another bench keeps the record beyond the server's lock-wait time: the save gives up after one
// lock-wait time in all (the attempt that timed out is repeated once, each waiting half of it) and
// says why in the operator's words.
TEST_P(RecordCommands, ASaveWaitsForAnotherBenchNoLongerThanOneLockWaitTime)
{
    if (GetEngine() != DbTest::Engine::MariaDB)
        GTEST_SKIP() << "SQLite waits for the file's write lock up to its own limit";
    DbTest::CPrivateServer server({QStringLiteral("--innodb-lock-wait-timeout=4")});
    if (server.Skipped())
        MIRENTOL_REQUIRE_SERVER();
    ASSERT_TRUE(server.IsReady()) << server.Error().toStdString();
    const QString link = MoveToServer(server, ProgramFolder().Path(), &kFirst);
    ASSERT_FALSE(link.isEmpty()) << server.Error().toStdString();
    OtherBench other(link, kFirst);
    ASSERT_TRUE(other.IsHolding());
    CTqsProductionDb::SetOrderKey(*g_data, kFirst);
    g_data->m_Commission.Remarks = QStringLiteral("zu lange gewartet");
    EXPECT_EQ(App().SaveRecord(1), 0);
    const QStringList asked = TakeAsked();
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked[0], kOverwrite);
    EXPECT_TRUE(asked[1].startsWith(QStringLiteral("Die Daten konnten nicht gespeichert werden.\nEin anderer Arbeitsplatz schrieb "
                                                   "dieselben Datensätze und hielt sie zu lange gesperrt.\nBitte versuchen Sie "
                                                   "es gleich noch einmal.\n\n")))
        << qPrintable(asked[1]);
    EXPECT_FALSE(asked[1].contains(QStringLiteral("Lock wait timeout"))) << qPrintable(asked[1]);
    EXPECT_EQ(LogLinesWith(QStringLiteral("the server ended the save for another bench's locks")).size(), 1);
    EXPECT_EQ(LogLinesWith(QStringLiteral("the save was not done: the server ended 2 attempts")).size(), 1);
    other.Release();
    EXPECT_EQ(StoredRemarks(link, kFirst), QStringLiteral("stored"));
}

// A server that writes its binary log statement by statement refuses the writes of a save at
// committed reads: the box says so, and what to set, in the program's language.
TEST_P(RecordCommands, AServerThatLogsStatementsIsNamedInTheOperatorsLanguage)
{
    if (GetEngine() != DbTest::Engine::MariaDB)
        GTEST_SKIP() << "only a server keeps a binary log";
    DbTest::CPrivateServer server({QStringLiteral("--log-bin"), QStringLiteral("--binlog-format=STATEMENT")});
    if (server.Skipped())
        MIRENTOL_REQUIRE_SERVER();
    ASSERT_TRUE(server.IsReady()) << server.Error().toStdString();
    ASSERT_FALSE(MoveToServer(server, ProgramFolder().Path()).isEmpty()) << server.Error().toStdString();
    const struct
    {
        const char* language;
        const char* box;
    } cases[] = {
        {"de", "Die Daten konnten nicht gespeichert werden.\nDer Datenbankserver schreibt sein Änderungsprotokoll Anweisung "
               "für Anweisung (binlog_format=STATEMENT) und nimmt deshalb keine Speicherung an.\nDer Administrator des "
               "Servers stellt binlog_format auf ROW oder MIXED.\n\n"},
        {"en", "The data could not be saved.\nThe database server writes its change log statement by statement "
               "(binlog_format=STATEMENT) and therefore refuses every save.\nThe server's administrator sets binlog_format "
               "to ROW or MIXED.\n\n"},
    };
    App().SetResourceBaseName(QStringLiteral("Mirentol"));
    App().SetDefaultLanguage(QStringLiteral("de"));
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.language);
        ASSERT_EQ(App().SetLanguage(QLatin1String(c.language)), 0);
        g_data->NewDocument(false);
        CTqsProductionDb::SetOrderKey(*g_data, kFirst);
        EXPECT_EQ(App().SaveRecord(1), 0);
        const QStringList asked = TakeAsked();
        ASSERT_EQ(asked.size(), 1);
        EXPECT_TRUE(asked[0].startsWith(QString::fromUtf8(c.box))) << qPrintable(asked[0]);
    }
    App().SetLanguage(QStringLiteral("de"));
    EXPECT_FALSE(LogLinesWith(QStringLiteral("BINLOG_FORMAT = STATEMENT")).isEmpty());
}

// The server committed but its answer was lost: the record may be stored, and the operator is
// told to load it again and look; the copy is kept all the same.
TEST_P(RecordCommands, ALostCommitAnswerSaysTheRecordMayBeStored)
{
    if (GetEngine() == DbTest::Engine::SQLite)
        GTEST_SKIP() << "a commit's answer is lost only on the way from a server";
    CommitAnswerCutter cutter(qgetenv("MIRENTOL_TEST_MYSQL_HOST"), qgetenv("MIRENTOL_TEST_MYSQL_PORT"));
    ASSERT_GT(cutter.Port(), 0);
    LeadThrough(ProgramFolder().File(QStringLiteral("Produktion.udl")), Database().InitString(), cutter.Port());
    CTqsProductionDb::SetOrderKey(*g_data, kFirst);
    g_data->m_Commission.Remarks = QStringLiteral("vielleicht");
    EXPECT_EQ(App().SaveRecord(1), 0);
    EXPECT_TRUE(cutter.Cut());
    const QString copy = ProgramFolder().File(QStringLiteral("100200_300400_0010.xml"));
    EXPECT_EQ(TakeAsked(), QStringList{QStringLiteral("Die Verbindung zur Produktionsdatenbank brach beim Speichern ab. "
                                                      "Ob die Daten gespeichert wurden, ist nicht bekannt.\n"
                                                      "Bitte laden Sie den Datensatz neu und prüfen Sie ihn."
                                                      "\n\nDie Daten wurden in die Datei %1 geschrieben.")
                                           .arg(copy)});
    EXPECT_TRUE(QFileInfo::exists(copy));
    EXPECT_EQ(Cli(QStringLiteral("SELECT Remarks FROM tqs_orders")), QStringList{QStringLiteral("vielleicht")})
        << "the server did store it";
}

// The save of the record this program holds removed its lock row in the transaction whose answer
// was lost: the operator reloads it as the box asks, drops the copy in memory ("Nein"), and the
// record is locked for this bench again; a second bench is refused it.
TEST_P(RecordCommands, AReloadAfterALostCommitAnswerLocksTheRecordAgain)
{
    if (GetEngine() == DbTest::Engine::SQLite)
        GTEST_SKIP() << "a commit's answer is lost only on the way from a server";
    const QString me = Platform::UserName();
    ASSERT_TRUE(StoreOrder(kFirst));
    ASSERT_EQ(App().LoadRecord(kFirst, 1), 1);
    const QString link = ProgramFolder().File(QStringLiteral("Produktion.udl"));
    QFile linkFile(link);
    ASSERT_TRUE(linkFile.open(QIODevice::ReadOnly));
    const QByteArray direct = linkFile.readAll();
    linkFile.close();
    {
        CommitAnswerCutter cutter(qgetenv("MIRENTOL_TEST_MYSQL_HOST"), qgetenv("MIRENTOL_TEST_MYSQL_PORT"));
        ASSERT_GT(cutter.Port(), 0);
        LeadThrough(link, Database().InitString(), cutter.Port());
        g_data->m_Commission.Remarks = QStringLiteral("vielleicht");
        EXPECT_EQ(App().SaveRecord(1), 0);
        EXPECT_TRUE(cutter.Cut());
    }
    EXPECT_EQ(LockRows(), QStringList()) << "the save took the row with it";
    TakeAsked();
    ASSERT_TRUE(linkFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
    linkFile.write(direct);
    linkFile.close();
    App().MarkWorkUnsaved();
    Answerer().answers << IDNO;
    EXPECT_EQ(App().LoadRecord(kFirst, 1), 1);
    EXPECT_EQ(TakeAsked().size(), 1) << "the question for the unsaved work";
    EXPECT_EQ(g_data->m_Commission.Remarks, QStringLiteral("vielleicht")) << "the server did store it";
    EXPECT_EQ(LockRows(), QStringList{QStringLiteral("100200|300400|10|0|") + me});
    EXPECT_EQ(Db().LockRecord(kFirst, QStringLiteral("schulz")), 0) << "a second bench is refused";
}

// The server deletes the record but its answer is lost with the connection: the box does not say
// that the record was not deleted; it says that nobody knows and asks to look for it.
TEST_P(RecordCommands, ALostCommitAnswerOfADeletionSaysTheRecordMayBeDeleted)
{
    if (GetEngine() == DbTest::Engine::SQLite)
        GTEST_SKIP() << "a commit's answer is lost only on the way from a server";
    ASSERT_TRUE(StoreOrder(kFirst));
    CommitAnswerCutter cutter(qgetenv("MIRENTOL_TEST_MYSQL_HOST"), qgetenv("MIRENTOL_TEST_MYSQL_PORT"));
    ASSERT_GT(cutter.Port(), 0);
    LeadThrough(ProgramFolder().File(QStringLiteral("Produktion.udl")), Database().InitString(), cutter.Port());
    WhenDialogShows("CSelectDbRecordsDlg", {[](QDialog* dialog) {
                        auto* select = static_cast<CSelectDbRecordsDlg*>(dialog);
                        Controls::SetDlgItemText(select, CSelectDbRecordsDlg::IDC_PA_NUMBER, kFirst.BARC);
                        Controls::SetDlgItemText(select, CSelectDbRecordsDlg::IDC_POSITION, QStringLiteral("0010"));
                        select->Search();
                        select->OnChoose();
                    }});
    App().OnDeleteRecord();
    EXPECT_TRUE(cutter.Cut());
    EXPECT_EQ(TakeAsked(), (QStringList{kDeleteQuestion,
                                        QStringLiteral("Die Verbindung zur Produktionsdatenbank brach beim Löschen des "
                                                       "Datensatzes PA 100200, VK 300400, Pos. 0010, Rev. 0 ab. Ob er "
                                                       "gelöscht wurde, ist nicht bekannt.\nBitte suchen Sie ihn in der "
                                                       "Datensatzauswahl, bevor Sie mit ihm weiterarbeiten.")}));
    EXPECT_TRUE(Cli(QStringLiteral("SELECT POSI FROM tqs_orders")).isEmpty()) << "the server did delete it";
}

// "Speichern" into a file that cannot be written (a path whose folder is a file: refused to every
// user, root too, where a folder's permission bits are not) leaves no revision entry and counts no
// transmitter value as stored: the next save into the database stores the revisions the document
// had and its own entry, nothing of the file that was not written.
TEST_P(RecordCommands, AnXmlFileNotWrittenLeavesNoRevisionEntry)
{
    const QString me = g_data->m_UserName;
    g_data->NewDocument(false);
    CTqsProductionDb::SetOrderKey(*g_data, kFirst);
    RevisionEntry earlier;
    earlier.User = QStringLiteral("meyer");
    g_data->m_Security.Revisions = {earlier};
    App().m_strLastVkNo = kFirst.KOMN;
    App().m_nLastPositionNo = kFirst.POSI;
    ASSERT_FALSE(g_data->m_Devices.isEmpty());
    g_data->m_Devices[0].Transmitter.SetString(QStringLiteral("TavorDX.Tag"), QStringLiteral("FT-101"));
    const QString notAFolder = ProgramFolder().Write(QStringLiteral("Auftraege"), "a file");
    EXPECT_EQ(App().SaveXmlTo(notAFolder + QStringLiteral("/Auftrag.xml")), 0);
    EXPECT_EQ(TakeAsked(), QStringList{QStringLiteral("Die Daten konnten nicht gespeichert werden.")});
    EXPECT_EQ(g_data->m_Security.Revisions, QList<RevisionEntry>{earlier});
    EXPECT_TRUE(g_data->m_Devices[0].Transmitter.GetSnapshotValue(QStringLiteral("TavorDX.Tag")).isEmpty());
    ASSERT_EQ(App().SaveRecord(0), 1);
    EXPECT_EQ(Cli(QStringLiteral("SELECT RevisionName FROM tqs_orders_revisions ORDER BY RevisionNo")),
              (QStringList{QStringLiteral("meyer"), me}));
    // A file that was written keeps its entry in the document, and the values count as stored.
    const QString file = ProgramFolder().File(QStringLiteral("Auftrag.xml"));
    ASSERT_EQ(App().SaveXmlTo(file), 1);
    CTqsData written;
    ASSERT_EQ(written.ReadXml(file), 1);
    EXPECT_EQ(written.m_Security.Revisions.size(), 3);
    EXPECT_EQ(g_data->m_Security.Revisions.size(), 3);
    EXPECT_EQ(g_data->m_Devices[0].Transmitter.GetSnapshotValue(QStringLiteral("TavorDX.Tag")), QStringLiteral("FT-101"));
}

TEST(OrderFileName, TypedNumbersStayAFileName)
{
    struct Case
    {
        QString pa;
        QString vk;
        int position;
        QString name;
    };
    const Case cases[] = {
        {QStringLiteral("100200"), QStringLiteral("300400"), 10, QStringLiteral("100200_300400_0010.xml")},
        {QString(), QString(), 0, QStringLiteral("__0000.xml")},
        {QStringLiteral("../x"), QStringLiteral("a\\b:c*?"), 7, QStringLiteral("_._x_a_b_c___0007.xml")},
        {QStringLiteral(".."), QStringLiteral(""), 12345, QStringLiteral("_.__12345.xml")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CMirentol32App::OrderFileName(c.pa, c.vk, c.position), c.name) << qPrintable(c.pa);
}

TEST_P(RecordCommands, DeleteAsksAndRespectsLocks)
{
    ASSERT_TRUE(StoreOrder(kFirst));
    ASSERT_TRUE(StoreOrder(kSecond));
    ASSERT_EQ(App().LoadRecord(kFirst, 1), 1);
    // The operator types the VK number and position and takes the one found record.
    const auto choose = [](const TqsOrderKey& key) {
        return [key](QDialog* dialog) {
            auto* select = static_cast<CSelectDbRecordsDlg*>(dialog);
            Controls::SetDlgItemText(select, CSelectDbRecordsDlg::IDC_PA_NUMBER, key.BARC);
            Controls::SetDlgItemText(select, CSelectDbRecordsDlg::IDC_POSITION, QStringLiteral("%1").arg(key.POSI, 4, 10, QLatin1Char('0')));
            select->Search();
            select->OnChoose();
        };
    };
    // Another user's record: box 327, nothing deleted.
    ForeignLock(kSecond, QStringLiteral("schulz"));
    WhenDialogShows("CSelectDbRecordsDlg", {choose(kSecond)});
    App().OnDeleteRecord();
    ASSERT_EQ(TakeAsked().size(), 1);
    EXPECT_EQ(Cli(QStringLiteral("SELECT POSI FROM tqs_orders ORDER BY POSI")),
              (QStringList{QStringLiteral("10"), QStringLiteral("20")}));

    // The record this program holds: asked, deleted, and the loaded document gives way.
    WhenDialogShows("CSelectDbRecordsDlg", {choose(kFirst)});
    App().OnDeleteRecord();
    EXPECT_EQ(TakeAsked(), QStringList{kDeleteQuestion});
    EXPECT_EQ(Cli(QStringLiteral("SELECT POSI FROM tqs_orders")), QStringList{QStringLiteral("20")});
    EXPECT_EQ(g_data->m_Commission.PaNo, QStringLiteral("0"));
    EXPECT_EQ(LockRows(), QStringList{QStringLiteral("100200|300400|20|0|schulz")});

    // A delete the database refuses says so, and why in the operator's words; the database's own
    // words are in the trace log.
    Exec(QStringLiteral("DELETE FROM tqs_record_locks"));
    ASSERT_TRUE(FailingTrigger(QStringLiteral("tqs_orders"), QStringLiteral("DELETE"), QStringLiteral("OLD.POSI=20")));
    WhenDialogShows("CSelectDbRecordsDlg", {choose(kSecond)});
    App().OnDeleteRecord();
    const QStringList asked = TakeAsked();
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked[1], QStringLiteral("Der Datensatz PA 100200, VK 300400, Pos. 0020, Rev. 0 konnte nicht gelöscht werden.\n"
                                       "Fehler im SQL.\nDie Datenbank hat eine Anweisung abgelehnt. Ihre Meldung steht in "
                                       "der Protokolldatei."));
    EXPECT_EQ(LogLinesWith(QStringLiteral("the deletion of (BARC='100200'")).size(), 1);
    EXPECT_EQ(Cli(QStringLiteral("SELECT POSI FROM tqs_orders")), QStringList{QStringLiteral("20")});
}

// While the operator is asked whether to delete the record, another program takes its lock (a
// bench of another user, or a second program of this user that loads it): the record is not
// deleted under that program's lock. The box names who holds it; record and lock row stay.
TEST_P(RecordCommands, ARecordLockedWhileTheDeletionIsAskedIsNotDeleted)
{
    ASSERT_TRUE(StoreOrder(kSecond));
    const struct
    {
        const char* name;
        QString user;
        QString computer;
    } others[] = {
        {"a bench of another user", QStringLiteral("schulz"), QStringLiteral("PC-7")},
        {"a second program of this user", g_data->m_UserName, GetLocalComputerName()},
    };
    for (const auto& other : others)
    {
        SCOPED_TRACE(other.name);
        ChooseRecordWhenAsked(kSecond);
        Answerer().whenAsked = [&](const Platform::PromptRequest& request) {
            if (request.text == kDeleteQuestion)
                ForeignLock(kSecond, other.user, other.computer);
        };
        App().OnDeleteRecord();
        Answerer().whenAsked = nullptr;
        const QStringList asked = TakeAsked();
        ASSERT_EQ(asked.size(), 2) << qPrintable(asked.join(QStringLiteral("\n---\n")));
        EXPECT_EQ(asked[0], kDeleteQuestion);
        EXPECT_EQ(asked[1], QStringLiteral("Der Datensatz ist bereits in Bearbeitung und kann nicht noch mal geöffnet werden.\n"
                                           "Benutzer: %1 Computer: %2 (seit ")
                                    .arg(other.user, other.computer) +
                                QLocale().toString(QDateTime(QDate(2024, 3, 5), QTime(6, 7, 8)), QLocale::ShortFormat) +
                                QLatin1Char(')'));
        EXPECT_EQ(Cli(QStringLiteral("SELECT POSI FROM tqs_orders")), QStringList{QStringLiteral("20")});
        EXPECT_EQ(LockRows(), QStringList{QStringLiteral("100200|300400|20|0|") + other.user});
        ASSERT_TRUE(Exec(QStringLiteral("DELETE FROM tqs_record_locks")));
    }
}

TEST_P(RecordCommands, NewOrderFromExistingKeepsTheScaleOfTheFirstDevice)
{
    ASSERT_TRUE(StoreOrder(kFirst, 0, 3));
    WhenDialogShows("CSelectDbRecordsDlg", {[](QDialog* dialog) {
                        auto* select = static_cast<CSelectDbRecordsDlg*>(dialog);
                        Controls::SetDlgItemText(select, CSelectDbRecordsDlg::IDC_PA_NUMBER, kFirst.BARC);
                        select->Search();
                        select->OnChoose();
                    }});
    App().OnNewOrderFromExisting();
    const CommissionData& c = g_data->m_Commission;
    EXPECT_EQ(c.PaNo, QStringLiteral("0"));
    EXPECT_EQ(c.VkNo, QStringLiteral("0"));
    EXPECT_EQ(c.PositionNo, 0);
    EXPECT_TRUE(c.Remarks.isEmpty());
    ASSERT_EQ(g_data->m_Devices.size(), 1);
    EXPECT_EQ(g_data->m_Devices[0].Scale.ScaleDefinitionFile, QStringLiteral("Skala1.ska"));
    EXPECT_EQ(g_data->m_Devices[0].Scale.ScaleDefinitionId, 40);
    EXPECT_TRUE(g_data->m_Security.Revisions.isEmpty());
    EXPECT_EQ(App().m_LockedRecordKey, kFirst) << "the source stays locked until the next save, load or new document";
    EXPECT_EQ(LockRows().size(), 1);
}

// A deletion and the lock of a record wait for another bench as a save does: the windows go on
// painting, a note says what is done and, while it waits, for whom (where the server tells); once
// the other bench lets go the work is done.
TEST_P(RecordCommands, ADeletionAndALockWaitForAnotherBenchAsTheSaveDoes)
{
    const auto choose = [](QDialog* dialog) {
        auto* select = static_cast<CSelectDbRecordsDlg*>(dialog);
        Controls::SetDlgItemText(select, CSelectDbRecordsDlg::IDC_PA_NUMBER, kFirst.BARC);
        Controls::SetDlgItemText(select, CSelectDbRecordsDlg::IDC_POSITION, QStringLiteral("0010"));
        select->Search();
        select->OnChoose();
    };
    const QString waits = QStringLiteral("Die Datenbank wartet auf einen anderen Arbeitsplatz, der dieselben Datensätze schreibt");
    const QString holder = GetEngine() == DbTest::Engine::MariaDB
                               ? waits + QStringLiteral(": %1@127.0.0.1").arg(QString::fromLocal8Bit(qgetenv("MIRENTOL_TEST_MYSQL_USER")))
                               : waits + QLatin1Char('.');
    const struct
    {
        const char* name;
        OtherBench::Holds holds;
        QString note; // what the note says while the other bench holds the record
        std::function<void()> command;
    } cases[] = {
        {"deletion", OtherBench::Holds::OrderRow, QStringLiteral("Der Datensatz wird in der Datenbank gelöscht...\n\n") + holder,
         [&] {
             WhenDialogShows("CSelectDbRecordsDlg", {choose});
             App().OnDeleteRecord();
         }},
        // SQLite's writer holds the whole file: the lock waits without a word of whom for.
        {"lock of a loaded record", OtherBench::Holds::LockRow,
         QStringLiteral("Der Datensatz wird in der Datenbank gesperrt...") +
             (GetEngine() == DbTest::Engine::MariaDB ? QStringLiteral("\n\n") + holder : QString()),
         [&] { EXPECT_EQ(App().LoadRecord(kFirst, 1), 1); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Exec(QStringLiteral("DELETE FROM tqs_record_locks"));
        App().m_LockedRecordKey.Clear();
        ASSERT_TRUE(StoreOrder(kFirst));
        OtherBench other(ProgramFolder().File(QStringLiteral("Produktion.udl")), kFirst, c.holds);
        ASSERT_TRUE(other.IsHolding());
        QString note;
        int ticks = 0;
        QTimer watch;
        watch.setInterval(50);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            ++ticks;
            const QString text = NoteText();
            if (note.isEmpty() && text == c.note)
            {
                note = text;
                other.Release();
            }
        });
        watch.start();
        c.command();
        watch.stop();
        EXPECT_EQ(note, c.note) << "the note said: " << qPrintable(NoteText());
        EXPECT_GT(ticks, 10) << "the windows went on";
        TakeAsked();
    }
    // The deletion was done; the load holds the record's lock.
    EXPECT_EQ(LockRows(), QStringList{QStringLiteral("100200|300400|10|0|%1").arg(g_data->m_UserName)});
}

// The server stops answering (a hung host) while a save waits for another bench: the question who
// holds the record is asked beside the windows, which go on answering; once the server is back
// the save goes on and stores the record.
TEST_P(RecordCommands, AServerThatStopsAnsweringHoldsNoWindowWhileASaveWaits)
{
    if (GetEngine() != DbTest::Engine::MariaDB)
        GTEST_SKIP() << "only a server stops answering";
    StoppableServer server(ProgramFolder().Path(), &kFirst);
    if (server.Skipped())
        MIRENTOL_REQUIRE_SERVER();
    ASSERT_EQ(server.Problem(), "");
    const QString link = server.Link();
    OtherBench other(link, kFirst);
    ASSERT_TRUE(other.IsHolding());
    QElapsedTimer sinceTick;
    QElapsedTimer stopped;
    qint64 longestGap = 0;
    bool resumed = false;
    QString noteWhileStopped;
    QTimer watch;
    watch.setInterval(50);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (stopped.isValid() && !resumed)
            longestGap = std::max(longestGap, sinceTick.elapsed());
        sinceTick.restart();
        const QString text = NoteText();
        if (!stopped.isValid() && text.contains(QStringLiteral("wartet auf einen anderen Arbeitsplatz, der dieselben Datensätze "
                                                               "schreibt: ")))
        {
            server.Stop();
            stopped.start();
        }
        else if (stopped.isValid() && !resumed && stopped.elapsed() > 6000)
        {
            noteWhileStopped = text;
            server.Resume();
            resumed = true;
            other.Release();
        }
    });
    sinceTick.start();
    watch.start();
    CTqsProductionDb::SetOrderKey(*g_data, kFirst);
    g_data->m_Commission.Remarks = QStringLiteral("nach dem Stillstand");
    EXPECT_EQ(App().SaveRecord(1), 1);
    watch.stop();
    ASSERT_TRUE(resumed);
    EXPECT_LT(longestGap, 1500) << "the windows did not answer for " << longestGap << " ms";
    EXPECT_TRUE(noteWhileStopped.contains(QStringLiteral("schreibt: "))) << "the note still names the other bench: "
                                                                          << qPrintable(noteWhileStopped);
    EXPECT_EQ(TakeAsked(), (QStringList{kOverwrite, kSaved}));
    EXPECT_EQ(StoredRemarks(link, kFirst), QStringLiteral("nach dem Stillstand"));
}

// The server stops answering (a hung host) while the record dialog searches, for the load and for
// the deletion: the windows go on answering, the dialog says that the server does not answer, and
// once it answers again the dialog searches by itself (nothing typed), finds the record and the
// command goes on.
TEST_P(RecordCommands, TheRecordDialogAnswersWhileItsServerStopsAnswering)
{
    if (GetEngine() != DbTest::Engine::MariaDB)
        GTEST_SKIP() << "only a server stops answering";
    StoppableServer server(ProgramFolder().Path(), &kFirst);
    if (server.Skipped())
        MIRENTOL_REQUIRE_SERVER();
    ASSERT_EQ(server.Problem(), "");
    const QString link = server.Link();
    g_settings->m_general.AutoCompleteDbLoading = true;
    const QString noAnswer = QStringLiteral("Keine Antwort vom Datenbankserver.");
    const struct
    {
        const char* name;
        std::function<void()> command;
        std::function<void()> check;
    } cases[] = {
        {"load", [&] { App().OnDbRead(); },
         [&] {
             EXPECT_EQ(CTqsProductionDb::MakeOrderKey(*g_data), kFirst);
             EXPECT_EQ(g_data->m_Commission.Remarks, QStringLiteral("stored"));
             EXPECT_EQ(TakeAsked(), QStringList());
         }},
        {"deletion", [&] { App().OnDeleteRecord(); },
         [&] {
             EXPECT_EQ(TakeAsked(), QStringList{kDeleteQuestion});
             EXPECT_EQ(StoredRemarks(link, kFirst), QStringLiteral("(not loaded)")) << "deleted";
         }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        App().NewDocument(0);
        QStringList said;
        WhenDialogShows("CSelectDbRecordsDlg", {[&](QDialog* dialog) {
                            auto* pa = Platform::FindControl<QLineEdit>(dialog, CSelectDbRecordsDlg::IDC_PA_NUMBER);
                            auto* found = Platform::FindControl<QTreeWidget>(dialog, CSelectDbRecordsDlg::IDC_FOUND);
                            auto* state = Platform::FindControl<QLabel>(dialog, CSelectDbRecordsDlg::IDC_SEARCH_STATE);
                            ASSERT_TRUE(pa && found && state);
                            // The operator types the PA number; the search follows the pause.
                            const auto typeAndWait = [&](const std::function<bool()>& answered) {
                                QElapsedTimer clock;
                                clock.start();
                                while (!answered() && clock.elapsed() < 60000)
                                {
                                    pa->clear();
                                    QTest::keyClicks(pa, kFirst.BARC);
                                    QElapsedTimer pause;
                                    pause.start();
                                    while (pause.elapsed() < 3000 && !answered())
                                        QTest::qWait(50);
                                }
                                said << state->text();
                                return answered();
                            };
                            ASSERT_TRUE(typeAndWait([&] { return found->topLevelItemCount() == 1; }));
                            server.Stop();
                            ASSERT_TRUE(typeAndWait([&] { return state->text() == noAnswer; }));
                            EXPECT_EQ(found->topLevelItemCount(), 0);
                            server.Resume();
                            QElapsedTimer back;
                            back.start();
                            while (found->topLevelItemCount() != 1 && back.elapsed() < 20000)
                                QTest::qWait(50);
                            said << state->text();
                            ASSERT_EQ(found->topLevelItemCount(), 1) << "the dialog did not search again";
                            static_cast<CSelectDbRecordsDlg*>(dialog)->OnChoose();
                        }});
        const TickWatch ticks;
        c.command();
        EXPECT_EQ(DialogsShown(), 1);
        EXPECT_EQ(said, (QStringList{QString(), noAnswer, QString()}));
        EXPECT_LT(ticks.LongestGap(), 1000) << "the windows did not answer for " << ticks.LongestGap() << " ms";
        c.check();
    }
}

// Another session holds the orders table for longer than the dialog waits for the server to answer
// at all, and longer than twice that (a statement whose connection gives way is asked once more on
// a new one): the search is answered once the table is free, with the record, and "Laden" loads it.
TEST_P(RecordCommands, ARecordSearchThatTakesItsTimeIsAnswered)
{
    if (GetEngine() != DbTest::Engine::MariaDB)
        GTEST_SKIP() << "only a server holds a table for another session";
    ASSERT_TRUE(StoreOrder(kFirst));
    g_settings->m_general.AutoCompleteDbLoading = true;
    std::unique_ptr<HeldTable> held;
    QString stateAfter;
    WhenDialogShows("CSelectDbRecordsDlg", {[&](QDialog* dialog) {
                        auto* select = static_cast<CSelectDbRecordsDlg*>(dialog);
                        auto* found = Platform::FindControl<QTreeWidget>(dialog, CSelectDbRecordsDlg::IDC_FOUND);
                        auto* state = Platform::FindControl<QLabel>(dialog, CSelectDbRecordsDlg::IDC_SEARCH_STATE);
                        ASSERT_TRUE(found && state);
                        held = std::make_unique<HeldTable>(ProgramFolder().File(QStringLiteral("Produktion.udl")),
                                                           QStringLiteral("tqs_orders"));
                        ASSERT_TRUE(held->IsHolding());
                        QTimer::singleShot(3 * CRecordSearcher::TimeoutSeconds * 1000, [&] { held.reset(); });
                        Controls::SetDlgItemText(select, CSelectDbRecordsDlg::IDC_VK_NUMBER, kFirst.KOMN);
                        select->Search();
                        stateAfter = state->text();
                        EXPECT_EQ(found->topLevelItemCount(), 1);
                        select->OnChoose();
                    }});
    App().OnDbRead();
    EXPECT_FALSE(held) << "the search ended before the table was free";
    EXPECT_EQ(stateAfter, QString());
    EXPECT_EQ(CTqsProductionDb::MakeOrderKey(*g_data), kFirst);
    EXPECT_EQ(TakeAsked(), QStringList());
}

// The server stops answering (a hung host) in the middle of a statement while a command reads the
// production database: "Laden" loading a record, the lock check before a deletion, the navigation
// bar's record step, the checks before a save, the check of the connection. The windows go on
// answering, a note says what the program does, and within the read time-out the command ends with
// a box that names the server; nothing is loaded, stored or deleted, and the record the program
// holds stays as it was.
TEST_P(RecordCommands, AServerThatStopsAnsweringDuringAReadHoldsNoWindow)
{
    if (GetEngine() != DbTest::Engine::MariaDB)
        GTEST_SKIP() << "only a server stops answering";
    StoppableServer server(ProgramFolder().Path(), &kFirst);
    if (server.Skipped())
        MIRENTOL_REQUIRE_SERVER();
    ASSERT_EQ(server.Problem(), "");
    const QString link = server.Link();
    ASSERT_TRUE(AddSerialNumberTable(link));
    ASSERT_TRUE(StoreRecordAt(link, kSecond));
    // The program holds the second record.
    ASSERT_EQ(App().LoadRecord(kSecond, 1), 1);
    ASSERT_EQ(TakeAsked(), QStringList());
    const QString me = g_data->m_UserName;
    const QString heldByMe = QStringLiteral("100200|300400|20|0|") + me;
    std::unique_ptr<HeldTable> held;
    const struct
    {
        const char* name;
        const char* table; // the table whose statement the server stops in
        QString note;
        std::function<void()> command;
        QString box;
    } cases[] = {
        {"load", "seriennummern", QStringLiteral("Der Datensatz wird aus der Datenbank geladen..."),
         [&] { EXPECT_EQ(App().LoadRecord(kFirst, 1), 0); }, kLoadFailed + QLatin1Char('\n') + kServerGone},
        {"deletion", "tqs_record_locks", QStringLiteral("Die Datenbank wird gelesen..."),
         [&] {
             // The record is chosen in the dialog; its lock is checked after.
             WhenDialogShows("CSelectDbRecordsDlg", {[&](QDialog* dialog) {
                                 auto* select = static_cast<CSelectDbRecordsDlg*>(dialog);
                                 Controls::SetDlgItemText(select, CSelectDbRecordsDlg::IDC_PA_NUMBER, kFirst.BARC);
                                 Controls::SetDlgItemText(select, CSelectDbRecordsDlg::IDC_POSITION, QStringLiteral("0010"));
                                 select->Search();
                                 held = std::make_unique<HeldTable>(link, QStringLiteral("tqs_record_locks"));
                                 select->OnChoose();
                             }});
             App().OnDeleteRecord();
         },
         QStringLiteral("Es wurde nichts gelöscht.\n") + kServerGone},
        {"record step", "tqs_record_locks", QStringLiteral("Die Datenbank wird gelesen..."),
         [&] {
             CNavigationBar bar;
             EXPECT_EQ(bar.NavigateRecord(-1), 0);
         },
         QStringLiteral("Es wurde kein anderer Datensatz geladen.\n") + kServerGone},
        // Not saved now; the connection is not given up (the save after is stored, below).
        {"save", "tqs_record_locks", QStringLiteral("Die Datenbank wird gelesen..."),
         [&] {
             g_data->m_Commission.Remarks = QStringLiteral("während des Stillstands");
             EXPECT_EQ(App().SaveRecord(1), 0);
         },
         QStringLiteral("Die Daten konnten nicht gespeichert werden.\n") + kServerGone},
        // The check of the connection that "Laden" and "Speichern" make first (the tables checked,
        // the rights read).
        {"check", "tqs_orders", QStringLiteral("Die Verbindung zur Produktionsdatenbank wird geprüft..."),
         [&] { EXPECT_EQ(App().TestProductionDb(1), 0); },
         QStringLiteral("Die Verbindung zur Produktionsdatenbank konnte nicht geprüft werden.\n") + kServerGone},
        // "Laden", whose check comes first.
        {"Laden", "tqs_orders", QStringLiteral("Die Verbindung zur Produktionsdatenbank wird geprüft..."),
         [&] { App().OnFileOpenDispatch(); },
         QStringLiteral("Die Verbindung zur Produktionsdatenbank konnte nicht geprüft werden.\n") + kServerGone},
    };
    const DocumentFileAnswerer previous = InstallDocumentFileAnswerer([](const DocumentFileRequest&) { return QString(); });
    const int mayRead = g_bCanReadData;
    const int mayWrite = g_bCanWriteData;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (QLatin1String(c.name) != QLatin1String("deletion"))
            held = std::make_unique<HeldTable>(link, QLatin1String(c.table));
        const StoppedRead read = RunWhileTheServerStops(server, held, c.command);
        EXPECT_TRUE(read.held) << "the table was held";
        EXPECT_EQ(read.noted, c.note);
        EXPECT_LT(read.longestGap, 1000) << "the windows did not answer for " << read.longestGap << " ms";
        // A read waits for one answer, and for one attempt to open its connection anew.
        EXPECT_LT(read.took, (CMirentol32App::ReadTimeoutSeconds + Platform::DataLinkProperties().connectTimeout) * 1000)
            << "the command ended " << read.took << " ms after the server stopped";
        EXPECT_EQ(TakeAsked(), QStringList{c.box});
        // Nothing changed: the program still holds the second record, the first is stored.
        EXPECT_EQ(CTqsProductionDb::MakeOrderKey(*g_data), kSecond);
        EXPECT_EQ(App().m_LockedRecordKey, kSecond);
        EXPECT_EQ(LockRowsOf(link), QStringList{heldByMe});
        EXPECT_EQ(StoredRemarks(link, kFirst), QStringLiteral("stored"));
        EXPECT_EQ(StoredRemarks(link, kSecond), QStringLiteral("stored"));
        // No connection given up: the database's commands stay where they were.
        EXPECT_EQ(App().m_bProductionDbAvailable, 1);
        EXPECT_EQ(g_bCanReadData, mayRead);
        EXPECT_EQ(g_bCanWriteData, mayWrite);
    }
    InstallDocumentFileAnswerer(previous);
    // The server answers again: the next save goes into the database, as the box said.
    held.reset();
    g_data->m_Commission.Remarks = QStringLiteral("nach dem Stillstand");
    EXPECT_EQ(App().SaveRecord(1), 1);
    EXPECT_EQ(TakeAsked(), (QStringList{kOverwrite, kSaved}));
    EXPECT_EQ(StoredRemarks(link, kSecond), QStringLiteral("nach dem Stillstand"));
}

// Another session locks the orders table (LOCK TABLES) while "Laden" reads a record: the server
// is there but does not answer in the read's time. The box says so, the program keeps the rights
// and the connection ("Laden" and "Speichern" stay with the database), and the document stays.
TEST_P(RecordCommands, ALoadThatTheServerDoesNotAnswerInTimeKeepsTheConnection)
{
    if (GetEngine() != DbTest::Engine::MariaDB)
        GTEST_SKIP() << "only a server holds a table for another session";
    CreateUserTable();
    AddUserRow(Platform::UserName(), QStringLiteral("Experte"), 1, 1);
    ASSERT_TRUE(StoreOrder(kFirst));
    ASSERT_EQ(App().TestProductionDb(1), 1);
    ASSERT_EQ(g_bCanReadData, 1);
    g_data->m_Commission.Remarks = QStringLiteral("meins");
    App().MarkDocumentKept();
    {
        HeldTable held(ProgramFolder().File(QStringLiteral("Produktion.udl")), QStringLiteral("tqs_orders"));
        ASSERT_TRUE(held.IsHolding());
        EXPECT_EQ(App().LoadRecord(kFirst, 1), 0);
    }
    EXPECT_EQ(TakeAsked(), QStringList{kLoadFailed + QStringLiteral("\nDer Datenbankserver antwortet nicht rechtzeitig: Er "
                                                                    "ist beschäftigt, oder eine Tabelle ist gesperrt. Die "
                                                                    "Datenbankanbindung bleibt bestehen.\nBitte versuchen "
                                                                    "Sie es gleich noch einmal.")});
    EXPECT_EQ(App().m_bProductionDbAvailable, 1);
    EXPECT_EQ(g_bCanReadData, 1);
    EXPECT_EQ(g_bCanWriteData, 1);
    EXPECT_EQ(g_data->m_Commission.Remarks, QStringLiteral("meins"));
    EXPECT_TRUE(LockRows().isEmpty());
}

// The server cannot be reached when the operator asks for the record dialog (it does not answer,
// or nothing listens at its port): one box says so, no dialog shows, and the windows go on
// answering while the program tries. Where nothing listens, the database is given up: "Laden" and
// "Speichern" of the tool bar say so before they offer the XML file in place of the database.
// A server that took the connection but does not answer (it is stopped) may answer at the next
// command: the box says that the check was not done, the rights stay, and once it answers again
// the save goes into the database.
TEST_P(RecordCommands, ARecordCommandThatCannotReachTheServerSaysSoInOneBox)
{
    if (GetEngine() != DbTest::Engine::MariaDB)
        GTEST_SKIP() << "only a server can be out of reach";
    StoppableServer server(ProgramFolder().Path(), &kFirst);
    if (server.Skipped())
        MIRENTOL_REQUIRE_SERVER();
    ASSERT_EQ(server.Problem(), "");
    QFile file(server.Link());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QString why;
    QString init = Platform::CDataLink::InitStringFromText(file.readAll(), why);
    file.close();
    ASSERT_FALSE(init.isEmpty()) << why.toStdString();
    if (!init.endsWith(QLatin1Char(';')))
        init += QLatin1Char(';');
    // A port where nothing listens.
    quint16 closedPort = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        closedPort = probe.serverPort();
    }
    const QString notChecked = QStringLiteral("Die Verbindung zur Produktionsdatenbank konnte nicht geprüft werden.\n") + kServerGone;
    // The bench's user may read and write on this server.
    {
        CTqsProductionDb db;
        ASSERT_TRUE(SUCCEEDED(db.Open(server.Link())));
        QString sql = QString::fromUtf8(TestSupport::ReadFile(QStringLiteral(MIRENTOL_SOURCE_DIR "/Data/schema/tqs_user.sql")));
        sql.remove(QRegularExpression(QStringLiteral("--[^\n]*")));
        CDynamicRecordSetOleDb rs;
        ASSERT_TRUE(rs.Open(db.GetSession(), sql.trimmed().chopped(1))) << qPrintable(rs.GetErrorText());
        ASSERT_TRUE(rs.Open(db.GetSession(), QStringLiteral("INSERT INTO tqs_user (user_name, user_level, can_read_data, "
                                                             "can_write_data) VALUES ('%1', 'Experte', 1, 1)")
                                                 .arg(Platform::UserName())))
            << qPrintable(rs.GetErrorText());
    }
    ASSERT_EQ(App().TestProductionDb(1), 1);
    ASSERT_EQ(g_bCanReadData, 1);
    ASSERT_EQ(g_bCanWriteData, 1);
    const int mayRead = g_bCanReadData;
    const int mayWrite = g_bCanWriteData;
    const struct
    {
        const char* name;
        std::function<void()> arrange;
        std::function<void()> command;
        QStringList asked;
        int fileRequests = 0; // the XML file dialogs offered after the box
        bool givenUp = true;  // the database's commands given up until a check finds it again
    } cases[] = {
        {"a server that does not answer, load", [&] { server.Stop(); }, [&] { App().OnDbRead(); }, {notChecked}, 0, false},
        {"a server that does not answer, deletion", [&] { server.Stop(); }, [&] { App().OnDeleteRecord(); }, {notChecked},
         0, false},
        {"a server that does not answer, Laden", [&] { server.Stop(); }, [&] { App().OnFileOpenDispatch(); }, {notChecked},
         0, false},
        {"a server that does not answer, Speichern",
         [&] {
             server.Stop();
             g_data->m_Commission.Remarks = QStringLiteral("während des Stillstands");
         },
         [&] { App().OnFileSaveDispatch(); }, {notChecked}, 0, false},
        // It answers again: "Speichern" stores the record.
        {"the server answers again, Speichern", [&] { server.Resume(); },
         [&] {
             CTqsProductionDb::SetOrderKey(*g_data, kFirst);
             App().OnFileSaveDispatch();
             EXPECT_EQ(StoredRemarks(server.Link(), kFirst), QStringLiteral("während des Stillstands"));
         },
         {kOverwrite, kSaved}, 0, false},
        {"nothing listens at the port, load",
         [&] {
             ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
             file.write(DbTest::Utf16LeWithBom(QStringLiteral("[oledb]\r\n%1Port=%2;\r\n").arg(init).arg(closedPort)));
             file.close();
         },
         [&] { App().OnDbRead(); }, {kServerGoneBox}},
        {"nothing listens at the port, Laden", [] {}, [&] { App().OnFileOpenDispatch(); }, {kServerGoneBox}, 1},
    };
    int fileRequests = 0;
    const DocumentFileAnswerer previous = InstallDocumentFileAnswerer([&fileRequests](const DocumentFileRequest&) {
        ++fileRequests;
        return QString(); // the operator cancels the file dialog
    });
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        c.arrange();
        WhenDialogShows("CSelectDbRecordsDlg", {});
        fileRequests = 0;
        const TickWatch ticks;
        c.command();
        EXPECT_EQ(TakeAsked(), c.asked);
        EXPECT_EQ(DialogsShown(), 0);
        EXPECT_EQ(fileRequests, c.fileRequests);
        EXPECT_LT(ticks.LongestGap(), 1000) << "the windows did not answer for " << ticks.LongestGap() << " ms";
        EXPECT_EQ(App().m_bProductionDbAvailable, c.givenUp ? 0 : 1);
        if (!c.givenUp)
        {
            EXPECT_EQ(g_bCanReadData, mayRead);
            EXPECT_EQ(g_bCanWriteData, mayWrite);
        }
    }
    InstallDocumentFileAnswerer(previous);
}

// The server stops answering (SIGSTOP) while the program holds a record, and the operator exits:
// the release's connection is not greeted, and the release is tried again within the end's bound.
// The server answers again after some seconds: the lock row goes, and nobody is told of a lock kept.
TEST_P(RecordCommands, AnExitWhoseServerDoesNotAnswerReleasesTheLockOnceItAnswers)
{
    if (GetEngine() != DbTest::Engine::MariaDB)
        GTEST_SKIP() << "only a server stops answering";
    StoppableServer server(ProgramFolder().Path(), &kFirst);
    if (server.Skipped())
        MIRENTOL_REQUIRE_SERVER();
    ASSERT_EQ(server.Problem(), "");
    ASSERT_EQ(App().LoadRecord(kFirst, 1), 1);
    ASSERT_EQ(TakeAsked(), QStringList());
    ASSERT_EQ(LockRowsOf(server.Link()).size(), 1);
    server.Stop();
    // Longer than one attempt to open a connection, well inside the end's bound.
    std::thread resume([&server] {
        std::this_thread::sleep_for(std::chrono::milliseconds(
            Platform::DataLinkProperties().connectTimeout * 1000 + 3000));
        server.Resume();
    });
    App().ExitInstance();
    resume.join();
    EXPECT_EQ(LockRowsOf(server.Link()), QStringList());
    EXPECT_EQ(TakeAsked(), QStringList());
    EXPECT_FALSE(LogLinesWith(QStringLiteral("the server not answering: the release is tried again")).isEmpty());
}

// The server stops answering while the program holds a record: "Neu", "XML-Datei speichern" and
// "XML-Datei öffnen" each release the record first, and the check before the release finds no
// answer. The box says that the lock was not released and why, not that the database connection
// is switched off: the rights and the connection stay, and once the server answers again the next
// release removes the row.
TEST_P(RecordCommands, AReleaseWhoseServerDoesNotAnswerSaysWhatItDidNotDo)
{
    if (GetEngine() != DbTest::Engine::MariaDB)
        GTEST_SKIP() << "only a server stops answering";
    StoppableServer server(ProgramFolder().Path(), &kFirst);
    if (server.Skipped())
        MIRENTOL_REQUIRE_SERVER();
    ASSERT_EQ(server.Problem(), "");
    const QString file = ProgramFolder().File(QStringLiteral("Auftrag.xml"));
    const DocumentFileAnswerer previous = InstallDocumentFileAnswerer([&file](const DocumentFileRequest&) { return file; });
    const struct
    {
        const char* name;
        std::function<void()> command;
    } roads[] = {
        {"Neu", [&] { App().NewDocument(0); }},
        {"XML-Datei speichern", [&] { EXPECT_EQ(App().SaveXmlTo(file), 1); }},
        {"XML-Datei öffnen", [&] { App().OnOpenXml(); }},
    };
    for (const auto& road : roads)
    {
        SCOPED_TRACE(road.name);
        App().MarkDocumentKept();
        ASSERT_EQ(App().LoadRecord(kFirst, 1), 1);
        ASSERT_EQ(TakeAsked(), QStringList());
        const QStringList held = LockRowsOf(server.Link());
        ASSERT_EQ(held.size(), 1);
        App().MarkDocumentKept();
        const int mayRead = g_bCanReadData;
        const int mayWrite = g_bCanWriteData;
        server.Stop();
        road.command();
        EXPECT_EQ(TakeAsked(), QStringList{QStringLiteral("Die Sperre des Datensatzes PA 100200, VK 300400, Pos. 0010, Rev. 0 "
                                                          "wurde jetzt nicht aufgehoben. Das geschieht beim nächsten Laden "
                                                          "oder Speichern, beim nächsten neuen Dokument oder beim Beenden.\n") +
                                           kServerGone});
        EXPECT_EQ(App().m_bProductionDbAvailable, 1) << "the connection is not given up";
        EXPECT_EQ(g_bCanReadData, mayRead);
        EXPECT_EQ(g_bCanWriteData, mayWrite);
        server.Resume();
        EXPECT_EQ(LockRowsOf(server.Link()), held);
        App().UnlockLoadedRecord();
        EXPECT_EQ(LockRowsOf(server.Link()), QStringList()) << "released once the server answers";
        EXPECT_EQ(TakeAsked(), QStringList());
    }
    InstallDocumentFileAnswerer(previous);
}

// A save waits for another program's hold of the record's lock row, gets it, and then runs out of
// the server's lock-wait time on a slow statement: its box says that it met another bench's lock,
// as the note said while it waited, not that the server answered too slowly without one.
TEST_P(RecordCommands, ASaveThatWaitedForAnotherBenchSaysSoWhenItsTimeRunsOut)
{
    if (GetEngine() != DbTest::Engine::MariaDB)
        GTEST_SKIP() << "only a server's write has a time";
    StoppableServer server(ProgramFolder().Path(), &kFirst, {QStringLiteral("--innodb-lock-wait-timeout=8")});
    if (server.Skipped())
        MIRENTOL_REQUIRE_SERVER();
    ASSERT_EQ(server.Problem(), "");
    ASSERT_EQ(App().LoadRecord(kFirst, 1), 1);
    {
        // From now on the server takes six seconds for each order row it writes.
        CTqsProductionDb db;
        ASSERT_TRUE(SUCCEEDED(db.Open(server.Link())));
        CDynamicRecordSetOleDb rs;
        ASSERT_TRUE(rs.Open(db.GetSession(), QStringLiteral("CREATE TRIGGER slow_orders BEFORE INSERT ON tqs_orders FOR EACH "
                                                            "ROW SET NEW.Remarks = IF(SLEEP(6) = 0, NEW.Remarks, NEW.Remarks)")))
            << qPrintable(rs.GetErrorText());
    }
    g_data->m_Commission.Remarks = QStringLiteral("gewartet");
    {
        // Another program writes the lock row for three seconds of the save (well inside the half of
        // the lock-wait time a statement may wait).
        OtherBench other(server.Link(), kFirst, OtherBench::Holds::ExistingLockRow);
        ASSERT_TRUE(other.IsHolding());
        QTimer::singleShot(3000, [&other] { other.Release(); });
        EXPECT_EQ(App().SaveRecord(0), 0);
    }
    const QStringList asked = TakeAsked();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].startsWith(QStringLiteral("Die Daten konnten nicht gespeichert werden.\nEin anderer Arbeitsplatz "
                                                   "schrieb dieselben Datensätze und hielt sie zu lange gesperrt.")))
        << qPrintable(asked[0]);
    EXPECT_EQ(StoredRemarks(server.Link(), kFirst), QStringLiteral("stored"));
}

// The save's own connection is refused: the box names why (here the server's limit of
// connections, which another connection of the bench's account takes while the operator answers
// the question before the save), not a broken connection.
TEST_P(RecordCommands, ARefusedConnectionOfTheSaveIsNamed)
{
    if (GetEngine() != DbTest::Engine::MariaDB)
        GTEST_SKIP() << "only a server refuses connections";
    DbTest::CPrivateServer server({});
    if (server.Skipped())
        MIRENTOL_REQUIRE_SERVER();
    ASSERT_TRUE(server.IsReady()) << server.Error().toStdString();
    const QString link = MoveToServer(server, ProgramFolder().Path(), &kFirst);
    ASSERT_FALSE(link.isEmpty()) << server.Error().toStdString();
    // The bench's account may hold one connection at a time on this server.
    {
        CTqsProductionDb db;
        ASSERT_TRUE(SUCCEEDED(db.Open(link)));
        CDynamicRecordSetOleDb rs;
        ASSERT_TRUE(rs.Open(db.GetSession(), QStringLiteral("ALTER USER CURRENT_USER() WITH MAX_USER_CONNECTIONS 1")))
            << qPrintable(rs.GetErrorText());
    }
    CTqsProductionDb other;
    Answerer().whenAsked = [&](const Platform::PromptRequest& request) {
        if (request.text == kOverwrite)
        {
            ASSERT_TRUE(SUCCEEDED(other.Open(link))) << qPrintable(other.GetErrorText());
        }
    };
    CTqsProductionDb::SetOrderKey(*g_data, kFirst);
    EXPECT_EQ(App().SaveRecord(1), 0);
    Answerer().whenAsked = nullptr;
    const QStringList asked = TakeAsked();
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked[0], kOverwrite);
    EXPECT_TRUE(asked[1].startsWith(QStringLiteral("Die Daten konnten nicht gespeichert werden.\nDer Datenbankserver nimmt keine "
                                                   "weitere Verbindung an: Die Höchstzahl seiner Verbindungen ist erreicht.\n")))
        << qPrintable(asked[1]);
}

MIRENTOL_DB_ENGINES(RecordCommands);

using RecordCommandsInTheWindow = DocWindowFixture;

// The selection program hands a document over while a load waits for a server that stopped
// answering: the hand-over's questions are answered at once, and the document is taken over (after
// its question) once the load has ended; the load replaces nothing.
TEST_P(RecordCommandsInTheWindow, AHandOverDuringALoadIsAnsweredAndTakenAfterIt)
{
    if (GetEngine() != DbTest::Engine::MariaDB)
        GTEST_SKIP() << "only a server stops answering";
    StoppableServer server(ProgramFolder().Path(), &kFirst);
    if (server.Skipped())
        MIRENTOL_REQUIRE_SERVER();
    ASSERT_EQ(server.Problem(), "");
    const QString link = server.Link();
    ASSERT_TRUE(AddSerialNumberTable(link));
    ASSERT_NO_FATAL_FAILURE(CreateWindow());
    ASSERT_TRUE(m_dlg->IsHandOverListening());
    TakeAsked();
    CTqsData handed;
    handed.NewDocument(false);
    handed.m_Commission.VkNo = QStringLiteral("2024");
    ASSERT_EQ(handed.WriteXml(GetAppFolder() + QStringLiteral("Dastrope_Transfer.xml"), false, false), 1);

    HeldTable held(link, QStringLiteral("seriennummern"));
    ASSERT_TRUE(held.IsHolding());
    // The selection program asks for the program's folder and then to load, from its own thread.
    std::thread sender;
    QString folder;
    bool found = false;
    bool accepted = false;
    bool stopped = false;
    QTimer watch;
    watch.setInterval(50);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (stopped || NoteText().isEmpty())
            return;
        stopped = true;
        server.Stop();
        sender = std::thread([&] {
            found = Platform::FindHandOverReceiver(folder);
            accepted = found && Platform::SendHandOverLoad();
        });
    });
    watch.start();
    const TickWatch ticks;
    EXPECT_EQ(App().LoadRecord(kFirst, 1), 0);
    watch.stop();
    server.Resume();
    held.Release();
    ASSERT_TRUE(stopped);
    sender.join();
    EXPECT_TRUE(found) << "the hand-over's question for the folder was answered";
    EXPECT_EQ(folder, GetAppFolder());
    EXPECT_TRUE(accepted) << "the hand-over was accepted";
    EXPECT_LT(ticks.LongestGap(), 1000) << "the windows did not answer for " << ticks.LongestGap() << " ms";
    // The load said why it failed; the hand-over's question follows, and its document is taken.
    QElapsedTimer clock;
    clock.start();
    while (Answerer().asked.size() < 2 && clock.elapsed() < 10000)
        QTest::qWait(50);
    const QStringList asked = TakeAsked();
    ASSERT_EQ(asked.size(), 2) << qPrintable(asked.join(QStringLiteral("\n---\n")));
    EXPECT_EQ(asked[0], kLoadFailed + QLatin1Char('\n') + kServerGone);
    EXPECT_TRUE(asked[1].startsWith(QStringLiteral("DASTROPE hat Daten zu MIRENTOL übertragen."))) << qPrintable(asked[1]);
    EXPECT_EQ(g_data->m_Commission.VkNo, QStringLiteral("2024"));
    EXPECT_TRUE(App().m_LockedRecordKey.BARC.isEmpty()) << "the load took no lock";
    EXPECT_EQ(LockRowsOf(link), QStringList());
}

MIRENTOL_DB_ENGINES(RecordCommandsInTheWindow);

// Whole orders through the production database on both engines: save and load field for field,
// one transaction per save (a failing table leaves the stored revision as it was), physical values
// and calibration points.
#include "CommitAnswerCutter.h"
#include "ProductionDbFixture.h"
#include "DoubleFormat.h"
#include "LinearizationSeries.h"
#include "ProductionSample.h"
#include "ServerGate.h"
#include "SubstanceDb.h"
#include "TraceLog.h"
#include "TraceLogCapture.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

class ProductionOrders : public ProductionDbFixture
{
protected:
    // The factory order system's serial numbers of the document's devices, in its table
    // "seriennummern", or in a table of its own that it offers as the view "seriennummern".
    bool SerialNumbers(const CTqsData& doc, bool asView = false)
    {
        const QString table = asView ? QStringLiteral("auftrag_sn") : QStringLiteral("seriennummern");
        if (!Exec(QStringLiteral("CREATE TABLE %1 (BARC VARCHAR(9), KOMN VARCHAR(9), POSI INT, NUMM INT, SENR VARCHAR(20))").arg(table)))
            return false;
        if (asView && !Exec("CREATE VIEW seriennummern AS SELECT BARC, KOMN, POSI, NUMM, SENR FROM auftrag_sn"))
            return false;
        for (int i = 0; i < doc.m_Devices.size(); ++i)
            if (!Exec(QStringLiteral("INSERT INTO %1 VALUES (?, ?, ?, ?, ?)").arg(table),
                      {CTqsProductionDb::BindText(doc.m_Commission.PaNo), doc.m_Commission.VkNo, doc.m_Commission.PositionNo, i + 1,
                       doc.m_Devices[i].LifetimeSerialNo + "  "}))
                return false;
        return true;
    }
    // Loads the document's order revision into a new document.
    bool Load(const CTqsData& saved, CTqsData& loaded)
    {
        CTqsProductionDb::SetOrderKey(loaded, CTqsProductionDb::MakeOrderKey(saved));
        return Db().LoadOrder(&loaded);
    }
    // The same through a database object of its own, opened for the load, as the program opens
    // one for each operation.
    bool LoadWithNewObject(const CTqsData& saved, CTqsData& loaded)
    {
        CTqsProductionDb db;
        if (FAILED(db.Open(DataLinkFile())))
            return false;
        CTqsProductionDb::SetOrderKey(loaded, CTqsProductionDb::MakeOrderKey(saved));
        return db.LoadOrder(&loaded);
    }
    // Runs benches of the save race (SaveRacer), each a process of its own on the test's
    // database, all told to go at once; each bench's arguments after the data link are "<mode>
    // <bench> <savers> <rounds>". Answers each bench's output once it ended.
    std::vector<QByteArray> RunBenches(const std::vector<QStringList>& benchArguments)
    {
        std::vector<std::unique_ptr<QProcess>> benches;
        for (const QStringList& arguments : benchArguments)
        {
            auto bench = std::make_unique<QProcess>();
            bench->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            bench->start(QStringLiteral(MIRENTOL_SAVE_RACER), QStringList{DataLinkFile()} + arguments);
            EXPECT_TRUE(bench->waitForStarted(10000));
            EXPECT_TRUE(bench->waitForReadyRead(30000));
            EXPECT_EQ(bench->readLine().trimmed(), "ready");
            benches.push_back(std::move(bench));
        }
        // Written out at once: a process's input is sent only while it is waited for, and the
        // benches are waited for one after the other.
        for (auto& bench : benches)
        {
            bench->write("go\n");
            EXPECT_TRUE(bench->waitForBytesWritten(10000));
            bench->closeWriteChannel();
        }
        std::vector<QByteArray> outputs;
        for (size_t i = 0; i < benches.size(); ++i)
        {
            EXPECT_TRUE(benches[i]->waitForFinished(600000)) << "bench " << i;
            outputs.push_back(benches[i]->readAllStandardOutput());
        }
        return outputs;
    }
    // Another bench, on a thread of its own, whose transaction is larger than a save's (it has
    // deleted 500 rows of a table of its own first): it runs first (with the key's four values)
    // and, half a second later, then (with the same values when it has four placeholders), and
    // lets go 300 ms after that. Runs once first has run.
    std::thread MeetingBench(const char* first, const char* then, const TqsOrderKey& key)
    {
        EXPECT_TRUE(Exec("CREATE TABLE scratch (n INT)"));
        QStringList rows;
        for (int n = 0; n < 500; ++n)
            rows << QStringLiteral("(%1)").arg(n);
        EXPECT_TRUE(Exec("INSERT INTO scratch VALUES " + rows.join(',')));
        auto step = std::make_shared<std::atomic<int>>(0);
        const QString init = Database().InitString();
        std::thread other([=] {
            const QVariantList where{key.BARC, key.KOMN, key.POSI, key.Revision};
            CDataSource source;
            CSession session;
            CDynamicRecordSetOleDb rs;
            const bool ok = source.OpenFromInitializationString(init) == S_OK && session.Open(source) == S_OK &&
                            session.StartTransaction() == S_OK && rs.Open(session, "DELETE FROM scratch") &&
                            rs.Open(session, first, where);
            *step = ok ? 1 : -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            rs.Open(session, then, QString::fromLatin1(then).count('?') == 4 ? where : QVariantList());
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            session.Abort();
            rs.Close();
            session.Close();
            source.Close();
        });
        while (*step == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_EQ(*step, 1);
        return other;
    }
    // Rows of the order's tables (the lock table aside), for "nothing changed" checks.
    int OrderRows()
    {
        int rows = 0;
        for (const TableDefinition& table : Db().GetTables())
            if (table.Name != "tqs_record_locks")
                rows += Count(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table.Name));
        return rows;
    }
};

TEST_P(ProductionOrders, RoundTripIsIdenticalFieldForField)
{
    CTqsData doc;
    ProductionSample::Fill(doc, 3, 4, 5);
    ASSERT_TRUE(SerialNumbers(doc));
    const int revisions = static_cast<int>(doc.m_Security.Revisions.size());
    ASSERT_EQ(Db().SaveOrder(&doc), SAVE_ORDER_OK);
    // The save records itself as a revision of the logged-in user, to the second.
    ASSERT_EQ(doc.m_Security.Revisions.size(), revisions + 1);
    EXPECT_EQ(doc.m_Security.Revisions.last().User, "tester");
    EXPECT_EQ(doc.m_Security.Revisions.last().Date.time().msec(), 0);

    CTqsData loaded;
    ASSERT_TRUE(Load(doc, loaded));
    EXPECT_EQ(loaded.m_Commission, doc.m_Commission);
    EXPECT_EQ(loaded.m_DeviceData, doc.m_DeviceData);
    EXPECT_EQ(loaded.m_Security, doc.m_Security);
    ASSERT_EQ(loaded.m_Calculations.size(), doc.m_Calculations.size());
    for (int i = 0; i < doc.m_Calculations.size(); ++i)
        EXPECT_EQ(loaded.m_Calculations[i], doc.m_Calculations[i]) << "calculation " << i;
    ASSERT_EQ(loaded.m_Devices.size(), doc.m_Devices.size());
    for (int i = 0; i < doc.m_Devices.size(); ++i)
    {
        EXPECT_EQ(loaded.m_Devices[i].Scale, doc.m_Devices[i].Scale) << "device " << i;
        EXPECT_EQ(loaded.m_Devices[i].Transmitter, doc.m_Devices[i].Transmitter) << "device " << i;
        EXPECT_EQ(loaded.m_Devices[i], doc.m_Devices[i]) << "device " << i;
    }
    EXPECT_TRUE(loaded.HasSameContent(doc));
    EXPECT_EQ(loaded.m_UserName, "") << "loading keeps the login";

    // The physical values of calculation i carry the ids 1 + 10i to 10 + 10i.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqs_orders_physical_values"), 30);
    EXPECT_EQ(Count("SELECT MIN(ValueId) FROM tqs_orders_physical_values"), 1);
    EXPECT_EQ(Count("SELECT MAX(ValueId) FROM tqs_orders_physical_values"), 30);
    EXPECT_EQ(Count("SELECT TemperatureId FROM tqs_orders_physical_data WHERE CalculationNo=1 AND SubstanceNo=1"), 17);

    // Saving the loaded revision again replaces its rows and adds one revision row.
    ASSERT_EQ(Db().SaveOrder(&loaded), SAVE_ORDER_OK);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqs_orders"), 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqs_orders_revisions"), revisions + 2);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqs_devices"), 4);
}

TEST_P(ProductionOrders, NumbersAndTextsKeepTheirValues)
{
    CTqsData doc;
    ProductionSample::Fill(doc, 1, 1, 2);
    PhysicalValue& t = doc.m_Calculations[0].Substance[0].Temperature;
    t.Value = 1e-11;
    t.MinRange = std::numeric_limits<double>::denorm_min();
    t.MaxRange = -1.7976931348623157e308;
    t.NormValue = 0.1 + 0.2;
    t.UnitName = "* 'k'";
    doc.m_DeviceData.DeviceTypeName = "O'Connor's";
    doc.m_DeviceData.IsFloatHorizontal = 5;
    doc.m_Commission.WriteProtected = 5;
    doc.m_Calculations[0].Results.qMax[0] = std::numeric_limits<double>::quiet_NaN();
    doc.m_Calculations[0].Results.qMax[1] = std::numeric_limits<double>::infinity();
    doc.m_Security.Revisions[0].Date = QDateTime();
    ASSERT_EQ(Db().SaveOrder(&doc), SAVE_ORDER_OK);

    CTqsData loaded;
    ASSERT_TRUE(Load(doc, loaded));
    const PhysicalValue& l = loaded.m_Calculations[0].Substance[0].Temperature;
    EXPECT_EQ(l.Value, 1e-11);
    EXPECT_EQ(l.MinRange, std::numeric_limits<double>::denorm_min());
    EXPECT_EQ(l.MaxRange, -1.7976931348623157e308);
    EXPECT_EQ(l.NormValue, 0.1 + 0.2);
    EXPECT_EQ(l.UnitName, "* 'k'");
    EXPECT_EQ(loaded.m_DeviceData.DeviceTypeName, "O'Connor's");
    EXPECT_EQ(loaded.m_DeviceData.IsFloatHorizontal, 5);
    EXPECT_EQ(loaded.m_Commission.WriteProtected, 1);
    // Not-a-number and infinities have no place in the tables: they are stored as 0.
    EXPECT_EQ(loaded.m_Calculations[0].Results.qMax[0], 0.0);
    EXPECT_EQ(loaded.m_Calculations[0].Results.qMax[1], 0.0);
    // A revision without a valid date comes back with the empty date.
    EXPECT_EQ(loaded.m_Security.Revisions[0].Date, EmptyRevisionDate());
    EXPECT_EQ(loaded.m_Security.Revisions[1], doc.m_Security.Revisions[1]);

    EXPECT_EQ(Db().FormatDbDouble(2.5), "2.5");
    EXPECT_EQ(Db().FormatDbDouble(2.0), "2.0");
    EXPECT_EQ(Db().FormatDbDouble(1e-11), "1e-11");
    EXPECT_EQ(Db().FormatDbDouble(std::numeric_limits<double>::quiet_NaN()), "0");
    EXPECT_EQ(Db().FormatDbDouble(-std::numeric_limits<double>::infinity()), "0");
}

TEST_P(ProductionOrders, DeviceRecordRules)
{
    CTqsData doc;
    ProductionSample::Fill(doc, 1, 2, 1);
    DeviceEntry& device = doc.m_Devices[0];
    // Values that live only in memory are not stored, in any case of their prefix.
    device.Transmitter.SetString("temp.Flow", "1");
    device.Transmitter.SetString("LINEARIZATION.I_01", "2");
    device.Transmitter.SetString("TEMPX", "3");
    // Properties without a layer or with empty items are not stored.
    device.Scale.Properties.append({-1, 4, {{"Color", "blue"}}});
    device.Scale.Properties.append({5, 5, {{"Empty", ""}}});
    device.Scale.Properties[0].Items.append(ScalePropertyItem{"Size", ""});
    device.Scale.Variables["_RP2_SKT_"] = "1,5";
    ASSERT_EQ(Db().SaveOrder(&doc), SAVE_ORDER_OK);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqs_transmitters_variables WHERE DeviceNo=0"), 8);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqs_scales_properties WHERE DeviceNo=0"), 3);
    // After the save the snapshot is the current list.
    EXPECT_EQ(device.Transmitter.GetSnapshot(), device.Transmitter.GetVariables());

    ASSERT_TRUE(Exec("UPDATE tqs_transmitters_variables SET VariableType='double' WHERE VariableName='TavorDX.Output.Damping'"));
    ASSERT_TRUE(Exec("INSERT INTO tqs_scales_properties (BARC, KOMN, POSI, Revision, DeviceNo, LayerId, ObjectId, PropertyName, "
                     "PropertyValue) VALUES ('4711', 'K-0815', 7, 0, 0, 9, 9, 'Blank', ' ')"));
    CTqsData loaded;
    CTqsProductionDb::SetOrderKey(loaded, CTqsProductionDb::MakeOrderKey(doc));
    ASSERT_TRUE(Db().LoadOrder(&loaded));
    const DeviceEntry& l = loaded.m_Devices[0];
    TransmitterVariable v;
    EXPECT_TRUE(l.Transmitter.Find("TEMPX", v));
    EXPECT_FALSE(l.Transmitter.Find("temp.Flow", v));
    EXPECT_FALSE(l.Transmitter.Find("LINEARIZATION.I_01", v));
    ASSERT_TRUE(l.Transmitter.Find("TavorDX.Output.Damping", v));
    EXPECT_EQ(v.type, TRANSMITTER_TYPE_STRING);
    ASSERT_TRUE(l.Transmitter.Find("TavorDX.Device.Address", v));
    EXPECT_EQ(v.type, TRANSMITTER_TYPE_INT);
    EXPECT_EQ(l.Scale.Properties.size(), 2);
    EXPECT_EQ(l.Scale.Properties[1].Items.size(), 2);
    // Reference points come in the module's number form.
    EXPECT_EQ(l.Scale.Variables.value("_RP2_SKT_"), "1.5");
    SetDecimalSeparator(QLatin1Char(','));
    ASSERT_TRUE(Db().LoadOrder(&loaded));
    SetDecimalSeparator(QLatin1Char('.'));
    EXPECT_EQ(loaded.m_Devices[0].Scale.Variables.value("_RP2_SKT_"), "1,5");
    EXPECT_EQ(loaded.m_Devices[0].Scale.Variables.value("_RP1_SKT_"), "12,5");
    EXPECT_EQ(loaded.m_Devices[0].Scale.Variables.value("_UNIT_"), QString::fromUtf8("m³/h"));
}

TEST_P(ProductionOrders, AFailingTableLeavesTheStoredRevisionAsItWas)
{
    CTqsData doc;
    ProductionSample::Fill(doc, 2, 3, 3);
    ASSERT_EQ(Db().SaveOrder(&doc), SAVE_ORDER_OK);
    const int rows = OrderRows();
    const int points = Count("SELECT COUNT(*) FROM tqs_calibration_data");

    // A later save fails at the scale layers of its last device (one table among many, after
    // the order's other rows were deleted and written again).
    CTqsData changed;
    ASSERT_TRUE(Load(doc, changed));
    CTqsData expected;
    ASSERT_TRUE(Load(doc, expected));
    changed.m_Commission.Remarks = "changed";
    changed.m_Calculations.removeLast();
    changed.m_Devices.last().Scale.Layers.append({999, 1, 1});
    ASSERT_TRUE(FailingTrigger("tqs_scales_layers", "INSERT", "NEW.LayerId = 999"));
    EXPECT_EQ(Db().SaveOrder(&changed), SAVE_ORDER_FAILED);
    EXPECT_TRUE(Db().GetErrorText().contains(QStringLiteral("injected failure"))) << qPrintable(Db().GetErrorText());
    EXPECT_EQ(OrderRows(), rows);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqs_calibration_data"), points);
    // The document keeps the revisions the database holds (the attempt stored none) and its
    // transmitter values unsaved.
    EXPECT_EQ(changed.m_Security.Revisions, expected.m_Security.Revisions);

    CTqsData stored;
    ASSERT_TRUE(Load(doc, stored));
    EXPECT_TRUE(stored.HasSameContent(expected));
    EXPECT_EQ(stored.m_Commission.Remarks, doc.m_Commission.Remarks);

    // The very first table failing, and a physical value failing, leave it as well.
    ASSERT_TRUE(FailingTrigger("tqs_orders_physical_values", "INSERT", "NEW.ValueId = 7"));
    ASSERT_TRUE(Load(doc, changed));
    EXPECT_EQ(Db().SaveOrder(&changed), SAVE_ORDER_FAILED);
    ASSERT_TRUE(FailingTrigger("tqs_orders", "INSERT", "NEW.Revision = 0"));
    EXPECT_EQ(Db().SaveOrder(&changed), SAVE_ORDER_FAILED);
    EXPECT_EQ(OrderRows(), rows);
    ASSERT_TRUE(Load(doc, stored));
    EXPECT_TRUE(stored.HasSameContent(expected));
}

TEST_P(ProductionOrders, ASaveWaitsWhileAnotherBenchWritesLongerThanTheBusyTimeOut)
{
    if (GetEngine() != DbTest::Engine::SQLite)
        GTEST_SKIP() << "one writer at a time holds the whole database only on SQLite";
    // Another bench holds the write lock for 7 s, beyond the connection's busy time-out of 5 s.
    const QString file = Session().GetDatabase().databaseName();
    std::atomic<int> held{0};
    std::thread other([&] {
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other-bench"));
            db.setDatabaseName(file);
            QSqlQuery query(db);
            held = db.open() && query.exec(QStringLiteral("BEGIN IMMEDIATE")) ? 1 : -1;
            std::this_thread::sleep_for(std::chrono::seconds(7));
            query.exec(QStringLiteral("COMMIT"));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("other-bench"));
    });
    while (held == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    CTqsData doc;
    ProductionSample::Fill(doc, 1, 1, 2);
    EXPECT_EQ(held, 1);
    EXPECT_EQ(Db().SaveOrder(&doc), SAVE_ORDER_OK) << qPrintable(Db().GetErrorText());
    other.join();
    CTqsData stored;
    EXPECT_TRUE(Load(doc, stored));
}

TEST_P(ProductionOrders, BenchesSavingAndLoadingAtOnceAllSucceed)
{
    // Four benches save their orders and two read them, each a process of its own, all at once.
    constexpr int Savers = 4;
    constexpr int Loaders = 2;
    constexpr int Rounds = 60;
    for (int bench = 0; bench < Savers; ++bench)
    {
        CTqsData doc;
        ProductionSample::Fill(doc, 2, 2, 10);
        doc.m_Commission.VkNo = QStringLiteral("K-%1").arg(bench);
        ASSERT_EQ(Db().SaveOrder(&doc), SAVE_ORDER_OK);
    }
    std::vector<QStringList> benches;
    for (int i = 0; i < Savers + Loaders; ++i)
        benches.push_back({i < Savers ? "save" : "load", QString::number(i), QString::number(Savers), QString::number(Rounds)});
    const std::vector<QByteArray> outputs = RunBenches(benches);
    for (int i = 0; i < Savers + Loaders; ++i)
        EXPECT_TRUE(outputs[i].endsWith("done 0\n")) << (i < Savers ? "saver " : "loader ") << i << ":\n"
                                                      << outputs[i].toStdString();
    CTqsData stored;
    stored.m_Commission.PaNo = QStringLiteral("4711");
    stored.m_Commission.VkNo = QStringLiteral("K-0");
    stored.m_Commission.PositionNo = 7;
    ASSERT_TRUE(Db().LoadOrder(&stored));
    EXPECT_EQ(stored.m_Commission.Remarks, QStringLiteral("round %1").arg(Rounds - 1));
}

TEST_P(ProductionOrders, BenchesSavingNewOrdersSideBySideStoreEverySave)
{
    // Two benches save new orders at once, their numbers next to each other as new orders come:
    // no save is lost to the other bench's locks. A longer run by hand:
    // MIRENTOL_TEST_NEW_ORDER_ROUNDS=200.
    constexpr int Benches = 2;
    const int Rounds = qEnvironmentVariableIsSet("MIRENTOL_TEST_NEW_ORDER_ROUNDS")
                           ? qEnvironmentVariableIntValue("MIRENTOL_TEST_NEW_ORDER_ROUNDS")
                           : 60;
    std::vector<QStringList> benches;
    for (int i = 0; i < Benches; ++i)
        benches.push_back({"new", QString::number(i), QString::number(Benches), QString::number(Rounds)});
    const std::vector<QByteArray> outputs = RunBenches(benches);
    for (int i = 0; i < Benches; ++i)
        EXPECT_TRUE(outputs[i].endsWith("done 0\n")) << "bench " << i << ":\n" << outputs[i].toStdString();
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqs_orders WHERE KOMN='K-NEW'"), Benches * Rounds);
    EXPECT_EQ(Count("SELECT COUNT(DISTINCT BARC) FROM tqs_calibration_data WHERE KOMN='K-NEW'"), Benches * Rounds);
}

TEST_P(ProductionOrders, ASaveThatTheServerEndsForAnotherBenchsLocksIsRepeated)
{
    if (GetEngine() != DbTest::Engine::MariaDB)
        GTEST_SKIP() << "one writer at a time holds the whole database on SQLite";
    CTqsData doc;
    ProductionSample::Fill(doc, 1, 1, 2);
    ASSERT_EQ(Db().SaveOrder(&doc), SAVE_ORDER_OK);
    const TqsOrderKey key = CTqsProductionDb::MakeOrderKey(doc);
    ASSERT_EQ(Db().LockRecord(key, doc.m_UserName), 1);
    const qsizetype revisions = doc.m_Security.Revisions.size();
    doc.m_Commission.Remarks = QStringLiteral("second save");
    CTraceLogCapture capture(LOG_WARN);
    ASSERT_TRUE(capture.IsOpen());

    // Another bench's transaction, larger than the save, holds the order's row and then asks for
    // the lock row that the save holds: the server ends the smaller of the two, the save.
    std::thread other = MeetingBench("DELETE FROM tqs_orders WHERE BARC=? AND KOMN=? AND POSI=? AND Revision=?",
                                     "UPDATE tqs_record_locks SET ComputerName='bench-2'", key);
    EXPECT_EQ(Db().SaveOrder(&doc), SAVE_ORDER_OK) << qPrintable(Db().GetErrorText());
    other.join();
    ExpectLogLines(capture, 0, {{"warn", "the server ended the save for another bench's locks"}});
    // The ended attempt left no revision entry behind.
    EXPECT_EQ(doc.m_Security.Revisions.size(), revisions + 1);
    CTqsData stored;
    ASSERT_TRUE(Load(doc, stored));
    EXPECT_EQ(stored.m_Commission.Remarks, "second save");
    EXPECT_EQ(stored.m_Security.Revisions.size(), revisions + 1);
}

TEST_P(ProductionOrders, ADeletionThatTheServerEndsForAnotherBenchsLocksIsRepeated)
{
    if (GetEngine() != DbTest::Engine::MariaDB)
        GTEST_SKIP() << "one writer at a time holds the whole database on SQLite";
    CTqsData doc;
    ProductionSample::Fill(doc, 1, 1, 2);
    ASSERT_EQ(Db().SaveOrder(&doc), SAVE_ORDER_OK);
    const TqsOrderKey key = CTqsProductionDb::MakeOrderKey(doc);
    CTraceLogCapture capture(LOG_WARN);
    ASSERT_TRUE(capture.IsOpen());

    // Another bench's transaction, larger than the deletion, holds the revision's device row, which
    // the deletion reaches after the order row, and then asks for the order row: the server ends
    // the smaller of the two, the deletion, which goes on once the other bench has let go.
    std::thread other = MeetingBench(
        "UPDATE tqs_orders_device SET DampingType=DampingType WHERE BARC=? AND KOMN=? AND POSI=? AND Revision=?",
        "UPDATE tqs_orders SET Remarks=Remarks WHERE BARC=? AND KOMN=? AND POSI=? AND Revision=?", key);
    EXPECT_EQ(Db().DeleteOrder(key), 1) << qPrintable(Db().GetErrorText());
    other.join();
    ExpectLogLines(capture, 0, {{"warn", "the server ended the deletion for another bench's locks"}});
    EXPECT_EQ(OrderRows(), 0);
}

TEST_P(ProductionOrders, ASaveRemovesOnlyItsOwnUsersLock)
{
    CTqsData doc;
    ProductionSample::Fill(doc, 1, 1, 2);
    const TqsOrderKey key = CTqsProductionDb::MakeOrderKey(doc);
    ASSERT_EQ(doc.m_UserName, "tester");
    const auto holder = [&] {
        QString user = "nobody-in-particular", computer;
        QDateTime time;
        return Db().GetRecordLock(key, user, computer, time) ? user : QString();
    };
    // Who holds the revision before the save: the save's result, and who holds it afterwards.
    const struct
    {
        const char* stored; // the lock row's user name as stored; empty: no lock
        int result;
        const char* holderAfter;
    } cases[] = {
        {"", SAVE_ORDER_OK, ""},
        {"tester", SAVE_ORDER_OK, ""},          // the own lock goes with the save
        {"tester   ", SAVE_ORDER_OK, ""},       // also with the blanks of a fixed-length column
        {"schulz", SAVE_ORDER_LOCKED, "schulz"}, // another user's lock stays, and nothing is stored
        {"Tester", SAVE_ORDER_LOCKED, "Tester"}, // a name that differs in case is another user
    };
    for (const auto& c : cases)
    {
        ASSERT_EQ(Db().DeleteOrder(key), 1);
        if (*c.stored)
        {
            ASSERT_TRUE(Exec("INSERT INTO tqs_record_locks (BARC, KOMN, POSI, Revision, UserName, ComputerName, LockingTime) "
                             "VALUES (?, ?, ?, ?, ?, 'bench-2', '2001-02-03 04:05:06')",
                             {CTqsProductionDb::BindText(key.BARC), key.KOMN, key.POSI, key.Revision, c.stored}));
        }
        EXPECT_EQ(Db().SaveOrder(&doc), c.result) << c.stored;
        EXPECT_EQ(Count("SELECT COUNT(*) FROM tqs_record_locks"), *c.holderAfter ? 1 : 0) << c.stored;
        EXPECT_EQ(holder(), QString(c.holderAfter)) << c.stored;
        EXPECT_EQ(OrderRows() > 0, c.result == SAVE_ORDER_OK) << c.stored;
    }

    // Stored and held by another user: a save leaves the stored revision as it was.
    ASSERT_EQ(Db().DeleteOrder(key), 1);
    ASSERT_EQ(Db().SaveOrder(&doc), SAVE_ORDER_OK);
    const int rows = OrderRows();
    ASSERT_EQ(Db().LockRecord(key, "schulz"), 1);
    CTqsData changed;
    ASSERT_TRUE(Load(doc, changed));
    changed.m_UserName = "tester";
    changed.m_Commission.Remarks = "changed";
    EXPECT_EQ(Db().SaveOrder(&changed), SAVE_ORDER_LOCKED);
    EXPECT_EQ(OrderRows(), rows);
    CTqsData stored;
    ASSERT_TRUE(Load(doc, stored));
    EXPECT_EQ(stored.m_Commission.Remarks, doc.m_Commission.Remarks);

    // The own lock goes in the save's transaction: a save that fails keeps it.
    ASSERT_EQ(Db().UnlockRecord(key, "schulz"), 1);
    ASSERT_EQ(Db().LockRecord(key, "tester"), 1);
    ASSERT_TRUE(FailingTrigger("tqs_orders", "INSERT", "NEW.Remarks = 'changed'"));
    EXPECT_EQ(Db().SaveOrder(&changed), SAVE_ORDER_FAILED);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqs_record_locks WHERE UserName='tester'"), 1);
}

TEST_P(ProductionOrders, ACommitWhoseAnswerIsLostIsToldApartFromAFailedOne)
{
    CTqsData doc;
    ProductionSample::Fill(doc, 1, 1, 2);
    const QString log = Folder() + "/trace.log";
    CTraceLog* root = CTraceLog::GetInstance();
    ASSERT_EQ(root->OpenLogFile(log.toUtf8().constData(), 0, 0, 1, nullptr, 0, LOG_WARN), 1);
    if (GetEngine() == DbTest::Engine::SQLite)
    {
        // Another connection reads the file in a transaction of its own: the commit cannot take
        // the file and fails, and the server (here the file) clearly stored nothing.
        ASSERT_EQ(Session().StartTransaction(), S_OK);
        EXPECT_EQ(Count("SELECT COUNT(*) FROM tqs_orders"), 0);
        EXPECT_EQ(Db().SaveOrder(&doc), SAVE_ORDER_FAILED);
        ASSERT_EQ(Session().Abort(), S_OK);
        EXPECT_EQ(OrderRows(), 0);
    }
    else
    {
        // The server commits, but its answer never reaches the program.
        CommitAnswerCutter cutter(qgetenv("MIRENTOL_TEST_MYSQL_HOST"), qgetenv("MIRENTOL_TEST_MYSQL_PORT"));
        ASSERT_GT(cutter.Port(), 0);
        CTqsProductionDb cut;
        const QString link = LinkThrough(cutter.Port());
        ASSERT_FALSE(link.isEmpty());
        ASSERT_TRUE(SUCCEEDED(cut.Open(link))) << qPrintable(cut.GetErrorText());
        EXPECT_EQ(cut.SaveOrder(&doc), SAVE_ORDER_OUTCOME_UNKNOWN);
        EXPECT_TRUE(cutter.Cut());
        EXPECT_EQ(Db().QueryOrders(&doc), 1) << "the server did store the revision";
    }
    root->CloseLogFile();
    const QString written = QString::fromUtf8(TestSupport::ReadFile(log));
    EXPECT_EQ(written.contains("whether the changes were stored is unknown"), GetEngine() == DbTest::Engine::MariaDB)
        << written.toStdString();
}

// A save or a deletion whose commit answer went with the connection asks nothing more of the
// server: no new connection is opened to put the session's lock-wait time back, which, to a
// server that went away, would hold the answer for the connect time-out.
TEST_P(ProductionOrders, AWriteWhoseCommitAnswerIsLostOpensNoNewConnection)
{
    if (GetEngine() != DbTest::Engine::MariaDB)
        GTEST_SKIP() << "only a server's answer can be lost";
    CTqsData doc;
    ProductionSample::Fill(doc, 1, 1, 2);
    const TqsOrderKey key = CTqsProductionDb::MakeOrderKey(doc);
    for (const bool deletion : {false, true})
    {
        SCOPED_TRACE(deletion ? "deletion" : "save");
        // The save before stored the order (its answer only was lost); the deletion finds it.
        CommitAnswerCutter cutter(qgetenv("MIRENTOL_TEST_MYSQL_HOST"), qgetenv("MIRENTOL_TEST_MYSQL_PORT"));
        ASSERT_GT(cutter.Port(), 0);
        const QString link = LinkThrough(cutter.Port());
        ASSERT_FALSE(link.isEmpty());
        CTqsProductionDb cut;
        ASSERT_TRUE(SUCCEEDED(cut.Open(link))) << qPrintable(cut.GetErrorText());
        const int connections = cutter.Connections();
        const int result = deletion ? cut.DeleteOrder(key) : cut.SaveOrder(&doc);
        EXPECT_EQ(result, deletion ? 0 : SAVE_ORDER_OUTCOME_UNKNOWN);
        EXPECT_TRUE(cutter.Cut());
        EXPECT_EQ(cut.GetFailure().kind, ProductionDbFailure::CommitOutcomeUnknown) << qPrintable(cut.GetErrorText());
        EXPECT_EQ(cutter.Connections(), connections) << "the write reached for the server again";
        EXPECT_EQ(Db().QueryOrders(&doc), deletion ? 0 : 1) << "the server did the write";
    }
}

// A statement that changes data and whose answer the lost connection took may be done: it is
// not run a second time on the renewed connection, while a read after it is served again.
TEST_P(ProductionOrders, AWriteWhoseAnswerIsLostIsNotRunTwice)
{
    if (GetEngine() != DbTest::Engine::MariaDB)
        GTEST_SKIP() << "only a server's answer can be lost";
    ASSERT_TRUE(Exec("CREATE TABLE written_once (n INT)"));
    CommitAnswerCutter cutter(qgetenv("MIRENTOL_TEST_MYSQL_HOST"), qgetenv("MIRENTOL_TEST_MYSQL_PORT"), "INSERT");
    ASSERT_GT(cutter.Port(), 0);
    const QString link = LinkThrough(cutter.Port());
    ASSERT_FALSE(link.isEmpty());
    CTqsProductionDb cut;
    ASSERT_TRUE(SUCCEEDED(cut.Open(link))) << qPrintable(cut.GetErrorText());
    CDynamicRecordSetOleDb insert;
    EXPECT_FALSE(insert.Open(cut.GetSession(), QStringLiteral("INSERT INTO written_once VALUES (1)")));
    EXPECT_TRUE(cutter.Cut());
    EXPECT_EQ(insert.GetNativeError(), QStringLiteral("2013"));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM written_once"), 1) << "the server did it once";
    CDynamicRecordSetOleDb read;
    ASSERT_TRUE(read.Open(cut.GetSession(), QStringLiteral("SELECT COUNT(*) FROM written_once"))) << qPrintable(read.GetErrorText());
    ASSERT_TRUE(read.MoveNext());
    EXPECT_EQ(read.GetLong(1), 1);
}

// A load on a connection that the server ended (as after its wait_timeout): its read transaction
// begins on the renewed connection, so another bench's saves land before or after the whole load,
// never between its statements. So do the calibration points of a save, in a transaction of their
// own.
TEST_P(ProductionOrders, ALoadOnAConnectionTheServerEndedReadsOneMoment)
{
    if (GetEngine() != DbTest::Engine::MariaDB)
        GTEST_SKIP() << "only a server ends connections";
    // Two generations of one order: one calculation and four devices, three calculations and one.
    CTqsData first;
    ProductionSample::Fill(first, 1, 4, 2);
    ASSERT_EQ(Db().SaveOrder(&first), SAVE_ORDER_OK);
    // Another bench saves the generations in turn, on a connection of its own.
    std::atomic<bool> stop{false};
    std::atomic<int> saves{0};
    const QString link = DataLinkFile();
    std::thread other([&] {
        CTqsProductionDb bench;
        if (FAILED(bench.Open(link)))
            return;
        for (int round = 0; !stop.load(); ++round)
        {
            CTqsData doc;
            if (round % 2)
                ProductionSample::Fill(doc, 1, 4, 2);
            else
                ProductionSample::Fill(doc, 3, 1, 2);
            if (bench.SaveOrder(&doc) == SAVE_ORDER_OK)
                ++saves;
        }
    });
    int torn = 0;
    int failed = 0;
    for (int round = 0; round < 60; ++round)
    {
        const qint64 loader = Db().GetConnectionId();
        ASSERT_GT(loader, 0);
        ASSERT_TRUE(Exec(QStringLiteral("KILL CONNECTION %1").arg(loader)));
        CTqsData loaded;
        if (!Load(first, loaded))
            ++failed;
        else if (!(loaded.m_Calculations.size() == 1 && loaded.m_Devices.size() == 4) &&
                 !(loaded.m_Calculations.size() == 3 && loaded.m_Devices.size() == 1))
            ++torn;
    }
    stop = true;
    other.join();
    EXPECT_GT(saves.load(), 0);
    EXPECT_EQ(torn, 0) << "loads that mixed two saves";
    EXPECT_EQ(failed, 0) << qPrintable(Db().GetErrorText());

    // The calibration points of a save, after the server ended the connection.
    const int points = Count("SELECT COUNT(*) FROM tqs_calibration_data");
    const qint64 saver = Db().GetConnectionId();
    ASSERT_TRUE(Exec(QStringLiteral("KILL CONNECTION %1").arg(saver)));
    EXPECT_EQ(Db().SaveCalibrationData(&first), 1) << qPrintable(Db().GetErrorText());
    EXPECT_GT(Count("SELECT COUNT(*) FROM tqs_calibration_data"), points);
}

namespace
{
// A production database with the program's tables on a private server, reached through the data
// link written to the file link and opened in db, holding doc: a sample order of one device.
void StoreSampleOnPrivateServer(DbTest::CPrivateServer& server, const QString& link, CTqsProductionDb& db, CTqsData& doc)
{
    ASSERT_TRUE(server.IsReady()) << server.Error().toStdString();
    const QString init = server.NewDatabase();
    ASSERT_FALSE(init.isEmpty()) << server.Error().toStdString();
    {
        QFile file(link);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(DbTest::Utf16LeWithBom(QStringLiteral("[oledb]\r\n%1\r\n").arg(init)));
    }
    ASSERT_TRUE(SUCCEEDED(db.Open(link))) << qPrintable(db.GetErrorText());
    ASSERT_TRUE(db.CreateTables());
    ProductionSample::Fill(doc, 1, 1, 2);
    ASSERT_EQ(db.SaveOrder(&doc), SAVE_ORDER_OK);
}
} // namespace

// The server's lock-wait time bounds the whole save, not each of its waits: a save that waits
// for one bench's row and then for another's, and is repeated, gives up after one lock-wait time
// in all.
TEST_P(ProductionOrders, ASaveWaitsForOtherBenchesNoLongerThanOneLockWaitTimeInAll)
{
    if (GetEngine() != DbTest::Engine::MariaDB)
        GTEST_SKIP() << "SQLite waits for the file's write lock up to its own limit";
    constexpr int LockWait = 10;
    DbTest::CPrivateServer server({QStringLiteral("--innodb-lock-wait-timeout=%1").arg(LockWait)});
    if (server.Skipped())
        MIRENTOL_REQUIRE_SERVER();
    const QString link = Folder() + "/private.udl";
    CTqsProductionDb db;
    CTqsData doc;
    ASSERT_NO_FATAL_FAILURE(StoreSampleOnPrivateServer(server, link, db, doc));
    const TqsOrderKey key = CTqsProductionDb::MakeOrderKey(doc);

    // Two other benches hold rows of the revision: one its order row for four seconds, the
    // other a device row, which the save reaches later, until the end.
    std::atomic<int> holding{0};
    std::atomic<bool> done{false};
    const auto hold = [&](const char* sql, int seconds) {
        return std::thread([&, sql, seconds] {
            CTqsProductionDb bench;
            CDynamicRecordSetOleDb rs;
            if (FAILED(bench.Open(link)) || bench.GetSession().StartTransaction() != S_OK ||
                !rs.Open(bench.GetSession(), QString::fromLatin1(sql), {key.BARC, key.KOMN, key.POSI, key.Revision}))
            {
                holding = -100;
                return;
            }
            ++holding;
            for (int waited = 0; !done.load() && (seconds == 0 || waited < seconds * 10); ++waited)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            bench.GetSession().Abort();
        });
    };
    std::thread order = hold("UPDATE tqs_orders SET Remarks=Remarks WHERE BARC=? AND KOMN=? AND POSI=? AND Revision=?", 4);
    std::thread device = hold("UPDATE tqs_devices SET TagNo=TagNo WHERE BARC=? AND KOMN=? AND POSI=? AND Revision=?", 0);
    while (holding.load() == 1 || holding.load() == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (holding.load() != 2)
    {
        done = true;
        order.join();
        device.join();
        FAIL() << "the other benches could not hold their rows";
    }
    QElapsedTimer clock;
    clock.start();
    doc.m_Commission.Remarks = QStringLiteral("waited");
    EXPECT_EQ(db.SaveOrder(&doc), SAVE_ORDER_FAILED);
    const qint64 waited = clock.elapsed();
    done = true;
    order.join();
    device.join();
    EXPECT_EQ(db.GetFailure().kind, ProductionDbFailure::OtherBenchLocks);
    // One lock-wait time, and what the last statement's whole second may add to it.
    EXPECT_LT(waited, (LockWait + 2) * 1000) << "the save waited " << waited << " ms";
    EXPECT_GE(waited, (LockWait - 1) * 1000) << "the save waited " << waited << " ms";
}

// A server that answers slowly while nobody holds anything: the save that runs past its time ends
// as one the server answered too slowly for; no other bench is blamed.
TEST_P(ProductionOrders, ASaveOnASlowServerBlamesNoOtherBench)
{
    if (GetEngine() != DbTest::Engine::MariaDB)
        GTEST_SKIP() << "only a server's write has a time";
    DbTest::CPrivateServer server({QStringLiteral("--innodb-lock-wait-timeout=2")});
    if (server.Skipped())
        MIRENTOL_REQUIRE_SERVER();
    const QString link = Folder() + "/slow.udl";
    CTqsProductionDb db;
    CTqsData doc;
    ASSERT_NO_FATAL_FAILURE(StoreSampleOnPrivateServer(server, link, db, doc));
    // From now on the server takes three seconds for each order row it writes.
    CDynamicRecordSetOleDb rs;
    ASSERT_TRUE(rs.Open(db.GetSession(), QStringLiteral("CREATE TRIGGER slow_orders BEFORE INSERT ON tqs_orders FOR EACH ROW "
                                                        "SET NEW.Remarks = IF(SLEEP(3) = 0, NEW.Remarks, NEW.Remarks)")))
        << qPrintable(rs.GetErrorText());
    doc.m_Commission.Remarks = QStringLiteral("langsam");
    EXPECT_EQ(db.SaveOrder(&doc), SAVE_ORDER_FAILED);
    EXPECT_EQ(db.GetFailure().kind, ProductionDbFailure::ServerTooSlow);
}

// The server goes away while a save waits for another bench's row: the save fails with its
// statement and says that the connection broke; it makes no attempt to reach the server again
// (which, to a host that went away, would wait for the connect time-out).
TEST_P(ProductionOrders, ASaveWhoseServerGoesAwayEndsWithItsStatement)
{
    if (GetEngine() != DbTest::Engine::MariaDB)
        GTEST_SKIP() << "only a server goes away";
    CTqsData doc;
    ProductionSample::Fill(doc, 1, 1, 2);
    ASSERT_EQ(Db().SaveOrder(&doc), SAVE_ORDER_OK);
    const TqsOrderKey key = CTqsProductionDb::MakeOrderKey(doc);
    ServerGate gate(qgetenv("MIRENTOL_TEST_MYSQL_HOST"), qgetenv("MIRENTOL_TEST_MYSQL_PORT"));
    ASSERT_GT(gate.Port(), 0);
    const QString link = LinkThrough(gate.Port(), QStringLiteral("Connect Timeout=3;"));
    ASSERT_FALSE(link.isEmpty());
    CTqsProductionDb cut;
    ASSERT_TRUE(SUCCEEDED(cut.Open(link))) << qPrintable(cut.GetErrorText());
    // Another bench holds the order's row; a second and a half into the save the server goes away.
    const QString direct = DataLinkFile();
    std::atomic<bool> done{false};
    std::atomic<int> holding{0};
    std::thread other([&] {
        CTqsProductionDb bench;
        CDynamicRecordSetOleDb rs;
        if (FAILED(bench.Open(direct)) || bench.GetSession().StartTransaction() != S_OK ||
            !rs.Open(bench.GetSession(), QStringLiteral("UPDATE tqs_orders SET Remarks=Remarks WHERE BARC=? AND KOMN=? AND POSI=? AND Revision=?"),
                     {key.BARC, key.KOMN, key.POSI, key.Revision}))
        {
            holding = -1;
            return;
        }
        holding = 1;
        while (!done.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        bench.GetSession().Abort();
    });
    while (holding.load() == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const int connections = gate.Connections();
    std::atomic<bool> shutting{false};
    std::thread shut([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        shutting = true;
        gate.Shut();
    });
    EXPECT_EQ(holding.load(), 1);
    EXPECT_EQ(cut.SaveOrder(&doc), SAVE_ORDER_FAILED);
    // The save ended because the server went away, and tried no new connection before it said so.
    EXPECT_TRUE(shutting.load()) << "the save ended before the server went away";
    EXPECT_EQ(gate.Connections(), connections) << "the save tried to reach the server again";
    shut.join();
    done = true;
    other.join();
    EXPECT_EQ(cut.GetFailure().kind, ProductionDbFailure::ConnectionLost) << qPrintable(cut.GetErrorText());
}

TEST_P(ProductionOrders, KeysDocumentsAndMissingRows)
{
    EXPECT_EQ(Db().SaveOrder(nullptr), SAVE_ORDER_NO_DOCUMENT);
    EXPECT_FALSE(Db().LoadOrder(nullptr));
    CTqsData doc;
    ProductionSample::Fill(doc, 1, 1, 1);
    doc.m_Commission.PaNo.clear();
    doc.m_Commission.PositionNo = 0;
    EXPECT_EQ(Db().SaveOrder(&doc), SAVE_ORDER_KEY_INCOMPLETE);
    EXPECT_EQ(OrderRows(), 0);
    EXPECT_FALSE(Db().LoadOrder(&doc));

    // An empty BARC with KOMN and POSI identifies the order.
    doc.m_Commission.PositionNo = 2;
    ASSERT_TRUE(SerialNumbers(doc));
    ASSERT_EQ(Db().SaveOrder(&doc), SAVE_ORDER_OK);
    CTqsData loaded;
    ASSERT_TRUE(Load(doc, loaded));
    EXPECT_TRUE(loaded.HasSameContent(doc));

    // Rows looked up by position: a device or a calculation missing in the numbering fails the load.
    ASSERT_TRUE(Exec("UPDATE tqs_scales_scales SET ScaleNo=5 WHERE ScaleNo=1"));
    EXPECT_FALSE(Load(doc, loaded));
    ASSERT_TRUE(Exec("UPDATE tqs_scales_scales SET ScaleNo=1 WHERE ScaleNo=5"));
    ASSERT_TRUE(Exec("UPDATE tqs_orders_calculations SET CalculationType=3"));
    ASSERT_TRUE(Load(doc, loaded));
    EXPECT_EQ(loaded.m_Calculations[0].Type, 0);
    CTqsProductionDb::SetOrderKey(loaded, TqsOrderKey{"", doc.m_Commission.VkNo, 2, 1});
    EXPECT_FALSE(Db().LoadOrder(&loaded));
    // A physical value missing fails the load, and the single value reader says so too.
    const TqsOrderKey key = CTqsProductionDb::MakeOrderKey(doc);
    PhysicalValue value;
    EXPECT_EQ(Db().GetPhysicalValue(key, 4, &value), 1);
    EXPECT_EQ(value, doc.m_Calculations[0].Substance[0].Density);
    ASSERT_TRUE(Exec("DELETE FROM tqs_orders_physical_values WHERE ValueId=4"));
    EXPECT_EQ(Db().GetPhysicalValue(key, 4, &value), 0);
    EXPECT_FALSE(Load(doc, loaded));
}

TEST_P(ProductionOrders, CalibrationPointsKeepARealFirstMarkAtZero)
{
    CTqsData doc;
    ProductionSample::Fill(doc, 1, 2, 4);
    DeviceEntry& device = doc.m_Devices[0];
    device.Scale.ScaleData[0].SktValues = {0.0, 25.0, 50.0, 75.0, 100.0};
    device.Scale.ScaleData[0].FlowValues = {0.0, 1.0, 2.0, 3.0, 4.0};
    device.Scale.Variables["_RP1_SKT_"] = "60,5";
    // Scale 1 has no marks: its places carry only the calculation's flows and are left out.
    device.Scale.ScaleData[1].SktValues.clear();
    device.Scale.ScaleData[1].FlowValues.clear();
    device.Scale.Variables.remove("_RP2_SKT_");
    ASSERT_TRUE(SerialNumbers(doc));
    ASSERT_EQ(Db().SaveOrder(&doc), SAVE_ORDER_OK);
    EXPECT_EQ(Db().GetLatestCalibrationRevision(&doc), 0);

    const QString points = "SELECT %1 FROM tqs_calibration_data WHERE DeviceNo=0 AND ScaleNo=%2 AND DataNo=%3";
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqs_calibration_data WHERE DeviceNo=0 AND ScaleNo=0"), 6);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqs_calibration_data WHERE DeviceNo=0 AND ScaleNo=1"), 0);
    EXPECT_EQ(Count(points.arg("SktValue").arg(0).arg(0)), 0);
    EXPECT_EQ(Count(points.arg("IValue").arg(0).arg(0)), 4);
    EXPECT_EQ(Count(points.arg("SktValue").arg(0).arg(5) + " AND SktValue=60.5"), 60);
    // The flows are the reference flows of the calculation's result rows.
    CDynamicRecordSetOleDb rs;
    ASSERT_TRUE(rs.Open(Session(), points.arg("FlowValue").arg(0).arg(3)));
    ASSERT_TRUE(rs.MoveNext());
    EXPECT_EQ(rs.GetDouble(1), doc.m_Calculations[0].Results.ResultData[3].FlowReference);
    rs.Close();

    // Each save adds the next set; a document without scale values or linearisation of its own
    // takes the latest set.
    ASSERT_EQ(Db().SaveOrder(&doc), SAVE_ORDER_OK);
    EXPECT_EQ(Db().GetLatestCalibrationRevision(&doc), 1);
    ASSERT_TRUE(Exec("DELETE FROM tqs_scales_data WHERE DeviceNo=0"));
    ASSERT_TRUE(Exec("DELETE FROM tqs_transmitters_variables WHERE DeviceNo=0 AND VariableName LIKE '%Linearization%'"));
    CTqsData loaded;
    CTqsProductionDb::SetOrderKey(loaded, CTqsProductionDb::MakeOrderKey(doc));
    ASSERT_TRUE(Db().LoadOrder(&loaded));
    const DeviceEntry& l = loaded.m_Devices[0];
    EXPECT_EQ(l.Scale.ScaleData[0].SktValues, (QList<double>{0.0, 25.0, 50.0, 75.0, 100.0}));
    EXPECT_EQ(l.Scale.Variables.value("_RP1_SKT_"), "60.5");
    EXPECT_EQ(l.Transmitter.GetText("TavorDX.Linearization.I_00"), "4.0");
    EXPECT_EQ(l.Transmitter.GetText("TavorDX.Linearization.SKT_01"), "25.0");
    EXPECT_EQ(l.Transmitter.GetText("TavorDX.Linearization.I_06"), "");
    EXPECT_EQ(l.Transmitter.GetSnapshot(), l.Transmitter.GetVariables());
    // The second device keeps what its revision holds.
    EXPECT_EQ(loaded.m_Devices[1], doc.m_Devices[1]);
}

// A scale whose flows have no marks yet, its rest point set: the save stores no point for a flow
// alone, and a load takes the rest point for the rest point, never for a mark, also from a record
// whose points carry flows after the rest point (as benches stored them before).
TEST_P(ProductionOrders, TheRestPointNeverComesBackAsAMark)
{
    CTqsData doc;
    ProductionSample::Fill(doc, 1, 1, 10);
    DeviceEntry& device = doc.m_Devices[0];
    device.Transmitter.Clear(true);
    ::ScaleData& scale = device.Scale.ScaleData[0];
    scale.FlowValues = {300, 270, 240, 210, 180, 150, 120, 90, 60, 30};
    scale.SktValues.clear();
    device.Scale.Variables["_RP1_SKT_"] = "3.5";
    ASSERT_EQ(Db().SaveOrder(&doc), SAVE_ORDER_OK);
    const QString points = "SELECT COUNT(*) FROM tqs_calibration_data WHERE DeviceNo=0 AND ScaleNo=0";
    EXPECT_EQ(Count(points), 1) << "the rest point alone";
    EXPECT_EQ(Count(points + " AND DataNo=0 AND SktValue=3.5"), 1);

    const struct
    {
        const char* name;
        std::function<bool()> arrange;
    } records[] = {
        {"as saved", [] { return true; }},
        {"with flows after the rest point",
         [this, &doc] {
             bool done = true;
             for (int k = 1; k < 10; ++k)
                 done = done && Exec("INSERT INTO tqs_calibration_data (BARC, KOMN, POSI, Revision, CalibrationRevision, DeviceNo, "
                                     "ScaleNo, DataNo, FlowValue, SktValue, IValue) VALUES (?, ?, ?, ?, 0, 0, 0, ?, ?, 0, 0)",
                                     {doc.m_Commission.PaNo, doc.m_Commission.VkNo, doc.m_Commission.PositionNo,
                                      doc.m_Commission.Revision, k, 300.0 - 30 * k});
             return done;
         }},
    };
    for (const auto& record : records)
    {
        SCOPED_TRACE(record.name);
        ASSERT_TRUE(record.arrange());
        CTqsData loaded;
        ASSERT_TRUE(Load(doc, loaded));
        const DeviceEntry& l = loaded.m_Devices[0];
        EXPECT_THAT(l.Scale.ScaleData[0].SktValues, ::testing::IsEmpty()) << "no mark";
        EXPECT_EQ(l.Scale.ScaleData[0].FlowValues, scale.FlowValues);
        EXPECT_EQ(l.Scale.Variables.value("_RP1_SKT_"), "3.5");
    }
}

TEST_P(ProductionOrders, AReferencePointWithoutTextIsNoMark)
{
    // Scales without values whose reference points are there but empty: no point of them is kept,
    // and a later load of a revision without scale values takes none into the scales.
    CTqsData doc;
    ProductionSample::Fill(doc, 2, 1, 4);
    DeviceEntry& device = doc.m_Devices[0];
    device.Transmitter.Clear(true);
    for (::ScaleData& scale : device.Scale.ScaleData)
    {
        scale.SktValues.clear();
        scale.FlowValues.clear();
    }
    device.Scale.Variables["_RP1_SKT_"] = "";
    device.Scale.Variables["_RP2_SKT_"] = "  ";
    ASSERT_EQ(Db().SaveOrder(&doc), SAVE_ORDER_OK);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqs_calibration_data"), 0);

    CTqsData loaded;
    ASSERT_TRUE(Load(doc, loaded));
    const DeviceEntry& l = loaded.m_Devices[0];
    EXPECT_TRUE(l.Scale.ScaleData[0].SktValues.isEmpty());
    EXPECT_TRUE(l.Scale.ScaleData[1].SktValues.isEmpty());
    EXPECT_EQ(l.Scale.Variables.value("_RP1_SKT_"), "");
    EXPECT_TRUE(l.Transmitter.GetVariables().isEmpty());
}

// A current nobody measured stays empty through a save and a load: the calibration points keep 0
// in its place, and a load brings back a current only where one was measured, also from a record
// whose linearisation lives only in its calibration points, and from a record of an earlier version
// that kept a filled-in 0.0 among its transmitter values. The load changes nothing stored, and a
// save of the loaded record stores no current that nobody measured.
TEST_P(ProductionOrders, ACurrentNobodyMeasuredComesBackEmpty)
{
    const struct
    {
        const char* name;
        // The document's currents (I_00 to I_12) as the linearisation page stores them.
        const char* currents;
        // After the save the record's linearisation lives only in its calibration points.
        bool onlyInThePoints;
        const char* loaded;
        // The SKT series: the marks and the rest point where the points gave the linearisation.
        const char* skts;
    } cases[] = {
        {"never measured", "||||||||||||", false, "||||||||||||", "95.0|75.5|55.0|37.5|18.0|2.0|||||||"},
        {"measured in part, the points alone", "20.0||12.5|||4.0|||||||", true, "20.0||12.5|||4.0|||||||",
         "95.0|75.5|55.0|37.5|18.0|2.0|||||||"},
        {"a 0.0 an earlier load filled in and a save kept", "0.0|16.0|0.0|0.0|0.0|0.0|||||||", false, "|16.0|||||||||||",
         "||||||||||||"},
    };
    const QString series = "SELECT VariableValue FROM tqs_transmitters_variables WHERE VariableName LIKE 'TavorDX.Linearization.%1_%' "
                           "ORDER BY VariableName";
    // Everything the record keeps of its points and its transmitter values.
    const auto stored = [this] {
        QStringList rows;
        for (const char* sql : {"SELECT CalibrationRevision, DeviceNo, ScaleNo, DataNo, FlowValue, SktValue, IValue FROM "
                                "tqs_calibration_data ORDER BY CalibrationRevision, DeviceNo, ScaleNo, DataNo",
                                "SELECT DeviceNo, VariableName, VariableValue FROM tqs_transmitters_variables ORDER BY DeviceNo, VariableName"})
        {
            CDynamicRecordSetOleDb rs;
            EXPECT_TRUE(rs.Open(Session(), QString::fromLatin1(sql)));
            while (rs.MoveNext())
            {
                QStringList columns;
                for (DBORDINAL c = 1; c <= rs.GetColumnCount(); ++c)
                    columns << rs.GetString(c);
                rows << columns.join('|');
            }
        }
        return rows;
    };
    const auto column = [this](const QString& sql) {
        QStringList values;
        CDynamicRecordSetOleDb rs;
        EXPECT_TRUE(rs.Open(Session(), sql));
        while (rs.MoveNext())
            values << rs.GetString(1).trimmed();
        return values.join('|');
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Exec("DELETE FROM tqs_calibration_data"));
        CTqsData doc;
        ProductionSample::Fill(doc, 1, 1, 5);
        DeviceEntry& device = doc.m_Devices[0];
        device.Scale.ScaleData[0].SktValues = {95.0, 75.5, 55.0, 37.5, 18.0};
        device.Scale.ScaleData[0].FlowValues = {100.0, 80.0, 60.0, 40.0, 20.0};
        device.Scale.Variables["_RP1_SKT_"] = "2";
        device.Transmitter.Clear(true);
        device.Transmitter.SetString("TavorDX.Device.SerialNo", "S1");
        const QStringList currents = QString::fromLatin1(c.currents).split('|');
        for (int k = 0; k < 13; ++k)
        {
            device.Transmitter.SetString(QString::asprintf("TavorDX.Linearization.I_%02d", k), currents.value(k));
            device.Transmitter.SetString(QString::asprintf("TavorDX.Linearization.SKT_%02d", k), QString());
        }
        ASSERT_EQ(Db().SaveOrder(&doc), SAVE_ORDER_OK) << qPrintable(Db().GetErrorText());
        if (c.onlyInThePoints)
        {
            ASSERT_TRUE(Exec("UPDATE tqs_transmitters_variables SET VariableValue='' WHERE VariableName LIKE '%Linearization.%'"));
        }
        const QStringList before = stored();

        CTqsData loaded;
        ASSERT_TRUE(LoadWithNewObject(doc, loaded)) << qPrintable(Db().GetErrorText());
        EXPECT_EQ(stored(), before) << "the load changes nothing stored";
        const CTqsTransmitterData& values = loaded.m_Devices[0].Transmitter;
        QStringList loadedCurrents;
        QStringList loadedSkts;
        for (int k = 0; k < 13; ++k)
        {
            loadedCurrents << values.GetText(QString::asprintf("TavorDX.Linearization.I_%02d", k));
            loadedSkts << values.GetText(QString::asprintf("TavorDX.Linearization.SKT_%02d", k));
        }
        EXPECT_EQ(loadedCurrents.join('|'), QLatin1String(c.loaded));
        EXPECT_EQ(loadedSkts.join('|'), QLatin1String(c.skts));
        EXPECT_EQ(values.GetSnapshot(), values.GetVariables()) << "what was loaded counts as stored";
        EXPECT_EQ(loaded.m_Devices[0].Scale.ScaleData[0].SktValues, device.Scale.ScaleData[0].SktValues);

        // Saved again: no current that nobody measured in the values, none in the points.
        ASSERT_EQ(Db().SaveOrder(&loaded), SAVE_ORDER_OK) << qPrintable(Db().GetErrorText());
        const QString expected = QLatin1String(c.loaded);
        EXPECT_EQ(column(series.arg("I")), expected);
        EXPECT_EQ(Count("SELECT COUNT(*) FROM tqs_calibration_data WHERE CalibrationRevision=1 AND ScaleNo=0 AND IValue<>0"),
                  static_cast<int>(expected.split('|', Qt::SkipEmptyParts).size()));
    }
}

namespace
{
// The flow-rate units of the substance database the build ships.
LinearizationSeries::FlowUnits ShippedFlowUnits()
{
#ifdef MIRENTOL_DEFAULT_DATABASES
    CSubstanceDb units;
    if (units.Open(QStringLiteral(MIRENTOL_DEFAULT_DATABASES "/Messstoffdatenbank.mdb"), false))
        return LinearizationSeries::FlowUnits::Read(&units);
#endif
    return LinearizationSeries::FlowUnits();
}
} // namespace

// A current is stored only against the flow it was measured at. The transmitter's table pairs each
// flow with its current and ends in its rest point (flow 0): its row at the flow of a mark's
// calculated row (300, 270, ... 30 l/h), read in the unit the table stores, gives that mark its
// current wherever the row stands. A table written shorter or with a row left out gives the marks
// of its rows; a table with a row at a flow the calculation does not have (another range, at the
// calculation's fractions or not, linearised elsewhere) gives none, also not its rest point, and
// neither does a table that does not state its unit. The maximum the table keeps decides nothing. A
// table that names no flow (a record whose linearisation lives only in its calibration points)
// stands by its places. The table is the model's, all of it: the working copy's currents beside it
// count for nothing. A mark without a measured current stores none (not 0 mA). A reload and a
// second save keep the same points.
TEST_P(ProductionOrders, ACurrentIsStoredOnlyAgainstTheFlowItWasMeasuredAt)
{
    const LinearizationSeries::FlowUnits units = ShippedFlowUnits();
    if (units.IsEmpty())
        GTEST_SKIP() << "the build's substance database is not there";
    const struct
    {
        const char* name;
        const char* model;
        const char* flows;    // Q_00, Q_01, ... of the table; empty: a table without flows
        const char* unit;     // the table's unit: the model's code of it
        const char* flowMax;  // the table's maximum
        const char* currents; // I_00, I_01, ...
        // IValue of DataNo 0 to 10 (ten marks, then the rest point); empty: none stored
        const char* stored;
    } cases[] = {
        {"the calculation's flows", "TavorDX", "300|270|240|210|180|150|120|90|60|30|0.0", "138", "300",
         "20|19|18|17|16|15|14|13|12|11|4.02", "20|19|18|17|16|15|14|13|12|11|4.02"},
        {"two lowest rows emptied and written", "TavorDX", "300|270|240|210|180|150|120|90|0.0", "138", "300",
         "20|19|18|17|16|15|14|13|4.02", "20|19|18|17|16|15|14|13|||4.02"},
        {"a middle row left out and written", "TavorDX", "300|270|210|180|150|120|90|60|30|0.0", "138", "300",
         "20|19|17|16|15|14|13|12|11|4.02", "20|19||17|16|15|14|13|12|11|4.02"},
        {"a row whose current nobody measured", "TavorDX", "300|270|240|210|180|150|120|90|60|30|0.0", "138", "300",
         "20|19|18|17||15|14|13|12|11|4.02", "20|19|18|17||15|14|13|12|11|4.02"},
        {"another range at the calculation's fractions", "TavorDX", "250|225|200|175|150|125|100|75|50|25|0.0", "138",
         "250", "20|18.4|16.8|15.2|13.6|12|10.4|8.8|7.2|5.6|4.02", "||||||||||"},
        {"the end value changed, the rows still the calculation's", "TavorDX", "300|270|240|210|180|150|120|90|60|30|0.0",
         "138", "320", "20|19|18|17|16|15|14|13|12|11|4.02", "20|19|18|17|16|15|14|13|12|11|4.02"},
        {"in cubic metres an hour", "TavorDX", "0.3|0.27|0.24|0.21|0.18|0.15|0.12|0.09|0.06|0.03|0", "19", "0.3",
         "20|19|18|17|16|15|14|13|12|11|4.02", "20|19|18|17|16|15|14|13|12|11|4.02"},
        {"in litres a minute", "TavorDX", "5|4.5|4|3.5|3|2.5|2|1.5|1|0.5|0", "17", "5",
         "20|19|18|17|16|15|14|13|12|11|4.02", "20|19|18|17|16|15|14|13|12|11|4.02"},
        {"as many rows at other flows", "TavorDX", "300|280|260|240|220|200|180|160|140|120|0.0", "138", "300",
         "20|19|18|17|16|15|14|13|12|11|4.02", "||||||||||"},
        {"linearised elsewhere with more points", "TavorDX", "330|300|270|240|210|180|150|120|90|60|30|0.0", "138",
         "330", "21|20|19|18|17|16|15|14|13|12|11|4.02", "||||||||||"},
        {"a table that does not state its unit", "TavorDX", "300|270|240|210|180|150|120|90|60|30|0.0", "", "300",
         "20|19|18|17|16|15|14|13|12|11|4.02", "||||||||||"},
        {"no flows, the points' own places", "TavorDX", "", "", "", "20|19|18|17|16|15|14|13|12|11|4.02",
         "20|19|18|17|16|15|14|13|12|11|4.02"},
        // A TavorB keeps its set points falling in the device's order, the rest point right after
        // the last.
        {"a TavorB's set points", "TavorB", "300.0|270.0|240.0|210.0|180.0|150.0|120.0|90.0|60.0|30.0|0.0", "138", "300",
         "20|19|18|17|16|15|14|13|12|11|4.02", "20|19|18|17|16|15|14|13|12|11|4.02"},
        {"a TavorB read at another range", "TavorB", "250.0|225.0|200.0|175.0|150.0|125.0|100.0|75.0|50.0|25.0|0.0",
         "138", "250", "20|18.4|16.8|15.2|13.6|12|10.4|8.8|7.2|5.6|4.02", "||||||||||"},
    };
    const auto points = [this](int revision) {
        QStringList currents;
        CDynamicRecordSetOleDb rs;
        EXPECT_TRUE(rs.Open(Session(), QStringLiteral("SELECT IValue, CASE WHEN IValue IS NULL THEN 1 ELSE 0 END FROM "
                                                      "tqs_calibration_data WHERE DeviceNo=0 AND ScaleNo=0 "
                                                      "AND CalibrationRevision=%1 ORDER BY DataNo")
                                           .arg(revision)));
        while (rs.MoveNext())
            currents << (rs.GetLong(2) ? QString() : FormatSignificantPoint(rs.GetDouble(1), -1, true));
        return currents.join('|');
    };
    Db().SetFlowUnits(units);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Exec("DELETE FROM tqs_calibration_data"));
        CTqsData doc;
        ProductionSample::Fill(doc, 1, 1, 10);
        // Water in l/h.
        CalculationData& calculation = doc.m_Calculations[0];
        calculation.Substance[0].Aggregate = AGGREGATE_LIQUID;
        calculation.Substance[0].DensityReference = 2;
        calculation.Substance[0].Density.NormValue = 0.998;
        calculation.Flow[0].FlowType = 2;
        calculation.Flow[0].VolumeReference = 2;
        PhysicalValue& maximum = calculation.Flow[0].MaxFlow;
        maximum.Value = 300;
        maximum.UnitIndex = 2;
        maximum.ConversionFactor = 1.0;
        maximum.ConversionOffset = 0.0;
        maximum.UnitName = QStringLiteral("l/h");
        for (int k = 0; k < 10; ++k)
            calculation.Results.ResultData[k].FlowSubstance = 300 - 30 * k;
        DeviceEntry& device = doc.m_Devices[0];
        device.Scale.ScaleData[0].FlowValues = {300, 270, 240, 210, 180, 150, 120, 90, 60, 30};
        device.Scale.ScaleData[0].SktValues = {100, 90, 80, 70, 60, 50, 40, 30, 20, 10};
        device.Scale.Variables["_RP1_SKT_"] = "3.5";
        device.Transmitter.Clear(true);
        // A working copy of another measurement, ahead of the model's values, with a current for
        // every row.
        for (int k = 0; k < 13; ++k)
            device.Transmitter.SetString(QString::asprintf("TEMP.Linearization.I_%02d", k), "9");
        const QString model = QLatin1String(c.model) + QLatin1Char('.');
        device.Transmitter.SetString(model + "Device.SerialNo", "S1");
        device.Transmitter.SetString(model + "Linearization.FlowMax", QLatin1String(c.flowMax));
        device.Transmitter.SetString(model + "Linearization.FlowUnit", QLatin1String(c.unit));
        const QStringList flows = QString::fromLatin1(c.flows).split('|', Qt::SkipEmptyParts);
        const QStringList currents = QString::fromLatin1(c.currents).split('|');
        for (int k = 0; k < 13; ++k)
        {
            device.Transmitter.SetString(model + QString::asprintf("Linearization.Q_%02d", k), flows.value(k));
            device.Transmitter.SetString(model + QString::asprintf("Linearization.I_%02d", k), currents.value(k));
        }
        ASSERT_EQ(Db().SaveOrder(&doc), SAVE_ORDER_OK) << qPrintable(Db().GetErrorText());
        EXPECT_EQ(points(0), QLatin1String(c.stored));

        CTqsData loaded;
        ASSERT_TRUE(LoadWithNewObject(doc, loaded)) << qPrintable(Db().GetErrorText());
        EXPECT_EQ(loaded.m_Devices[0].Transmitter.GetText(model + "Linearization.I_08"), currents.value(8))
            << "the transmitter's values as the device held them";
        ASSERT_EQ(Db().SaveOrder(&loaded), SAVE_ORDER_OK) << qPrintable(Db().GetErrorText());
        EXPECT_EQ(points(1), QLatin1String(c.stored));
    }
}

// A load whose connection breaks after the devices were read, before their calibration points: the
// marks that only the points carry and the transmitter's linearisation would be missing, so the
// load fails with the reason instead of answering a record without them.
TEST_P(ProductionOrders, ALoadWhoseConnectionBreaksBeforeTheCalibrationPointsFailsWithTheReason)
{
    if (GetEngine() != DbTest::Engine::MariaDB)
        GTEST_SKIP() << "only a server's connection breaks";
    CTqsData doc;
    ProductionSample::Fill(doc, 1, 1, 4);
    doc.m_Devices[0].Transmitter.Clear(true);
    doc.m_Devices[0].Transmitter.SetString("TavorDX.Device.SerialNo", "S1");
    ASSERT_EQ(Db().SaveOrder(&doc), SAVE_ORDER_OK) << qPrintable(Db().GetErrorText());
    // The marks live only in the calibration points.
    ASSERT_TRUE(Exec("DELETE FROM tqs_scales_data"));

    // The answer to the first statement of the points is lost with the connection.
    CommitAnswerCutter cutter(qgetenv("MIRENTOL_TEST_MYSQL_HOST"), qgetenv("MIRENTOL_TEST_MYSQL_PORT"),
                              "SELECT DISTINCT CalibrationRevision");
    ASSERT_GT(cutter.Port(), 0);
    const QString link = LinkThrough(cutter.Port());
    ASSERT_FALSE(link.isEmpty());
    CTqsProductionDb cut;
    ASSERT_TRUE(SUCCEEDED(cut.Open(link))) << qPrintable(cut.GetErrorText());
    CTqsData loaded;
    CTqsProductionDb::SetOrderKey(loaded, CTqsProductionDb::MakeOrderKey(doc));
    EXPECT_FALSE(cut.LoadOrder(&loaded)) << "a record without its marks is no load";
    EXPECT_TRUE(cutter.Cut());
    EXPECT_FALSE(cut.GetErrorText().isEmpty());

    // The same load on a connection that holds is whole.
    CTqsData whole;
    ASSERT_TRUE(LoadWithNewObject(doc, whole)) << qPrintable(Db().GetErrorText());
    EXPECT_EQ(whole.m_Devices[0].Scale.ScaleData[0].SktValues, doc.m_Devices[0].Scale.ScaleData[0].SktValues);
    EXPECT_EQ(whole.m_Devices[0].Transmitter.GetText("TavorDX.Linearization.SKT_01"), "3.3333333333");
}

TEST_P(ProductionOrders, ACalibrationPointTheDatabaseRefusesLosesOnlyItself)
{
    CTraceLogCapture capture;
    ASSERT_TRUE(capture.IsOpen());
    CTqsData doc;
    ProductionSample::Fill(doc, 1, 1, 4);
    ASSERT_TRUE(FailingTrigger("tqs_calibration_data", "INSERT", "NEW.ScaleNo = 0 AND NEW.DataNo = 3"));
    const qsizetype mark = capture.Mark();
    // The rest of the save is stored, and of the scale's twelve points (eleven values and the
    // reference point) all but the one.
    ASSERT_EQ(Db().SaveOrder(&doc), SAVE_ORDER_OK) << qPrintable(Db().GetErrorText());
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqs_calibration_data WHERE ScaleNo=0"), 11);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqs_calibration_data WHERE ScaleNo=0 AND DataNo IN (2, 4, 11)"), 3);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqs_calibration_data WHERE ScaleNo=1"), 12);
    ExpectLogLines(capture, mark, {{"error", "error in SQL [0x"}});
    // Saved on their own, the points answer that one was not written.
    EXPECT_EQ(Db().SaveCalibrationData(&doc), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqs_calibration_data WHERE CalibrationRevision=1"), 23);
}

TEST_P(ProductionOrders, APointRefusedAfterTheFirstStatementOfPointsLosesOnlyItself)
{
    // The points of a scale go in statements of ten on SQLite and of 181 on a server: a point
    // refused in a later statement than the first, while the points before it are stored already.
    CTraceLogCapture capture;
    ASSERT_TRUE(capture.IsOpen());
    CTqsData doc;
    ProductionSample::Fill(doc, 1, 1, 4);
    ::ScaleData& scale = doc.m_Devices[0].Scale.ScaleData[0];
    scale.FlowValues.clear();
    scale.SktValues.clear();
    for (int i = 1; i <= 200; ++i)
    {
        scale.FlowValues.append(i * 0.5);
        scale.SktValues.append(i);
    }
    for (const int refused : {10, 11, 190})
    {
        SCOPED_TRACE(refused);
        ASSERT_TRUE(Exec("DELETE FROM tqs_calibration_data"));
        ASSERT_TRUE(FailingTrigger("tqs_calibration_data", "INSERT", QStringLiteral("NEW.ScaleNo = 0 AND NEW.DataNo = %1").arg(refused)));
        const qsizetype mark = capture.Mark();
        ASSERT_EQ(Db().SaveOrder(&doc), SAVE_ORDER_OK) << qPrintable(Db().GetErrorText());
        // 200 values and the reference point, less the one.
        EXPECT_EQ(Count("SELECT COUNT(*) FROM tqs_calibration_data WHERE ScaleNo=0"), 200);
        EXPECT_EQ(Count("SELECT COUNT(*) FROM tqs_calibration_data WHERE ScaleNo=0 AND DataNo=?", {refused}), 0);
        // One error line for the one point, none for points that are stored.
        const QStringList lines = capture.Lines(mark);
        EXPECT_EQ(lines.filter("error in SQL").size(), 1) << qPrintable(lines.join('\n'));
        EXPECT_EQ(lines.filter(QStringLiteral("values after the key: 0, 0, 0, %1,").arg(refused)).size(), 1)
            << qPrintable(lines.join('\n'));
        ASSERT_TRUE(Exec(QStringLiteral("DROP TRIGGER fail_tqs_calibration_data_insert")));
    }
}

TEST_P(ProductionOrders, ADatabaseWithoutTheOrderSystemsSerialNumbersSaysSoOnce)
{
    // A bench's own database holds no table of the order system: each load leaves the serial
    // numbers empty without an error, and the trace log says it once.
    CTraceLogCapture capture;
    ASSERT_TRUE(capture.IsOpen());
    CTqsData doc;
    ProductionSample::Fill(doc, 1, 3, 2);
    ASSERT_EQ(Db().SaveOrder(&doc), SAVE_ORDER_OK);
    const qsizetype mark = capture.Mark();
    for (int load = 0; load < 2; ++load)
    {
        CTqsData loaded;
        ASSERT_TRUE(LoadWithNewObject(doc, loaded));
        EXPECT_EQ(loaded.m_Devices[2].LifetimeSerialNo, "");
    }
    const QStringList lines = capture.Lines(mark);
    EXPECT_EQ(lines.filter("[error]").size(), 0) << qPrintable(lines.join('\n'));
    EXPECT_EQ(lines.filter("seriennummern").size(), 1) << qPrintable(lines.join('\n'));
    ExpectLogLines(capture, mark, {{"info", "has no table seriennummern of the order system"}});

    // Once the order system's table is there, a new database object finds the numbers.
    ASSERT_TRUE(SerialNumbers(doc));
    CTqsData loaded;
    ASSERT_TRUE(LoadWithNewObject(doc, loaded));
    EXPECT_EQ(loaded.m_Devices[2].LifetimeSerialNo, doc.m_Devices[2].LifetimeSerialNo);
}

TEST_P(ProductionOrders, TheOrderSystemsSerialNumbersAsAViewAreRead)
{
    CTraceLogCapture capture;
    ASSERT_TRUE(capture.IsOpen());
    CTqsData doc;
    ProductionSample::Fill(doc, 1, 3, 2);
    ASSERT_EQ(Db().SaveOrder(&doc), SAVE_ORDER_OK);
    ASSERT_TRUE(SerialNumbers(doc, true));
    const qsizetype mark = capture.Mark();
    CTqsData loaded;
    ASSERT_TRUE(LoadWithNewObject(doc, loaded));
    ASSERT_EQ(loaded.m_Devices.size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(loaded.m_Devices[i].LifetimeSerialNo, doc.m_Devices[i].LifetimeSerialNo) << i;
    EXPECT_TRUE(capture.Find(mark, "info", "has no table seriennummern").isEmpty()) << qPrintable(capture.Lines(mark).join('\n'));
}

TEST_P(ProductionOrders, CalibrationPointsForLumoAndUnnamedTransmitters)
{
    CTqsData doc;
    ProductionSample::Fill(doc, 1, 2, 0);
    for (DeviceEntry& device : doc.m_Devices)
        device.Transmitter.Clear(true);
    doc.m_Devices[1].Transmitter.SetString("Lumo.Device.Tag", "L");
    ASSERT_EQ(Db().SaveOrder(&doc), SAVE_ORDER_OK);
    ASSERT_TRUE(Exec("DELETE FROM tqs_scales_data"));

    CTqsData loaded;
    CTqsProductionDb::SetOrderKey(loaded, CTqsProductionDb::MakeOrderKey(doc));
    ASSERT_TRUE(Db().LoadOrder(&loaded));
    // Without stored transmitter values the points go under "TEMP."; a Lumo never gets scale
    // values from them.
    EXPECT_EQ(loaded.m_Devices[0].Scale.ScaleData[0].SktValues, doc.m_Devices[0].Scale.ScaleData[0].SktValues);
    EXPECT_EQ(loaded.m_Devices[0].Transmitter.GetText("TEMP.Linearization.SKT_01"), "3.3333333333");
    EXPECT_TRUE(loaded.m_Devices[1].Scale.ScaleData[0].SktValues.isEmpty());
    EXPECT_EQ(loaded.m_Devices[1].Transmitter.GetText("Lumo.Linearization.SKT_01"), "3.3333333333");
}

MIRENTOL_DB_ENGINES(ProductionOrders);

// The production database's lines that service staff search for, each checked in the trace log
// after the action that writes it, on both engines.
#include "ProductionDbFixture.h"
#include "TraceLogCapture.h"

#include <gtest/gtest.h>

#include <functional>

using ProductionLogTexts = ProductionDbFixture;

TEST_P(ProductionLogTexts, EachActionWritesItsLine)
{
    CTraceLogCapture capture;
    ASSERT_TRUE(capture.IsOpen());
    const TqsOrderKey key{"4711", "K-0815", 7, 0};
    // The key as the log lines write it: texts in quotes, numbers bare.
    const QString described = QStringLiteral("(BARC='4711' AND KOMN='K-0815' AND POSI=7 AND Revision=0)");
    // The lock table again with its last column missing or of another type.
    auto relock = [this](const char* lastColumn) {
        ASSERT_TRUE(Exec("DROP TABLE tqs_record_locks"));
        // Six columns come before LockingTime, which makes it Field[7] counted from one.
        ASSERT_TRUE(Exec(QStringLiteral("CREATE TABLE tqs_record_locks (BARC VARCHAR(9), KOMN VARCHAR(9), POSI SMALLINT, "
                                        "Revision INT, UserName CHAR(64), ComputerName CHAR(64)%1)")
                             .arg(QLatin1String(lastColumn))));
    };
    struct Case
    {
        const char* action;
        std::function<void()> run;
        const char* level;
        QString text;
    };
    // The order matters, as the cases share one database: the tables are checked while still
    // intact, meier's lock from the second case is still held in the third and released in the
    // fourth, and relock, which drops the lock table with its rows, comes last.
    const Case cases[] = {
        {"a database whose tables fit the schema", [&] { EXPECT_TRUE(Db().CheckTables()); }, "trace",
         QStringLiteral("all tables OK")},
        {"a record another user holds",
         [&] {
             ASSERT_EQ(Db().LockRecord(key, "meier"), 1);
             EXPECT_EQ(Db().LockRecord(key, "schulz"), 0);
         },
         "warn", QStringLiteral("Record %1 locked already by user meier").arg(described)},
        {"releasing a record another user holds", [&] { EXPECT_EQ(Db().UnlockRecord(key, "schulz"), 0); }, "warn",
         QStringLiteral("Record %1 locked already by user meier").arg(described)},
        {"releasing a record nobody holds",
         [&] {
             ASSERT_EQ(Db().UnlockRecord(key, "meier"), 1);
             // Nothing is left to release, yet the answer is 1: a missing lock is only logged,
             // while another user's lock gives 0.
             EXPECT_EQ(Db().UnlockRecord(key, "meier"), 1);
         },
         "info", QStringLiteral("Record %1 was not locked").arg(described)},
        {"a table without a column of the schema",
         [&] {
             relock("");
             EXPECT_FALSE(Db().CheckTables());
         },
         "error", QStringLiteral("Field[7] 'LockingTime' not found")},
        {"a column of another type",
         [&] {
             relock(", LockingTime INT");
             EXPECT_FALSE(Db().CheckTables());
         },
         "error", QStringLiteral("Wrong Type Field:LockingTime Table:tqs_record_locks Type:3 Expected:135")},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.action);
        // Only lines after the mark count. Two cases expect the same line about meier, and without
        // the mark the second could pass on the line of the first.
        const qsizetype mark = capture.Mark();
        c.run();
        // Keeps the bytes alive that constData() points to while the lines are compared.
        const QByteArray text = c.text.toUtf8();
        ExpectLogLines(capture, mark, {{c.level, text.constData()}});
    }
}

MIRENTOL_DB_ENGINES(ProductionLogTexts);

// Reading 10,000 rows of 10 columns from one SQLite file: through the record set and through a
// bare QSqlQuery loop, side by side.
#include "DataSource.h"
#include "DynamicRecordSetOleDb.h"
#include "Session.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>

#include <benchmark/benchmark.h>

namespace
{
constexpr int kRows = 10000;
// Both loops read by position, so the order here is binding: five integers, three doubles, two
// texts.
const char* const kSelect = "SELECT a1, a2, a3, a4, a5, d1, d2, d3, t1, t2 FROM bench";

// The benchmark database, built once per process.
struct BenchDatabase
{
    // Declared first and therefore destroyed last: the session and the source are gone before the
    // folder with their file is removed.
    QTemporaryDir dir;
    QString path;
    CDataSource source;
    CSession session;

    BenchDatabase()
    {
        path = dir.filePath("bench.db");
        // Creates an empty file, which SQLite takes as a new database.
        QFile(path).open(QIODevice::WriteOnly);
        source.OpenFromInitializationString("Provider=SQLite;Data Source=" + path);
        session.Open(source);
        QSqlQuery q(session.GetDatabase());
        q.exec("CREATE TABLE bench (a1 INTEGER, a2 INTEGER, a3 INTEGER, a4 INTEGER, a5 INTEGER, "
               "d1 DOUBLE, d2 DOUBLE, d3 DOUBLE, t1 VARCHAR(50), t2 VARCHAR(50))");
        // One transaction for all rows; a commit for each of the 10,000 inserts would make the
        // set-up very slow.
        session.GetDatabase().transaction();
        q.prepare("INSERT INTO bench VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        // The statement is prepared once and bound anew for each row, in column order. Row 3 gets
        // the integers 30 to 34 and the doubles 1.5, 2.5 and 3.5.
        for (int r = 0; r < kRows; ++r)
        {
            for (int c = 0; c < 5; ++c)
                q.addBindValue(r * 10 + c);
            for (int c = 0; c < 3; ++c)
                q.addBindValue(r * 0.5 + c);
            q.addBindValue(QString("Gerät %1").arg(r));
            q.addBindValue(QString("Schwebekörper %1").arg(r % 97));
            q.exec();
        }
        session.GetDatabase().commit();
    }
};

BenchDatabase& Database()
{
    static BenchDatabase db;
    return db;
}

void BareQuery(benchmark::State& state)
{
    QSqlDatabase db = Database().session.GetDatabase();
    for (auto _ : state)
    {
        QSqlQuery q(db);
        // Must be set before exec. It spares the query from keeping rows it has passed, which a
        // single run through them does not need.
        q.setForwardOnly(true);
        q.exec(kSelect);
        // The sums make use of every value read, so that no read can be dropped. The integers add
        // up to 2,499,850,000, more than a 32-bit int holds.
        long long sum = 0;
        double dsum = 0;
        qsizetype chars = 0;
        while (q.next())
        {
            for (int c = 0; c < 5; ++c)
                sum += q.value(c).toInt();
            for (int c = 5; c < 8; ++c)
                dsum += q.value(c).toDouble();
            chars += q.value(8).toString().size() + q.value(9).toString().size();
        }
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(dsum);
        benchmark::DoNotOptimize(chars);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

void RecordSet(benchmark::State& state)
{
    CSession& session = Database().session;
    for (auto _ : state)
    {
        // Made anew in every pass, as the query is in BareQuery, so that opening and closing count
        // on both sides.
        CDynamicRecordSetOleDb rs;
        rs.Open(session, kSelect);
        long long sum = 0;
        double dsum = 0;
        qsizetype chars = 0;
        while (rs.MoveNext())
        {
            // Columns count from 1 here and from 0 in QSqlQuery: GetLong(1) and value(0) both read
            // a1.
            for (int c = 1; c <= 5; ++c)
                sum += rs.GetLong(c);
            for (int c = 6; c <= 8; ++c)
                dsum += rs.GetDouble(c);
            chars += rs.GetString(9).size() + rs.GetString(10).size();
        }
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(dsum);
        benchmark::DoNotOptimize(chars);
    }
    // Counted in rows as in BareQuery, so that the two rates can be compared directly.
    state.SetItemsProcessed(state.iterations() * kRows);
}
} // namespace

BENCHMARK(BareQuery)->Unit(benchmark::kMillisecond);
BENCHMARK(RecordSet)->Unit(benchmark::kMillisecond);

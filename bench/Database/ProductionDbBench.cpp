// Save and load of an order with 10 calculations (10 result rows each) and 10 devices, each step
// on its own and both together. The MariaDB cases run only when the test server's variables
// (MIRENTOL_TEST_MYSQL_HOST ...) name one.
#include "DbTestFixture.h"
#include "ProductionSample.h"
#include "TqsProductionDb.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
enum Step
{
    Save = 1,
    Load = 2
};

void SaveAndLoad(benchmark::State& state, DbTest::Engine engine, int steps)
{
    DbTest::CTestDatabase database(engine);
    if (!database.IsReady())
    {
        state.SkipWithError(qPrintable(database.Error()));
        return;
    }
    CTqsProductionDb db;
    if (FAILED(db.Open(database.WriteDataLink())) || !db.CreateTables())
    {
        state.SkipWithError("the production database could not be prepared");
        return;
    }
    CTqsData doc;
    ProductionSample::Fill(doc, 10, 10, 10);
    if (db.SaveOrder(&doc) != SAVE_ORDER_OK)
    {
        state.SkipWithError("the order could not be saved");
        return;
    }
    CTqsData loaded;
    for (auto _ : state)
    {
        if ((steps & Save) && db.SaveOrder(&doc) != SAVE_ORDER_OK)
            state.SkipWithError("save failed");
        if (steps & Load)
        {
            CTqsProductionDb::SetOrderKey(loaded, CTqsProductionDb::MakeOrderKey(doc));
            if (!db.LoadOrder(&loaded))
                state.SkipWithError("load failed");
        }
        // Each save adds a revision entry to the document: keep it at its size.
        doc.m_Security.Revisions.resize(2);
    }
}

void Register(const char* engineName, DbTest::Engine engine)
{
    const struct
    {
        const char* name;
        int steps;
    } cases[] = {{"SaveAndLoad", Save | Load}, {"Save", Save}, {"Load", Load}};
    for (const auto& c : cases)
        benchmark::RegisterBenchmark((std::string("BM_Order") + c.name + "/" + engineName).c_str(),
                                     [engine, steps = c.steps](benchmark::State& s) { SaveAndLoad(s, engine, steps); })
            ->Unit(benchmark::kMillisecond);
}

const bool g_registered = [] {
    Register("SQLite", DbTest::Engine::SQLite);
    if (DbTest::ServerConfigured())
        Register("MariaDB", DbTest::Engine::MariaDB);
    return true;
}();
} // namespace

// The database object is made for every operation: what making one costs before it is opened.
void BM_ProductionDbConstruct(benchmark::State& state)
{
    for (auto _ : state)
    {
        CTqsProductionDb db;
        benchmark::DoNotOptimize(db.GetTables().size());
    }
}
BENCHMARK(BM_ProductionDbConstruct)->Unit(benchmark::kMicrosecond);

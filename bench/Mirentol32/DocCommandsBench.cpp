// The production-database commands as a bench uses them: loading an order of 10 devices and 10
// calculations under its lock (with the main window's refresh), and the record search of a
// 5-character PA prefix over 100,000 orders, on SQLite and (when the test server's variables name
// one) on MariaDB.
#include "Mirentol32App.h"
#include "Mirentol32Dlg.h"
#include "ProcessObjects.h"
#include "SelectDbRecordsDlg.h"

#include "DbTestFixture.h"
#include "ProductionSample.h"

#include "ProgramSettings.h"
#include "TqsData.h"
#include "TqsProductionDb.h"

#include "DialogTemplate.h"
#include "Prompt.h"
#include "ProgramInfo.h"

#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
// The program folder with the data link "Produktion.udl" of a fresh production database.
class DocBenchFolder
{
public:
    explicit DocBenchFolder(DbTest::Engine engine) : m_database(engine)
    {
        if (!m_database.IsReady())
            return;
        const QString bin = QStringLiteral(MIRENTOL_BIN_DIR "/");
        QFile::link(bin + QStringLiteral("Mirentol"), Path(QStringLiteral("Mirentol")));
        Platform::OverrideExecutablePath(Path(QStringLiteral("Mirentol")));
        m_database.WriteDataLink(Path(QStringLiteral("Produktion.udl")));
        m_ready = SUCCEEDED(m_db.Open(Path(QStringLiteral("Produktion.udl")))) && m_db.CreateTables();
    }
    ~DocBenchFolder() { Platform::OverrideExecutablePath(QString()); }
    QString Path(const QString& name) const { return m_dir.path() + QLatin1Char('/') + name; }
    bool IsReady() const { return m_ready; }
    QString Error() const { return m_database.IsReady() ? QStringLiteral("schema not created") : m_database.Error(); }
    CTqsProductionDb& Db() { return m_db; }

private:
    QTemporaryDir m_dir;
    DbTest::CTestDatabase m_database;
    CTqsProductionDb m_db;
    bool m_ready = false;
};

void BM_LoadRecord(benchmark::State& state, DbTest::Engine engine)
{
    DocBenchFolder folder(engine);
    if (!folder.IsReady())
    {
        state.SkipWithError(qPrintable(folder.Error()));
        return;
    }
    Platform::CDefaultButtonAnswerer answerer;
    Platform::CPromptAnswererScope scope(&answerer);
    CProcessObjects objects(CProcessObjects::TraceLogEnd::CloseFile);
    CMirentol32App& app = objects.App();
    g_settings->m_general.DbConnection = QStringLiteral("Produktion");
    CTqsData order;
    ProductionSample::Fill(order, 10, 10, 10);
    if (folder.Db().SaveOrder(&order) != SAVE_ORDER_OK)
    {
        state.SkipWithError("the order could not be stored");
        return;
    }
    const TqsOrderKey key = CTqsProductionDb::MakeOrderKey(order);
    // The main window refreshes its pages after each load.
    app.m_pMainDlg = new CMirentol32Dlg(nullptr);
    for (auto _ : state)
    {
        if (!app.LoadRecord(key, 1))
            state.SkipWithError("load failed");
    }
    app.UnlockLoadedRecord();
    delete app.m_pMainDlg;
    app.m_pMainDlg = nullptr;
}

// 100,000 orders: PA numbers 100000 to 199999, every tenth stored as revision 1.
bool FillOrders(CTqsProductionDb& db)
{
    CSession& session = db.GetSession();
    if (FAILED(session.StartTransaction()))
        return false;
    QSqlQuery query(session.GetDatabase());
    if (!query.prepare(QStringLiteral("INSERT INTO tqs_orders (BARC, KOMN, POSI, Revision, YearIdx, RevisionIdx, "
                                      "Remarks, WriteProtected) VALUES (?, ?, ?, ?, 0, 0, '', 0)")))
        return false;
    QVariantList barc, komn, posi, revision;
    for (int i = 0; i < 100000; ++i)
    {
        barc << QString::number(100000 + i);
        komn << QString::number(300000 + i / 10);
        posi << (i % 10 + 1) * 10;
        revision << (i % 10 == 9 ? 1 : 0);
    }
    query.addBindValue(barc);
    query.addBindValue(komn);
    query.addBindValue(posi);
    query.addBindValue(revision);
    if (!query.execBatch())
        return false;
    return SUCCEEDED(session.Commit());
}

void BM_RecordSearch(benchmark::State& state, DbTest::Engine engine)
{
    DocBenchFolder folder(engine);
    if (!folder.IsReady() || !FillOrders(folder.Db()))
    {
        state.SkipWithError(folder.IsReady() ? "the orders could not be stored" : qPrintable(folder.Error()));
        return;
    }
    // The dialog asks the application object for the connection the settings name.
    CProcessObjects objects(CProcessObjects::TraceLogEnd::CloseFile);
    g_settings->m_general.DbConnection = QStringLiteral("Produktion");
    g_settings->m_general.AutoCompleteDbLoading = true;
    CSelectDbRecordsDlg dialog;
    if (!dialog.OpenDatabase())
    {
        state.SkipWithError("the dialog's database did not open");
        return;
    }
    Controls::SetDlgItemText(&dialog, CSelectDbRecordsDlg::IDC_PA_NUMBER, QStringLiteral("12345"));
    int found = 0;
    for (auto _ : state)
    {
        dialog.Search();
        found = Controls::GetDlgItem<QTreeWidget>(&dialog, CSelectDbRecordsDlg::IDC_FOUND)->topLevelItemCount();
    }
    // "12345" begins the PA numbers 123450 to 123459.
    if (found != 10)
        state.SkipWithError("the search found the wrong records");
    state.counters["found"] = found;
}

const bool g_docCommandsRegistered = [] {
    benchmark::RegisterBenchmark("BM_LoadRecord/SQLite", BM_LoadRecord, DbTest::Engine::SQLite)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_RecordSearch/SQLite", BM_RecordSearch, DbTest::Engine::SQLite)
        ->Unit(benchmark::kMillisecond);
    // Filling the server with its 100,000 orders takes minutes: CI's one short run of each
    // benchmark leaves it out.
    if (DbTest::ServerConfigured() && qEnvironmentVariableIntValue("MIRENTOL_CI") != 1)
        benchmark::RegisterBenchmark("BM_RecordSearch/MariaDB", BM_RecordSearch, DbTest::Engine::MariaDB)
            ->Unit(benchmark::kMillisecond);
    return true;
}();
} // namespace

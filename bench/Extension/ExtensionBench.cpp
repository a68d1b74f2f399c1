// Two costs of a plug-in that the operator feels when a transmitter is connected or a page opens:
// loading the command copies of nine pages with their field bindings (budget 2 ms), and filling a
// combo box from a unit table of 300 rows (budget 5 ms). Counters: mean in ms, budget in ms and
// whether the mean kept it.
#include "DataSource.h"
#include "HartComboBox.h"
#include "HartDataTable.h"
#include "HartDriver.h"
#include "HartEdit.h"
#include "HartPage.h"
#include "HartSimulator.h"
#include "Session.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <vector>

namespace
{
// The widgets need an application; the benchmark keeps its registry store and lock files in a
// folder of its own.
void Environment()
{
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/mirentol-bench-XXXXXX"));
    static int argc = 1;
    static char name[] = "ExtensionBench";
    static char* argv[] = {name, nullptr};
    // Never destroyed: at exit the Qt SQL module's globals go before a static application object,
    // whose post routines would then touch them.
    static QApplication* application = [] {
        QDir().mkpath(dir.path() + QStringLiteral("/registry"));
        QDir().mkpath(dir.path() + QStringLiteral("/runtime"));
        ::setenv("MIRENTOL_REGISTRY_ROOT", QFile::encodeName(dir.path() + QStringLiteral("/registry")).constData(), 1);
        ::setenv("MIRENTOL_RUNTIME_DIR", QFile::encodeName(dir.path() + QStringLiteral("/runtime")).constData(), 1);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        return new QApplication(argc, argv);
    }();
    (void)application;
}

// A page the size of the plug-in's larger pages: each of its read commands shows every field of
// the command in an edit, each write command binds the same edits.
class CBenchPage : public CHartPage
{
public:
    CBenchPage(const std::vector<std::pair<int, int>>& commands, const CHartDriver& driver)
        : CHartPage(2000, nullptr, nullptr)
    {
        for (const auto& [read, write] : commands)
        {
            CHartCommand definition;
            driver.GetCommand(read, definition);
            for (const HartCommandField& field : definition.GetFields())
                m_edits.push_back({read, write, field.name, new CHartEdit(this)});
            AddReadEntry(read, 1);
            if (write >= 0)
                AddWriteEntry(write, 1);
        }
    }

protected:
    void BindCommandFields(CHartCommand& command, HartBindingList& bindings, bool readList, int) override
    {
        for (const Edit& edit : m_edits)
            if (command.number == (readList ? edit.read : edit.write))
                Bind(bindings, edit.control, edit.field);
    }

private:
    struct Edit
    {
        int read;
        int write;
        QString field;
        CHartEdit* control;
    };
    std::vector<Edit> m_edits;
};

void Report(benchmark::State& state, double totalMs, double budgetMs)
{
    const double meanMs = state.iterations() ? totalMs / static_cast<double>(state.iterations()) : 0;
    state.counters["mean_ms"] = meanMs;
    state.counters["budget_ms"] = budgetMs;
    state.counters["within_budget"] = meanMs <= budgetMs ? 1 : 0;
}

void BM_LoadCommandsOfNinePages(benchmark::State& state)
{
    Environment();
    CHartDriver driver(nullptr, FALSE);
    driver.LoadDriverDataFromText(CHartSimulator::TableDocument(1545), QStringLiteral("en"), FALSE);
    driver.LoadDriverDataFromText(CHartSimulator::TableDocument(1546), QStringLiteral("en"), TRUE);
    // The read and write pairs of the TavorDX pages, spread over nine pages.
    const std::vector<std::vector<std::pair<int, int>>> pages = {
        {{0, -1}, {7, 6}, {15, -1}, {148, -1}, {149, 150}, {158, 159}, {163, 164}, {170, 171}, {172, 173}, {176, -1}, {179, -1}, {207, -1}},
        {{0, -1}, {151, 152}, {156, 157}, {190, -1}, {192, 193}, {144, 145}},
        {{3, -1}, {134, 135}, {140, 141}, {183, 182}, {13, 18}, {33, -1}},
        {{48, -1}, {153, 154}, {153, 154}, {175, 174}, {175, 174}, {184, 181}, {184, 181}, {132, 133}, {162, 189}},
        {{48, -1}},
        {{0, -1}, {13, 18}, {142, 143}, {144, 145}, {146, 147}, {168, 169}, {146, 147}, {168, 169}, {183, 182}, {200, 201}, {202, 203}, {204, -1}},
        {{190, -1}, {200, 201}, {205, -1}, {206, -1}},
        {},
        {{210, 211}, {212, 213}, {223, -1}},
    };
    std::vector<std::unique_ptr<CBenchPage>> holders;
    for (const auto& commands : pages)
        holders.push_back(std::make_unique<CBenchPage>(commands, driver));
    double totalMs = 0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        for (auto& holder : holders)
            holder->LoadCommands(&driver);
        totalMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
    Report(state, totalMs, 2.0);
}

void BM_FillComboFromUnitTable(benchmark::State& state)
{
    Environment();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("units.db"));
    // The data link opens an existing database file only.
    QFile(path).open(QIODevice::WriteOnly);
    CDataSource source;
    CSession session;
    source.OpenFromInitializationString(QStringLiteral("Provider=SQLite;Data Source=") + path);
    session.Open(source);
    QSqlQuery query(session.GetDatabase());
    query.exec(QStringLiteral("CREATE TABLE Key_MDB_Factor_UFlowRate (ID INTEGER PRIMARY KEY, Dimension VARCHAR(40), "
                              "TavorDX INTEGER)"));
    session.GetDatabase().transaction();
    query.prepare(QStringLiteral("INSERT INTO Key_MDB_Factor_UFlowRate VALUES (?, ?, ?)"));
    for (int row = 1; row <= 300; ++row)
    {
        query.addBindValue(row);
        query.addBindValue(QStringLiteral("Einheit %1/h").arg(row));
        query.addBindValue(row % 10 == 0 ? -1 : row);
        query.exec();
    }
    session.GetDatabase().commit();
    CHartComboBox combo;
    double totalMs = 0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        CHartDataTable table;
        table.LoadFromDatabase(&session, nullptr, QStringLiteral("Key_MDB_Factor_UFlowRate"), QStringLiteral("ID"),
                               QStringLiteral("TavorDX"), QStringLiteral("Dimension"),
                               QStringLiteral("[$TABLE].[$IDX_FIELD]>=0"), FALSE);
        table.FillComboBox(&combo);
        totalMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(combo.count());
    }
    Report(state, totalMs, 5.0);
}
} // namespace

BENCHMARK(BM_LoadCommandsOfNinePages)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillComboFromUnitTable)->Unit(benchmark::kMillisecond);

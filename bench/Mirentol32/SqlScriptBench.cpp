// The command "Datenbank-Skript ausführen" on a script of 1,000 inserts into the program database
// (SQLite, the embedded default); the goal is less than 2 s for the script.
#include "Mirentol32App.h"
#include "ProcessObjects.h"

#include "SubstanceDb.h"
#include "Tqs32Db.h"

#include "Prompt.h"
#include "ProgramInfo.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
// A program folder with the catalogue databases and a script of 1,000 inserts.
class SqlScriptBenchFolder
{
public:
    SqlScriptBenchFolder()
    {
        const QString bin = QStringLiteral(MIRENTOL_BIN_DIR "/");
        for (const char* name : {"TQS32DB.mdb", "TQS32DB.udl", "Messstoffdatenbank.mdb"})
            QFile::copy(bin + QLatin1String(name), Path(QLatin1String(name)));
        QFile::link(bin + QStringLiteral("Mirentol"), Path(QStringLiteral("Mirentol")));
        Platform::OverrideExecutablePath(Path(QStringLiteral("Mirentol")));
        QByteArray script("# database-name=tqs\n# database-revision=1\n"
                          "DROP TABLE IF EXISTS bench_rows;\nCREATE TABLE bench_rows (id INTEGER, name VARCHAR(50), value DOUBLE);\n");
        for (int i = 0; i < 1000; ++i)
            script += "INSERT INTO bench_rows (id, name, value)\n  VALUES (" + QByteArray::number(i) + ", 'Zeile " +
                      QByteArray::number(i) + "', " + QByteArray::number(i * 0.25) + ");\n";
        QFile file(Path(QStringLiteral("bench.sql")));
        if (file.open(QIODevice::WriteOnly))
            file.write(script);
    }
    ~SqlScriptBenchFolder() { Platform::OverrideExecutablePath(QString()); }
    QString Path(const QString& name) const { return m_dir.path() + QLatin1Char('/') + name; }

private:
    QTemporaryDir m_dir;
};
} // namespace

static void BM_SqlScriptThousandInserts(benchmark::State& state)
{
    SqlScriptBenchFolder folder;
    Platform::CDefaultButtonAnswerer answerer;
    Platform::CPromptAnswererScope scope(&answerer);
    auto objects = std::make_unique<CProcessObjects>(CProcessObjects::TraceLogEnd::CloseFile);
    if (FAILED(g_tqsDb->Open(0)) || FAILED(g_substanceDb->Open(0)))
    {
        state.SkipWithError("catalogue databases not opened");
        return;
    }
    const QString script = folder.Path(QStringLiteral("bench.sql"));
    for (auto _ : state)
        if (!GetMirentol32App()->RunSqlScript(script))
        {
            state.SkipWithError("script failed");
            break;
        }
    // The objects live to the end of the process, as in the program.
    objects.release();
}
BENCHMARK(BM_SqlScriptThousandInserts)->Unit(benchmark::kMillisecond)->Iterations(3);

// Cost of a line below its logger's level, and of a written line (flush off).
#include "TraceLog.h"

#include "ProgramInfo.h"

#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace
{
// Times logger calls that are filtered out, written by one thread, and written by four threads at
// once, all through one log in a temporary directory. Log() opens it on first use, before the
// timed loop, and it is closed at program exit.
struct OpenLog
{
    OpenLog() : dir(QDir::tempPath() + QStringLiteral("/mirentol-bench-XXXXXX"))
    {
        // Directory and executable path are set before the open, which is given no path of its
        // own.
        qputenv("MIRENTOL_RUNTIME_DIR", QFile::encodeName(dir.path()));
        Platform::OverrideExecutablePath(dir.path() + QStringLiteral("/Bench"));
        CTraceLog::GetInstance()->OpenDefaultLogFile(nullptr, LOG_INFO);
    }
    ~OpenLog() { CTraceLog::GetInstance()->CloseLogFile(); }
    // Members are destroyed after the destructor body, so the log is closed before its directory
    // is removed.
    QTemporaryDir dir;
};

OpenLog& Log()
{
    // Initialization of a local static is thread-safe: of four threads arriving together one opens
    // the log, the others wait.
    static OpenLog log;
    return log;
}
} // namespace

static void BM_LineBelowLevel(benchmark::State& state)
{
    Log();
    CTraceLogger logger = CTraceLog::GetInstance()->GetLogger("CDialogPage", LOG_PARENT);
    int i = 0;
    for (auto _ : state)
        logger.Debug("%s[%d] value %d", TRACE_FILE, __LINE__, ++i);
}
BENCHMARK(BM_LineBelowLevel);

static void BM_LineWritten(benchmark::State& state)
{
    Log();
    CTraceLogger logger = CTraceLog::GetInstance()->GetLogger("CDialogPage", LOG_PARENT);
    int i = 0;
    for (auto _ : state)
        logger.Info("%s[%d] flow %.3f l/h at step %d", TRACE_FILE, __LINE__, 12.5 * i, i);
    CTraceLog::GetInstance()->OpenDefaultLogFile(nullptr, LOG_INFO); // start again: keep the file small
}
BENCHMARK(BM_LineWritten)->Repetitions(5)->ReportAggregatesOnly(true);

static void BM_WrittenFourThreads(benchmark::State& state)
{
    Log();
    CTraceLogger logger = CTraceLog::GetInstance()->GetLogger("CHartDriver", LOG_PARENT);
    // Logger and counter are per thread, so each number is logged by all four.
    int i = 0;
    for (auto _ : state)
        logger.Info("%s[%d] command %d answered", TRACE_FILE, __LINE__, ++i);
}
BENCHMARK(BM_WrittenFourThreads)->Threads(4);

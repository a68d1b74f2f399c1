// The results page's complete run of a 12-value manual series (operating pass, reference pass,
// output currents) on a catalogue device of the default program database: through the core
// server's socket, as the main window connects it, and through the engine in this process.
// Goals: under 50 ms over the socket, under 5 ms in-process.
#include "CoreBenchFolder.h"
#include "Mirentol32Dlg.h"
#include "PageResults.h"
#include "ProcessObjects.h"

#include "CoreDatabase.h"
#include "Mirentol32CoreBase.h"
#include "NormValues.h"
#include "ProgramInfo.h"
#include "Prompt.h"
#include "SubstanceDb.h"
#include "Tqs32Db.h"
#include "TqsData.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace
{
void ResultsRun(benchmark::State& state, bool inProcess)
{
    ResultsBenchFolder folder;
    if (!folder.IsReady())
    {
        state.SkipWithError("no program folder");
        return;
    }
    Platform::CDefaultButtonAnswerer answerer;
    Platform::CPromptAnswererScope scope(&answerer);
    CProcessObjects objects(CProcessObjects::TraceLogEnd::CloseFile);
    if (FAILED(g_substanceDb->Open(1)) || FAILED(g_tqsDb->Open(1)))
    {
        state.SkipWithError("catalogues not opened");
        return;
    }
    g_data->NewDocument(false);
    // QR51-K64B-SL, up to 35 l/h of water, with a 4 .. 20 mA transmitter.
    g_data->m_DeviceData.DeviceDataId = 104;
    g_data->m_DeviceData.DeviceTypeId = 3;
    g_data->m_DeviceData.OutputSignalId = 2;
    CalculationData& calculation = g_data->m_Calculations[0];
    ResultsBenchWater(calculation, 0, 30.0);
    ResultsBenchWater(calculation, 1, 30.0);

    auto dlg = std::make_unique<CMirentol32Dlg>();
    if (inProcess)
    {
        if (FAILED(g_CoreDb.OpenFile(folder.Path(QStringLiteral("TQS32DB.mdb")))))
        {
            state.SkipWithError("catalogue not opened for the engine");
            return;
        }
        dlg->m_pCore = CreateMirentol32CoreBase();
        dlg->m_pCore->UpdateDatabase(nullptr);
    }
    else if (!dlg->ConnectCore())
    {
        state.SkipWithError("core server not activated");
        return;
    }
    CPageResults& page = dlg->m_pageResults;
    page.setParent(dlg.get());
    page.Create();
    page.SelectSeries(0);
    if (CScaleSelectionList::Entry* manual = page.SelectionList().GetEntry(0))
        for (int i = 0; i < manual->series.size(); ++i)
            manual->series[i] = 30.0 - 2.0 * i;
    page.TransferSeriesValues(TRUE);
    for (auto _ : state)
        benchmark::DoNotOptimize(page.RecalculateValues());
    if (calculation.Results.ResultData.size() != 12 || !answerer.asked.isEmpty())
        state.SkipWithError("the run did not give 12 rows without a message");
    dlg.reset();
    g_CoreDb.Close();
}
} // namespace

static void BM_ResultsRunOverSocket(benchmark::State& state) { ResultsRun(state, false); }
BENCHMARK(BM_ResultsRunOverSocket)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);

static void BM_ResultsRunInProcess(benchmark::State& state) { ResultsRun(state, true); }
BENCHMARK(BM_ResultsRunInProcess)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);

// Saving and loading a large calibration document: 20 devices with 10 calculations each (200
// calculations of 10 result rows, every device with scale points and transmitter values). Goal:
// save and load under 20 ms.
#include "SampleDocument.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace
{
// Times saving, loading and the round trip of one generated CTqsData through an XML file. Each
// benchmark has its own temporary directory, removed when the function returns, and fills its
// document before the timed loop, so generating the data is not measured.
constexpr int kDevices = 20;
constexpr int kCalculationsPerDevice = 10;
constexpr int kRows = 10;

void Fill(CTqsData& doc)
{
    // The calculation count is the total over all devices: 20 * 10 = 200, not 10.
    SampleDocument::Fill(doc, kDevices * kCalculationsPerDevice, kDevices, kRows);
}

void BM_SaveDocument(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("doc.xml"));
    CTqsData doc;
    Fill(doc);
    for (auto _ : state)
        if (!doc.WriteXml(file, false, true))
            state.SkipWithError("not saved");
}
BENCHMARK(BM_SaveDocument)->Unit(benchmark::kMillisecond);

void BM_LoadDocument(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("doc.xml"));
    {
        // The source document ends with this block, so just the file carries its content into the
        // loop.
        CTqsData doc;
        Fill(doc);
        doc.WriteXml(file, false, true);
    }
    // One target for every iteration: from the second on, ReadXml meets an already filled
    // document.
    CTqsData doc;
    for (auto _ : state)
        if (!doc.ReadXml(file))
            state.SkipWithError("not loaded");
}
BENCHMARK(BM_LoadDocument)->Unit(benchmark::kMillisecond);

void BM_SaveAndLoadDocument(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("doc.xml"));
    CTqsData doc;
    Fill(doc);
    CTqsData back;
    // The read runs only after a successful write.
    for (auto _ : state)
        if (!doc.WriteXml(file, false, true) || !back.ReadXml(file))
            state.SkipWithError("round trip failed");
}
BENCHMARK(BM_SaveAndLoadDocument)->Unit(benchmark::kMillisecond);
} // namespace

// The transmitter's values into the calibration document (the full transfer) for a device holding
// 500 named values: the process conditions, the linearisation series and values of other groups
// and modules; the goal is less than 5 ms per transfer.
#include "TqsData.h"
#include "TransmitterTransfer.h"

#include <benchmark/benchmark.h>

namespace
{
void TransmitterTransferFill(CTqsTransmitterData& values)
{
    const char* const process[] = {"Tag", "Description", "SubstanceName", "Temperature", "Pressure", "Density",
                                   "Viscosity", "CompressibilityFactor"};
    for (const char* key : process)
        values.SetString(QStringLiteral("TavorDX.PocessConditions.") + QLatin1String(key), QStringLiteral("1.5"));
    for (int i = 0; i < 14; ++i)
    {
        values.SetString(QString::asprintf("TavorDX.Linearization.Q_%02d", i), QString::number(10 * (i + 1)));
        values.SetString(QString::asprintf("TavorDX.Linearization.SKT_%02d", i), QString::number(7 * (i + 1)));
        values.SetString(QString::asprintf("TavorDX.Linearization.I_%02d", i), QString::number(4 + i));
    }
    for (int i = 0; values.GetVariables().size() < 500; ++i)
        values.SetString(QStringLiteral("%1.Group%2.Value%3").arg(i % 3 ? QStringLiteral("TavorDX") : QStringLiteral("TavorD"))
                             .arg(i % 7)
                             .arg(i),
                         QString::number(i));
}
} // namespace

static void BM_TransmitterTransferFull500Values(benchmark::State& state)
{
    CTqsData data;
    data.NewDocument(false);
    TransmitterTransferFill(data.m_Devices[0].Transmitter);
    TransmitterTransfer::Options options;
    options.model = QStringLiteral("TavorDX");
    options.full = true;
    for (auto _ : state)
        benchmark::DoNotOptimize(TransmitterTransfer::ToDocument(data, options));
    state.counters["values"] = static_cast<double>(data.m_Devices[0].Transmitter.GetVariables().size());
}
BENCHMARK(BM_TransmitterTransferFull500Values)->Unit(benchmark::kMicrosecond);

// The Lumo plug-in as the host drives it, against the simulated Lumo at real 1200-baud line
// pacing: InitHart (the 166 unlock of the user's access class) and a ReadAll of every page, the
// factory page's address and flow-log reads included (goals and budget in PluginBenchRig.h); and
// the write of a full linearisation table (twelve points and the rest point) after the start,
// with the device's table check and the read that follows (budget: the wire time and delays of
// every transaction, the 500 ms before the table check and 20 ms per transaction).
#include "LumoSimulatorProfile.h"
#include "PageLinearization.h"
#include "PluginBenchRig.h"
#include "Prompt.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>

namespace
{
constexpr int kLumoBenchPort = 9;

QString StartLumoBench(PluginBench::Rig<CLumoSimulatorProfile>& rig)
{
    return rig.Start(QStringLiteral("Lumo"), CLumoSimulatorProfile::TableDocument(1545), 3,
                     [](CLumoSimulatorProfile& device, const CHartProtectionCodes& codes) {
                         CLumoSimulatorProfile::ProtectionCode classes[3];
                         CHartProtectionCodes::Code code;
                         for (int c = 0; c < 3; ++c)
                         {
                             if (!codes.Get(c, code))
                                 return false;
                             classes[c] = {code.protectionLevel, code.password};
                         }
                         if (!codes.GetLock(code))
                             return false;
                         device.SetProtectionCodes(classes, {code.protectionLevel, code.password});
                         return true;
                     });
}

void BM_LumoInitHart(benchmark::State& state)
{
    PluginBench::Rig<CLumoSimulatorProfile> rig(kLumoBenchPort);
    if (const QString error = StartLumoBench(rig); !error.isEmpty())
    {
        state.SkipWithError(error.toUtf8().constData());
        return;
    }
    PluginBench::MeasureInitHart(state, rig);
}

void BM_LumoReadAll(benchmark::State& state)
{
    PluginBench::Rig<CLumoSimulatorProfile> rig(kLumoBenchPort);
    if (const QString error = StartLumoBench(rig); !error.isEmpty())
    {
        state.SkipWithError(error.toUtf8().constData());
        return;
    }
    PluginBench::MeasureReadAll(state, rig);
}
CPageLinearization* LumoBenchLinearizationPage(CTransmitterHartModule* module)
{
    for (int i = 0; i < module->GetPageCount(); ++i)
        if (auto* page = dynamic_cast<CPageLinearization*>(module->GetPage(i)))
            return page;
    return nullptr;
}

void BM_LumoLinearizationWrite(benchmark::State& state)
{
    PluginBench::Rig<CLumoSimulatorProfile> rig(kLumoBenchPort);
    if (const QString error = StartLumoBench(rig); !error.isEmpty())
    {
        state.SkipWithError(error.toUtf8().constData());
        return;
    }
    // A full table: the rest point at index 0 and twelve points up to the end value 200 l/h.
    std::vector<std::pair<double, double>> table;
    for (int k = 0; k < CLinearizationTable::PointRows; ++k)
        table.emplace_back(8.0 * k, 8.0 * k);
    table.emplace_back(100.0, 100.0);
    rig.simulator.SetValueText(144, QStringLiteral("FS Calibration Value"), QStringLiteral("200"));
    CPageLinearization* page = LumoBenchLinearizationPage(rig.module);
    if (!page || !rig.device.SetTable(table))
    {
        state.SkipWithError("no linearisation page or table");
        return;
    }
    Platform::CDefaultButtonAnswerer answers;
    Platform::CPromptAnswererScope scope(&answers);
    rig.module->InitHart(&rig.port);
    page->show();
    QApplication::processEvents();
    if (!rig.module->ReadAll(page))
    {
        state.SkipWithError("the first read failed");
        return;
    }
    auto* start = Platform::FindControl<QCheckBox>(page, CPageLinearization::IDC_START);
    // Row 2 holds the point at 80 % (16.80 mA); each write sends it measured a little apart.
    auto* current = Platform::FindControl<QLineEdit>(page, CPageLinearization::IDC_CURRENT_FIRST + 2);
    const auto startAndMeasure = [&](int64_t round) {
        start->click();
        current->setText(round % 2 ? QStringLiteral("16.90") : QStringLiteral("16.70"));
        emit current->editingFinished();
    };
    PluginBench::MeasureWriteAll(state, rig, page, startAndMeasure, 500.0, 147);
    state.counters["questions"] = static_cast<double>(answers.asked.size());
}
} // namespace

BENCHMARK(BM_LumoInitHart)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(PluginBench::PacedIterations(3));
BENCHMARK(BM_LumoReadAll)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(PluginBench::PacedIterations(2));
BENCHMARK(BM_LumoLinearizationWrite)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(PluginBench::PacedIterations(2));

// The converter's whole work for an order of 10 devices, each with 12 scale points and 13
// linearisation points, through the core server's socket as the main window connects it, with
// its four dialogs answered at once (new substance, proposed range, ten-part division).
// Goal: under 500 ms.
#include "CoreBenchFolder.h"

#include "CalculationConverter.h"
#include "DlgScaleSelection.h"
#include "DlgSubstanceConversion.h"
#include "Mirentol32Dlg.h"
#include "PageResults.h"
#include "Prompt.h"
#include "Tqs32Db.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
// The operator's answers, given as soon as each dialog shows.
class ConversionBenchOperator : public QObject
{
public:
    // Installed on the application object, so it sees the events of every widget in this thread.
    // It returns false on each path, which lets the dialog handle its own show event as usual.
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() != QEvent::Show)
            return false;
        QPointer<QDialog> dialog = qobject_cast<QDialog*>(object);
        if (!dialog)
            return false;
        // The answer waits until the show event is done and the dialog's event loop runs. With the
        // dialog as context, the timer is dropped if the dialog is destroyed first. A dialog that
        // matches neither cast is accepted with the values it proposes.
        QTimer::singleShot(0, dialog, [dialog] {
            if (auto* substance = qobject_cast<CDlgSubstanceConversion*>(dialog.data()))
            {
                // Water at 60 C.
                substance->m_currentSubstance.Temperature.Value = 60.0;
                substance->m_currentSubstance.Density.Value = 983.0;
                substance->m_currentSubstance.Viscosity.Value = 0.47;
                // The fields were written directly, past the dialog's controls, so the values
                // derived from them are recalculated before the dialog is accepted.
                UpdateSubstanceNormValues(&substance->m_currentSubstance, &substance->m_currentFlow, nullptr, nullptr);
            }
            else if (auto* division = qobject_cast<CDlgScaleSelection*>(dialog.data()))
                division->m_nSelection = 1;
            if (dialog)
                dialog->accept();
            // A dialog may refuse to close on accept. Rejecting it then ends its event loop, so
            // the benchmark reports a failed conversion instead of hanging. The pointer is tested
            // again because accepting may have deleted the dialog.
            if (dialog && dialog->isVisible())
                dialog->reject();
        });
        return false;
    }
};

// Gives every device the same falling curves. The 12 scale points run from flow 30 at 100 down to
// flow 8 at 23 (j = 11: 30 - 22 and 100 - 77).
void ConversionBenchOrder()
{
    g_data->m_Calculations[0].Results.ScaleType = 1;
    while (g_data->m_Devices.size() < 10)
        g_data->AddDevice(nullptr);
    for (DeviceEntry& device : g_data->m_Devices)
    {
        ScaleData& set = device.Scale.ScaleData[0];
        set.CalculationIdx = 0;
        set.FlowValues.clear();
        set.SktValues.clear();
        for (int j = 0; j < 12; ++j)
        {
            set.FlowValues.append(30.0 - 2.0 * j);
            set.SktValues.append(100.0 - 7.0 * j);
        }
        // The base name of the file that the benchmark copies to Scales/Umrechnung.ska; the two
        // must stay the same.
        device.Scale.ScaleDefinitionFile = QStringLiteral("Umrechnung");
        for (int j = 0; j < 13; ++j)
        {
            // Pads the index to two digits, so the 13 keys end in 00 to 12. The last point has
            // flow 6, SKT 16 and current 8.
            const QString row = QStringLiteral("%1").arg(j, 2, 10, QLatin1Char('0'));
            device.Transmitter.SetString(QStringLiteral("TavorDX.Linearization.Q_") + row, QString::number(30.0 - 2.0 * j));
            device.Transmitter.SetString(QStringLiteral("TavorDX.Linearization.SKT_") + row, QString::number(100.0 - 7.0 * j));
            device.Transmitter.SetString(QStringLiteral("TavorDX.Linearization.I_") + row, QString::number(20.0 - j));
        }
    }
}
} // namespace

static void BM_ConvertOrderOverSocket(benchmark::State& state)
{
    // Declared first and so destroyed last: the process objects and the dialog below are gone
    // before the folder is removed. Its constructor also sets the environment variables before
    // they are created.
    ResultsBenchFolder folder;
    if (!folder.IsReady())
    {
        state.SkipWithError("no program folder");
        return;
    }
    QDir().mkpath(folder.Path(QStringLiteral("Scales")));
    QFile definition(QStringLiteral(MIRENTOL_BIN_DIR "/Scales/VX_Zeiger.ska"));
    if (!definition.copy(folder.Path(QStringLiteral("Scales/Umrechnung.ska"))))
    {
        state.SkipWithError("no scale definition");
        return;
    }
    // Answers message prompts with their default button, so none waits for an operator. The
    // dialogs of the conversion are handled separately, by ConversionBenchOperator.
    Platform::CDefaultButtonAnswerer answerer;
    Platform::CPromptAnswererScope scope(&answerer);
    CProcessObjects objects(CProcessObjects::TraceLogEnd::CloseFile);
    if (FAILED(g_substanceDb->Open(1)) || FAILED(g_tqsDb->Open(1)))
    {
        state.SkipWithError("catalogues not opened");
        return;
    }
    g_data->NewDocument(false);
    g_data->m_AccessLevel = 2;
    // QR51-K64B-SL, up to 35 l/h of water, with a 4 .. 20 mA transmitter.
    g_data->m_DeviceData.DeviceDataId = 104;
    g_data->m_DeviceData.DeviceTypeId = 3;
    g_data->m_DeviceData.OutputSignalId = 2;
    CalculationData& calculation = g_data->m_Calculations[0];
    ResultsBenchWater(calculation, 0, 30.0);
    ResultsBenchWater(calculation, 1, 30.0);
    ConversionBenchOrder();

    auto dlg = std::make_unique<CMirentol32Dlg>();
    if (!dlg->ConnectCore())
    {
        state.SkipWithError("core server not activated");
        return;
    }
    ConversionBenchOperator conversionOperator;
    qApp->installEventFilter(&conversionOperator);
    // The conversion changes the document, so its starting state is kept here and put back before
    // each round. QList shares its data until one side writes, so the copy made at the first
    // change falls into the measured time.
    const QList<CalculationData> calculations = g_data->m_Calculations;
    const QList<DeviceEntry> devices = g_data->m_Devices;
    const SecurityData security = g_data->m_Security;
    bool converted = true;
    for (auto _ : state)
    {
        state.PauseTiming();
        g_data->m_Calculations = calculations;
        g_data->m_Devices = devices;
        g_data->m_Security = security;
        g_data->m_CurrentCalculation = 0;
        state.ResumeTiming();
        CCalculationConverter converter(dlg.get());
        converter.ConvertCalculation(1, 1);
        // The order starts with one calculation and a completed conversion adds the second. One
        // failed round keeps the flag false for good, and the whole run is then reported as an
        // error.
        converted = converted && g_data->m_Calculations.size() == 2;
    }
    qApp->removeEventFilter(&conversionOperator);
    if (!converted)
        state.SkipWithError("the conversion did not complete");
    // The dialog goes while the process objects it works with still exist.
    dlg.reset();
}
// Each of the three repetitions runs the whole function again with a new folder and core
// connection; only the aggregates over them are reported.
BENCHMARK(BM_ConvertOrderOverSocket)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);

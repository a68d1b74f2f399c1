/*
 * Builds a small, predictable conversion case around the shared calculation fixture and takes it
 * down again. Set-up fills calculation 0 and the devices, writes the scale definition they name,
 * then lists the recorder and installs the dialog driver on the application. Tests choose the
 * answers through AnswerDialogs before starting a conversion, and afterwards read the transmitter
 * values and the recorded messages.
 */
#include "ConversionFixture.h"

#include "ChooseSktIdxDlg.h"
#include "DlgAdjustFlowRange.h"
#include "DlgScaleSelection.h"
#include "DlgSubstanceConversion.h"
#include "Mirentol32Dlg.h"
#include "NormValues.h"
#include "ProcessObjects.h"
#include "SubstanceDb.h"
#include "TqsData.h"

#include <QApplication>
#include <QCheckBox>
#include <QPointer>
#include <QTimer>

void ConversionFixture::SetUp()
{
    CalculationFixture::SetUp();
    // A failed ASSERT in the base set-up only leaves that function, so the failure has to be
    // checked here before its data is used.
    if (HasFatalFailure())
        return;
    CalculationData& base = Calculation();
    ASSERT_EQ(g_substanceDb->ReadFlowRateUnit(74, &base.Flow[0].MaxFlow, true), 1);
    base.Flow[0].FlowType = 1;
    base.Flow[0].MaxFlow.Value = 100.0;
    base.Flow[0].MinFlow = 10.0;
    // Comes after the flow values, as the norm values are worked out from them.
    UpdateNormValues(&base);
    base.Results.ScaleType = 1;
    g_data->m_Security.OverrideRuTableMin = 0;
    g_data->m_Security.OverrideDeltaLimits = 0;
    g_data->AddDevice(nullptr);
    for (DeviceEntry& device : g_data->m_Devices)
    {
        ScaleData& set = device.Scale.ScaleData[0];
        set.FlowValues = {100.0, 75.0, 50.0, 25.0};
        // Equal to the flows, so a flow of 75 sits at SKT 75 and expected positions can be read
        // off directly.
        set.SktValues = {100.0, 75.0, 50.0, 25.0};
        set.CalculationIdx = 0;
        device.Scale.ScaleDefinitionFile = QStringLiteral("Umrechnung");
    }
    // The name must match ScaleDefinitionFile above; the limits 0 to 200 enclose the table's 25 to
    // 100.
    WriteScaleDefinition(QStringLiteral("Umrechnung"), 0.0, 200.0);
    g_data->m_CurrentDevice = 0;

    m_recorder = new ConversionMessageRecorder;
    ASSERT_TRUE(m_recorder->CreateDialogWindow());
    CThreadDialog::AddThreadDialog(m_recorder);
    m_driver = std::make_unique<ConversionDialogDriver>();
    qApp->installEventFilter(m_driver.get());
}

void ConversionFixture::TearDown()
{
    // The driver is still null when set-up stopped early.
    if (m_driver)
        qApp->removeEventFilter(m_driver.get());
    m_driver.reset();
    CThreadDialog::CloseAllThreadDialogs();
    // Closing the listed dialogs ends the use of this pointer; the fixture never deletes the
    // recorder itself.
    m_recorder = nullptr;
    CalculationFixture::TearDown();
}

// A failed unit lookup returns early and leaves both records half filled.
void ConversionFixture::NewSubstance(SubstanceData& s, FlowData& f, double density)
{
    s = SubstanceData();
    s.Name = QStringLiteral("Öl");
    s.Aggregate = AGGREGATE_LIQUID;
    ASSERT_EQ(g_substanceDb->ReadTemperatureUnit(1, &s.Temperature), 1);
    s.Temperature.Value = 20;
    ASSERT_EQ(g_substanceDb->ReadPressureUnit(2, &s.Pressure), 1);
    s.Pressure.Value = 1;
    ASSERT_EQ(g_substanceDb->ReadDensityUnit(29, &s.Density), 1);
    s.Density.Value = density;
    s.DensityReference = 2;
    ASSERT_EQ(g_substanceDb->ReadViscosityUnit(1, &s.Viscosity), 1);
    s.Viscosity.Value = 30.0;
    f = FlowData();
    ASSERT_EQ(g_substanceDb->ReadFlowRateUnit(74, &f.MaxFlow, true), 1);
    f.FlowType = 1;
    f.MaxFlow.Value = 100.0;
    f.MinFlow = 10.0;
    // Must stay last: it derives the norm values from the units and values set above, for example
    // 0.8 kg/l from 800 kg/m3.
    UpdateSubstanceNormValues(&s, &f, nullptr, nullptr);
}

double ConversionFixture::BaseRho() const { return g_data->m_Calculations[0].Substance[0].Density.NormValue; }

void ConversionFixture::WriteScaleDefinition(const QString& name, double sktMin, double sktMax)
{
    m_folder->Write(QStringLiteral("Scales/") + name + QStringLiteral(".ska"), ConversionScaleDefinition(sktMin, sktMax));
}

void ConversionFixture::SetLinearization(int device, const QList<double>& flows, const QList<double>& skt,
                                         const QList<double>& current)
{
    CTqsTransmitterData& values = g_data->m_Devices[device].Transmitter;
    auto set = [&values](const char* key, const QList<double>& list) {
        // Index 3 of the flows goes to "TavorDX.Linearization.Q_03". A list shorter than an
        // earlier one leaves the higher entries untouched.
        for (int i = 0; i < list.size(); ++i)
            values.SetString(QStringLiteral("TavorDX.Linearization.%1%2").arg(QLatin1String(key)).arg(i, 2, 10, QLatin1Char('0')),
                             QString::number(list[i], 'g', 10));
    };
    set("Q_", flows);
    set("SKT_", skt);
    set("I_", current);
}

QString ConversionFixture::Value(int device, const QString& key) const
{
    return g_data->m_Devices[device].Transmitter.GetText(QStringLiteral("TavorDX.Linearization.") + key);
}

void ConversionFixture::AnswerDialogs(int scaleType, double density)
{
    // Captured by value, since the step runs long after this method has returned. The cast relies
    // on the driver looking steps up by class name.
    m_driver->steps[QStringLiteral("CDlgSubstanceConversion")] = [density](QDialog* dialog) {
        auto* d = static_cast<CDlgSubstanceConversion*>(dialog);
        FlowData flow;
        // If an ASSERT fails in here, only NewSubstance is left, so the dialog is still accepted
        // and the test does not hang.
        NewSubstance(d->m_currentSubstance, flow, density);
        d->m_currentFlow = flow;
        d->accept();
    };
    m_driver->steps[QStringLiteral("CDlgAdjustFlowRange")] = [](QDialog* dialog) { dialog->accept(); };
    m_driver->steps[QStringLiteral("CDlgScaleSelection")] = [scaleType](QDialog* dialog) {
        auto* d = static_cast<CDlgScaleSelection*>(dialog);
        d->m_nSelection = scaleType;
        d->accept();
    };
}

QStringList ConversionFixture::WizardMessages()
{
    QApplication::processEvents();
    // A second pass picks up what the handlers of the first one posted.
    QApplication::processEvents();
    return m_recorder ? m_recorder->messages : QStringList();
}

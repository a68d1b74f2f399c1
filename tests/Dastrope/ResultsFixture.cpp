#include "ResultsFixture.h"

#include "DastropeObjects.h"
#include "DastropeSettings.h"
#include "PageResults.h"

#include "TqsData.h"

namespace DastropeTest
{
void ResultsFixture::SetUp()
{
    SelectionFixture::SetUp();
    // A fatal assertion in the base SetUp returns from that function alone, so without this check
    // the inserts below would still run.
    if (HasFatalFailure())
        return;
    const char* message = "INSERT INTO Messages (\"Key\", Language, Message) VALUES (?, ?, ?)";
    Exec(QString::fromLatin1(message), {"No_Device_found", "de", "Kein Gerät gefunden"});
    Exec(QString::fromLatin1(message), {"No_1-10_Flowrange", "de", "Keine Spanne 1:10"});
    Exec(QString::fromLatin1(message), {"Choose_Max_Flow", "de", "Endwert frei wählbar"});
    Exec(QStringLiteral("UPDATE DeviceFamilies SET de_result_tip=? WHERE Id=2"),
         {"  Nur waagerecht einbauen  "});

    SetWaterTask();
    // The three lists run in parallel: entry 0 of each describes family 2, whose two masks share
    // one string, separated by a semicolon.
    g_selectedFamilies = {{QStringLiteral("VX72/VX75"), 2}};
    g_selectedVNumberMasks = {QStringLiteral("VX72*;VX75*")};
    g_selectedTypeIds = {QStringLiteral("5;6")};
    g_settings->m_filter.SetDefaults(true);

    m_page = std::make_unique<CPageResults>();
    m_page->Create();
    // The cast gives null for any other kind of core, and the assertion then ends the set-up.
    m_core = dynamic_cast<CFakeSelectionCore*>(m_page->Core());
    ASSERT_NE(m_core, nullptr);
    m_core->sequence.clear();
    m_answerer.asked.clear();
}

void ResultsFixture::TearDown()
{
    m_page.reset();
    // This global outlives the fixture and would carry over into the next test.
    g_preselectedDeviceId = 0;
    SelectionFixture::TearDown();
}

QStringList ResultsFixture::TakeBoxes()
{
    QStringList texts;
    for (const Platform::PromptRequest& request : m_answerer.asked)
        texts << request.text;
    m_answerer.asked.clear();
    return texts;
}

void ResultsFixture::Serve(const std::string& mask, const std::vector<CFakeSelectionCore::Values>& results)
{
    // A second call for the same mask replaces its results; those of other masks stay.
    m_core->results[mask] = results;
    CVariant value(mask);
    m_core->SetInputVariable("DeviceId", &value);
}

void ResultsFixture::SetWaterTask()
{
    // Each value with the norm value the fluid page makes of it (a document read from a file is
    // computed from its values).
    CalculationData& calculation = g_data->m_Calculations[0];
    SubstanceData& water = calculation.Substance[0];
    water.Aggregate = 1;
    const auto value = [](PhysicalValue& v, double shown, double norm, const char* unit)
    {
        v.Value = shown;
        v.NormValue = norm;
        v.ConversionFactor = 1.0;
        v.UnitName = QString::fromUtf8(unit);
    };
    value(water.Temperature, 293.15, 293.15, "K");
    water.PressureReference = 1;
    // The one quantity here whose norm value differs from the shown one, by 1.013.
    value(water.Pressure, 1.0, 2.013, "bar");
    value(water.Density, 1.0, 1.0, "kg/l");
    value(water.Viscosity, 1.0, 1.0, "mPa.s");
    water.CompressibilityFactor = 1.0;
    water.DensityReference = 2;
    FlowData& flow = calculation.Flow[0];
    flow.FlowType = 2;
    flow.VolumeReference = 2;
    flow.MaxFlow.UnitName = QStringLiteral("l/h");
    flow.MaxFlow.ConversionFactor = 1.0;
    SetDesiredFlow(100.0);
}

void ResultsFixture::SetDesiredFlow(double flow)
{
    FlowData& operating = g_data->m_Calculations[0].Flow[0];
    // Nothing recalculates here, so both values are written; they are equal because SetWaterTask
    // set the factor to 1.0.
    operating.MaxFlow.Value = flow;
    operating.MaxFlow.NormValue = flow;
}
} // namespace DastropeTest

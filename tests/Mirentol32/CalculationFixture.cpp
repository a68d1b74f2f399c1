/*
 * Builds and takes down the surroundings that calculation tests run in, and fills substance and
 * flow records with water or nitrogen. SetUp creates the program folder, the prompt scope and the
 * process objects in that order, opens both databases, then fills a new document and gives the
 * main window a recording core. The record helpers read their units from the open substance
 * database, so they work only between SetUp and TearDown. Prompts raised on the way are collected
 * by m_answerer, from which Boxes takes the texts.
 */
#include "CalculationFixture.h"

#include "ControlsLanguage.h"
#include "DynamicRecordSetOleDb.h"
#include "Mirentol32App.h"
#include "Mirentol32Dlg.h"
#include "NormValues.h"
#include "ProcessObjects.h"
#include "SubstanceDb.h"
#include "Tqs32Db.h"
#include "TqsData.h"

#include <QApplication>

void CalculationFixture::SetUp()
{
    m_folder = std::make_unique<ShellTest::ShellFolder>();
    m_scope = std::make_unique<Platform::CPromptAnswererScope>(&m_answerer);
    g_bSystemShutdown = 0;
    m_objects = std::make_unique<CProcessObjects>(CProcessObjects::TraceLogEnd::CloseFile);
    Controls::SetLanguage(QStringLiteral("de"));
    // A failed ASSERT ends SetUp here with m_dlg and m_core not yet set, and googletest then skips
    // the test body; TearDown still runs and copes with the empty pointers.
    ASSERT_EQ(g_substanceDb->Open(1), S_OK) << g_substanceDb->GetErrorText().toStdString();
    ASSERT_EQ(g_tqsDb->Open(0), S_OK) << g_tqsDb->GetErrorText().toStdString();
    g_data->NewDocument(false);
    g_data->m_AccessLevel = 3;
    DeviceData& device = g_data->m_DeviceData;
    device.DeviceTypeId = 1;
    device.DeviceDataId = 1;
    device.OutputSignalId = 2;
    device.UseStandardData = 1;
    Water(0);
    Water(1);
    // Must follow Water(1), which sets the aggregate to plain liquid and would clear the standard
    // flag again.
    Calculation().Substance[1].Aggregate = AGGREGATE_LIQUID | AGGREGATE_STANDARD;
    m_dlg = std::make_unique<CMirentol32Dlg>();
    auto core = std::make_unique<CRecordingCore>();
    // The raw pointer is taken before the move. The window owns the core, so m_core is valid only
    // as long as the window keeps it.
    m_core = core.get();
    m_dlg->m_pCore = std::move(core);
}

void CalculationFixture::TearDown()
{
    // The window goes first and pending events are worked off while the process objects still
    // exist; the folder goes last, after the objects that were created on top of it.
    m_dlg.reset();
    QApplication::processEvents();
    Controls::SetLanguage(QString());
    m_objects.reset();
    m_scope.reset();
    m_folder.reset();
}

CalculationData& CalculationFixture::Calculation(int i) { return g_data->m_Calculations[i]; }

namespace CalculationTest
{
void SetWater(CalculationData& c, int i, double maxFlow)
{
    SubstanceData& s = c.Substance[i];
    s.Name = QStringLiteral("Wasser");
    s.Aggregate = AGGREGATE_LIQUID;
    // The unit is read into the record first and the number is set after it, so that the read
    // cannot replace the number.
    ASSERT_EQ(g_substanceDb->ReadTemperatureUnit(1, &s.Temperature), 1);
    s.Temperature.Value = 20;
    ASSERT_EQ(g_substanceDb->ReadPressureUnit(2, &s.Pressure), 1);
    s.Pressure.Value = 1;
    s.PressureReference = PRESSURE_GAUGE;
    ASSERT_EQ(g_substanceDb->ReadDensityUnit(29, &s.Density), 1);
    s.Density.Value = 998.0;
    s.DensityReference = 2;
    ASSERT_EQ(g_substanceDb->ReadViscosityUnit(1, &s.Viscosity), 1);
    s.Viscosity.Value = 1.0;
    FlowData& f = c.Flow[i];
    ASSERT_EQ(g_substanceDb->ReadFlowRateUnit(2, &f.MaxFlow, true), 1);
    f.MaxFlow.Value = maxFlow;
    f.MinFlow = maxFlow / 10;
    f.FlowType = 2;
    f.VolumeReference = 2;
    // Comes last because the norm values are derived from the units and numbers set above; a later
    // change to one of them needs another call.
    UpdateNormValues(&c);
}

void SetNitrogen(CalculationData& c, int i, int volumeReference)
{
    SubstanceData& s = c.Substance[i];
    s.Name = QStringLiteral("Stickstoff");
    s.Aggregate = AGGREGATE_GAS;
    ASSERT_EQ(g_substanceDb->ReadTemperatureUnit(1, &s.Temperature), 1);
    s.Temperature.Value = 20;
    ASSERT_EQ(g_substanceDb->ReadPressureUnit(2, &s.Pressure), 1);
    s.Pressure.Value = 5;
    s.PressureReference = PRESSURE_ABSOLUTE;
    ASSERT_EQ(g_substanceDb->ReadDensityUnit(29, &s.Density), 1);
    s.Density.Value = 1.2506;
    s.DensityReference = 1;
    ASSERT_EQ(g_substanceDb->ReadViscosityUnit(1, &s.Viscosity), 1);
    s.Viscosity.Value = 0.0175;
    s.CompressibilityFactor = 0.9986;
    FlowData& f = c.Flow[i];
    ASSERT_EQ(g_substanceDb->ReadFlowRateUnit(7, &f.MaxFlow, true), 1);
    f.MaxFlow.Value = 10;
    f.MinFlow = 1;
    f.FlowType = 2;
    f.VolumeReference = volumeReference;
    UpdateNormValues(&c);
}

// Works on the document passed in and not on g_data, but the units still come from the global
// substance database, which must be open. The document needs a first calculation.
void SetCatalogueWater(CTqsData& data)
{
    DeviceData& device = data.m_DeviceData;
    device.DeviceDataId = 104;
    device.DeviceTypeId = 3;
    device.OutputSignalId = 2;
    device.UseStandardData = 1;
    CalculationData& calculation = data.m_Calculations[0];
    SetWater(calculation, 0, 30.0);
    SetWater(calculation, 1, 30.0);
    calculation.Substance[1].Aggregate = AGGREGATE_LIQUID | AGGREGATE_STANDARD;
}
} // namespace CalculationTest

void CalculationFixture::Water(int i, double maxFlow) { CalculationTest::SetWater(Calculation(), i, maxFlow); }

void CalculationFixture::Nitrogen(int i) { CalculationTest::SetNitrogen(Calculation(), i, 1); }

void CalculationFixture::ProgramSql(const QString& sql, const QVariantList& params)
{
    CDynamicRecordSetOleDb rs;
    ASSERT_TRUE(rs.Open(*g_tqsDb->GetSession(), sql, params)) << sql.toStdString();
    rs.Close();
}

QStringList CalculationFixture::Boxes() const
{
    QStringList texts;
    for (const Platform::PromptRequest& request : m_answerer.asked)
        texts << request.text;
    return texts;
}

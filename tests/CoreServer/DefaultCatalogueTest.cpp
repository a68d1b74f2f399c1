// The engine on the default program database that comes with the programs.
#include "CoreDatabase.h"
#include "CoreTables.h"
#include "Mirentol32CoreBase.h"
#include "TestSupport.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Loads the program database named by a build-time path and checks that the engine proposes usable
// devices for one liquid and one gas. The file is opened in the global g_CoreDb, UpdateDatabase
// reads it into g_DB, and only then can a calculation run. For each fluid the inputs are set by
// name, InitCalculation prepares them, CalculateRaw fills the result list and two filters reduce
// it.
void Input(CMirentol32CoreBase& core, const char* name, CVariant value) { core.SetInputVariable(name, &value); }
} // namespace

TEST(DefaultCatalogue, LoadsAndProposesDevicesForWaterAndAir)
{
    const QString path = QStringLiteral(MIRENTOL_DEFAULT_PROGRAM_DB);
    if (!QFileInfo::exists(path))
        MIRENTOL_SKIP_OR_FAIL_UNDER_CI("no default program database at " << path.toStdString());
    ASSERT_EQ(g_CoreDb.OpenFile(path), S_OK);
    CMirentol32CoreBase core;
    ASSERT_EQ(core.UpdateDatabase(nullptr), S_OK);
    EXPECT_GT(g_DB.m_DeviceData.size(), 20u);
    EXPECT_GT(g_DB.m_DeviceFamilies.size(), 2u);
    EXPECT_NE(g_CoreDb.GetRevision(), "?");
    for (const AruTable& table : g_DB.m_ARU_Tables)
        EXPECT_GT(table.y, 2) << table.TableName;

    struct Fluid
    {
        const char* what;
        bool liquid;
        double rho, eta, p, t, qmax;
    };
    // Water at 20 C and 2 bar, 1000 l/h as mass flow; air at 20 C and 3 bar, 20 kg/h.
    for (const Fluid& f : {Fluid{"water", true, 0.9982, 1.002, 3.013, 293.0, 1000.0},
                           Fluid{"air", false, 0.001293, 0.0182, 3.013, 293.0, 20.0}})
    {
        core.ClearResults(nullptr);
        Input(core, "IsLiquid", f.liquid);
        // The density of air is given for standard conditions and InitCalculation turns it into
        // the operating density with p and T; the density of water is taken as the operating one.
        Input(core, "IsRhoStandard", !f.liquid);
        Input(core, "rho", f.rho);
        Input(core, "eta", f.eta);
        Input(core, "p", f.p);
        Input(core, "T", f.t);
        Input(core, "Qmax", f.qmax);
        Input(core, "Language", "en");
        ASSERT_EQ(core.InitCalculation(nullptr), S_OK);
        // The return value carries the number of results, and a failure code is negative, so the
        // comparison below rules out both an error and a short list.
        const HRESULT count = core.CalculateRaw(nullptr);
        EXPECT_GT(count, 3) << f.what;
        // This filter only marks results as invalid; removeinvalid then deletes the marked ones,
        // so the order matters.
        core.FilterResults("nearestvalues", nullptr);
        core.FilterResults("removeinvalid", nullptr);
        EXPECT_GE(core.Results().size(), 1u) << f.what;
        for (const CoreResult& r : core.Results())
        {
            EXPECT_TRUE(r.MinFlow > 0 && r.MinFlow < r.MaxMinFlow && r.MaxMinFlow <= r.MaxMaxFlow) << r.DeviceName;
            EXPECT_TRUE(std::isfinite(r.Ruppel) && r.Ruppel > 0) << r.DeviceName;
            // The wanted flow has to lie between the two maximum flows, with a tolerance of 0.01
            // %: for water MaxMinFlow may reach 1000.1.
            EXPECT_LE(r.MaxMinFlow, f.qmax * 1.0001) << r.DeviceName;
            EXPECT_GE(r.MaxMaxFlow, f.qmax * 0.9999) << r.DeviceName;
        }
        CVariant cone;
        EXPECT_EQ(core.GetResultVariable(0, "ConeName", &cone), S_OK);
        EXPECT_FALSE(cone.GetString().empty()) << f.what;
    }
    g_CoreDb.Close();
}

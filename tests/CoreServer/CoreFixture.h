// A small program database whose tables can be worked out by hand, and a test base that loads it
// into the core's cache and gives each test a fresh calculation object.
#pragma once

#include "CoreDatabase.h"
#include "CoreTables.h"
#include "Mirentol32CoreBase.h"
#include "TestSupport.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <cmath>

// Reaches the engine's result list for tests of the filters on hand-made results.
struct CMirentol32CoreBaseTestAccess
{
    static std::vector<CoreResult>& Results(CMirentol32CoreBase& core) { return core.m_Results; }
    static double& Rho(CMirentol32CoreBase& core) { return core.rho; }
    static double& RhoStandard(CMirentol32CoreBase& core) { return core.rhoStandard; }
    static int& IsStandardSubstance(CMirentol32CoreBase& core) { return core.IsStandardSubstance; }
    static const std::string& DeviceName(CMirentol32CoreBase& core) { return core.DeviceName; }
    static const std::string& Language(CMirentol32CoreBase& core) { return core.Language; }
    static double Qmax(CMirentol32CoreBase& core) { return core.Qmax; }
    static double ApplyTemperatureCorrection(CMirentol32CoreBase& core, CoreResult& r, double delta)
    {
        return core.ApplyTemperatureCorrection(r, delta);
    }
    static void GetPhysicalLimits(CMirentol32CoreBase& core, CoreResult& r) { core.GetPhysicalLimits(r); }
    static double LookupTcCoefficient(int type, double delta, int* code)
    {
        return CMirentol32CoreBase::LookupTcCoefficient(type, delta, code);
    }
};

namespace CoreFixture
{
// The statements of the small catalogue (see CoreFixture.cpp for its content).
QStringList CatalogueStatements();
// Writes an SQLite database with the given statements; false with a test failure when one fails.
bool WriteDatabase(const QString& path, const QStringList& statements);

// Hand formulae of the catalogue: the float of device 1 (D 10 mm, m 20 g, rhoF 8 kg/l) and its
// alpha-Ruppel table ARU_A, in which alpha is delta times a slope that is linear in Ru between the
// columns Ru 0.05, 0.1 and 0.2 (slopes 0.010, 0.012, 0.016).
inline double AlphaMRaw(double rho, double mass = 20.0, double floatDensity = 8.0)
{
    return std::sqrt(rho * (1.0 - rho / floatDensity) * mass);
}
inline double Slope(double ru)
{
    return ru <= 0.1 ? 0.010 + (0.012 - 0.010) * (ru - 0.05) / 0.05 : 0.012 + (0.016 - 0.012) * (ru - 0.1) / 0.1;
}
inline double Flow(double alpha, double alphaMRaw, double diameter = 10.0) { return alpha * diameter * alphaMRaw / 0.0887; }
} // namespace CoreFixture

class CoreEngineTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
    // Rebuilds the database with the catalogue and extra statements, opens it and loads the cache;
    // answers UpdateDatabase's result.
    HRESULT Reload(const QStringList& extra = {}, const QStringList& removeTables = {});

    HRESULT Set(const char* name, const CVariant& value);
    // A liquid of density rho and viscosity eta at 20 C and 2 bar.
    void SetLiquid(double rhoValue = 1.0, double etaValue = 1.0);
    // A device from the inputs: table ARU_A and a float of 10 mm and 20 g of this density.
    void SetCustomFloat(double floatDensity = 8.0);
    double Number(int index, const char* name);
    int Int(int index, const char* name);
    std::string Text(int index, const char* name);
    std::vector<CoreResult>& Results() { return CMirentol32CoreBaseTestAccess::Results(m_core); }

    TestSupport::TempDir m_dir;
    QString m_path;
    CMirentol32CoreBase m_core;
};

// A small substance database on SQLite or MariaDB, reached the way the programs reach it: the data
// link "TQS32DB.udl" in the folder the registry names. Unit tables, media in two languages with
// their limits, and three property tables whose values come from smooth functions, so that the
// tests can compute the expected interpolations themselves.
#pragma once

#include "DbTestFixture.h"
#include "SubstanceDb.h"

#include <QList>
#include <QString>

namespace SubstanceFixture
{
// The grids of the property tables.
const QList<double> kGasTemperatures = {10.0, 20.0, 40.0};
const QList<double> kGasPressures = {1.013, 2.0, 5.0, 10.0};
const QList<double> kGlycolConcentrations = {20.0, 40.0, 60.0};
const QList<double> kGlycolTemperatures = {10.0, 20.0, 40.0};

// Properties of the gas table "MDB_GAS" (temperature °C, pressure bar absolute).
double GasDensity(double t, double p);
double GasViscosity(double t, double p);
double GasCompressibility(double t, double p);
// Properties of the liquid table "MDB_GLYKOL" (concentration weight %, temperature °C).
double GlycolDensity(double c, double t);
double GlycolViscosity(double c, double t);

// Bilinear interpolation over a full grid written out with weights (not as the dialog computes
// it); false when the point lies outside the grid.
bool Bilinear(const QList<double>& xs, const QList<double>& ys, double (*f)(double, double), double x, double y,
              double& result);

// Runs every statement of the catalogue on the session; false (with a test failure) on the first
// that fails.
bool CreateCatalogue(CSession& session);

// Points the registry's database folder at a folder (removed with the object).
class CDatabaseFolderSetting
{
public:
    explicit CDatabaseFolderSetting(const QString& folder);
    ~CDatabaseFolderSetting();
};
} // namespace SubstanceFixture

// The catalogue on each engine, opened through the registry folder's data link.
class SubstanceCatalogue : public DbTest::DbTestFixture
{
protected:
    void SetUp() override;
    void TearDown() override;

    CSubstanceDb m_db;
    std::unique_ptr<SubstanceFixture::CDatabaseFolderSetting> m_folder;
};

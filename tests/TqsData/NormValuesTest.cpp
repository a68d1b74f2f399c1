/*
 * Checks how readings in display units become norm values in standard units, and how those go back
 * out as flows or in the units of an output module. The first tests call the free functions on
 * values built in memory, where densities, flows and viscosities depend on each other and on
 * temperature and pressure. The later ones take unit factors and module codes from a database,
 * first a small one written by the fixture, then the default one. Where CTqsData::ConvertUnit has
 * to convert, it starts from NormValue, so a test sets that field or calls UpdateNormValues
 * beforehand.
 */
#include "NormValues.h"

#include "Prompt.h"

#include "SubstanceDb.h"
#include "TestSupport.h"
#include "TqsData.h"

#include <QSqlDatabase>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using TestSupport::TempDir;

// Fills in a reading and its unit but leaves NormValue as the constructor sets it. A test whose
// conversion depends on NormValue has to set it afterwards, as the pressure cases for ConvertUnit
// do.
PhysicalValue Unit(double value, double factor, double offset, int flags = 0, int index = 1)
{
    PhysicalValue v;
    v.Value = value;
    v.ConversionFactor = factor;
    v.ConversionOffset = offset;
    v.ConversionFlags = flags;
    v.UnitIndex = index;
    return v;
}

TEST(NormValues, SingleValuesAndViscosityScales)
{
    // The norm value is reading times factor plus offset, here 20 * 1 + 273 = 293.
    EXPECT_EQ(293.0, ComputeNormValue(Unit(20, 1, 273), nullptr));
    const double density = 0.8;
    // With the density flag the result is also multiplied by the density, 5 * 0.8 = 4. A null
    // density pointer skips that step, so the next line expects the plain 5.
    EXPECT_DOUBLE_EQ(4.0, ComputeNormValue(Unit(5, 1, 0, CONVERSION_MULTI_DENSITY), &density));
    EXPECT_DOUBLE_EQ(5.0, ComputeNormValue(Unit(5, 1, 0, CONVERSION_MULTI_DENSITY), nullptr));
    struct Case
    {
        int bit;
        double reading;
        double norm;
    };
    // These scales have no constant factor: 10 on the Engler scale gives 75.75, or 7.575 per
    // degree, but 2 gives only about 5.82 per degree. Two points on a curve therefore catch a
    // wrong term that a single point could miss. The Saybolt reading of 20 pins the low end, where
    // the result is 0.
    const Case cases[] = {{CONVERSION_ENGLER, 10, 75.75},     {CONVERSION_ENGLER, 2, 11.63339232},
                          {CONVERSION_SAYBOLD, 230, 50.5494}, {CONVERSION_SAYBOLD, 100, 20.640076},
                          {CONVERSION_SAYBOLD, 20, 0.0},      {CONVERSION_REDWOOD, 100, 24.019673}};
    for (const Case& c : cases)
        EXPECT_NEAR(c.norm, ComputeNormValue(Unit(c.reading, 1, 0, c.bit), nullptr), 1e-6) << c.bit << " " << c.reading;
}

TEST(NormValues, SubstanceNormValuesFollowPressureAndTemperature)
{
    CalculationData c;
    SetAirDefaults(&c, 0, false);
    SetWaterDefaults(&c, 1, false);
    SubstanceData& air = c.Substance[0];
    // Changing Value does not touch NormValue. The new reading of 0 counts only after
    // UpdateNormValues has run, which gives 0 + 273 = 273.
    air.Temperature.Value = 0.0;
    ASSERT_EQ(1, UpdateNormValues(&c));
    EXPECT_EQ(273.0, air.Temperature.NormValue);
    EXPECT_DOUBLE_EQ(0.001293, GetOperatingDensity(&air));
    air.Pressure.Value = 2.026;
    double normal = 0, operating = 0;
    // Updates this one substance and hands both densities back through the pointers. At an
    // unchanged temperature of 273 the doubled pressure, 2.026 against 1.013, doubles the
    // operating density from 0.001293 to 0.002586, while the density at normal conditions stays
    // the same.
    UpdateSubstanceNormValues(&air, &c.Flow[0], &normal, &operating);
    EXPECT_DOUBLE_EQ(0.002586, operating);
    EXPECT_DOUBLE_EQ(0.001293, normal);

    SubstanceData& water = c.Substance[1];
    // A pressure reading relative to the atmosphere is stored as an absolute norm value: 1.013 + 1
    // = 2.013. With PRESSURE_BELOW_ATMOSPHERE the same reading is taken off instead, 1.013 - 1 =
    // 0.013, which binary arithmetic meets only approximately.
    EXPECT_DOUBLE_EQ(2.013, water.Pressure.NormValue);
    water.PressureReference = PRESSURE_BELOW_ATMOSPHERE;
    // Both density pointers may be null when the caller needs just the updated norm values.
    UpdateSubstanceNormValues(&water, &c.Flow[1], nullptr, nullptr);
    EXPECT_NEAR(0.013, water.Pressure.NormValue, 1e-12);

    // A gas at 2 bar and 293 K given at operating conditions.
    SubstanceData gas = air;
    // Reference 2 marks the density as given at operating conditions, so GetNormalDensity has to
    // scale it back: 0.002586 * 1.013 / 2.026 = 0.001293, with the temperature of 273 adding no
    // change. The norm fields are set by hand because no update runs on this copy.
    gas.DensityReference = 2;
    gas.Pressure.NormValue = 2.026;
    gas.Temperature.NormValue = 273.0;
    gas.Density.NormValue = 0.002586;
    EXPECT_DOUBLE_EQ(0.001293, GetNormalDensity(&gas));
    EXPECT_EQ(0.0, GetNormalDensity(nullptr));
}

TEST(NormValues, FlowConversionNeverDividesByZero)
{
    CalculationData c;
    SetWaterDefaults(&c, 0, false);
    FlowData& f = c.Flow[0];
    SubstanceData& s = c.Substance[0];
    f.MaxFlow.ConversionFactor = 1000.0; // m³/h
    // The two directions mirror each other: 2 * 1000 = 2000 in norm units, and 2000 / 1000 = 2 for
    // display.
    EXPECT_DOUBLE_EQ(2000.0, DisplayToNormFlow(2.0, &f, &s));
    EXPECT_DOUBLE_EQ(2.0, NormToDisplayFlow(2000.0, &f, &s));
    // A density of 0 leaves the flow undivided.
    s.Density.NormValue = 0.0;
    EXPECT_DOUBLE_EQ(2.0, NormToDisplayFlow(2000.0, &f, &s));
    // A unit without factor gives 0, never an infinity.
    f.MaxFlow.ConversionFactor = 0.0;
    EXPECT_EQ(0.0, NormToDisplayFlow(2000.0, &f, &s));
    EXPECT_EQ(0.0, NormToDisplayFlow(1.0, nullptr, &s));

    // A gas whose temperature and pressure are not entered yet (as in a new document).
    CalculationData fresh;
    // The two slots use density references 1 and 2, so the conversion between normal and operating
    // density is tried in both directions while temperature and pressure still hold their
    // defaults. Slot 1 has no density either.
    fresh.Substance[0].Aggregate = 2;
    fresh.Substance[0].DensityReference = 1;
    fresh.Substance[0].Density = Unit(1.293, 0.001, 0);
    // This viscosity is multiplied by the density, so an infinite density would spread into its
    // norm value as well.
    fresh.Substance[0].Viscosity = Unit(0.02, 1, 0, CONVERSION_MULTI_DENSITY);
    fresh.Flow[0].FlowType = 2;
    fresh.Flow[0].VolumeReference = 2;
    fresh.Flow[0].MaxFlow = Unit(10, 1000, 0);
    fresh.Substance[1].Aggregate = 2;
    fresh.Substance[1].DensityReference = 2;
    UpdateNormValues(&fresh);
    // Only finiteness is checked, which rules out both infinity and NaN. The numbers themselves
    // mean nothing before temperature and pressure are entered.
    for (const SubstanceData& s2 : fresh.Substance)
        for (double v : {s2.Viscosity.NormValue, GetNormalDensity(&s2), GetOperatingDensity(&s2)})
            EXPECT_TRUE(std::isfinite(v));
    EXPECT_TRUE(std::isfinite(fresh.Flow[0].MaxFlow.NormValue));
    EXPECT_TRUE(std::isfinite(GetFlowDisplayValue(&fresh.Flow[0], &fresh.Substance[0])));
}

TEST(NormValues, LiquidDensityCheck)
{
    // The limit is exclusive: 0.35 itself does not count as liquid yet, 0.3501 does.
    EXPECT_FALSE(IsLiquidDensity(0.35));
    EXPECT_TRUE(IsLiquidDensity(0.3501));
    // Answers the prompts of CheckAggregateDensity while the scope lives and records them in
    // asked, so the test runs without a user and can count the warnings afterwards.
    Platform::CDefaultButtonAnswerer answerer;
    const Platform::CPromptAnswererScope scope(&answerer);
    const QString message = "Die Dichte passt nicht zum Aggregatzustand des Messstoffes.";
    SubstanceData s;
    s.Aggregate = 2;
    // The function returns true when density and aggregate do not match, not when they do. A gas
    // with density 0 passes, with 1.0 it is reported. Aggregate 5 behaves the other way round: 1.0
    // passes and 0.001 is reported.
    EXPECT_FALSE(CheckAggregateDensity(&s, message)); // density 0
    s.Density.NormValue = 1.0;
    EXPECT_TRUE(CheckAggregateDensity(&s, message));
    s.Aggregate = 5;
    EXPECT_FALSE(CheckAggregateDensity(&s, message));
    s.Density.NormValue = 0.001;
    EXPECT_TRUE(CheckAggregateDensity(&s, message));
    // Two of the four calls returned true, and each of those raised one prompt. The assertion also
    // guards the index used in the next lines.
    ASSERT_EQ(2, answerer.asked.size());
    EXPECT_EQ(message, answerer.asked[0].text);
    EXPECT_EQ("Mirentol: Warnung", answerer.asked[0].caption);
}

// A small substance database with the unit tables and one module column set.
class UnitFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        const QString file = m_dir.File("units.mdb");
        {
            // The inner block ends the lifetime of the connection object and the query before
            // removeDatabase is called below. Qt requires that, because a connection still
            // referenced at that point is reported as in use.
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "fixture");
            db.setDatabaseName(file);
            ASSERT_TRUE(db.open());
            QSqlQuery q(db);
            // In column Modul a code of -1 means that the module lacks the unit. Modul_UM then
            // holds the ID of the unit to convert to, or 0 for none, and the skip column set to -1
            // asks for a new label without arithmetic. The row 'kaputt' points to ID 99, which has
            // no row, to force a failure.
            const char* const statements[] = {
                "CREATE TABLE Key_MDB_Factor_UPressure (ID INTEGER, a REAL, Factor_UPress REAL, Dimension TEXT, "
                "Mirentol INTEGER, Modul INTEGER, Modul_UM INTEGER, Modul_UM_SKIP_CONVERSION INTEGER)",
                "INSERT INTO Key_MDB_Factor_UPressure VALUES (2, 0, 1, 'bar', -1, 7, 0, 0)",
                "INSERT INTO Key_MDB_Factor_UPressure VALUES (1, 0, 0.001, 'mbar', -1, 5, 0, 0)",
                "INSERT INTO Key_MDB_Factor_UPressure VALUES (4, 0, 0.01, 'kPa', -1, 12, 0, 0)",
                "INSERT INTO Key_MDB_Factor_UPressure VALUES (6, 0, 1e-5, 'Pa', -1, -1, 4, 0)",
                "INSERT INTO Key_MDB_Factor_UPressure VALUES (8, 0, 1.01325, 'atm', -1, -1, 0, 0)",
                "INSERT INTO Key_MDB_Factor_UPressure VALUES (9, 0, 1, 'bar(a)', -1, -1, 2, -1)",
                "INSERT INTO Key_MDB_Factor_UPressure VALUES (10, 0, 1, 'kaputt', -1, -1, 99, 0)",
                "CREATE TABLE Key_MDB_Factor_UViscosity (ID INTEGER, a REAL, Factor_UViscosity REAL, "
                "Dimension TEXT, MultiDensity INTEGER, Mirentol INTEGER, Modul INTEGER, Modul_UM INTEGER, "
                "Modul_UM_SKIP_CONVERSION INTEGER)",
                "INSERT INTO Key_MDB_Factor_UViscosity VALUES (3, 0, 1, 'cP', 0, -1, 55, 0, 0)",
                "INSERT INTO Key_MDB_Factor_UViscosity VALUES (5, 0, 1, 'cSt', -1, -1, 54, 0, 0)",
                "INSERT INTO Key_MDB_Factor_UViscosity VALUES (4, 0, 1, 'mm²/s', -1, -1, -1, 5, 0)",
                "INSERT INTO Key_MDB_Factor_UViscosity VALUES (6, 0, 1, '°Engler', 0, 0, -1, 3, 0)",
            };
            for (const char* s : statements)
                ASSERT_TRUE(q.exec(s)) << s;
        }
        QSqlDatabase::removeDatabase("fixture");
        ASSERT_TRUE(m_db.Open(file, false));
    }

    // Declared before the database, so that the database object is destroyed first and the folder
    // holding its file last.
    TempDir m_dir;
    CSubstanceDb m_db;
};

TEST_F(UnitFixture, ReadersSetTheUnitOrLeaveTheValue)
{
    PhysicalValue v;
    ASSERT_EQ(1, m_db.ReadPressureUnit(1, &v));
    EXPECT_EQ(1, v.UnitIndex);
    EXPECT_EQ(0.001, v.ConversionFactor);
    EXPECT_EQ("mbar", v.UnitName);
    // The odd factor 7 shows what a failed read leaves behind: the index becomes 77 although no
    // such row exists, but the factor is not touched.
    v.ConversionFactor = 7;
    EXPECT_EQ(0, m_db.ReadPressureUnit(77, &v));
    EXPECT_EQ(77, v.UnitIndex);
    EXPECT_EQ(7, v.ConversionFactor);
    // Only units flagged for the program.
    EXPECT_EQ(0, m_db.ReadViscosityUnit(6, &v));
    ASSERT_EQ(1, m_db.ReadViscosityUnit(5, &v));
    EXPECT_EQ(CONVERSION_MULTI_DENSITY, v.ConversionFlags);
    // With this option the superscript in the stored name 'mm²/s' is replaced by a plain digit.
    m_db.SetReplaceSuperscripts(true);
    ASSERT_EQ(1, m_db.ReadViscosityUnit(4, &v));
    EXPECT_EQ("mm2/s", v.UnitName);
}

TEST_F(UnitFixture, ConvertUnitForAModule)
{
    const QString key = "Key_MDB_Factor_UPressure";
    // Norm pressure is absolute in bar, so 500 mbar above the atmosphere are 0.5 + 1.013 = 1.513.
    PhysicalValue mbar = Unit(500, 0.001, 0, 0, 1);
    mbar.NormValue = 1.513;
    // The module knows the unit: only the unit index becomes the module's code.
    PhysicalValue r = CTqsData::ConvertUnit(mbar, 1, &m_db, key, "Modul", nullptr, nullptr);
    EXPECT_EQ(5, r.UnitIndex);
    EXPECT_EQ(500, r.Value);

    // Pa is converted into kPa (gauge: 1.013 off the absolute norm value).
    PhysicalValue pa = Unit(50000, 1e-5, 0, 0, 6);
    pa.NormValue = 1.513;
    // Pa has code -1 and refers to ID 4, the kPa row with factor 0.01 and module code 12.
    // Reference 1 gives (1.513 - 1.013) / 0.01 = 50.
    r = CTqsData::ConvertUnit(pa, 1, &m_db, key, "Modul", nullptr, nullptr);
    EXPECT_EQ(12, r.UnitIndex);
    EXPECT_DOUBLE_EQ(50.0, r.Value);
    EXPECT_EQ("kPa", r.UnitName);
    // Reference 2 keeps the absolute pressure, 1.513 / 0.01 = 151.3.
    r = CTqsData::ConvertUnit(pa, 2, &m_db, key, "Modul", nullptr, nullptr);
    EXPECT_DOUBLE_EQ(151.3, r.Value);

    // Relabelled only.
    PhysicalValue abs = Unit(3, 1, 0, 0, 9);
    abs.NormValue = 3;
    // The skip flag wins over the pressure reference: reference 1 would otherwise take 1.013 off,
    // but the value stays 3 and just the index changes to bar's code 7.
    r = CTqsData::ConvertUnit(abs, 1, &m_db, key, "Modul", nullptr, nullptr);
    EXPECT_EQ(7, r.UnitIndex);
    EXPECT_EQ(3, r.Value);

    // No conversion unit: the norm value in the standard unit under the module's code for it.
    PhysicalValue atm = Unit(1, 1.01325, 0, 0, 8);
    atm.NormValue = 1.01325;
    // The atm row names no target unit, so the result is the norm value 1.01325. The index
    // expected here is 2, the ID of the bar row, while the user unit below gets bar's module code
    // 7.
    r = CTqsData::ConvertUnit(atm, 2, &m_db, key, "Modul", nullptr, nullptr);
    EXPECT_EQ(2, r.UnitIndex);
    EXPECT_EQ(1.01325, r.Value);

    // A user unit: the same, with the module's code of the standard unit.
    PhysicalValue user = Unit(1, 3, 0, 0, 0);
    // Index 0 has no row in the table. The norm value comes from the unit's own factor, 1 * 3 = 3
    // bar.
    user.NormValue = 3;
    r = CTqsData::ConvertUnit(user, 2, &m_db, key, "Modul", nullptr, nullptr);
    EXPECT_EQ(7, r.UnitIndex);
    EXPECT_EQ(3, r.Value);
    EXPECT_EQ("bar", r.UnitName);

    // Failures return the value unchanged.
    for (int index : {10, 55})
    {
        // Index 10 has a row whose target unit is missing, index 55 has no row at all. Both must
        // come back equal in every compared field.
        const PhysicalValue v = Unit(1, 1, 0, 0, index);
        EXPECT_EQ(v, CTqsData::ConvertUnit(v, 1, &m_db, key, "Modul", nullptr, nullptr)) << index;
    }
    EXPECT_EQ(pa, CTqsData::ConvertUnit(pa, 1, &m_db, "Key_MDB_Factor_UMass", "Modul", nullptr, nullptr));
    // Row 1 holds the module code 5, so -1 shows that the table name is not cut down to its valid
    // beginning and then read.
    EXPECT_EQ(-1, ReadTableIntById(&m_db, "Key_MDB_Factor_UPressure; DROP TABLE x", "ID", "Modul", 1));
}

TEST_F(UnitFixture, ViscosityPerDensity)
{
    SubstanceData s;
    s.Density.NormValue = 0.8;
    s.DensityReference = 2;
    PhysicalValue cp = Unit(8, 1, 0, 0, 4); // mm²/s: the module wants cSt
    cp.NormValue = 8;
    // The target row for cSt has the density flag set, so the norm value is divided by the density
    // again: 8 / 0.8 = 10, under module code 54.
    const PhysicalValue r =
        CTqsData::ConvertUnit(cp, 0, &m_db, "Key_MDB_Factor_UViscosity", "Modul", nullptr, &s);
    EXPECT_EQ(54, r.UnitIndex);
    EXPECT_DOUBLE_EQ(10.0, r.Value);
}

// The default substance database built beside the programs.
class BuiltSubstanceDb : public testing::Test
{
protected:
    void SetUp() override
    {
        // The path comes from the build. The IDs, factors and module codes expected in the tests
        // below are contents of that database and have to change together with it.
        ASSERT_TRUE(m_db.Open(QStringLiteral(MIRENTOL_DATA_BIN_DIR "/Messstoffdatenbank.mdb"), false));
    }
    CSubstanceDb m_db;
};

TEST_F(BuiltSubstanceDb, UnitReaders)
{
    PhysicalValue v;
    ASSERT_EQ(1, m_db.ReadTemperatureUnit(3, &v));
    EXPECT_EQ(QString::fromUtf8("°F"), v.UnitName);
    EXPECT_DOUBLE_EQ(5.0 / 9.0, v.ConversionFactor);
    // Fahrenheit needs the offset 273 - 32 * 5 / 9, because 32 °F is the freezing point: 32 * 5 /
    // 9 + 273 - 160 / 9 = 273.
    EXPECT_DOUBLE_EQ(273.0 - 160.0 / 9.0, v.ConversionOffset);
    v.Value = 32.0;
    EXPECT_NEAR(273.0, ComputeNormValue(v, nullptr), 1e-12);
    ASSERT_EQ(1, m_db.ReadViscosityUnit(6, &v));
    EXPECT_EQ(CONVERSION_ENGLER, v.ConversionFlags);
    ASSERT_EQ(1, m_db.ReadViscosityUnit(8, &v));
    EXPECT_EQ(CONVERSION_REDWOOD, v.ConversionFlags);
    ASSERT_EQ(1, m_db.ReadFlowRateUnit(7, &v, false));
    EXPECT_EQ(1000.0, v.ConversionFactor);
    EXPECT_TRUE(m_db.IsStandardVolumeReference(33));
    EXPECT_FALSE(m_db.IsStandardVolumeReference(7));
    // An ID without a row counts as no standard volume reference.
    EXPECT_FALSE(m_db.IsStandardVolumeReference(99999));
}

TEST_F(BuiltSubstanceDb, TransmitterUnitsAndIoConversion)
{
    CalculationData c;
    SetWaterDefaults(&c, 0, false);
    FlowData& f = c.Flow[0];
    ASSERT_EQ(1, m_db.ReadFlowRateUnit(10, &f.MaxFlow, false)); // ml/h: TavorD wants l/h
    f.MaxFlow.Value = 5000;
    UpdateNormValues(&c);
    // 5000 ml/h are 5 l/h. UpdateNormValues has to run first, since the conversion goes through
    // the norm value of the flow.
    PhysicalValue r = CTqsData::ConvertUnit(f.MaxFlow, 0, &m_db, "Key_MDB_Factor_UFlowRate", "TavorD", &f,
                                            &c.Substance[0]);
    EXPECT_EQ(138, r.UnitIndex);
    EXPECT_DOUBLE_EQ(5.0, r.Value);

    // Water in m³/h: the module knows the unit.
    ASSERT_EQ(1, m_db.ReadFlowRateUnit(7, &f.MaxFlow, false));
    f.MaxFlow.Value = 2;
    UpdateNormValues(&c);
    CTqsData::UpdateIoConversion(&c, &m_db, "TavorD");
    EXPECT_EQ(19, c.IoVolumeFlowUnitId);
    EXPECT_EQ(75, c.IoMassFlowUnitId);
    // The factor links the volume unit to the mass unit: one m³ of water at density 1 is 1000 of
    // the mass unit.
    EXPECT_DOUBLE_EQ(1000.0, c.IoConversionFactor);

    // A mass flow of a liquid: the volume unit is l/h, the factor the density.
    ASSERT_EQ(1, m_db.ReadFlowRateUnit(74, &f.MaxFlow, false));
    f.FlowType = 1;
    c.Substance[0].Density.Value = 0.8;
    UpdateNormValues(&c);
    CTqsData::UpdateIoConversion(&c, &m_db, "TavorD");
    EXPECT_EQ(75, c.IoMassFlowUnitId);
    EXPECT_EQ(138, c.IoVolumeFlowUnitId);
    // One litre at density 0.8 weighs 0.8 of the mass unit.
    EXPECT_DOUBLE_EQ(0.8, c.IoConversionFactor);

    // Pa for TavorD: kPa, gauge.
    PhysicalValue p;
    ASSERT_EQ(1, m_db.ReadPressureUnit(6, &p));
    p.Value = 100000;
    // Set by hand in place of an update: 100000 Pa are 1 bar, plus 1.013 gives 2.013. Reference 1
    // then yields (2.013 - 1.013) / 0.01 = 100 kPa.
    p.NormValue = 2.013;
    r = CTqsData::ConvertUnit(p, 1, &m_db, "Key_MDB_Factor_UPressure", "TavorD", nullptr, nullptr);
    EXPECT_EQ(12, r.UnitIndex);
    EXPECT_NEAR(100.0, r.Value, 1e-9);
}
} // namespace

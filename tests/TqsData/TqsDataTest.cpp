/*
 * Checks the document in memory, without its XML form: the reset state of its records, tolerant
 * comparison of physical values, upkeep of the calculation and device lists with their current
 * index, login and access levels, revisions and user units. The tests build their own records or
 * CTqsData, so they share no state and can run in any order. The last one also creates a small
 * SQLite database and looks up scale definitions through CDataSource and CSession, which must be
 * opened in that order.
 */
#include "TqsData.h"
#include "UserUnitList.h"

#include <QDate>

#include <gtest/gtest.h>

namespace
{
TEST(TqsRecords, NewCalculationIsInItsResetState)
{
    const CalculationData c;
    for (int j = 0; j < 2; ++j)
    {
        const SubstanceData& s = c.Substance[j];
        EXPECT_EQ(100.0, s.Concentration);
        EXPECT_EQ(1, s.Aggregate);
        EXPECT_EQ(1, s.PressureReference);
        EXPECT_EQ(2, s.DensityReference);
        EXPECT_EQ(1.0, s.CompressibilityFactor);
        EXPECT_EQ(PhysicalValue(), s.Temperature);
        // Factor 0 means the value cannot be converted, which also keeps untouched values out of
        // the user unit list.
        EXPECT_EQ(0.0, s.Viscosity.ConversionFactor);
        EXPECT_TRUE(s.Density.UnitName.isEmpty());
        EXPECT_EQ(0, c.Flow[j].FlowType);
    }
    EXPECT_EQ(-1, c.Results.ScaleType);
    EXPECT_TRUE(c.Results.ResultData.isEmpty());
    EXPECT_EQ("0", CommissionData().PaNo);
    EXPECT_EQ("0", CommissionData().VkNo);
    EXPECT_EQ(1, SecurityData().OverrideRuTableMin);
    // This is day zero of OLE Automation dates, so an unset revision date equals a zero DATE.
    EXPECT_EQ(QDate(1899, 12, 30), RevisionEntry().Date.date());
}

TEST(TqsRecords, ResultRowsAndResets)
{
    CalculationResults r;
    InitResultRows(&r, 5);
    r.ResultData[4].Delta = 1;
    // Going from five rows to three must leave three fresh rows; the changed row 4 falls away.
    InitResultRows(&r, 3);
    ASSERT_EQ(3, r.ResultData.size());
    EXPECT_EQ(ResultRow(), r.ResultData[2]);
    InitResultRows(&r, 0);
    EXPECT_TRUE(r.ResultData.isEmpty());
    // A null pointer is ignored; the check is that the call returns.
    InitResultRows(nullptr, 2);

    InitResultRows(&r, 2);
    r.ErrorCode = 3;
    // With true the rows go but the error code stays; with false the whole record returns to its
    // reset state.
    ResetResults(&r, true);
    EXPECT_TRUE(r.ResultData.isEmpty());
    EXPECT_EQ(3, r.ErrorCode);
    ResetResults(&r, false);
    EXPECT_EQ(CalculationResults(), r);
}

TEST(TqsRecords, UnitTextsWithSuperscriptsCountAsEqualForTheBuiltInUnits)
{
    PhysicalValue a;
    a.Value = 1000.0;
    a.UnitIndex = 7;
    a.UnitName = QString::fromUtf8("m³/h");
    PhysicalValue b = a;
    b.UnitName = "m3/h";
    b.Value = 1000.5; // within 1/1000
    EXPECT_TRUE(PhysicalValuesEqual(a, b));
    // The two spellings pass under index 7 but count as different under index 8, so the leniency
    // depends on the unit index and not on the text alone.
    a.UnitIndex = b.UnitIndex = 8;
    EXPECT_FALSE(PhysicalValuesEqual(a, b));
    // With equal names only the value can differ: 1002 against 1000 is 2/1000, beyond the
    // tolerance.
    b.UnitName = a.UnitName;
    b.Value = 1002.0;
    EXPECT_FALSE(a.IsEqual(b));
}

TEST(TqsRecords, AssigningScaleSettingsReplacesVariables)
{
    ScaleSettings five;
    for (int i = 0; i < 5; ++i)
        five.Variables.insert(QString::number(i), "v");
    ScaleSettings two;
    two.Variables.insert("a", "1");
    two.Variables.insert("b", "2");
    // The keys of the two maps do not overlap, so merging instead of replacing would give seven
    // entries.
    five = two;
    EXPECT_EQ(2, five.Variables.size());
}

TEST(TqsData, CalculationAndDeviceLists)
{
    CTqsData d;
    // The result is no plain success flag: it is true for an empty list, but false below when the
    // sole remaining calculation is removed.
    EXPECT_TRUE(d.RemoveCalculation(0));
    EXPECT_EQ(-1, d.m_CurrentCalculation);
    // A null pointer adds a default calculation, which is why the named one gets index 1.
    d.AddCalculation(nullptr);
    CalculationData named;
    named.Name = "second";
    EXPECT_EQ(1, d.AddCalculation(&named));
    EXPECT_EQ(-1, d.m_CurrentCalculation); // adding does not make current
    EXPECT_FALSE(d.RemoveCalculation(5));
    EXPECT_EQ(2, d.m_Calculations.size());
    d.m_CurrentCalculation = 1;
    // Removing the current last entry moves the current index back to its predecessor.
    EXPECT_TRUE(d.RemoveCalculation(1));
    EXPECT_EQ(0, d.m_CurrentCalculation);
    EXPECT_FALSE(d.RemoveCalculation(0));
    EXPECT_EQ(-1, d.m_CurrentCalculation);

    // Unlike calculations, the first device becomes current when it is added; later ones leave the
    // current index alone.
    EXPECT_EQ(0, d.AddDevice(nullptr));
    EXPECT_EQ(0, d.m_CurrentDevice);
    EXPECT_EQ(1, d.AddDevice(nullptr));
    EXPECT_EQ(0, d.m_CurrentDevice);
    d.m_CurrentDevice = 1;
    EXPECT_TRUE(d.RemoveLastDevices(1));
    EXPECT_EQ(0, d.m_CurrentDevice);
    // Asking for more devices than exist empties the list, leaves none current and returns false.
    EXPECT_FALSE(d.RemoveLastDevices(5));
    EXPECT_EQ(-1, d.m_CurrentDevice);
    EXPECT_TRUE(d.RemoveLastDevices(1));
}

TEST(TqsData, NewDocumentKeepsTheLogin)
{
    CTqsData d;
    d.m_UserName = "meier";
    d.m_AccessLevel = 2;
    d.m_Commission.PaNo = "4711";
    d.AddCalculation(nullptr);
    d.NewDocument(false);
    ASSERT_EQ(1, d.m_Calculations.size());
    EXPECT_EQ(0, d.m_CurrentCalculation);
    ASSERT_EQ(1, d.m_Devices.size());
    EXPECT_EQ(0, d.m_CurrentDevice);
    const CalculationData& c = d.m_Calculations[0];
    EXPECT_EQ("Standard-Umrechnung", c.Name);
    EXPECT_EQ("Wasser / Water", c.Substance[1].Name);
    EXPECT_EQ(2.013, c.Substance[1].Pressure.NormValue);
    EXPECT_EQ(27, c.Substance[0].Density.UnitIndex);
    EXPECT_EQ(2, c.Flow[0].FlowType);
    EXPECT_EQ(2, c.Flow[0].VolumeReference);
    EXPECT_EQ(10, d.m_Commission.PositionNo);
    EXPECT_EQ("0", d.m_Commission.PaNo);
    // The index is the last digit of the year, so 2026 gives 6.
    EXPECT_EQ(QDate::currentDate().year() % 10, d.m_Commission.YearIdx);
    EXPECT_EQ("meier", d.m_UserName);
    EXPECT_EQ(2, d.m_AccessLevel);
    d.Reset(true);
    EXPECT_TRUE(d.m_UserName.isEmpty());
    EXPECT_EQ(0, d.m_AccessLevel);
}

TEST(TqsData, AirDefaultsWithPlainDigits)
{
    CalculationData c;
    // The last argument chooses plain digits in unit names, m3/h instead of m³/h.
    SetAirDefaults(&c, 0, true);
    EXPECT_EQ("kg/m3", c.Substance[0].Density.UnitName);
    EXPECT_EQ("m3/h", c.Flow[0].MaxFlow.UnitName);
    EXPECT_EQ(0.001293, c.Substance[0].Density.NormValue);
    EXPECT_EQ(2, c.Substance[0].PressureReference);
    SetAirDefaults(&c, 1, false);
    EXPECT_EQ(QString::fromUtf8("m³/h"), c.Flow[1].MaxFlow.UnitName);
    SetAirDefaults(nullptr, 0, false);
    SetWaterDefaults(&c, 2, false); // no such substance: nothing
}

TEST(TqsData, AccessLevels)
{
    CTqsData d;
    struct Case
    {
        int level;
        int required;
        bool has;
    };
    // This is more than level >= required: a negative requirement fails even for level 3, and the
    // unknown level 7 fails although it is larger than 1.
    const Case cases[] = {{0, 0, true}, {0, 1, false}, {1, 1, true}, {2, 1, true}, {2, 3, false},
                          {3, 3, true}, {3, 4, false}, {3, -1, false}, {7, 1, false}};
    for (const Case& c : cases)
    {
        d.m_AccessLevel = c.level;
        EXPECT_EQ(c.has, d.HasAccessLevel(c.required)) << c.level << " " << c.required;
    }
    // Indexed by access level: 1 and 2 both map to 1, 3 maps to 2, and the unknown level 4 falls
    // back to 0.
    const int transmitter[] = {0, 1, 1, 2, 0};
    for (int level = 0; level < 5; ++level)
    {
        d.m_AccessLevel = level;
        EXPECT_EQ(transmitter[level], d.GetTransmitterAccessLevel());
    }
}

TEST(TqsData, CommissionNumbersAndRevisions)
{
    CTqsData d;
    d.m_Commission.PaNo = "4711";
    // Device numbers are padded to three digits, while longer ones are kept whole.
    EXPECT_EQ("4711.012", d.GetDeviceCommissionNo(12));
    EXPECT_EQ("4711.1234", d.GetDeviceCommissionNo(1234));

    EXPECT_EQ(RevisionEntry(), d.GetLastRevision());
    d.m_UserName = "meier";
    // Without a revision the user falls back to the login name.
    EXPECT_EQ("meier", d.GetLastRevisionUser());
    d.AddRevision("schulz", QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9), Qt::UTC), "1.2.3.4");
    // A null user takes the login name and the present time; the result is the index of the new
    // entry.
    EXPECT_EQ(1, d.AddRevision(nullptr));
    EXPECT_EQ("schulz", d.GetFirstRevision().User);
    EXPECT_EQ("meier", d.GetLastRevision().User);
    EXPECT_EQ(QDate::currentDate(), d.GetLastRevision().Date.date());
}

TEST(TqsData, RegistersOnlyUserUnits)
{
    CUserUnitList units;
    CTqsData d;
    d.m_pUserUnits = &units;
    PhysicalValue v;
    v.UnitName = "Zoll";
    v.ConversionFactor = 2.54;
    v.UnitIndex = 5;
    // Index 5 is a built-in unit and is skipped. Index 0 and -1 count as user units, but only with
    // a known group, so group 7 is refused next.
    d.RegisterUserUnit(&v, UNIT_GROUP_PRESSURE);
    EXPECT_EQ(0, units.GetCount());
    v.UnitIndex = 0;
    d.RegisterUserUnit(&v, 7);
    EXPECT_EQ(0, units.GetCount());
    d.RegisterUserUnit(&v, UNIT_GROUP_PRESSURE);
    v.UnitIndex = -1;
    v.UnitName = "Fuss";
    d.RegisterUserUnit(&v, UNIT_GROUP_PRESSURE);
    EXPECT_EQ(2, units.GetCount());
    // A unit without factor cannot convert and is not taken.
    v.UnitName = "kaputt";
    v.ConversionFactor = 0.0;
    v.ConversionOffset = 3.0;
    d.RegisterUserUnit(&v, UNIT_GROUP_PRESSURE);
    EXPECT_EQ(2, units.GetCount());

    CalculationData c;
    // Flow type 1 puts the unit into the mass flow group. The other values of this calculation
    // have factor 0, so exactly one unit is added.
    c.Flow[0].FlowType = 1;
    c.Flow[0].MaxFlow = {1, 0, 0, 0, 0, 3.6, 0, 0, "Pfund/h"};
    d.AddCalculation(&c);
    d.RegisterUserUnits();
    ASSERT_EQ(3, units.GetCount());
    EXPECT_EQ(UNIT_GROUP_MASS_FLOW, units.GetUnit(2).group);
}

TEST(TqsData, FlaggedResults)
{
    CTqsData d;
    CalculationData c;
    InitResultRows(&c.Results, 2);
    d.AddCalculation(&c);
    d.AddCalculation(&c);
    d.SetCalculationFlags(1);
    // Both calculations were flagged; clearing one flag shows that the reset spares the results of
    // unflagged ones.
    d.m_Calculations[1].NeedsRecalculation = 0;
    d.ResetFlaggedResults(true);
    EXPECT_TRUE(d.m_Calculations[0].Results.ResultData.isEmpty());
    EXPECT_EQ(2, d.m_Calculations[1].Results.ResultData.size());
}
} // namespace

#include "DataSource.h"
#include "Session.h"
#include "TestSupport.h"

#include <QSqlDatabase>
#include <QSqlQuery>

namespace
{
TEST(TqsData, DefaultScaleDefinitionOfTheIndicator)
{
    // Declared first and so destroyed last, after the source and session that use its file.
    TestSupport::TempDir dir;
    const QString file = dir.File("TQS32DB.mdb");
    {
        // The inner block destroys the query and the database handle before removeDatabase, since
        // Qt requires that no handle still uses the connection.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "scales");
        db.setDatabaseName(file);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        for (const char* s : {"CREATE TABLE TQS_SDF_Name (ID INTEGER, SDFName TEXT)",
                              "CREATE TABLE TQS_Indicator_Scales (FK_Indicator INTEGER, FK_SDFName INTEGER)",
                              "INSERT INTO TQS_SDF_Name VALUES (17, 'Standard.SKA'), (18, 'Special.skl')",
                              "INSERT INTO TQS_Indicator_Scales VALUES (1, 17), (2, 18)"})
            ASSERT_TRUE(q.exec(s)) << s;
    }
    QSqlDatabase::removeDatabase("scales");
    CDataSource source;
    ASSERT_EQ(S_OK, source.OpenFromInitializationString("Provider=SQLite;Data Source=" + file));
    CSession session;
    ASSERT_EQ(S_OK, session.Open(source));

    CTqsData d;
    d.AddDevice(nullptr);
    d.AddDevice(nullptr);
    EXPECT_TRUE(d.ApplyDefaultScaleDefinition(nullptr).isEmpty());
    struct Case
    {
        int indicator;
        const char* name;
        int id;
    };
    // The .SKA ending is cut off and the id kept, a .skl name stays whole with id -1, and an
    // indicator without a row gives an empty name and -1.
    for (const Case& c : {Case{1, "Standard", 17}, Case{2, "Special.skl", -1}, Case{3, "", -1}})
    {
        d.m_DeviceData.IndicatorId = c.indicator;
        EXPECT_EQ(c.name, d.ApplyDefaultScaleDefinition(&session));
        for (const DeviceEntry& e : d.m_Devices)
        {
            EXPECT_EQ(c.name, e.Scale.ScaleDefinitionFile);
            EXPECT_EQ(c.id, e.Scale.ScaleDefinitionId);
        }
    }
    session.Close();
}
} // namespace

/*
 * Builds the sample order, the expected variable maps and the database that the report tests run
 * on. SetSampleDocument fills an order and takes its calculation from SetSampleCalculation; its
 * catalogue ids point to rows of kCatalogue, which TqsReportDb::SetUp executes before it opens the
 * program and substance databases. ReadGolden loads expected values and has ProtocolDate write out
 * the date placeholders, and KnownVariableNames derives its names from one of those maps. Ids and
 * numbers recur in the sample, the catalogue and the golden maps, so a change in one place means
 * checking the others.
 */
#include "TqsReportFixture.h"

#include "LanguageLocale.h"
#include "Registry.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>

using Platform::CRegistry;
using Platform::RegHive;

namespace TqsReportFixture
{
namespace
{
// SetUp stores the database folder under this key as "Path" before it opens either database.
const char* const kRegistryKey = "SOFTWARE\\TERVAN\\TQS32-Core";

// Catalogues with German and English descriptions, output signals with and without a current
// output, and the substance database's tables the program looks for.
const char* const kCatalogue[] = {
    "CREATE TABLE [Mas_Language] ([Id] INTEGER, [Description] VARCHAR(10))",
    "INSERT INTO [Mas_Language] VALUES (1, 'DE'), (2, 'EN')",
    "CREATE TABLE [TQS_Type] ([TQS_ID] INTEGER, [FK_Description] INTEGER, [FK_Language] INTEGER)",
    "INSERT INTO [TQS_Type] VALUES (7, 100, 1), (7, 101, 2)",
    "CREATE TABLE [Mas_Type] ([Id] INTEGER, [Description] VARCHAR(80))",
    "INSERT INTO [Mas_Type] VALUES (100, 'Schwebekörper-Durchflussmesser'), (101, 'Variable-area flow meter')",
    "CREATE TABLE [TQS_Cone] ([TQS_ID] INTEGER, [FK_Description] INTEGER, [FK_Language] INTEGER)",
    "INSERT INTO [TQS_Cone] VALUES (3, 110, 1), (3, 111, 2)",
    "CREATE TABLE [Mas_Cone] ([Id] INTEGER, [Description] VARCHAR(80))",
    "INSERT INTO [Mas_Cone] VALUES (110, 'Konus K3'), (111, 'Cone K3')",
    "CREATE TABLE [TQS_Float] ([TQS_ID] INTEGER, [FK_Description] INTEGER, [FK_Language] INTEGER)",
    "INSERT INTO [TQS_Float] VALUES (4, 120, 1), (4, 121, 2)",
    "CREATE TABLE [Mas_Float] ([Id] INTEGER, [Description] VARCHAR(80))",
    "INSERT INTO [Mas_Float] VALUES (120, 'Kugelschwimmer'), (121, 'Ball float')",
    "CREATE TABLE [TQS_FloatMaterial] ([TQS_ID] INTEGER, [FK_Description] INTEGER, [FK_Language] INTEGER)",
    "INSERT INTO [TQS_FloatMaterial] VALUES (5, 130, 1), (5, 131, 2)",
    "CREATE TABLE [Mas_FloatMaterial] ([Id] INTEGER, [Description] VARCHAR(80))",
    "INSERT INTO [Mas_FloatMaterial] VALUES (130, 'Edelstahl'), (131, 'Stainless steel')",
    "CREATE TABLE [TQS_Pipesize] ([TQS_ID] INTEGER, [FK_Description] INTEGER, [FK_Language] INTEGER)",
    "CREATE TABLE [Mas_Pipesize] ([Id] INTEGER, [Description] VARCHAR(80))",
    ("CREATE TABLE [TQS_ElectricOutputSignal_Extra_Data] ([TQS_ID] INTEGER, [TQS_EOS_TYPE] INTEGER, "
     "[mA_Min] DOUBLE, [mA_Max] DOUBLE)"),
    "INSERT INTO [TQS_ElectricOutputSignal_Extra_Data] VALUES (1, 0, 4, 20), (2, 0, 0, 0)",
    "CREATE TABLE [Key_MDB_Master] ([ID] INTEGER)",
    "CREATE TABLE [Key_MDB_Factor_UTemperature] ([ID] INTEGER)",
    ("CREATE TABLE [Key_MDB_Factor_UFlowRate] ([ID] INTEGER, [Reference] VARCHAR(50), [Factor_UFlowRate] DOUBLE, "
     "[a] DOUBLE, [FlowType] VARCHAR(2), [IsNormVolume] INTEGER, [TavorDX] INTEGER, [TavorB] INTEGER)"),
    ("INSERT INTO [Key_MDB_Factor_UFlowRate] VALUES (31, '0 °C, 1.013 bar', 1000, 0, 'V', -1, 121, 121), "
     "(2, '', 1, 0, 'V', 0, 138, 138), (7, '', 1000, 0, 'V', 0, 19, 19)"),
};

PhysicalValue Value(double value, const char* unit)
{
    PhysicalValue v;
    v.Value = value;
    v.NormValue = value;
    v.UnitName = QString::fromUtf8(unit);
    return v;
}

// All six parameters are doubles, so the compiler accepts swapped arguments. The order is flow and
// reference flow, delta, output current, then the two alpha values.
ResultRow Row(double flow, double reference, double delta, double mA, double alpha, double referenceAlpha)
{
    ResultRow row;
    row.FlowSubstance = flow;
    row.FlowReference = reference;
    row.Delta = delta;
    row.OutputMa = mA;
    row.AlphaSubstance = alpha;
    row.AlphaReference = referenceAlpha;
    return row;
}
} // namespace

// Month names come from fixed tables and the numbers from QString::number, so no locale takes
// part. 2 March 2026 gives "2. März 2026" for "de" and "2 March 2026" for every other language
// string, since only "de" is tested for.
QString ProtocolDate(const QDate& date, const QString& language)
{
    static const char* const german[] = {"Januar", "Februar", "März", "April", "Mai", "Juni",
                                         "Juli", "August", "September", "Oktober", "November", "Dezember"};
    static const char* const english[] = {"January", "February", "March",     "April",   "May",      "June",
                                          "July",    "August",   "September", "October", "November", "December"};
    const bool inGerman = language == QLatin1String("de");
    // The date must be valid: month() runs from 1 to 12 for a valid date and is 0 for an invalid
    // one, which would index before the table.
    const QString month = QString::fromUtf8((inGerman ? german : english)[date.month() - 1]);
    return (inGerman ? QStringLiteral("%1. %2 %3") : QStringLiteral("%1 %2 %3"))
        .arg(QString::number(date.day()), month, QString::number(date.year()));
}

// The file is opened without text mode and split at line feeds, so a carriage return would stay at
// the end of a value. A name that occurs twice keeps its last value, because insert replaces the
// earlier one.
VariableMap ReadGolden(const QString& name)
{
    VariableMap map;
    QFile file(QStringLiteral(MIRENTOL_TQSREPORT_GOLDEN_DIR "/") + name + QStringLiteral(".txt"));
    if (!file.open(QIODevice::ReadOnly))
    {
        // ADD_FAILURE marks the test as failed but does not stop it, which a function with a
        // return value needs; the caller goes on with an empty map.
        ADD_FAILURE() << "golden map missing: " << qPrintable(file.fileName());
        return map;
    }
    static const QRegularExpression date(QStringLiteral("\\{date:(\\d{4}-\\d{2}-\\d{2})\\}"));
    // The part after the last underscore picks the date language: "document_de" gives "de".
    const QString language = name.section(QLatin1Char('_'), -1);
    for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n')))
    {
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        // Only the first equals sign separates, so a value may contain more of them: "A=b=c" gives
        // the name "A" and the value "b=c".
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        QString value = line.mid(equals + 1);
        // The search text is the two characters backslash and n as they stand in the file, not a
        // line feed, which would already have split the line.
        value.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
        value.replace(QStringLiteral("{today}"), ProtocolDate(QDate::currentDate(), language));
        // Only the first date placeholder is matched. The replace below changes each exact repeat
        // of it, but a second, different date in the same value stays as it is.
        const QRegularExpressionMatch match = date.match(value);
        if (match.hasMatch())
            value.replace(match.captured(0),
                          ProtocolDate(QDate::fromString(match.captured(1), Qt::ISODate), language));
        map.insert(line.left(equals), value);
    }
    return map;
}

// Trailing row numbers are cut off and the set merges what is left: "FlowTable.SKA2SKT.1" becomes
// "FlowTable.SKA2SKT", and rows 1, 2 and 3 of one column end up as a single name. A variable that
// does not occur in "document_de" has to be added to the list by hand.
QSet<QString> KnownVariableNames()
{
    // The sample's golden maps, and what only other documents set.
    QStringList names = ReadGolden(QStringLiteral("document_de")).keys();
    names << QStringList{"NORM_FLOW_REFERENCE", "SUB_DENS_REF", "REF_DENS_REF", "SUB_FLOW_REF", "REF_FLOW_REF",
                         "SUB_COMP_FACTOR_TXT", "SUB_COMP_FACTOR_SEP", "SUB_COMP_FACTOR", "REF_COMP_FACTOR_TXT",
                         "REF_COMP_FACTOR_SEP", "REF_COMP_FACTOR", "WARNING_CAPTION", "ERROR_MSG", "WARNING_MSG",
                         "FlowTable.SKA2SKT.1", "FlowTable.SubstanceFlow2.1", "FlowTable.ReferenceFlow2.1"};
    static const QRegularExpression row(QStringLiteral("\\.\\d+$"));
    QSet<QString> known;
    // The loop variable is a copy on purpose, since remove changes the string in place.
    for (QString name : std::as_const(names))
        known.insert(name.remove(row));
    return known;
}

void SetSampleCalculation(CalculationData& c)
{
    // Reset comes first so that a calculation used before does not keep values this function
    // leaves unset.
    c.Reset();
    c.Name = QStringLiteral("Umrechnung 1");
    c.Version = QStringLiteral("3.2.0.1");
    c.CoreVersion = QStringLiteral("2.0.4");
    c.DbVersion = QStringLiteral("17");
    c.SubstDbVersion = QStringLiteral("5.1");
    for (int i = 0; i < 2; ++i)
    {
        SubstanceData& s = c.Substance[i];
        s.Name = QStringLiteral("Wasser / Water");
        s.Aggregate = AGGREGATE_LIQUID;
        s.Temperature = Value(20.0, "°C");
        // The two sides differ in pressure and its reference (1.5 bar gauge against 1.0 bar
        // absolute) and in viscosity, so swapping substance and reference changes the output even
        // though both are water.
        s.Pressure = Value(i == 0 ? 1.5 : 1.0, "bar");
        s.PressureReference = i == 0 ? PRESSURE_GAUGE : PRESSURE_ABSOLUTE;
        s.Density = Value(0.998, "kg/l");
        s.DensityReference = 2;
        s.Viscosity = Value(i == 0 ? 1.002 : 1.0, "mPa s");
        c.Flow[i].MaxFlow = Value(100.25, "l/h");
        c.Flow[i].MaxFlow.UnitIndex = 2;
        c.Flow[i].MaxFlow.ConversionFactor = 1.0;
        c.Flow[i].FlowType = 2;
        c.Flow[i].VolumeReference = 2;
    }
    // Formula and concentration are set for the first substance only; the reference keeps what
    // Reset left there.
    c.Substance[0].Formula = QStringLiteral("H2O");
    c.Substance[0].Concentration = 50.0;
    c.Results.Ruppel[0] = 123.456789;
    c.Results.Ruppel[1] = 98.7654321;
    c.Results.AlphaM[0] = 0.0123456;
    c.Results.AlphaM[1] = 0.0234567;
    c.Results.PressureDrop = 12.345678;
    c.Results.WasTemperatureCorrectionApplied = 1;
    // The currents follow 4 + 16 * flow / 100.25, rounded: a flow of 1.5 gives 4.24 mA, 10 gives
    // 5.6 mA and the maximum of 100.25 gives 20 mA. This fits the 4 to 20 mA output signal of the
    // sample order, so change flows, MaxFlow and currents together.
    c.Results.ResultData = {Row(1.5, 1.4999, 0.1, 4.24, 0.1, 0.10001), Row(10.0, 9.99, 1.5, 5.6, 0.2, 0.2),
                            Row(100.25, 100.2, 10.0, 20.0, 0.3333333, 0.3)};
}

void SetSampleDocument(CTqsData& data)
{
    data.Reset(true);
    data.m_UserName = QStringLiteral("carl");
    data.m_Commission.PaNo = QStringLiteral("123450");
    data.m_Commission.VkNo = QStringLiteral("300400");
    data.m_Commission.PositionNo = 10;
    data.m_Commission.Revision = 2;
    data.m_Commission.Remarks = QStringLiteral("Eilauftrag");
    DeviceData& d = data.m_DeviceData;
    d.DeviceName = QStringLiteral("V12345");
    // This id and those for cone, float and float material are TQS_ID values in kCatalogue. Each
    // leads through a language row to a text: type 7 with language 1 (DE) gives description 100,
    // "Schwebekörper-Durchflussmesser", and with language 2 (EN) 101, "Variable-area flow meter".
    d.DeviceTypeId = 7;
    d.ConeSizeName = QStringLiteral("DN 25");
    d.ConeId = 3;
    d.FloatId = 4;
    d.DampingType = 1;
    d.FloatMaterialId = 5;
    // Signal 1 is the catalogue row with 4 and 20 mA; signal 2 has 0 for both limits.
    d.OutputSignalId = 1;
    d.FloatDensity = 7.9;
    d.FloatDiameter = 24.5;
    d.FloatMass = 12.25;
    d.AlphaRuTable = QStringLiteral("RU-7");
    d.UseStandardData = 0;
    d.DeviceDataId = 12;
    // Two revisions are added to go with Revision = 2 above.
    data.AddRevision(QStringLiteral("anna"), RevisionDate(QDate(2026, 3, 2), QTime(10, 0)), QStringLiteral("3.2"));
    data.AddRevision(QStringLiteral("bernd"), RevisionDate(QDate(2026, 5, 4), QTime(11, 0)), QStringLiteral("3.2"));
    CalculationData calculation;
    SetSampleCalculation(calculation);
    data.m_CurrentCalculation = data.AddCalculation(&calculation);
    DeviceEntry device;
    device.TagNo = QStringLiteral("FT-101");
    device.LifetimeSerialNo = QStringLiteral("LS-0042");
    device.Transmitter.SetString(QStringLiteral("TavorDX.Device.SerialNo"), QStringLiteral("X"));
    // The linearisation has gaps on purpose of variety: point 01 exists under both prefixes with
    // different currents (5.700 and 5.800), point 02 has only an SKT value and point 03 only a
    // current.
    device.Transmitter.SetString(QStringLiteral("TavorDX.Linearization.I_00"), QStringLiteral("4.100"));
    device.Transmitter.SetString(QStringLiteral("TavorDX.Linearization.I_01"), QStringLiteral("5.700"));
    device.Transmitter.SetString(QStringLiteral("TEMP.Linearization.I_01"), QStringLiteral("5.800"));
    device.Transmitter.SetString(QStringLiteral("TavorDX.Linearization.I_03"), QStringLiteral("20.000"));
    device.Transmitter.SetString(QStringLiteral("TavorDX.Linearization.SKT_02"), QStringLiteral("87.5"));
    // Index 0 goes with the one calculation added above, and FlowValues repeats the flows of its
    // three result rows, each paired with the SKT value at the same position.
    device.Scale.ScaleData[0].CalculationIdx = 0;
    device.Scale.ScaleData[0].FlowValues = {1.5, 10.0, 100.25};
    device.Scale.ScaleData[0].SktValues = {10.0, 55.5, 100.0};
    device.Scale.Variables.insert(QStringLiteral("_RP1_SKT_"), QStringLiteral("0"));
    device.Scale.Variables.insert(QStringLiteral("_RP2_SKT_"), QStringLiteral("2"));
    data.m_CurrentDevice = data.AddDevice(&device);
}

// German is both the default and the current language after construction; a test that needs
// another one has to switch it through App().
CTestApp::CTestApp() : m_app(QStringLiteral("TqsReportTests"))
{
    m_app.SetResourceBaseName(QStringLiteral("TqsReportTests"));
    m_app.SetDefaultLanguage(QStringLiteral("de"));
    m_app.SetLanguageDllVersionParts(0);
    m_app.SetLanguage(QStringLiteral("de"));
}
} // namespace TqsReportFixture

// The order matters: tables first, then the data link and the registry path, and only then the two
// Open calls. An ASSERT that fails leaves SetUp at once, and googletest then skips the test body
// but still calls TearDown.
void TqsReportDb::SetUp()
{
    DbTestFixture::SetUp();
    // A skip or fatal failure in the base SetUp only returns from that function, so it has to be
    // checked here before the database is used.
    if (IsSkipped() || HasFatalFailure())
        return;
    m_app = std::make_unique<TqsReportFixture::CTestApp>();
    // Statements run in array order, so each CREATE TABLE must stand before the INSERT that fills
    // its table.
    for (const char* sql : TqsReportFixture::kCatalogue)
        ASSERT_TRUE(Exec(QString::fromUtf8(sql)));
    const QString folder = Folder() + QStringLiteral("/Datenbank");
    QDir().mkpath(folder);
    Database().WriteDataLink(folder + QStringLiteral("/TQS32DB.udl"));
    // The stored path ends with a slash, which folder itself does not have.
    ASSERT_TRUE(CRegistry::WriteString(RegHive::LocalMachine, TqsReportFixture::kRegistryKey, "Path", folder + QLatin1Char('/')));
    ASSERT_EQ(m_programDb.Open(1), S_OK) << m_programDb.GetErrorText().toStdString();
    ASSERT_EQ(m_substanceDb.Open(1), S_OK) << m_substanceDb.GetErrorText().toStdString();
}

// Runs even when SetUp stopped halfway, so the databases may never have been opened and m_app may
// still be null, which reset accepts. Both databases are closed before the base fixture is torn
// down.
void TqsReportDb::TearDown()
{
    m_substanceDb.Close();
    m_programDb.Close();
    CRegistry::DeleteKey(RegHive::LocalMachine, "SOFTWARE\\Tervan");
    m_app.reset();
    DbTestFixture::TearDown();
}

// The statements the programs run on the default databases, in the form the data-access layer
// hands to SQLite (Jet brackets as double quotes, TRUE/FALSE as -1/0), answer with rows.
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>

namespace
{
// The macro must expand to a string literal, since QStringLiteral needs one at compile time. The
// path is used without a closing slash, which is added where the file name is joined on.
const QString kDatabaseDir = QStringLiteral(MIRENTOL_DATA_BIN_DIR);

// One statement with the number of rows it may return. The members are plain pointers to literals,
// so copying an entry into a test parameter is cheap and leaves nothing to free.
struct Statement
{
    // File name inside kDatabaseDir. The ending is .mdb, but the test opens the file with the
    // SQLite driver, so it has to be in SQLite's format.
    const char* database;
    // Also used for the connection name and the test name. It need not be unique: "revision" and
    // "device families" each occur twice, for different databases.
    const char* reader;  // who runs it
    // Some statements put text values in double quotes, as in "Language"="de". SQLite first looks
    // for a column of that name and, finding none, takes the word as a string. The reverse also
    // happens: a misspelt column in double quotes without its table in front raises no error but
    // turns into a string, and the condition then matches nothing. The lower row limit is what
    // reveals such a mistake.
    const char* sql;
    // At least 1 in every entry, so a statement that runs without an error but finds nothing still
    // fails.
    int minRows;
    // Equal to minRows where the exact count is known, such as 12 and 12 for the device families.
    // An exact count also notices a lost join condition, which multiplies the rows. Entries with
    // an open end let the table grow.
    int maxRows;  // -1: no upper bound
};

constexpr int kAny = -1;  // no upper bound

// The keys in the conditions, such as TypeId=4 with ConeId=20, have to exist in the default
// databases, so a change of the data can break an entry whose SQL is untouched. Jet's wildcard *
// is written as %, as in 'VX70-%TL', and a set switch is compared with -1. Spellings such as
// TQS_Float_Extra_Data and TQS_FLOAT_EXTRA_DATA name the same table, because SQLite ignores case
// in names. A new entry in the middle shifts the index, and with it the test name, of those after
// it.
const Statement kStatements[] = {
    // calculation server: the cache queries
    {"TQS32DB.mdb", "device data cache",
     "SELECT DISTINCT TQS_DEVICE_DATA.Id, TQS_DEVICE_DATA.Standard, TQS_DEVICE_DATA.Liquid, TQS_DEVICE_DATA.DeviceFamily, "
     "TQS_DEVICE_DATA.V_Number, TQS_DEVICE_DATA.ConeId, TQS_DEVICE_DATA.StandardVF, TQS_DEVICE_DATA.FloatId, "
     "TQS_DEVICE_DATA.FloatMaterialId, TQS_FLOAT_DATA.FloatDiameter, TQS_FLOAT_DATA.FloatMass, TQS_FLOAT_DATA.FloatDensity, "
     "TQS_DEVICE_DATA.PressureDrop, TQS_DEVICE_DATA.MinPressure, TQS_DEVICE_DATA.DampRequired, TQS_DEVICE_DATA.ARU_Table, "
     "TQS_DEVICE_DATA.D_Max_Max_Percent, TQS_DEVICE_DATA.D_Max_Max, TQS_DEVICE_DATA.D_Max_Min_Percent, "
     "TQS_DEVICE_DATA.D_Max_Min, TQS_DEVICE_DATA.D_Min_Percent, TQS_DEVICE_DATA.D_Min, TQS_DEVICE_DATA.Ru_Min, "
     "TQS_DEVICE_DATA.Ru_Max, TQS_DEVICE_DATA.Prefer, TQS_FLOAT_DATA.IsHorizontal, TQS_Type_Extra_Data.BrisaGL_min, "
     "TQS_Type_Extra_Data.BrisaGL_max, TQS_DEVICE_DATA.BrisaGlassLengthOffset, TQS_DEVICE_DATA.FlowUnit "
     "FROM TQS_DEVICE_DATA, TQS_FLOAT_DATA, TQS_Type_Extra_Data WHERE 1 "
     "AND TQS_FLOAT_DATA.Float=TQS_DEVICE_DATA.FloatId AND TQS_FLOAT_DATA.FloatMaterial=TQS_DEVICE_DATA.FloatMaterialId "
     "AND TQS_Type_Extra_Data.Id=TQS_DEVICE_DATA.BrisaGlassLengthId ORDER BY TQS_DEVICE_DATA.Liquid, "
     "TQS_DEVICE_DATA.Prefer DESC, TQS_DEVICE_DATA.StandardVF, TQS_DEVICE_DATA.V_Number, TQS_DEVICE_DATA.ConeId, "
     "TQS_DEVICE_DATA.FloatId, TQS_DEVICE_DATA.FloatMaterialId",
     400, kAny},
    {"TQS32DB.mdb", "alpha-Ruppel table list", "SELECT TableName, Description FROM TQS_ARU_TABLES", 10, kAny},
    {"TQS32DB.mdb", "device families",
     "SELECT \"TQS_DEVICE_FAMILIES\".\"DeviceFamily\", \"TQS_DEVICE_FAMILIES\".\"VNumberMask\", "
     "\"TQS_DEVICE_FAMILIES\".\"Output\", \"TQS_DEVICE_FAMILIES\".\"FK_Type\" FROM \"TQS_DEVICE_FAMILIES\" "
     "ORDER BY \"TQS_DEVICE_FAMILIES\".\"SortOrder\"",
     12, 12},
    {"TQS32DB.mdb", "temperature correction",
     "SELECT TQS_TEMPERATURE_CORRECTION.TemperatureCorrectionTypeId, TQS_TEMPERATURE_CORRECTION.Delta, "
     "TQS_TEMPERATURE_CORRECTION.CorrectionFactor FROM TQS_TEMPERATURE_CORRECTION WHERE 1 "
     "ORDER BY TemperatureCorrectionTypeId, Delta",
     50, kAny},
    {"TQS32DB.mdb", "glass length",
     "SELECT DeviceFamily, IsLiquid, ConeId, FloatId, mm, DELTA, Q FROM TQS_BrisaGlassLength WHERE 1=1 "
     "ORDER BY DeviceFamily, IsLiquid, ConeId, FloatId, DELTA",
     100, kAny},
    {"TQS32DB.mdb", "alpha-Ruppel table", "SELECT * FROM ARU_S140 ORDER BY Delta", 10, kAny},
    {"TQS32DB.mdb", "revision", "SELECT Revision FROM TQS_REVISIONS ORDER BY RevisionDate DESC, Revision DESC", 1, kAny},
    {"TQS32DB.mdb", "material correction type", "SELECT * FROM TQS_FloatMaterial_Extra_Data WHERE FloatMaterialId=3", 1, 1},
    {"TQS32DB.mdb", "float correction switch", "SELECT * FROM TQS_Float_Extra_Data WHERE TQS_ID=10", 1, 1},
    // temperature and pressure range of a VX70 device with a PTFE float (the material row wins)
    {"TQS32DB.mdb", "temperature and pressure range",
     "SELECT DISTINCT FK_PipeSize, FK_FloatMaterial, T_MinMin, T_MinMax, T_MaxMin, T_MaxMax, P_MaxMin, P_MaxMax "
     "FROM TQS_DEVICE_VARIANTS, TQS_Type_TP_Range WHERE TQS_DEVICE_VARIANTS.DeviceDataId = "
     "(SELECT MIN(Id) FROM TQS_DEVICE_DATA WHERE V_Number LIKE 'VX70-%TL') AND TQS_DEVICE_VARIANTS.TypeId=4 "
     "AND TQS_Type_TP_Range.FK_Type=TQS_DEVICE_VARIANTS.TypeId AND ("
     "(FK_PipeSize=ConeSizeId AND FK_FloatMaterial=FloatMaterialId) OR (FK_PipeSize=ConeSizeId AND FK_FloatMaterial=0) "
     "OR (FK_PipeSize=0 AND FK_FloatMaterial=FloatMaterialId) OR (FK_PipeSize=0 AND FK_FloatMaterial=0)) "
     "ORDER BY FK_PipeSize DESC, FK_FloatMaterial DESC",
     2, kAny},
    {"TQS32DB.mdb", "cone name",
     "SELECT \"Mas_Cone\".\"Description\" FROM \"Mas_Cone\", \"Mas_Language\", \"TQS_Cone\" WHERE "
     "\"Mas_Cone\".\"ID\"=\"TQS_Cone\".\"FK_Description\" AND \"TQS_Cone\".\"FK_Language\"=\"Mas_Language\".\"ID\" AND "
     "\"Mas_Language\".\"Description\"='DE' AND \"TQS_Cone\".\"TQS_ID\"=20",
     1, 1},
    {"TQS32DB.mdb", "float material by name",
     "SELECT TQS_FloatMaterial.TQS_ID, Mas_Language.Description FROM Mas_FloatMaterial, TQS_FloatMaterial, Mas_Language "
     "WHERE Mas_FloatMaterial.ID=TQS_FloatMaterial.FK_Description AND TQS_FloatMaterial.FK_Language=Mas_Language.ID AND "
     "Mas_FloatMaterial.Description LIKE 'Hastelloy%'",
     3, 3},
    {"TQS32DB.mdb", "pipe size of a float",
     "SELECT \"TQS_Pipesize_Float\".\"FK_Pipesize\" FROM \"TQS_Pipesize_Float\" WHERE \"TQS_Pipesize_Float\".\"FK_Float\"=12",
     1, 1},
    // program database object
    {"TQS32DB.mdb", "output-signal type",
     "SELECT TQS_ElectricOutputSignal_Extra_Data.TQS_EOS_TYPE FROM TQS_ElectricOutputSignal_Extra_Data "
     "WHERE TQS_ElectricOutputSignal_Extra_Data.TQS_ID=2",
     1, 1},
    {"TQS32DB.mdb", "allowed unit",
     "SELECT * FROM \"TQS_ElectricOutputSignal_FlowUnits\" WHERE \"TQS_EOS_TYPE\"=1 AND \"UnitId\"=57", 1, 1},
    {"TQS32DB.mdb", "translation",
     " SELECT DISTINCT  TQS_Pipesize.TQS_ID, Mas_Pipesize_DPX.Description FROM TQS_Pipesize, Mas_Pipesize_DPX, "
     "Mas_Language WHERE TQS_Pipesize.TQS_ID=4 AND  Mas_Pipesize_DPX.Id=TQS_Pipesize.FK_Description AND  "
     "TQS_Pipesize.FK_Language=Mas_Language.Id AND  Mas_Language.Description='EN'",
     1, 1},
    {"TQS32DB.mdb", "device family of a V-number",
     "SELECT \"TQS_DEVICE_FAMILIES\".\"DeviceFamily\" FROM \"TQS_DEVICE_FAMILIES\" WHERE "
     "\"TQS_DEVICE_FAMILIES\".\"VNumberMask\" LIKE \"QR5%\"",
     6, 6},
    // device page of the calibration program
    {"TQS32DB.mdb", "device types",
     " SELECT TQS_Type_Extra_Data.Id, Mas_Type.Description , TQS_Type_Extra_Data.Picture "
     "FROM TQS_Type_Extra_Data, TQS_Type, Mas_Type, Mas_Language WHERE Mas_Language.Description='DE' AND "
     "TQS_Type.FK_Language = Mas_Language.ID AND TQS_Type.FK_Description = Mas_Type.ID AND "
     "TQS_Type_Extra_Data.Id = TQS_Type.TQS_ID AND TQS_Type_Extra_Data.GUI = -1 ORDER BY TQS_Type_Extra_Data.SortOrder",
     7, 7},
    {"TQS32DB.mdb", "whole indicator catalogue",
     "SELECT DISTINCT \"TQS_Indicator\".TQS_ID, \"Mas_Indicator\".Description FROM \"TQS_Indicator\", \"Mas_Indicator\", "
     "Mas_Language , \"TQS_Indicator_Extra_Data\" WHERE \"TQS_Indicator_Extra_Data\".TQS_ID=\"TQS_Indicator\".TQS_ID AND "
     "\"Mas_Indicator\".Id=\"TQS_Indicator\".FK_Description AND \"TQS_Indicator\".FK_Language=Mas_Language.Id AND "
     "Mas_Language.Description='FR' ORDER BY \"TQS_Indicator_Extra_Data\".\"SortOrder\"",
     7, 7},
    {"TQS32DB.mdb", "cone sizes of a type",
     " SELECT DISTINCT TQS_Pipesize.TQS_ID, Mas_Pipesize.Description FROM TQS_Pipesize, Mas_Pipesize, "
     "TQS_DEVICE_VARIANTS, Mas_Language WHERE TQS_DEVICE_VARIANTS.IsLiquid=-1 AND Mas_Pipesize.Id=TQS_Pipesize.FK_Description "
     "AND TQS_Pipesize.FK_Language=Mas_Language.Id AND Mas_Language.Description='DE' AND TQS_DEVICE_VARIANTS.TypeId=4 "
     "AND TQS_Pipesize.TQS_ID=TQS_DEVICE_VARIANTS.ConeSizeId ",
     5, 5},
    {"TQS32DB.mdb", "cones with special cones first",
     "SELECT DISTINCT TQS_Cone.TQS_ID, Mas_Cone.Description, TQS_DEVICE_DATA.SpecialCone FROM TQS_Cone, Mas_Cone, "
     "TQS_DEVICE_VARIANTS, Mas_Language, TQS_DEVICE_DATA WHERE 1 AND TQS_DEVICE_VARIANTS.IsLiquid=-1 AND "
     "TQS_DEVICE_DATA.Id=TQS_DEVICE_VARIANTS.DeviceDataId AND Mas_Cone.Id=TQS_Cone.FK_Description AND "
     "TQS_Cone.FK_Language=Mas_Language.Id AND Mas_Language.Description='DE'AND \"TQS_DEVICE_VARIANTS\".\"TypeId\"=4 "
     "AND \"TQS_DEVICE_VARIANTS\".\"ConeSizeId\"=4 AND \"TQS_Cone\".\"TQS_ID\"=\"TQS_DEVICE_VARIANTS\".\"ConeId\" "
     "ORDER BY TQS_DEVICE_DATA.SpecialCone DESC, TQS_Cone.TQS_ID ASC ",
     2, 2},
    {"TQS32DB.mdb", "variant lookup",
     " SELECT TypeId, ConeSizeId, ConeId, FloatId, FloatMaterialId, IndicatorId, EosId, DeviceDataId, TenPercent "
     "FROM TQS_DEVICE_VARIANTS WHERE IsLiquid=-1 AND  TypeId=4 AND ConeSizeId=4 AND ConeId=20 AND FloatId=10 "
     "AND FloatMaterialId=1 AND IndicatorId=4 AND EosId=2 ",
     1, 1},
    {"TQS32DB.mdb", "float data",
     "SELECT * FROM TQS_FLOAT_DATA WHERE TQS_FLOAT_DATA.\"Float\"=20 AND TQS_FLOAT_DATA.\"FloatMaterial\"=1", 1, 1},
    {"TQS32DB.mdb", "float extra data",
     "SELECT TQS_FLOAT_EXTRA_DATA.* FROM TQS_FLOAT_EXTRA_DATA WHERE TQS_FLOAT_EXTRA_DATA.TQS_ID=3", 1, 1},
    {"TQS32DB.mdb", "scale definition of an indicator",
     "SELECT TQS_SDF_Name.SDFName, TQS_SDF_Name.ID FROM TQS_SDF_Name INNER JOIN TQS_Indicator_Scales ON "
     "TQS_SDF_Name.ID = TQS_Indicator_Scales.FK_SDFName WHERE FK_Indicator=3",
     2, 2},
    {"TQS32DB.mdb", "flow ranges of a type",
     "SELECT DISTINCT TQS_DEVICE_VARIANTS.ConeSizeId, TQS_DEVICE_VARIANTS.ConeId, TQS_DEVICE_VARIANTS.FloatMaterialId, "
     "TQS_DEVICE_VARIANTS.DeviceDataId, TQS_DEVICE_DATA.Q_Max_Max, TQS_DEVICE_DATA.Q_Min, TQS_DEVICE_DATA.FlowUnit, "
     "TQS_DEVICE_VARIANTS.FloatId, TQS_DEVICE_DATA.Prefer FROM TQS_DEVICE_VARIANTS, TQS_DEVICE_DATA WHERE "
     "TQS_DEVICE_DATA.Id = TQS_DEVICE_VARIANTS.DeviceDataId AND TQS_DEVICE_DATA.Liquid = 0 AND "
     "TQS_DEVICE_VARIANTS.TypeId = 1 ORDER BY TQS_DEVICE_VARIANTS.FloatMaterialId, TQS_DEVICE_VARIANTS.ConeSizeId, "
     "TQS_DEVICE_DATA.Prefer DESC, TQS_DEVICE_DATA.Q_Max_Max",
     36, kAny},
    {"TQS32DB.mdb", "mA output", "SELECT mA_Min, mA_Max FROM TQS_ElectricOutputSignal_Extra_Data WHERE TQS_ID=6", 1, 1},
    {"TQS32DB.mdb", "scale divisions",
     "SELECT TQS_Type_Extra_Data.MaxScaleDivisions FROM TQS_Type_Extra_Data WHERE TQS_Type_Extra_Data.Id=4", 1, 1},
    // transmitter plug-ins
    {"TQS32DB.mdb", "TavorDX device types",
     "SELECT TQS_Type.TQS_ID, Mas_Type.Description FROM ((TQS_Type INNER JOIN TQS_Type_Extra_Data ON "
     "TQS_Type.TQS_ID = TQS_Type_Extra_Data.Id) INNER JOIN Mas_Language ON TQS_Type.FK_Language = Mas_Language.ID) "
     "INNER JOIN Mas_Type ON TQS_Type.FK_Description = Mas_Type.ID WHERE (((Mas_Language.Description)=\"EN\") AND "
     "((TQS_Type_Extra_Data.\"TavorDX\")=-1))",
     2, kAny},
    {"TQS32DB.mdb", "Lumo float materials",
     "SELECT TQS_FloatMaterial.TQS_ID, Mas_FloatMaterial.Description FROM ((Mas_Language INNER JOIN TQS_FloatMaterial ON "
     "Mas_Language.ID = TQS_FloatMaterial.FK_Language) INNER JOIN TQS_FloatMaterial_Extra_Data ON "
     "TQS_FloatMaterial.TQS_ID = TQS_FloatMaterial_Extra_Data.FloatMaterialId) INNER JOIN Mas_FloatMaterial ON "
     "TQS_FloatMaterial.FK_Description = Mas_FloatMaterial.ID WHERE (((Mas_Language.Description)=\"DE\") AND "
     "((TQS_FloatMaterial_Extra_Data.\"Lumo\")=-1))",
     2, kAny},
    {"TQS32DB.mdb", "catalogue code of a special entry",
     "SELECT * FROM \"TQS_Cone_Extra_Data\" WHERE \"TQS_Cone_Extra_Data\".\"TQS_ID\"=65533 AND M2Special = -1", 1, 1},
    {"TQS32DB.mdb", "TavorB variant code",
     "SELECT \"TQS_DEVICE_VARIANTS\".\"TavorIICode\" FROM \"TQS_DEVICE_VARIANTS\" WHERE (\"TQS_DEVICE_VARIANTS\".\"TypeId\"=4) "
     "AND (\"TQS_DEVICE_VARIANTS\".\"IndicatorId\"=4) AND (\"TQS_DEVICE_VARIANTS\".\"ConeSizeId\"=5) AND "
     "(\"TQS_DEVICE_VARIANTS\".\"ConeId\"=21) AND (\"TQS_DEVICE_VARIANTS\".\"FloatId\"=11) AND "
     "(\"TQS_DEVICE_VARIANTS\".\"FloatMaterialId\"=1) AND (\"TQS_DEVICE_VARIANTS\".\"TavorIICode\"<>'')",
     1, kAny},
    {"TQS32DB.mdb", "type code",
     "SELECT Mas_Type.Description FROM Mas_Type, Mas_Language, TQS_Type WHERE 1 AND TQS_Type.TQS_ID=6 AND "
     "Mas_Language.ID=TQS_Type.FK_Language AND Mas_Type.ID=TQS_Type.FK_Description AND Mas_Language.Description='EN'",
     1, 1},
    // selection program
    {"TQS32DB.mdb", "cone size of a result",
     "SELECT DISTINCT ConeSizeId FROM TQS_DEVICE_VARIANTS WHERE TypeId=2 AND ConeId=11 AND FloatId=6 AND FloatMaterialId=4",
     1, 1},
    {"TQS32DB.mdb", "families with a float material",
     "SELECT TQS_DEVICE_DATA.Id FROM TQS_DEVICE_DATA, TQS_FLOAT_DATA WHERE 1 AND TQS_FLOAT_DATA.Float=TQS_DEVICE_DATA.FloatId "
     "AND TQS_FLOAT_DATA.FloatMaterial=TQS_DEVICE_DATA.FloatMaterialId AND (\"TQS_DEVICE_DATA\".\"FloatMaterialId\"=5) "
     "AND (\"TQS_DEVICE_DATA\".\"DeviceFamily\"=3)",
     1, kAny},
    // substance database
    {"Messstoffdatenbank.mdb", "temperature units",
     "SELECT ID, a, b, Dimension FROM Key_MDB_Factor_UTemperature WHERE Mirentol=-1 ORDER BY Order_ID", 4, 4},
    {"Messstoffdatenbank.mdb", "one flow unit",
     "SELECT ID, a, Factor_UFlowRate, Dimension, Aggregate, FlowType FROM Key_MDB_Factor_UFlowRate WHERE Mirentol=-1 "
     "AND ID=57 ORDER BY Order_ID",
     1, 1},
    {"Messstoffdatenbank.mdb", "viscosity unit",
     "SELECT ID, a, Factor_UViscosity, Dimension, MultiDensity FROM Key_MDB_Factor_UViscosity WHERE Mirentol=-1 AND ID=4 "
     "ORDER BY Order_ID",
     1, 1},
    {"Messstoffdatenbank.mdb", "flow reference", "SELECT \"Reference\" FROM \"Key_MDB_Factor_UFlowRate\" WHERE \"ID\"=33", 1, 1},
    {"Messstoffdatenbank.mdb", "revision", "SELECT Revision FROM MDB_REVISIONS ORDER BY RevisionDate DESC", 2, 2},
    {"Messstoffdatenbank.mdb", "media",
     "SELECT Key_MDB_Master.*, Mas_MDB_Medium.Description AS \"Medium\" FROM (Key_MDB_Master LEFT JOIN Mas_Language ON "
     "Key_MDB_Master.FK_Language = Mas_Language.ID) LEFT JOIN Mas_MDB_Medium ON Key_MDB_Master.FK_Medium = "
     "Mas_MDB_Medium.ID WHERE (((Mas_Language.Description)=\"DE\")) ORDER BY \"Chem_Formel\"",
     12, 12},
    {"Messstoffdatenbank.mdb", "limits of a medium",
     "SELECT Key_MDB_MinMaxValues.*, Mas_MDB_Medium.Description FROM Key_MDB_MinMaxValues INNER JOIN Mas_MDB_Medium ON "
     "Key_MDB_MinMaxValues.FK_Medium = Mas_MDB_Medium.ID WHERE (Mas_MDB_Medium.Description='Wasserstoff')",
     1, 1},
    {"Messstoffdatenbank.mdb", "lower key", "SELECT * FROM \"MDB_LUFT\" WHERE (\"druck\"<=1.2) ORDER BY \"druck\" DESC", 1, kAny},
    {"Messstoffdatenbank.mdb", "property row",
     "SELECT * FROM \"MDB_GLYKOL_WASSER\" WHERE (\"gew_vol\"=30) AND (\"temp\"=-5)", 1, 1},
    {"Messstoffdatenbank.mdb", "TavorDX volume-flow units",
     "SELECT \"Key_MDB_Factor_UFlowRate\".\"ID\", \"Key_MDB_Factor_UFlowRate\".\"TavorDX\", "
     "\"Key_MDB_Factor_UFlowRate\".\"Dimension\" FROM \"Key_MDB_Factor_UFlowRate\" WHERE "
     "\"Key_MDB_Factor_UFlowRate\".\"TavorDX\">=0 AND \"Key_MDB_Factor_UFlowRate\".\"FlowType\"=\"V\"",
     15, kAny},
    {"Messstoffdatenbank.mdb", "TavorDX level units",
     "SELECT ID FROM \"Key_MDB_Factor_UFlowRate\" WHERE (\"Key_MDB_Factor_UFlowRate\".\"TavorDX\">=0) AND "
     "(\"Key_MDB_Factor_UFlowRate\".\"FlowType\"=\"\" OR \"Key_MDB_Factor_UFlowRate\".\"FlowType\" IS NULL) AND "
     "(\"Key_MDB_Factor_UFlowRate\".\"Aggregate\"=\"\" OR \"Key_MDB_Factor_UFlowRate\".\"Aggregate\" IS NULL) AND "
     "(\"Key_MDB_Factor_UFlowRate\".\"TavorDX\"<>253)",
     4, 4},
    {"Messstoffdatenbank.mdb", "TavorDX standard-volume totalizer units",
     "SELECT Id FROM \"Key_MDB_Factor_UVolume\" WHERE (\"Key_MDB_Factor_UVolume\".\"TavorDX\">=0) AND "
     "(\"Key_MDB_Factor_UVolume\".\"IsNormVolume\"=-1)",
     2, 2},
    {"Messstoffdatenbank.mdb", "flow type of a TavorB code",
     "SELECT \"FlowType\" FROM \"Key_MDB_Factor_UFlowRate\" WHERE \"TavorB\"=75", 1, 1},
    {"Messstoffdatenbank.mdb", "unit row for a transmitter",
     "SELECT * FROM \"Key_MDB_Factor_UTemperature\" WHERE \"Key_MDB_Factor_UTemperature\".\"Id\"=4", 1, 1},
    {"Messstoffdatenbank.mdb", "unit text", "SELECT \"Dimension\" FROM Key_MDB_Factor_UFlowRate WHERE Id=7", 1, 1},
    // selection database
    {"Dastrope.mdb", "device families", "SELECT Id, VNumberMask, TypeId, Picture, EL_output FROM DeviceFamilies ORDER BY Id",
     6, 6},
    {"Dastrope.mdb", "family name", "SELECT \"fr_name\" FROM \"DeviceFamilies\" WHERE \"Id\"=4", 1, 1},
    {"Dastrope.mdb", "message",
     "SELECT \"Messages\".\"Message\" FROM \"Messages\" WHERE ((\"Messages\".\"Key\"=\"No_Device_found\") AND "
     "(\"Messages\".\"Language\"=\"de\"))",
     1, 1},
    {"Dastrope.mdb", "result tip", "SELECT en_result_tip FROM DeviceFamilies WHERE Id=2", 1, 1},
    {"Dastrope.mdb", "standard family", "SELECT Id, TypeId FROM DeviceFamilies WHERE VNumberMask=\"Brisa21\"", 1, 1},
};

// GoogleTest finds this function through the namespace of its argument, so it has to stay in the
// same namespace as Statement. Without it a failure would print the struct as raw bytes; with it
// the parameter reads, for example, "TQS32DB.mdb: glass length".
void PrintTo(const Statement& s, std::ostream* os) { *os << s.database << ": " << s.reader; }

// Holds no state. Each test opens its own connection, so the statements can run alone or in
// another order.
class CatalogueQueries : public ::testing::TestWithParam<Statement>
{
};

// Opens the database read-only, runs the statement, counts its rows and checks the count against
// both limits. The values in the rows are not looked at.
TEST_P(CatalogueQueries, Answer)
{
    const Statement& s = GetParam();
    // A named connection, so the default connection of the process is left alone. Two entries with
    // the same reader get the same name, which works because each test removes its connection
    // before the next one adds it.
    const QString connection = QStringLiteral("query-%1").arg(QLatin1String(s.reader));
    {
        // db and the query below live in a block of their own because both have to be destroyed
        // before removeDatabase(). Qt otherwise warns that the connection is still in use, and
        // queries on it stop working.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(kDatabaseDir + QLatin1Char('/') + QLatin1String(s.database));
        // Has to be set before open() to take effect. Read-only protects the shared default
        // databases, and it also keeps SQLite from creating an empty file when the name is wrong:
        // open() then fails here instead of the statement failing later on a missing table.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        // Success means only that the file could be opened. SQLite reads its contents when a
        // statement needs them, so a file in another format is noticed at exec().
        ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
        // Tied to db explicitly, as a query made without an argument would use the default
        // connection, which this test does not set up.
        QSqlQuery q(db);
        // Stops on an error, since a failed query would otherwise count as 0 rows and the limit
        // check would hide SQLite's own message about the missing table or column.
        ASSERT_TRUE(q.exec(QString::fromUtf8(s.sql))) << q.lastError().text().toStdString();
        int rows = 0;
        // Rows are counted by stepping through them because the SQLite driver cannot tell the size
        // of a result; QSqlQuery::size() returns -1 with it.
        while (q.next())
            ++rows;
        // EXPECT and not ASSERT, so the test runs on to the removal of the connection even when
        // the count is wrong.
        EXPECT_GE(rows, s.minRows);
        // Leaves out the upper check for kAny. Compared directly, a count of rows could never be
        // at most -1.
        if (s.maxRows >= 0)
        {
            EXPECT_LE(rows, s.maxRows);
        }
    }
    // Frees the name for a later entry with the same reader. The name is still at hand because
    // connection was declared outside the block.
    QSqlDatabase::removeDatabase(connection);
}

// Makes one test for each entry of the table, so a broken statement is reported by itself and can
// be run by itself. The fifth entry becomes
// DefaultDatabases/CatalogueQueries.Answer/glass_length_4.
INSTANTIATE_TEST_SUITE_P(DefaultDatabases, CatalogueQueries, ::testing::ValuesIn(kStatements),
                         [](const ::testing::TestParamInfo<Statement>& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names and requires each to be unique within the suite.
                             std::string name;
                             // Replaces each other character by an underscore, so "alpha-Ruppel
                             // table" becomes "alpha_Ruppel_table". The cast is needed because
                             // std::isalnum is undefined for the negative values a plain char can
                             // have.
                             for (const char* c = info.param.reader; *c; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             // The index, counted from 0, keeps equal readers apart: the two
                             // "revision" entries become revision_6 and revision_39.
                             return name + "_" + std::to_string(info.index);
                         });
}  // namespace

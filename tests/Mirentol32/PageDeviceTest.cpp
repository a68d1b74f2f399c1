// The device page and its dialogs on a small catalogue, on SQLite and MariaDB: the catalogue
// queries, the cascade with its ids, names and change flags, setData and getData, the variant
// lookup, the flow-range helper, the special names and the device series; and the page on the
// default catalogue with its pictures.
#include "DbTestFixture.h"
#include "ShellFixture.h"

#include "ControlsLanguage.h"
#include "DeviceCatalogue.h"
#include "DialogLayoutCheck.h"
#include "EditDeviceSeriesDlg.h"
#include "EditSpecialNamesDlg.h"
#include "FlowRangeHelperDlg.h"
#include "PageDevice.h"
#include "PartnerEdition.h"
#include "ProcessObjects.h"
#include "Registry.h"
#include "SubstanceControls.h"
#include "SubstanceDb.h"
#include "TraceLogCapture.h"
#include "TreeListCtrl.h"
#include "Tqs32Db.h"
#include "TqsData.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <memory>

using namespace DeviceCatalogue;
using Platform::CRegistry;
using Platform::RegHive;
using SubstanceUi::SelectData;
using SubstanceUi::SelectedData;

namespace PageDeviceTest
{
// Catalogue table rows: key and German description.
struct CatalogueRow
{
    int key;
    const char* text;
};

// A small catalogue: types 10 (one chain down to one variant), 20 (several choices, a special
// cone, two variants for one choice), 30 (not listed), 40 (a variant with cone size 0) and the
// special type 253; each level with two ordinary entries and its special entry.
const char* const kDeviceCatalogueSchema[] = {
    "CREATE TABLE [Mas_Language] ([ID] INTEGER, [Description] VARCHAR(10))",
    "INSERT INTO [Mas_Language] VALUES (1, 'DE'), (2, 'EN')",
    "CREATE TABLE [TQS_Type_Extra_Data] ([Id] INTEGER, [Picture] BLOB, [GUI] BOOLEAN, [SortOrder] INTEGER)",
    "CREATE TABLE [TQS_Indicator_Extra_Data] ([TQS_ID] INTEGER, [SortOrder] INTEGER)",
    "INSERT INTO [TQS_Indicator_Extra_Data] VALUES (41, 2), (42, 1), (253, 3)",
    "CREATE TABLE [TQS_DEVICE_VARIANTS] ([IsLiquid] BOOLEAN, [TypeId] INTEGER, [ConeSizeId] INTEGER, [ConeId] INTEGER, "
    "[FloatId] INTEGER, [FloatMaterialId] INTEGER, [IndicatorId] INTEGER, [EosId] INTEGER, [DeviceDataId] INTEGER, "
    "[TenPercent] BOOLEAN)",
    "INSERT INTO [TQS_DEVICE_VARIANTS] VALUES "
    "(-1, 10, 1, 11, 21, 31, 41, 51, 100, -1), (0, 10, 2, 12, 22, 32, 42, 52, 101, 0), "
    "(-1, 20, 1, 11, 21, 31, 41, 51, 200, 0), (-1, 20, 1, 12, 21, 31, 42, 52, 201, 0), "
    "(-1, 20, 2, 11, 22, 32, 41, 51, 202, 0), (-1, 20, 2, 11, 22, 32, 41, 51, 203, -1), "
    "(-1, 20, 1, 65533, 21, 31, 41, 51, 204, 0), (-1, 40, 0, 11, 21, 31, 41, 51, 400, 0)",
    "CREATE TABLE [TQS_DEVICE_DATA] ([Id] INTEGER, [Standard] BOOLEAN, [Liquid] BOOLEAN, [DeviceFamily] SMALLINT, "
    "[V_Number] VARCHAR(20), [ConeId] INTEGER, [StandardVF] DOUBLE, [FloatId] INTEGER, [FloatMaterialId] INTEGER, "
    "[PressureDrop] DOUBLE, [ARU_Table] VARCHAR(50), [D_Max_Max_Percent] DOUBLE, [D_Max_Max] DOUBLE, "
    "[D_Max_Min_Percent] DOUBLE, [D_Max_Min] DOUBLE, [D_Min_Percent] DOUBLE, [D_Min] DOUBLE, [Ru_Min] DOUBLE, "
    "[Ru_Max] DOUBLE, [SpecialCone] BOOLEAN, [Prefer] INTEGER, [FlowUnit] INTEGER, [Q_Max_Max] DOUBLE, [Q_Min] DOUBLE)",
    "INSERT INTO [TQS_DEVICE_DATA] VALUES "
    "(100, -1, -1, 8, 'QR51', 11, 100, 21, 31, 0.1, 'ARU_K016', 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 2, 100, 10), "
    "(101, -1, 0, 8, 'QR51', 12, 4, 22, 32, 0.1, 'ARU_Z250', 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 7, 4, 0.4), "
    "(200, -1, -1, 9, 'QR52', 11, 250, 21, 31, 0.1, 'aru_k016', 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 2, 250, 25), "
    "(201, -1, -1, 9, 'QR52', 12, 400, 21, 31, 0.1, 'ARU_K016', 0, 0, 0, 0, 0, 0, 0, 0, -1, 0, 2, 400, 40), "
    "(202, -1, -1, 9, 'QR52', 11, 600, 22, 32, 0.1, 'ARU_Z250', 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 2, 600, 60), "
    "(203, -1, -1, 9, 'QR52', 11, 630, 22, 32, 0.1, 'ARU_Z250', 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 2, 630, 63), "
    "(204, -1, -1, 9, 'QR52', 65533, 160, 21, 31, 0.1, 'ARU_K016', 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 999, 160, 16), "
    "(400, -1, -1, 9, 'QR53', 11, 160, 21, 31, 0.1, 'ARU_K016', 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 2, 160, 16)",
    ("CREATE TABLE [TQS_FLOAT_DATA] ([Float] INTEGER, [FloatMaterial] INTEGER, [FloatDiameter] DOUBLE, "
     "[FloatMass] DOUBLE, [FloatDensity] DOUBLE, [IsHorizontal] BOOLEAN)"),
    "INSERT INTO [TQS_FLOAT_DATA] VALUES (21, 31, 16.1, 12.5, 7.98, 0), (22, 32, 25.4, 10.25, 2.17, -1)",
    "CREATE TABLE [TQS_FLOAT_EXTRA_DATA] ([TQS_ID] INTEGER, [TemperatureCorrection] BOOLEAN)",
    "INSERT INTO [TQS_FLOAT_EXTRA_DATA] VALUES (21, 0), (22, 0), (65533, -1)",
    "CREATE TABLE [TQS_ElectricOutputSignal_Extra_Data] ([TQS_ID] INTEGER, [TQS_EOS_TYPE] INTEGER)",
    "INSERT INTO [TQS_ElectricOutputSignal_Extra_Data] VALUES (51, 0), (52, 5), (253, 0)",
    "CREATE TABLE [TQS_ElectricOutputSignal_TemperatureUnits] ([TQS_EOS_TYPE] INTEGER, [UnitId] INTEGER)",
    "INSERT INTO [TQS_ElectricOutputSignal_TemperatureUnits] VALUES (5, 1)",
    "CREATE TABLE [TQS_ElectricOutputSignal_PressureUnits] ([TQS_EOS_TYPE] INTEGER, [UnitId] INTEGER)",
    "INSERT INTO [TQS_ElectricOutputSignal_PressureUnits] VALUES (5, 2)",
    "CREATE TABLE [TQS_ElectricOutputSignal_DensityUnits] ([TQS_EOS_TYPE] INTEGER, [UnitId] INTEGER)",
    "INSERT INTO [TQS_ElectricOutputSignal_DensityUnits] VALUES (5, 27)",
    "CREATE TABLE [TQS_ElectricOutputSignal_ViscosityUnits] ([TQS_EOS_TYPE] INTEGER, [UnitId] INTEGER)",
    "CREATE TABLE [TQS_ElectricOutputSignal_FlowUnits] ([TQS_EOS_TYPE] INTEGER, [UnitId] INTEGER)",
    "INSERT INTO [TQS_ElectricOutputSignal_FlowUnits] VALUES (5, 2)",
};

// Each row names a catalogue table and the language table that holds its texts.
// DeviceCatalogueFixture::SetUp creates both and links them through a description id. The special
// entry has key 253, except for cones and float shapes, where it is 65533, so special keys must be
// compared level by level.
const struct
{
    const char* table;
    const char* langTable;
    std::vector<CatalogueRow> rows;
} kDeviceCatalogueTables[] = {
    {"TQS_Type", "Mas_Type", {{10, "Einfach"}, {20, "Mehrfach"}, {30, "Versteckt"}, {40, "Ohne Konus"}, {253, "Spezial"}}},
    {"TQS_Pipesize", "Mas_Pipesize", {{1, "DN15"}, {2, "DN25"}, {253, "Spezial"}}},
    {"TQS_Cone", "Mas_Cone", {{11, "K11"}, {12, "K12"}, {65533, "Sonderkonus"}}},
    {"TQS_Float", "Mas_Float", {{21, "Zylinder"}, {22, "Kugel"}, {65533, "Sonderform"}}},
    {"TQS_FloatMaterial", "Mas_FloatMaterial", {{31, "Edelstahl"}, {32, "PTFE"}, {253, "Sonderwerkstoff"}}},
    {"TQS_Indicator", "Mas_Indicator", {{41, "Zeiger"}, {42, "Grenzkontakt"}, {253, "Sonderanzeige"}}},
    {"TQS_ElectricOutputSignal", "Mas_ElectricOutputSignal", {{51, "Ohne"}, {52, "HART"}, {253, "Sondersignal"}}},
};

// A bitmap file of 2 x 2 pixels behind an object wrapper, or bytes without "BM".
QByteArray DeviceCataloguePicture(bool valid)
{
    // The bytes are neither empty nor null on purpose: a type with this content has picture data
    // in its row and only fails when the data are read as a bitmap.
    if (!valid)
        return QByteArray("no picture here, just bytes of an object header and some more");
    // 54 bytes are the two headers of a BMP file, 14 for the file and 40 for the image. Fields not
    // set below stay 0, among them the compression, which means plain pixels.
    QByteArray file(54, '\0');
    file[0] = 'B';
    file[1] = 'M';
    // BMP header fields are little-endian, so the lowest byte goes first whatever the byte order
    // of the machine: 54 becomes 36 00 00 00 in hex.
    auto put = [&](int at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            file[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    // Offset at which the pixels start, directly behind the 54 header bytes.
    put(10, 54);
    // Size of the image header; 40 marks the common layout with 32-bit width and height.
    put(14, 40);
    put(18, 2);
    put(22, 2);
    // One colour plane, then 24 bits per pixel. Both fields are 16 bits wide, and writing only the
    // low byte is enough because the high byte is already 0.
    file[26] = 1;
    file[28] = 24;
    // The 20 bytes in front stand for the object wrapper. "BM" is therefore at offset 20, and code
    // that expected the bitmap at byte 0 would not find it.
    return QByteArray(20, '\x15') + file + QByteArray::fromHex("0000ff00ff00000000ff0000ffffff0000");
}

// Gives the texts in list order, so comparisons with it check the order too. A null list gives no
// texts because the loop condition tests the pointer first.
QStringList ListTexts(const QComboBox* list)
{
    QStringList texts;
    for (int i = 0; list && i < list->count(); ++i)
        texts << list->itemText(i);
    return texts;
}

// Keeps the order in which the query delivered the entries; a test that does not care about the
// order has to sort the result itself.
QStringList EntryTexts(const QList<Entry>& entries)
{
    QStringList texts;
    for (const Entry& e : entries)
        texts << e.text;
    return texts;
}
} // namespace PageDeviceTest

using namespace PageDeviceTest;

// Builds the small catalogue in the engine's test database and opens it through m_db, the way the
// program does: a data link file in a folder that the registry names. Both the query tests and the
// page tests derive from it.
class DeviceCatalogueFixture : public DbTest::DbTestFixture
{
protected:
    void SetUp() override
    {
        DbTestFixture::SetUp();
        // A skip or a fatal failure in the base class only ends the base's SetUp, not this one.
        // Without the check the statements below would run without a usable database.
        if (IsSkipped() || HasFatalFailure())
            return;
        for (const char* sql : kDeviceCatalogueSchema)
            ASSERT_TRUE(Exec(sql));
        // The counter runs on across all tables, so description ids never coincide with catalogue
        // keys: type 10 gets 1001, cone size 1 gets 1006, cone 11 gets 1009. A join over the wrong
        // column then finds nothing instead of passing by chance.
        int description = 1000;
        for (const auto& t : kDeviceCatalogueTables)
        {
            ASSERT_TRUE(Exec(QStringLiteral("CREATE TABLE [%1] ([TQS_ID] INTEGER, [FK_Description] INTEGER, [FK_Language] INTEGER)")
                                 .arg(t.table)));
            ASSERT_TRUE(Exec(QStringLiteral("CREATE TABLE [%1] ([ID] INTEGER, [Description] VARCHAR(50))").arg(t.langTable)));
            for (const CatalogueRow& row : t.rows)
            {
                ++description;
                // The last value is the language id 1, which is DE in Mas_Language. EN exists as a
                // language but has no texts, and FR does not exist at all.
                ASSERT_TRUE(Exec(QStringLiteral("INSERT INTO [%1] VALUES (?, ?, 1)").arg(t.table), {row.key, description}));
                ASSERT_TRUE(Exec(QStringLiteral("INSERT INTO [%1] VALUES (?, ?)").arg(t.langTable),
                                 {description, QString::fromUtf8(row.text)}));
            }
        }
        // Listed types in their sort order: 20, 10, 40, 253; 30 is not listed; 10 has no picture.
        const struct
        {
            int id;
            bool picture;
            bool gui;
            int sort;
        } types[] = {{10, false, true, 2}, {20, true, true, 1}, {30, true, false, 0}, {40, true, true, 3}, {253, true, true, 4}};
        // Type 10 also gets bytes, only not those of a bitmap. Its picture column is filled, so a
        // count of pictures read from the table includes it.
        for (const auto& t : types)
            ASSERT_TRUE(Exec("INSERT INTO [TQS_Type_Extra_Data] VALUES (?, ?, ?, ?)",
                             {t.id, DeviceCataloguePicture(t.picture), t.gui, t.sort}));
        // The folder, the link file and the registry value have to be in place before Open, which
        // receives only the language id and no path.
        QDir().mkpath(Folder() + "/Datenbank");
        Database().WriteDataLink(Folder() + "/Datenbank/TQS32DB.udl");
        ASSERT_TRUE(CRegistry::WriteString(RegHive::LocalMachine, "SOFTWARE\\Tervan\\TQS32-Core", "Path",
                                           QDir::toNativeSeparators(Folder() + "/Datenbank/").replace('/', '\\')));
        ASSERT_EQ(m_db.Open(1), S_OK) << m_db.GetErrorText().toStdString();
        // The substance database of the program folder stays the one the program finds.
        CRegistry::DeleteKey(RegHive::LocalMachine, "SOFTWARE\\Tervan");
    }
    void TearDown() override
    {
        // The connection is closed before the base class tears down its part of the database.
        m_db.Close();
        // SetUp deletes this key at its own end, but a failed assertion there returns earlier and
        // would leave it for the next test. TearDown runs in that case too.
        CRegistry::DeleteKey(RegHive::LocalMachine, "SOFTWARE\\Tervan");
        DbTestFixture::TearDown();
    }
    // Builds a choice from the top level down, with -1 for a level not yet chosen. Choice(20, 1,
    // 12) means type 20, cone size 1 and cone 12 with everything below open. DevicePage::Ids lists
    // the ids in the same order.
    DeviceData Choice(int type, int coneSize = -1, int cone = -1, int floatShape = -1, int material = -1,
                      int indicator = -1, int signal = -1)
    {
        DeviceData d;
        d.DeviceTypeId = type;
        d.ConeSize = coneSize;
        d.ConeId = cone;
        d.FloatId = floatShape;
        d.FloatMaterialId = material;
        d.IndicatorId = indicator;
        d.OutputSignalId = signal;
        return d;
    }

    Tqs32Db m_db;
};

// Separate suite for the query functions, which need the catalogue but neither the page nor the
// document.
class DeviceCatalogueQueries : public DeviceCatalogueFixture
{
};

TEST_P(DeviceCatalogueQueries, ListWhatTheVariantsAllowInTheirOrder)
{
    CSession& s = *m_db.GetSession();
    // The expected lists follow from the rows of TQS_DEVICE_VARIANTS. For type 20, cone size 2 and
    // cone 11 there are two rows, for device data 202 and 203, both with float 22, and the list
    // still shows "Kugel" once. Type 10 has cone size 1 only for liquid and 2 only for gas, which
    // is why the gas case gives DN25 alone.
    const struct
    {
        const char* name;
        Level level;
        DeviceData choice;
        bool liquid;
        QStringList expected;
    } cases[] = {
        {"cone sizes of a type", ConeSizeLevel, Choice(20), true, {"DN15", "DN25"}},
        {"cone sizes of a gas", ConeSizeLevel, Choice(10), false, {"DN25"}},
        {"a key of 0 ends the list", ConeSizeLevel, Choice(40), true, {}},
        {"float shapes", FloatShapeLevel, Choice(20, 2, 11), true, {"Kugel"}},
        {"float materials", FloatMaterialLevel, Choice(20, 1, 11, 21), true, {"Edelstahl"}},
        {"indicators by their sort order", IndicatorLevel, Choice(20, 1, 11, 21, 31), true, {"Zeiger"}},
        {"output signals", OutputSignalLevel, Choice(20, 1, 12, 21, 31, 42), true, {"HART"}},
    };
    for (const auto& c : cases)
    {
        QList<Entry> entries;
        const QueryResult result = ReadVariantChoices(s, c.level, c.choice, c.liquid, "DE", entries);
        ASSERT_TRUE(result) << c.name << ": " << result.error.toStdString() << "\n" << result.sql.toStdString();
        QStringList texts = EntryTexts(entries);
        // Only the indicators have an order to check here; the other levels are sorted so that the
        // comparison looks at the content alone.
        if (c.level != IndicatorLevel)
            texts.sort();
        EXPECT_EQ(texts, c.expected) << c.name;
    }
    // Indicators of both variants of cone size 1 with cone 12 removed: sort order 42 before 41.
    QList<Entry> indicators;
    // The sort column of the extra data decides, not the key: indicator 42 has 1, 41 has 2 and 253
    // has 3.
    ASSERT_TRUE(ReadWholeCatalogue(s, IndicatorLevel, "DE", indicators));
    EXPECT_EQ(EntryTexts(indicators), QStringList({"Grenzkontakt", "Zeiger", "Sonderanzeige"}));
    // Special cones first, then by key.
    QList<Entry> cones;
    // Type 20 with cone size 1 has the cones 11, 12 and 65533. The special flag comes from the
    // device data: record 201 with cone 12 has SpecialCone set, so K12 moves ahead of K11. The
    // entry 65533 is not flagged in record 204 and stays in key order.
    ASSERT_TRUE(ReadCones(s, Choice(20, 1), true, "DE", cones));
    EXPECT_EQ(EntryTexts(cones), QStringList({"K12", "K11", "Sonderkonus"}));
    EXPECT_TRUE(cones.value(0).specialCone);
    EXPECT_FALSE(cones.value(1).specialCone);
    // Whole catalogues: by key, or by description for cones and float shapes.
    QList<Entry> shapes, sizes;
    // Order by description differs visibly from order by key here; by key the list would be
    // Zylinder (21), Kugel (22), Sonderform (65533).
    ASSERT_TRUE(ReadWholeCatalogue(s, FloatShapeLevel, "DE", shapes));
    EXPECT_EQ(EntryTexts(shapes), QStringList({"Kugel", "Sonderform", "Zylinder"}));
    ASSERT_TRUE(ReadWholeCatalogue(s, ConeSizeLevel, "DE", sizes));
    EXPECT_EQ(EntryTexts(sizes), QStringList({"DN15", "DN25", "Spezial"}));
    // A language without a row of its own gives empty lists.
    ASSERT_TRUE(ReadWholeCatalogue(s, ConeSizeLevel, "FR", sizes));
    EXPECT_TRUE(sizes.isEmpty());
    ASSERT_TRUE(ReadVariantChoices(s, ConeSizeLevel, Choice(20), true, "FR", sizes));
    EXPECT_TRUE(sizes.isEmpty());
    // Values that would change the statement's text stay values.
    ASSERT_TRUE(ReadWholeCatalogue(s, ConeSizeLevel, "DE' OR '1'='1", sizes));
    EXPECT_TRUE(sizes.isEmpty());
}

TEST_P(DeviceCatalogueQueries, ReadVariantsDeviceDataAndFloats)
{
    CSession& s = *m_db.GetSession();
    QList<QPair<int, int>> variants;
    // Each hit is a pair of the device data id and the ten-percent flag of the variant. The flag
    // is stored as -1 for true and is handed on unchanged.
    ASSERT_TRUE(FindVariants(s, Choice(10, 1, 11, 21, 31, 41, 51), true, variants));
    EXPECT_EQ(variants, (QList<QPair<int, int>>{{100, -1}}));
    // The same seven ids with gas give no row, because the liquid flag is part of the search.
    // Finding nothing is a success with an empty list.
    ASSERT_TRUE(FindVariants(s, Choice(10, 1, 11, 21, 31, 41, 51), false, variants));
    EXPECT_TRUE(variants.isEmpty());
    // Records 202 and 203 agree in the liquid flag and all seven ids and differ only in the device
    // data and the ten-percent flag, so a complete choice does not have to be unique.
    ASSERT_TRUE(FindVariants(s, Choice(20, 2, 11, 22, 32, 41, 51), true, variants));
    EXPECT_EQ(variants.size(), 2);

    QStringList tables;
    // One name for each of the eight device data rows, repeats included. Removing the repeats is
    // left to the page, whose list shows two tables.
    ASSERT_TRUE(ReadAlphaRuTables(s, tables));
    EXPECT_EQ(tables.size(), 8);
    QString table;
    bool found = false;
    ASSERT_TRUE(ReadAlphaRuTableOf(s, 101, table, found));
    EXPECT_TRUE(found);
    EXPECT_EQ(table, "ARU_Z250");
    // A missing record is not an error: the query succeeds and only the found flag is false.
    // Callers have to check both.
    ASSERT_TRUE(ReadAlphaRuTableOf(s, 999, table, found));
    EXPECT_FALSE(found);

    FloatData data;
    ASSERT_TRUE(ReadFloatData(s, 22, 32, data, found));
    EXPECT_TRUE(found);
    EXPECT_DOUBLE_EQ(data.diameter, 25.4);
    EXPECT_DOUBLE_EQ(data.mass, 10.25);
    EXPECT_DOUBLE_EQ(data.density, 2.17);
    EXPECT_TRUE(data.horizontal);
    bool correction = false;
    // 65533 is the only float shape of the small catalogue with the correction flag set, the same
    // shape for which the page shows its correction check box.
    ASSERT_TRUE(ReadFloatTemperatureCorrection(s, 65533, correction, found));
    EXPECT_TRUE(found && correction);
    // The four ids are cone size, cone, float shape and float material, in this order. Indicator
    // and output signal are not among them, so a caller that starts from a device data id has to
    // settle those two levels separately.
    int ids[4];
    ASSERT_TRUE(ReadVariantOfDeviceData(s, 201, ids, found));
    EXPECT_TRUE(found);
    EXPECT_EQ(std::vector<int>(ids, ids + 4), std::vector<int>({1, 12, 21, 31}));

    // The type list: listed types only, in their sort order, with their pictures.
    CDeviceTypeListAccessor types;
    ASSERT_EQ(types.Open(s, "DE"), S_OK) << types.GetErrorText().toStdString();
    QList<int> keys;
    int pictures = 0;
    while (types.MoveNext() == S_OK)
    {
        keys << types.m_Id;
        // All four listed types count, including type 10: the accessor hands out the stored bytes
        // without judging whether they are a bitmap. The page makes that check.
        pictures += types.m_pPicture ? 1 : 0;
    }
    EXPECT_EQ(keys, (QList<int>{20, 10, 40, 253}));
    EXPECT_EQ(pictures, 4);
    // The accessor is opened again for another language while it stands at the end of its first
    // result. With no texts in that language the first MoveNext already reports the end.
    ASSERT_EQ(types.Open(s, "FR"), S_OK);
    EXPECT_EQ(types.MoveNext(), DB_S_ENDOFROWSET);
}

MIRENTOL_DB_ENGINES(DeviceCatalogueQueries);

// The page on the small catalogue, as the main window drives it.
class DevicePage : public DeviceCatalogueFixture
{
protected:
    void SetUp() override
    {
        DeviceCatalogueFixture::SetUp();
        // Same check as in the base fixture, needed again because an early return there does not
        // stop this function.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The process objects come before the first use of g_data, and TearDown releases them only
        // after the page and the prompt scope are gone.
        m_objects = std::make_unique<CProcessObjects>(CProcessObjects::TraceLogEnd::CloseFile);
        Controls::SetLanguage(QStringLiteral("de"));
        g_data->NewDocument(false);
        // 1 is the extended mode, in which special entries can be chosen and the unit warning is
        // left out. Tests of the normal mode set it to 0 themselves.
        g_data->m_AccessLevel = 1;
        // Prompts go to this recorder, so no message box waits for a user and the tests can
        // compare the texts. The scope only gets a raw pointer, so the answerer has to live longer
        // than the scope.
        m_answerer = std::make_unique<ShellTest::RecordingAnswerer>();
        m_scope = std::make_unique<Platform::CPromptAnswererScope>(m_answerer.get());
    }
    void TearDown() override
    {
        // The page is a child widget of the host. If the host went first, Qt would delete the page
        // with it and m_page would then delete it a second time. A page deleted first takes itself
        // off the host.
        m_page.reset();
        m_host.reset();
        m_scope.reset();
        Controls::SetLanguage(QString());
        m_objects.reset();
        DeviceCatalogueFixture::TearDown();
    }
    // Creates the page on the first call and returns the same one afterwards. A test can therefore
    // set access level, units or log capture beforehand and have them in force while the page is
    // built.
    CPageDevice& Page()
    {
        if (!m_page)
        {
            m_host = std::make_unique<QWidget>();
            m_page = std::make_unique<CPageDevice>(m_host.get());
            // The database has to be set before Create, which already fills the type list from it.
            m_page->SetProgramDb(&m_db);
            m_host->resize(m_page->size());
            // EXPECT and not ASSERT, because an ASSERT returns without a value and cannot stand in
            // a function that returns a reference.
            EXPECT_TRUE(m_page->Create());
        }
        return *m_page;
    }
    DeviceData& Device() { return g_data->m_DeviceData; }
    QComboBox* List(Level level) { return Page().CascadeList(level); }
    QComboBox* Combo(int id) { return Platform::FindControl<QComboBox>(&Page(), id); }
    // Selects the row whose stored key is the type and then calls the handler itself, as the row
    // change alone does not stand for an activation. With a type that is not listed, such as 30,
    // the current row stays and the handler runs for that one.
    void Activate(int type)
    {
        QListWidget* list = Page().DeviceTypeList();
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->data(Qt::UserRole).toInt() == type)
                list->setCurrentRow(i);
        Page().OnDeviceTypeActivated();
    }
    // Chooses an entry as the operator would. Qt emits activated only for user input and not for
    // an index set by the program, so the signal is sent by hand; without it the cascade would not
    // run. A failed assertion ends only this helper, and the calling test goes on.
    void Choose(Level level, int key)
    {
        QComboBox* list = List(level);
        const int index = SelectData(list, key);
        ASSERT_GE(index, 0) << level << " " << key;
        emit list->activated(index);
    }
    // Clears both flags in all calculations, so that a mark found later comes from the step under
    // test and not from the preparation.
    void Unmark()
    {
        for (CalculationData& c : g_data->m_Calculations)
            c.NeedsRecalculation = c.IsModified = 0;
    }
    // Normal mode, and units of the operating substance of which signal 52 cannot carry the pressure's
    // and the viscosity's.
    void OperatingUnitsForSignal52()
    {
        g_data->m_AccessLevel = 0;
        CalculationData& c = g_data->m_Calculations[0];
        // Signal 52 has the transmitter type 5, whose unit tables hold temperature 1, pressure 2,
        // density 27 and flow 2, and no viscosity unit at all. Against that, pressure 3 and
        // viscosity 1 are the two that do not match.
        c.Substance[0].Temperature.UnitIndex = 1;
        c.Substance[0].Pressure.UnitIndex = 3;
        c.Substance[0].Density.UnitIndex = 27;
        c.Substance[0].Viscosity.UnitIndex = 1;
        c.Flow[0].MaxFlow.UnitIndex = 2;
    }
    // True only if both flags are set in the first calculation. value(0) does not access an
    // element that is not there if the list is empty.
    bool Marked() { return g_data->m_Calculations.value(0).NeedsRecalculation && g_data->m_Calculations.value(0).IsModified; }
    QStringList Asked()
    {
        QStringList texts;
        for (const auto& r : m_answerer->asked)
            texts << r.text;
        return texts;
    }
    // The type stands first, so the id of cascade level l is at position l + 1.
    QList<int> Ids()
    {
        const DeviceData& d = Device();
        return {d.DeviceTypeId, d.ConeSize, d.ConeId, d.FloatId, d.FloatMaterialId, d.IndicatorId, d.OutputSignalId};
    }

    // The members are declared so that destruction in reverse order is right even without
    // TearDown: the page before its host, the scope before its answerer, and the process objects
    // after all of them.
    ShellTest::ShellFolder m_folder;
    std::unique_ptr<CProcessObjects> m_objects;
    std::unique_ptr<ShellTest::RecordingAnswerer> m_answerer;
    std::unique_ptr<Platform::CPromptAnswererScope> m_scope;
    std::unique_ptr<QWidget> m_host;
    std::unique_ptr<CPageDevice> m_page;
};

TEST_P(DevicePage, ListsTheTypesAndChoosesSingleEntriesDownToTheVariant)
{
    // The capture has to start before the first call of Page(), because the error line for the
    // missing bitmap is written while the page is created.
    CTraceLogCapture log;
    QListWidget* types = Page().DeviceTypeList();
    QStringList texts;
    for (int i = 0; i < types->count(); ++i)
        texts << types->item(i)->text();
    EXPECT_EQ(texts, QStringList({"Mehrfach", "Einfach", "Ohne Konus", "Spezial"}));
    // The type without a bitmap is listed with an empty picture and one error line.
    EXPECT_EQ(log.Lines().filter(QStringLiteral("keine BMP-Daten")).size(), 1);
    EXPECT_FALSE(types->item(0)->icon().pixmap(CPageDevice::kPictureWidth, CPageDevice::kPictureHeight).toImage().pixel(1, 1) ==
                 types->item(1)->icon().pixmap(CPageDevice::kPictureWidth, CPageDevice::kPictureHeight).toImage().pixel(1, 1));

    Unmark();
    // Every level of type 10 has just one entry for liquid, so each is chosen automatically and
    // opens the next, down to variant 100. Getting 100 and not 101 also shows that the new
    // document stands on liquid, since 101 is the gas variant.
    Activate(10);
    EXPECT_EQ(Ids(), (QList<int>{10, 1, 11, 21, 31, 41, 51}));
    EXPECT_EQ(Device().DeviceDataId, 100);
    EXPECT_EQ(Device().TenPercentScale, -1);
    EXPECT_TRUE(Marked());
    for (int l = 0; l < LevelCount; ++l)
        EXPECT_EQ(List(static_cast<Level>(l))->currentIndex(), 0) << l;
    // Standard data of the float and the variant's alpha-Ru table.
    EXPECT_DOUBLE_EQ(Device().FloatDensity, 7.98);
    EXPECT_DOUBLE_EQ(Device().FloatDiameter, 16.1);
    EXPECT_EQ(Device().AlphaRuTable, "ARU_K016");
    // The alpha-Ru list holds each table once, whatever its letter case.
    EXPECT_EQ(ListTexts(Combo(CPageDevice::IDC_ALPHA_RU_TABLE)), QStringList({"ARU_K016", "ARU_Z250"}));
    EXPECT_TRUE(Asked().isEmpty()) << Asked().join("|").toStdString();
}

TEST_P(DevicePage, CascadeResetsMarksAndOpensWholeCatalogues)
{
    // Two cone sizes leave a real choice, so the cascade stops at the first level and everything
    // below stays at -1.
    Activate(20);
    EXPECT_EQ(ListTexts(List(ConeSizeLevel)).size(), 2);
    EXPECT_EQ(Ids(), (QList<int>{20, -1, -1, -1, -1, -1, -1}));
    Choose(ConeSizeLevel, 1);
    // K12 leads and carries the suffix because device data 201 flags it as a special cone.
    // "Sonderkonus" is an ordinary catalogue text and gets no suffix.
    EXPECT_EQ(ListTexts(List(ConeLevel)), QStringList({"K12 - Sonder", "K11", "Sonderkonus"}));
    // Below cone 12 there is one entry at each level, so this one choice completes the device with
    // record 201.
    Choose(ConeLevel, 12);
    EXPECT_EQ(Ids(), (QList<int>{20, 1, 12, 21, 31, 42, 52}));
    EXPECT_EQ(Device().DeviceDataId, 201);

    // The same cone size again marks nothing; the levels below are chosen anew.
    Unmark();
    // Cone size 1 offers three cones, so nothing can be chosen automatically: the cone falls back
    // to -1 and the variant to 0, although the calculations are not marked.
    Choose(ConeSizeLevel, 1);
    EXPECT_FALSE(Marked());
    EXPECT_EQ(Device().ConeId, -1);
    EXPECT_EQ(Device().DeviceDataId, 0);
    // Another one marks and empties every choice below.
    Choose(ConeLevel, 11);
    Unmark();
    // Cone size 2 has only cone 11 and one entry at each level below. The ids are complete again
    // at once, but records 202 and 203 both fit them.
    Choose(ConeSizeLevel, 2);
    EXPECT_TRUE(Marked());
    EXPECT_EQ(Ids().mid(2), (QList<int>{11, 22, 32, 41, 51}));
    // Two variants for the complete choice: one warning, the first variant.
    EXPECT_EQ(Asked().size(), 1);
    EXPECT_TRUE(Asked().value(0).startsWith("Es sind mehrere Geräte")) << Asked().value(0).toStdString();
    EXPECT_EQ(Device().DeviceDataId, 202);

    // Cone 65533 opens the whole catalogues below it.
    Choose(ConeSizeLevel, 1);
    Choose(ConeLevel, 65533);
    // The only variant with this cone, 204, has float 21. All three shapes are offered
    // nevertheless, because below a special cone the variants no longer limit the lists.
    EXPECT_EQ(ListTexts(List(FloatShapeLevel)), QStringList({"Kugel", "Sonderform", "Zylinder"}));
    Choose(FloatShapeLevel, 22);
    EXPECT_EQ(ListTexts(List(FloatMaterialLevel)), QStringList({"Edelstahl", "PTFE", "Sonderwerkstoff"}));
    Choose(FloatMaterialLevel, 32);
    EXPECT_EQ(ListTexts(List(IndicatorLevel)), QStringList({"Grenzkontakt", "Zeiger", "Sonderanzeige"}));
    // Check 482 shows only with the special float shape.
    QWidget* correction = Platform::FindControl(&Page(), CPageDevice::IDC_TEMPERATURE_CORRECTION);
    // The host is never shown here, so isVisible would be false in either case. isVisibleTo tells
    // whether the control would appear if the page did.
    EXPECT_FALSE(correction->isVisibleTo(&Page()));
    Choose(FloatShapeLevel, 65533);
    EXPECT_TRUE(correction->isVisibleTo(&Page()));
}

TEST_P(DevicePage, SpecialEntriesKeepTheirNamesAndNeedExtendedMode)
{
    // No variant has type 253, so the cone sizes come from the whole catalogue, its special entry
    // included.
    Activate(253);
    EXPECT_EQ(ListTexts(List(ConeSizeLevel)), QStringList({"DN15", "DN25", "Spezial"}));
    Choose(ConeSizeLevel, 253);
    // A name entered for a special entry survives choosing that entry again, but is removed as
    // soon as an ordinary one is chosen. Otherwise the old name would stay with a device it does
    // not belong to.
    Device().ConeSizeName = "DN 17";
    Choose(ConeSizeLevel, 253);
    EXPECT_EQ(Device().ConeSizeName, "DN 17");
    Device().ConeSizeName = "Alt";
    Choose(ConeSizeLevel, 1);
    EXPECT_TRUE(Device().ConeSizeName.isEmpty());
    // Under the special type the cones are the whole catalogue by description. K12 is neither
    // moved ahead nor given the suffix, unlike in the list of type 20.
    EXPECT_EQ(ListTexts(List(ConeLevel)), QStringList({"K11", "K12", "Sonderkonus"}));

    // Below extended mode the special type empties every list and warns.
    g_data->m_AccessLevel = 0;
    // Forget earlier prompts, so that the comparison below sees only the warning of the normal
    // mode.
    m_answerer->asked.clear();
    Activate(253);
    for (int l = 0; l < LevelCount; ++l)
        EXPECT_EQ(List(static_cast<Level>(l))->count(), 0) << l;
    EXPECT_EQ(Asked(), QStringList({"Diese Auswahl ist nur im erweiterten Modus möglich!"}));
    // The type itself stays stored although the choice was refused and the lists are empty.
    EXPECT_EQ(Device().DeviceTypeId, 253);
}

TEST_P(DevicePage, SetDataShowsTheChoiceWithoutMarking)
{
    // The page is created before the document is changed, so that only setData works on the
    // prepared choice.
    Page();
    // A type that is not listed: only the cone sizes are filled (from its variants: none).
    g_data->m_DeviceData = Choice(77, 1, 11, 21, 31, 41, 51);
    Unmark();
    Page().setData();
    for (int l = 1; l < LevelCount; ++l)
        EXPECT_EQ(List(static_cast<Level>(l))->count(), 0) << l;
    // All seven ids present: all selected, the variant found, nothing marked or reset.
    g_data->m_DeviceData = Choice(20, 1, 12, 21, 31, 42, 52);
    // An ordinary entry chosen by hand clears the special name. Showing a stored device must not
    // do that, and this text would reveal it.
    g_data->m_DeviceData.ConeName = "bleibt";
    Page().setData();
    EXPECT_EQ(Ids(), (QList<int>{20, 1, 12, 21, 31, 42, 52}));
    for (int l = 0; l < LevelCount; ++l)
        EXPECT_EQ(SelectedData(List(static_cast<Level>(l)), -1), Ids().value(l + 1)) << l;
    EXPECT_EQ(Device().DeviceDataId, 201);
    EXPECT_EQ(Device().ConeName, "bleibt");
    EXPECT_FALSE(g_data->m_Calculations[0].NeedsRecalculation);
    EXPECT_TRUE(Page().ValidateSelection(FALSE));
    // A stored choice the lists do not offer: reported, and reset on request.
    Device().FloatId = 99;
    EXPECT_FALSE(Page().ValidateSelection(FALSE));
    EXPECT_EQ(Device().FloatId, 99);
    EXPECT_FALSE(Page().ValidateSelection(TRUE));
    EXPECT_EQ(Device().FloatId, -1);
    EXPECT_EQ(Device().DeviceDataId, 0);
    EXPECT_TRUE(Marked());
}

TEST_P(DevicePage, GetDataMarksFromAChangeOfAThousandth)
{
    Activate(10);
    QCheckBox* standard = Platform::FindControl<QCheckBox>(&Page(), CPageDevice::IDC_STANDARD_DATA);
    // The density field can be edited only while the standard data are switched off; with them on,
    // the values come from the catalogue.
    standard->click();
    EXPECT_FALSE(Device().UseStandardData);
    EXPECT_TRUE(Platform::FindControl(&Page(), CPageDevice::IDC_FLOAT_DENSITY)->isEnabled());
    // The change counts from 0.001 on, in both directions. In doubles 1.001 - 1.0 is slightly less
    // than 0.001 while 1.0 - 0.999 is slightly more, so a bare comparison of the difference with
    // 0.001 would miss the second case.
    const struct
    {
        const char* text;
        bool marked;
    } cases[] = {{"1.0005", false}, {"1.001", true}, {"0.9995", false}, {"0.999", true}};
    for (const auto& c : cases)
    {
        // Each case starts again from 1.0, shown on the page and unmarked, so that small changes
        // do not add up over the cases.
        Device().FloatDensity = 1.0;
        Page().setData();
        Unmark();
        Controls::SetDlgItemText(&Page(), CPageDevice::IDC_FLOAT_DENSITY, c.text);
        EXPECT_EQ(Page().getData(), 1);
        EXPECT_EQ(g_data->m_Calculations[0].NeedsRecalculation != 0, c.marked) << c.text;
        // The new value is stored even if the change is too small to mark the calculations.
        EXPECT_DOUBLE_EQ(Device().FloatDensity, QString(c.text).toDouble()) << c.text;
    }
    // No damping entry: 0 and the text of "auto".
    Platform::FindControl<QCheckBox>(&Page(), CPageDevice::IDC_AUTO_DAMPING)->click();
    EXPECT_TRUE(Combo(CPageDevice::IDC_DAMPING)->isEnabled());
    // Damping is switched to manual but no entry is chosen. getData has to cope with index -1 and
    // falls back to 0 and "auto", while the manual flag stays set.
    Combo(CPageDevice::IDC_DAMPING)->setCurrentIndex(-1);
    Page().getData();
    EXPECT_EQ(Device().DampingType, 0);
    EXPECT_EQ(Device().DampingTypeName, "auto");
    EXPECT_EQ(Device().DampingManually, 1);
    // A later device of the series shows the choice read-only.
    g_data->AddDevice(nullptr);
    g_data->m_CurrentDevice = 1;
    Page().setData();
    EXPECT_FALSE(List(ConeSizeLevel)->isEnabled());
    EXPECT_TRUE(Platform::FindControl<QLineEdit>(&Page(), CPageDevice::IDC_FLOAT_DENSITY)->isReadOnly());
    EXPECT_TRUE(Combo(CPageDevice::IDC_DAMPING)->isEnabled());
    TestSupport::SaveScreenshot(&Page(), "PageDevice_ReadOnly");
}

TEST_P(DevicePage, WarnsOfUnitsTheTransmitterDoesNotSupport)
{
    OperatingUnitsForSignal52();
    // The first two steps ask nothing, because no output signal is known yet. Only cone 12
    // completes the choice with signal 52, and one message names both quantities together.
    Activate(20);
    Choose(ConeSizeLevel, 1);
    Choose(ConeLevel, 12);
    ASSERT_EQ(Asked().size(), 1);
    EXPECT_EQ(Asked().value(0), "Sie haben im Betriebsmessstoff eine Einheit für 'Druck, Viskosität'\n"
                                "ausgewählt,die von diesem Transmitter nicht unterstützt wird.");
    // Extended mode is not warned.
    g_data->m_AccessLevel = 1;
    m_answerer->asked.clear();
    // Choosing the same cone again runs the cascade down to the signal once more; only the access
    // level differs from the warned case.
    Choose(ConeLevel, 12);
    EXPECT_TRUE(Asked().isEmpty());
}

TEST_P(DevicePage, ChoosesAndWarnsAfterTheServerEndedItsConnection)
{
    if (GetEngine() != DbTest::Engine::MariaDB)
        GTEST_SKIP() << "only a server ends a connection";
    // A bench left open past the server's wait_timeout: the program database's connection is gone.
    OperatingUnitsForSignal52();
    // The page is created first, so its database connection has been used before the server ends
    // it.
    Page();
    // A count above 0 proves that a connection was really ended; otherwise the test would pass
    // without having tried anything.
    ASSERT_GT(EndOtherConnections(), 0);
    Activate(20);
    Choose(ConeSizeLevel, 1);
    // The check of the units against the output signal is the first statement after the next end.
    ASSERT_GT(EndOtherConnections(), 0);
    Choose(ConeLevel, 12);
    ASSERT_EQ(Asked().size(), 1);
    EXPECT_EQ(Asked().value(0), "Sie haben im Betriebsmessstoff eine Einheit für 'Druck, Viskosität'\n"
                                "ausgewählt,die von diesem Transmitter nicht unterstützt wird.");
    // The same ids as with an unbroken connection: no level was lost or left empty on the way.
    EXPECT_EQ(Ids(), (QList<int>{20, 1, 12, 21, 31, 42, 52}));
}

TEST_P(DevicePage, FlowRangeHelperListsAndChoosesVariants)
{
    ASSERT_EQ(g_substanceDb->Open(1), S_OK) << g_substanceDb->GetErrorText().toStdString();
    Page();
    // The columns come from Q_Min, Q_Max_Max and FlowUnit of the device data: record 101 gives 0.4
    // to 4 in m³/h for unit 7. Unit 999 of record 204 has no name and is shown as [?]. Special
    // cones form a group of their own behind their cone size, and the smaller range stands first
    // within a group. Type 40 has only a liquid variant, so its gas list is empty.
    const struct
    {
        int type;
        int liquid;
        QString title;
        QStringList rows; // float material / cone size / variant columns
    } cases[] = {
        {20, 1, "Mehrfach - Messbereiche für Wasser",
         {"Edelstahl", "  DN15", "    Sonderkonus - Zylinder|16|...|160|[?]", "    K11 - Zylinder|25|...|250|[l/h]",
          "  DN15 - Sonder", "    K12 - Zylinder|40|...|400|[l/h]", "PTFE", "  DN25",
          "    K11 - Kugel|60|...|600|[l/h]", "    K11 - Kugel|63|...|630|[l/h]"}},
        {10, 0, "Einfach - Messbereiche für Luft", {"PTFE", "  DN25", "    K12 - Kugel|0.4|...|4|[m³/h]"}},
        {40, 0, "Ohne Konus - Messbereiche für Luft", {}},
    };
    for (const auto& c : cases)
    {
        QStringList rows;
        QString title;
        // The action has to be registered before ChooseDevice, which blocks in the modal dialog
        // until something closes it. It fills the locals of this loop pass by reference, so they
        // must outlive the dialog.
        TestSupport::OnceModalShown([&](QDialog* dialog) {
            auto* helper = static_cast<CFlowRangeHelperDlg*>(dialog);
            title = helper->windowTitle();
            CTreeListCtrl* tree = helper->Tree();
            // A std::function and not auto, because the lambda calls itself and needs a name whose
            // type is already known.
            std::function<void(QTreeWidgetItem*, int)> walk = [&](QTreeWidgetItem* item, int depth) {
                QStringList columns;
                for (int col = 0; col < 5; ++col)
                {
                    QString text;
                    tree->GetItemText(item, col, text);
                    // The first column is kept even if empty, the others only with text, so a
                    // group row is reduced to its name.
                    if (col == 0 || !text.isEmpty())
                        columns << text;
                }
                rows << QString(depth * 2, ' ') + columns.join('|');
                for (int i = 0; i < item->childCount(); ++i)
                    walk(item->child(i), depth + 1);
            };
            for (int i = 0; i < tree->topLevelItemCount(); ++i)
                walk(tree->topLevelItem(i), 0);
            if (c.type == 20)
                TestSupport::SaveScreenshot(helper, "FlowRangeHelperDlg");
            // A material is no choice; nothing chosen yet asks to choose a record first.
            m_answerer->asked.clear();
            helper->OnChoose();
            // The tree of type 40 is empty and has no material to select, so only the first prompt
            // is expected for it.
            if (tree->topLevelItemCount() > 0)
            {
                tree->setCurrentItem(tree->topLevelItem(0));
                // Double click and choose button on a material both leave the dialog open, and
                // together they give a single prompt.
                helper->OnItemDoubleClicked();
                EXPECT_TRUE(helper->isVisible());
                helper->OnChoose();
            }
            helper->reject();
        });
        CFlowRangeHelperDlg dialog(&Page());
        dialog.SetProgramDb(&m_db);
        // -1 is the result of a dialog closed without a choice; a caller must not take it for a
        // device data id.
        EXPECT_EQ(dialog.ChooseDevice(c.type, c.liquid), -1);
        EXPECT_EQ(title, c.title);
        EXPECT_EQ(rows, c.rows) << rows.join("\n").toStdString();
        QStringList expected = {"Bitte wählen Sie zuerst einen Datensatz aus."};
        if (!c.rows.isEmpty())
            expected << "Bitte wählen Sie einen Schwebekörper aus.";
        EXPECT_EQ(Asked(), expected) << c.type;
    }

    // Closed without a choice: the stored type stays and stays marked.
    Activate(10);
    TestSupport::OnceModalShown([](QDialog* dialog) { dialog->reject(); });
    // Row 0 is type 20 while the document holds type 10. After the cancelled dialog the list has
    // to return to type 10, or it would show another type than the one stored.
    Page().DeviceTypeList()->setCurrentRow(0);
    Page().OnDeviceListRightClick(0);
    EXPECT_EQ(Device().DeviceTypeId, 10);
    EXPECT_EQ(Page().DeviceTypeList()->currentItem()->data(Qt::UserRole).toInt(), 10);
    // The right click on a type: the chosen variant's device data preselect the cascade.
    TestSupport::OnceModalShown([](QDialog* dialog) {
        auto* helper = static_cast<CFlowRangeHelperDlg*>(dialog);
        CTreeListCtrl* tree = helper->Tree();
        // The second group under "Edelstahl" is "DN15 - Sonder", and its first row is cone K12
        // with device data 201. Rearranging the expected rows above changes this path as well.
        QTreeWidgetItem* variant = tree->topLevelItem(0)->child(1)->child(0);
        tree->setCurrentItem(variant);
        helper->OnItemDoubleClicked();
    });
    Page().OnDeviceListRightClick(0);
    // The first five ids are the type and the four that ReadVariantOfDeviceData delivers for
    // record 201.
    EXPECT_EQ(Ids().mid(0, 5), (QList<int>{20, 1, 12, 21, 31}));
    EXPECT_EQ(Device().DeviceDataId, 201);
    // The special type opens no dialog.
    Page().OnDeviceListRightClick(3);
}

TEST_P(DevicePage, SpecialNamesDialogWritesOnlySpecialRows)
{
    // Only the cone (65533) and the indicator (253) are special. The cone size is ordinary but has
    // a name left over, to see what becomes of it.
    DeviceData d = Choice(20, 1, 65533, 21, 31, 253, 51);
    d.ConeSizeName = "alt";
    d.IndicatorName = "Anzeige alt";
    CEditSpecialNamesDlg dialog(&Page());
    // The dialog works on the record of the caller through this pointer, so the record has to
    // outlive it. OnOK writes the names back.
    dialog.m_pDeviceData = &d;
    ASSERT_TRUE(dialog.Create());
    const int edits[] = {363, 329, 328, 358, 357, 351, 470};
    QList<bool> writable;
    for (int id : edits)
        writable << !Platform::FindControl<QLineEdit>(&dialog, id)->isReadOnly();
    // Position 3 is control 328 with the cone name and position 6 is control 351 with the
    // indicator name.
    EXPECT_EQ(writable, (QList<bool>{false, false, true, false, false, true, false}));
    EXPECT_EQ(Controls::GetDlgItemText(&dialog, 351), "Anzeige alt");
    // The leftover name of an ordinary row is not shown, and OnOK then stores the empty field,
    // which removes "alt" from the record.
    EXPECT_TRUE(Controls::GetDlgItemText(&dialog, 329).isEmpty());
    Controls::SetDlgItemText(&dialog, 328, "Konus 4711");
    TestSupport::SaveScreenshot(&dialog, "EditSpecialNamesDlg");
    EXPECT_TRUE(TestSupport::DialogLayoutProblems(&dialog).isEmpty())
        << TestSupport::DialogLayoutProblems(&dialog).join("\n").toStdString();
    dialog.OnOK();
    EXPECT_EQ(d.ConeName, "Konus 4711");
    EXPECT_EQ(d.IndicatorName, "Anzeige alt");
    EXPECT_TRUE(d.ConeSizeName.isEmpty());
    // Without a record nothing is writable and nothing changes.
    CEditSpecialNamesDlg empty(&Page());
    ASSERT_TRUE(empty.Create());
    for (int id : edits)
        EXPECT_TRUE(Platform::FindControl<QLineEdit>(&empty, id)->isReadOnly()) << id;
    empty.OnOK();
}

MIRENTOL_DB_ENGINES(DevicePage);

// The series dialog on the program's document.
class DeviceSeriesDialog : public testing::Test
{
protected:
    void SetUp() override
    {
        m_objects = std::make_unique<CProcessObjects>(CProcessObjects::TraceLogEnd::CloseFile);
        Controls::SetLanguage(QStringLiteral("de"));
        g_data->NewDocument(false);
        m_scope = std::make_unique<Platform::CPromptAnswererScope>(&m_answerer);
    }
    void TearDown() override
    {
        m_scope.reset();
        Controls::SetLanguage(QString());
        m_objects.reset();
    }
    // Brings the series to the given length by adding or removing at its end, one device at a
    // time, whatever length the case before left behind.
    void SetDevices(int count)
    {
        while (g_data->m_Devices.size() > count)
            g_data->RemoveLastDevices(1);
        while (g_data->m_Devices.size() < count)
            g_data->AddDevice(nullptr);
    }

    ShellTest::ShellFolder m_folder;
    std::unique_ptr<CProcessObjects> m_objects;
    ShellTest::RecordingAnswerer m_answerer;
    std::unique_ptr<Platform::CPromptAnswererScope> m_scope;
};

TEST_F(DeviceSeriesDialog, AddsAndRemovesDevicesAtTheEnd)
{
    // Entering 3 for five devices asks before deleting 5 - 3 = 2; a refusal keeps all five and the
    // dialog open. The limits 1 and 200 themselves are valid, 0 and 201 are not. Adding devices
    // asks nothing.
    const struct
    {
        int devices;
        const char* entered;
        bool yes;
        int after;
        bool closed;
        const char* asked;
    } cases[] = {
        {5, "3", true, 3, true, "Es werden 2 Geräte gelöscht.\nSoll der Vorgang fortgesetzt werden?"},
        {5, "3", false, 5, false, "Es werden 2 Geräte gelöscht.\nSoll der Vorgang fortgesetzt werden?"},
        {5, "0", true, 5, false, "Die Anzahl der Geräte ist ungültig.\nBitte geben Sie eine Zahl zwischen 1 und 200 ein."},
        {5, "201", true, 5, false, "Die Anzahl der Geräte ist ungültig.\nBitte geben Sie eine Zahl zwischen 1 und 200 ein."},
        {5, "200", true, 200, true, ""},
        {0, "1", true, 1, true, ""},
    };
    for (const auto& c : cases)
    {
        SetDevices(c.devices);
        // An answerer of its own for each case, because the answer differs and the record of
        // prompts has to start empty.
        ShellTest::RecordingAnswerer answerer(c.yes);
        Platform::CPromptAnswererScope scope(&answerer);
        CEditDeviceSeriesDlg dialog;
        ASSERT_TRUE(dialog.Create());
        EXPECT_EQ(Controls::GetDlgItemText(&dialog, CEditDeviceSeriesDlg::IDC_CURRENT_COUNT), QString::number(c.devices));
        // With no device the new count still starts at 1, the smallest number that can be entered.
        EXPECT_EQ(Controls::GetDlgItemText(&dialog, CEditDeviceSeriesDlg::IDC_NEW_COUNT), QString::number(std::max(c.devices, 1)));
        Controls::SetDlgItemText(&dialog, CEditDeviceSeriesDlg::IDC_NEW_COUNT, c.entered);
        dialog.OnOK();
        EXPECT_EQ(g_data->m_Devices.size(), c.after) << c.entered;
        EXPECT_EQ(dialog.result() == QDialog::Accepted, c.closed) << c.entered;
        // value(0) of an empty record gives an empty text, so "" in the table stands for no
        // prompt.
        EXPECT_EQ(answerer.asked.value(0).text, QString::fromUtf8(c.asked)) << c.entered;
    }
    // The arrows stop at 1 and 200.
    SetDevices(1);
    CEditDeviceSeriesDlg dialog;
    ASSERT_TRUE(dialog.Create());
    auto* upDown = Platform::FindControl<QScrollBar>(&dialog, CEditDeviceSeriesDlg::IDC_SPIN);
    ASSERT_NE(upDown, nullptr);
    // The bar already stands at its minimum, so a step down changes nothing. The value 250 is
    // limited to the maximum of 200 by Qt's slider, and the text field follows the bar.
    upDown->triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_EQ(Controls::GetDlgItemText(&dialog, CEditDeviceSeriesDlg::IDC_NEW_COUNT), "1");
    upDown->setValue(250);
    EXPECT_EQ(Controls::GetDlgItemText(&dialog, CEditDeviceSeriesDlg::IDC_NEW_COUNT), "200");
    TestSupport::SaveScreenshot(&dialog, "EditDeviceSeriesDlg");
    EXPECT_TRUE(TestSupport::DialogLayoutProblems(&dialog).isEmpty())
        << TestSupport::DialogLayoutProblems(&dialog).join("\n").toStdString();
}

// The page on the default catalogue beside the program, with its pictures.
class DevicePageDefaultCatalogue : public testing::Test
{
protected:
    ShellTest::ShellFolder m_folder;
};

TEST_F(DevicePageDefaultCatalogue, ShowsEveryTypeWithItsPicture)
{
    // Declared first so that it is destroyed last, after the log capture and the prompt scope.
    // This test has no SetUp that would create the objects.
    auto objects = std::make_unique<CProcessObjects>(CProcessObjects::TraceLogEnd::CloseFile);
    Controls::SetLanguage(QStringLiteral("de"));
    ASSERT_EQ(g_tqsDb->Open(1), S_OK) << g_tqsDb->GetErrorText().toStdString();
    g_data->NewDocument(false);
    g_data->m_AccessLevel = 1;
    ShellTest::RecordingAnswerer answerer;
    Platform::CPromptAnswererScope scope(&answerer);
    CTraceLogCapture log;
    for (bool partner : {false, true})
    {
        // The edition has to be set before the page is created, because Create builds the type
        // list.
        SetPartnerEdition(partner);
        // The host is declared before the page, so the page is destroyed first and its parent does
        // not delete it.
        QWidget host;
        CPageDevice page(&host);
        host.resize(page.size());
        ASSERT_TRUE(page.Create());
        QListWidget* types = page.DeviceTypeList();
        ASSERT_GT(types->count(), 2);
        QStringList names;
        for (int i = 0; i < types->count(); ++i)
        {
            names << types->item(i)->text();
            const QImage picture = types->item(i)->icon().pixmap(CPageDevice::kPictureWidth, CPageDevice::kPictureHeight).toImage();
            EXPECT_EQ(picture.size(), QSize(CPageDevice::kPictureWidth, CPageDevice::kPictureHeight));
            // A drawn picture has more than one colour.
            EXPECT_NE(picture.pixel(2, 2), picture.pixel(61, 111)) << names.last().toStdString();
        }
        // One type is listed only in the partner edition and another only outside it, so a list
        // that ignored the setting would fail in one of the two passes.
        EXPECT_EQ(names.contains("BR3100"), partner) << names.join(",").toStdString();
        EXPECT_EQ(names.contains("VX70"), !partner);
        if (!partner)
        {
            page.setData();
            types->setCurrentRow(0);
            page.OnDeviceTypeActivated();
            // The operator takes the first entry of every list down to the transmitter.
            for (int l = 0; l < LevelCount; ++l)
            {
                QComboBox* list = page.CascadeList(static_cast<Level>(l));
                ASSERT_GT(list->count(), 0) << l;
                // The loop has to go from top to bottom, since each choice fills the list below. A
                // level with a single entry has already been chosen by the cascade and is left
                // alone. Otherwise activated is sent by hand, because setting the index does not
                // emit it.
                if (list->currentIndex() < 0)
                {
                    list->setCurrentIndex(0);
                    emit list->activated(0);
                }
            }
            // A variant id above 0 means that the choice was complete down to the output signal
            // and a variant was found for it.
            EXPECT_GT(g_data->m_DeviceData.DeviceDataId, 0);
            EXPECT_GT(g_data->m_DeviceData.FloatDensity, 1.0);
            TestSupport::SaveScreenshot(&page, "PageDevice");
            EXPECT_TRUE(TestSupport::DialogLayoutProblems(&page).isEmpty())
                << TestSupport::DialogLayoutProblems(&page).join("\n").toStdString();
        }
    }
    // The edition is a global setting and would otherwise stay in force for the tests that follow
    // in the same process.
    SetPartnerEdition(false);
    // Covers both passes: the capture has been running since before the first page was created.
    EXPECT_EQ(log.Lines().filter(QStringLiteral("keine BMP-Daten")).size(), 0);
    EXPECT_TRUE(answerer.asked.isEmpty());
    Controls::SetLanguage(QString());
}

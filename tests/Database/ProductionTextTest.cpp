// Texts in the production database's columns of a fixed width, on both engines alike: a text as
// long as its column is stored and read back whole, one character more is refused with the column
// named (a server in strict mode refuses it, SQLite would keep it); and every unit that ships
// with the substance database fits the column that keeps a value's unit.
#include "ProductionDbFixture.h"
#include "ProductionSample.h"

#include <functional>
#include <map>
#include <memory>

#include <gtest/gtest.h>

namespace
{
// A text of the given length as the column counts it, after the prefix: characters beyond ASCII
// where characters are counted (a server counts them, not bytes), plain letters where bytes are.
QString TextOfLength(int length, bool bytes, const QString& prefix = QString())
{
    const QString pattern = bytes ? QStringLiteral("abc") : QString::fromUtf8("Äb³");
    QString text = prefix;
    for (qsizetype i = prefix.size(); i < length; ++i)
        text += pattern.at(i % pattern.size());
    return text;
}

// Puts a text into its column the program's way (store: whether the database took it) and reads
// back what the column holds since the last store that it took. The texts begin with the prefix.
struct ColumnCase
{
    std::function<bool(CTqsProductionDb& db, const QString& text)> store;
    std::function<QString(CTqsProductionDb& db)> read;
    QString prefix;
};

// The longest of the names.
template <class Names> QString Longest(const Names& names)
{
    QString longest;
    for (const QString& name : names)
        if (name.size() > longest.size())
            longest = name;
    return longest;
}

// A document with the text in one place, saved; read back from a loaded copy of the last revision
// that was saved.
ColumnCase InDocument(std::function<void(CTqsData&, const QString&)> put, std::function<QString(const CTqsData&)> get)
{
    auto saved = std::make_shared<TqsOrderKey>();
    return {[put, saved](CTqsProductionDb& db, const QString& text) {
                CTqsData doc;
                ProductionSample::Fill(doc, 1, 1, 2);
                put(doc, text);
                const int result = db.SaveOrder(&doc);
                EXPECT_TRUE(result == SAVE_ORDER_OK || result == SAVE_ORDER_FAILED) << result;
                if (result == SAVE_ORDER_OK)
                    *saved = CTqsProductionDb::MakeOrderKey(doc);
                return result == SAVE_ORDER_OK;
            },
            [get, saved](CTqsProductionDb& db) {
                CTqsData loaded;
                CTqsProductionDb::SetOrderKey(loaded, *saved);
                return db.LoadOrder(&loaded) ? get(loaded) : QStringLiteral("(not loaded)");
            },
            QString()};
}

// A text field of the document.
ColumnCase Field(QString& (*field)(CTqsData&))
{
    return InDocument([field](CTqsData& d, const QString& text) { field(d) = text; },
                      [field](const CTqsData& d) { return field(const_cast<CTqsData&>(d)); });
}

ColumnCase WithPrefix(ColumnCase c, const QString& prefix)
{
    c.prefix = prefix;
    return c;
}

#define FIELD(expression) Field([](CTqsData& d) -> QString& { return expression; })
} // namespace

using ProductionTexts = ProductionDbFixture;

TEST_P(ProductionTexts, EveryTextColumnTakesItsWidthAndRefusesMore)
{
    // By column name, or by table and column where two tables have a column of that name.
    std::map<QString, ColumnCase> cases{
        {"BARC", FIELD(d.m_Commission.PaNo)},
        {"KOMN", FIELD(d.m_Commission.VkNo)},
        {"Remarks", FIELD(d.m_Commission.Remarks)},
        {"DeviceFamilyName", FIELD(d.m_DeviceData.DeviceTypeName)},
        {"ConeSizeName", FIELD(d.m_DeviceData.ConeSizeName)},
        {"ConeTypeName", FIELD(d.m_DeviceData.ConeName)},
        {"FloatShapeName", FIELD(d.m_DeviceData.FloatName)},
        {"DampingTypeName", FIELD(d.m_DeviceData.DampingTypeName)},
        {"FloatMaterialName", FIELD(d.m_DeviceData.FloatMaterialName)},
        {"DisplayTypeName", FIELD(d.m_DeviceData.IndicatorName)},
        {"TransmitterTypeName", FIELD(d.m_DeviceData.OutputSignalName)},
        {"AruTable", FIELD(d.m_DeviceData.AlphaRuTable)},
        {"RevisionName", FIELD(d.m_Security.Revisions[0].User)},
        {"RevisionVersion", FIELD(d.m_Security.Revisions[0].Version)},
        {"CalculationName", FIELD(d.m_Calculations[0].Name)},
        {"ProgramVersion", FIELD(d.m_Calculations[0].Version)},
        {"CoreVersion", FIELD(d.m_Calculations[0].CoreVersion)},
        {"DbVersion", FIELD(d.m_Calculations[0].DbVersion)},
        {"SubstDbVersion", FIELD(d.m_Calculations[0].SubstDbVersion)},
        {"SubstanceName", FIELD(d.m_Calculations[0].Substance[1].Name)},
        {"SubstanceFormula", FIELD(d.m_Calculations[0].Substance[0].Formula)},
        {"UnitName", FIELD(d.m_Calculations[0].Substance[0].Viscosity.UnitName)},
        {"ScaleDefinitionFile", FIELD(d.m_Devices[0].Scale.ScaleDefinitionFile)},
        {"TagNo", FIELD(d.m_Devices[0].TagNo)},
        {"tqs_scales_variables.VariableValue", FIELD(d.m_Devices[0].Scale.Variables["_UNIT_"])},
        {"PropertyName", FIELD(d.m_Devices[0].Scale.Properties[0].Items[0].Name)},
        {"PropertyValue", FIELD(d.m_Devices[0].Scale.Properties[0].Items[0].Value)},
        {"tqs_scales_variables.VariableName",
         InDocument([](CTqsData& d, const QString& text) { d.m_Devices[0].Scale.Variables.insert(text, "1"); },
                    [](const CTqsData& d) { return Longest(d.m_Devices[0].Scale.Variables.keys()); })},
        // A transmitter value's name begins with its model.
        {"tqs_transmitters_variables.VariableName",
         WithPrefix(InDocument([](CTqsData& d, const QString& text) { d.m_Devices[0].Transmitter.SetString(text, "1"); },
                               [](const CTqsData& d) {
                                   QStringList names;
                                   for (const TransmitterVariable& v : d.m_Devices[0].Transmitter.GetVariables())
                                       names << v.name;
                                   return Longest(names);
                               }),
                    "TavorDX.")},
        {"tqs_transmitters_variables.VariableValue",
         InDocument([](CTqsData& d, const QString& text) { d.m_Devices[0].Transmitter.SetString("TavorDX.Device.Tag", text); },
                    [](const CTqsData& d) { return d.m_Devices[0].Transmitter.GetText("TavorDX.Device.Tag"); })},
    };
    // A lock's user: each length locks a revision of its own.
    auto locked = std::make_shared<TqsOrderKey>();
    cases["UserName"] = {[locked](CTqsProductionDb& db, const QString& text) {
                             const TqsOrderKey key{"4711", "K-0815", 7, static_cast<int>(text.size())};
                             if (db.LockRecord(key, text) != 1)
                                 return false;
                             *locked = key;
                             return true;
                         },
                         [locked](CTqsProductionDb& db) {
                             QString user = QStringLiteral("someone-else"), computer;
                             QDateTime time;
                             db.GetRecordLock(*locked, user, computer, time);
                             return user;
                         },
                         QString()};
    // Columns that only the program's own words fill: the type of a transmitter value ("INT",
    // "DOUBLE", "STRING") and the computer's name (cut to 64 characters where it is read).
    const QStringList ownWords{"VariableType", "ComputerName"};

    for (const TableDefinition& table : Db().GetTables())
        for (const FieldDefinition& field : table.Fields)
        {
            const CTqsProductionDb::TextWidth width = CTqsProductionDb::GetTextWidth(field);
            if (width.limit <= 0 || ownWords.contains(field.Name))
                continue;
            // The key columns are the same in every table: once is enough.
            if ((field.Name == "BARC" || field.Name == "KOMN") && table.Name != "tqs_orders")
                continue;
            const QString qualified = table.Name + QLatin1Char('.') + field.Name;
            auto found = cases.find(qualified);
            if (found == cases.end())
                found = cases.find(field.Name);
            if (found == cases.end())
            {
                ADD_FAILURE() << "no case for the text column " << qualified.toStdString();
                continue;
            }
            SCOPED_TRACE(qualified.toStdString());
            const ColumnCase& c = found->second;
            const QString fits = TextOfLength(width.limit, width.bytes, c.prefix);
            EXPECT_TRUE(c.store(Db(), fits)) << qPrintable(Db().GetErrorText());
            EXPECT_EQ(c.read(Db()), fits);
            EXPECT_FALSE(c.store(Db(), TextOfLength(width.limit + 1, width.bytes, c.prefix)));
            EXPECT_TRUE(Db().GetErrorText().startsWith(
                QStringLiteral("The column %1 of %2 holds at most %3").arg(field.Name, table.Name).arg(width.limit)))
                << qPrintable(Db().GetErrorText());
            // What was stored stays as it was.
            EXPECT_EQ(c.read(Db()), fits);
        }
}


#ifdef MIRENTOL_DEFAULT_DATABASES
// Every unit of the substance database that ships is kept as a value's unit, as the operator chose
// it.
TEST_P(ProductionTexts, EveryShippedUnitIsStored)
{
    CDataSource substances;
    ASSERT_EQ(substances.OpenFromInitializationString(
                  QStringLiteral("Provider=SQLite;Data Source=\"%1/Messstoffdatenbank.mdb\";Mode=Read")
                      .arg(QStringLiteral(MIRENTOL_DEFAULT_DATABASES))),
              S_OK)
        << qPrintable(substances.GetErrorText());
    CSession session;
    ASSERT_EQ(session.Open(substances), S_OK);
    QStringList units;
    for (const char* table : {"Key_MDB_Factor_UTemperature", "Key_MDB_Factor_UPressure", "Key_MDB_Factor_UDensity",
                              "Key_MDB_Factor_UViscosity", "Key_MDB_Factor_UFlowRate", "Key_MDB_Factor_UMass",
                              "Key_MDB_Factor_UVolume"})
    {
        CDynamicRecordSetOleDb rs;
        ASSERT_TRUE(rs.Open(session, QStringLiteral("SELECT Dimension FROM %1").arg(QLatin1String(table)))) << table;
        while (rs.MoveNext())
            units << rs.GetString(1);
    }
    ASSERT_GT(units.size(), 50);

    // Ten physical values a calculation: as many calculations as the units need.
    CTqsData doc;
    ProductionSample::Fill(doc, static_cast<int>((units.size() + 9) / 10), 1, 2);
    qsizetype next = 0;
    for (CalculationData& calculation : doc.m_Calculations)
        for (int j = 0; j < 2; ++j)
            for (PhysicalValue* value : {&calculation.Flow[j].MaxFlow, &calculation.Substance[j].Temperature,
                                         &calculation.Substance[j].Pressure, &calculation.Substance[j].Density,
                                         &calculation.Substance[j].Viscosity})
                value->UnitName = units[next++ % units.size()];
    ASSERT_EQ(Db().SaveOrder(&doc), SAVE_ORDER_OK) << qPrintable(Db().GetErrorText());
    CTqsData loaded;
    CTqsProductionDb::SetOrderKey(loaded, CTqsProductionDb::MakeOrderKey(doc));
    ASSERT_TRUE(Db().LoadOrder(&loaded));
    QStringList stored;
    for (const CalculationData& calculation : loaded.m_Calculations)
        for (int j = 0; j < 2; ++j)
            stored << calculation.Flow[j].MaxFlow.UnitName << calculation.Substance[j].Temperature.UnitName
                   << calculation.Substance[j].Pressure.UnitName << calculation.Substance[j].Density.UnitName
                   << calculation.Substance[j].Viscosity.UnitName;
    EXPECT_EQ(stored.mid(0, units.size()), units);
}
#endif

MIRENTOL_DB_ENGINES(ProductionTexts);

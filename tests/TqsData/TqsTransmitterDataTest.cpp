/*
 * Pins down how a transmitter's named values are stored, converted, saved and compared. Each test
 * fills a CTqsTransmitterData through its setters or ReadXml and checks the current list, the
 * snapshot taken from it, or the XML written from it. The last test adds a further state: a device
 * read can leave the current values different from the record's until TakeDeviceTable joins the
 * two. Snapshot and file then follow the record, while GetVariables shows the device's values.
 */
#include "TqsTransmitterData.h"

#include <QLocale>

#include <gtest/gtest.h>
#include <tinyxml.h>

namespace
{
TEST(TqsTransmitterData, SettersReportWhetherTheNameHeldTheSameType)
{
    CTqsTransmitterData t;
    // The result is no success flag: the first call returns false because the name is new, the
    // second true because a string was already there. The value is stored either way.
    EXPECT_FALSE(t.SetString("TavorDX.Device.SerialNo", "A17"));
    EXPECT_TRUE(t.SetString("TavorDX.Device.SerialNo", "A18"));
    // Another type: false, and the value becomes an integer.
    EXPECT_FALSE(t.SetInt("TavorDX.Device.SerialNo", 42));
    int i = 0;
    EXPECT_TRUE(t.GetInt("TavorDX.Device.SerialNo", i));
    EXPECT_EQ(42, i);
    QString text;
    // A type mismatch makes the getter return false, yet it still fills in the text, so callers
    // can't take false to mean that the output is unchanged.
    EXPECT_FALSE(t.GetString("TavorDX.Device.SerialNo", text));
    EXPECT_EQ("42", text);
    ASSERT_EQ(1, t.GetVariables().size());
    EXPECT_EQ(-1, t.GetVariables()[0].tqsid);
}

TEST(TqsTransmitterData, DoublesUseAPointWhateverTheLanguage)
{
    // The default locale belongs to the whole process, so it is put back right after the one call
    // under test. Formatted by German rules, 2.5 would have a comma.
    const QLocale old;
    QLocale::setDefault(QLocale(QLocale::German));
    CTqsTransmitterData t;
    t.SetDouble("TavorDX.Linearization.FlowMax", 2.5);
    QLocale::setDefault(old);
    EXPECT_EQ("2.500000", t.GetText("TavorDX.Linearization.FlowMax"));
    double d = 0;
    EXPECT_TRUE(t.GetDouble("TavorDX.Linearization.FlowMax", d));
    EXPECT_EQ(2.5, d);
}

TEST(TqsTransmitterData, MissingNamesGiveDefaults)
{
    CTqsTransmitterData t;
    // Starting from 7 shows that a miss overwrites the output: 0 for an integer, -1 for an id.
    int i = 7;
    EXPECT_FALSE(t.GetInt("x", i));
    EXPECT_EQ(0, i);
    int id = 7;
    EXPECT_FALSE(t.GetTqsId("x", id));
    EXPECT_EQ(-1, id);
    // Setting an id on an unknown name fails and creates no entry, which the empty list confirms.
    EXPECT_FALSE(t.SetTqsId("x", 5));
    EXPECT_TRUE(t.IsEmpty());
    EXPECT_EQ(0.0, t.GetDouble("x"));
    EXPECT_TRUE(t.GetText("x").isEmpty());
    // Names are case-sensitive.
    t.SetString("Lumo.Device.Tag", "a");
    t.SetString("lumo.device.tag", "b");
    EXPECT_EQ(2, t.GetVariables().size());
}

TEST(TqsTransmitterData, SnapshotFollowsLoadAndSave)
{
    CTqsTransmitterData t;
    t.SetInt("TavorDX.Linearization.I_01", 4);
    t.TakeSnapshot();
    t.SetInt("TavorDX.Linearization.I_01", 20);
    t.SetInt("TavorDX.Linearization.I_02", 8);
    EXPECT_EQ("4", t.GetSnapshotValue("TavorDX.Linearization.I_01"));
    // Unlike GetInt, FindSnapshotValue leaves its output alone on a miss, so a caller can preset a
    // fallback.
    QString v = "untouched";
    EXPECT_FALSE(t.FindSnapshotValue("TavorDX.Linearization.I_02", v));
    EXPECT_EQ("untouched", v);
    // Restoring replaces the whole list: I_01 goes back from 20 to 4, and I_02, added after the
    // snapshot, disappears.
    t.RestoreSnapshot();
    EXPECT_EQ(1, t.GetVariables().size());
    EXPECT_EQ(4, t.GetInt("TavorDX.Linearization.I_01"));
}

TEST(TqsTransmitterData, WriteSkipsMemoryValuesAndReadRestoresTheRest)
{
    CTqsTransmitterData t;
    // The value holds characters that XML must escape, so comparing it after reading back checks
    // escaping in both directions.
    t.SetString("TavorDX.Device.SerialNo", "S<1>&\"2\"");
    t.SetTqsId("TavorDX.Device.SerialNo", 17);
    t.SetInt("temp.Linearization.I_01", 1);
    t.SetInt("Linearization.Q_01", 2);
    t.SetDouble("TavorDX.Linearization.Q_01", 1.25);
    TiXmlElement device("Device");
    // Of the four values, those starting with "temp." and with a bare "Linearization." are not
    // written. The snapshot taken along with the write still holds all four.
    t.WriteXml(&device, true);
    EXPECT_EQ(t.GetVariables(), t.GetSnapshot());

    const TiXmlElement* transmitter = device.FirstChildElement("transmitter");
    ASSERT_NE(nullptr, transmitter);
    int n = 0;
    for (const TiXmlElement* e = transmitter->FirstChildElement("variable"); e; e = e->NextSiblingElement())
        ++n;
    EXPECT_EQ(2, n);
    EXPECT_STREQ("17", transmitter->FirstChildElement("variable")->Attribute("tqsid"));
    // An id of -1 is written as a missing attribute, not as the text "-1".
    EXPECT_EQ(nullptr, transmitter->FirstChildElement("variable")->NextSiblingElement()->Attribute("tqsid"));

    CTqsTransmitterData back;
    back.SetInt("old", 1);
    back.ReadXml(&device);
    ASSERT_EQ(2, back.GetVariables().size());
    EXPECT_EQ(t.GetVariables()[0], back.GetVariables()[0]);
    // Index 3 becomes index 1 because the two skipped values lay between. "old" is gone too, as
    // reading replaces the list and then takes a snapshot.
    EXPECT_EQ(t.GetVariables()[3], back.GetVariables()[1]);
    EXPECT_EQ(back.GetVariables(), back.GetSnapshot());
}

TEST(TqsTransmitterData, EmptyListWritesNothingAndTakesNoSnapshot)
{
    CTqsTransmitterData t;
    t.SetInt("a.b", 1);
    t.TakeSnapshot();
    // Clear(false) empties the current values but not the snapshot. The final count of 1 shows
    // that writing an empty list leaves the snapshot alone as well, even with true passed.
    t.Clear(false);
    TiXmlElement device("Device");
    t.WriteXml(&device, true);
    EXPECT_EQ(nullptr, device.FirstChildElement("transmitter"));
    EXPECT_EQ(1, t.GetSnapshot().size());
}

TEST(TqsTransmitterData, ReadsTypesIdsAndDuplicatesAsTheOlderFilesHaveThem)
{
    TiXmlDocument doc;
    doc.Parse("<Device><transmitter>"
              "<variable name='a.x' value='1' type='int'/>"
              "<variable name='a.y' value='2' type='float' tqsid=''/>"
              "<variable name='a.z' value='3' tqsid='12abc'/>"
              "<variable name='a.x' value='9' type='DOUBLE' tqsid='x'/>"
              "</transmitter></Device>");
    CTqsTransmitterData t;
    t.ReadXml(doc.RootElement());
    // A repeated name keeps its first position but takes the later value and type, so a.x ends as
    // 9 and a double. An id is read up to its first non-digit: "12abc" gives 12 and "x" gives 0,
    // while an empty or absent one gives -1. Type names ignore case, and an unknown or absent type
    // is read as a string.
    const QList<TransmitterVariable> expected = {{"a.x", "9", 0, TRANSMITTER_TYPE_DOUBLE},
                                                 {"a.y", "2", -1, TRANSMITTER_TYPE_STRING},
                                                 {"a.z", "3", 12, TRANSMITTER_TYPE_STRING}};
    EXPECT_EQ(expected, t.GetVariables());
    t.ReadXml(nullptr);
    EXPECT_TRUE(t.IsEmpty());
}

TEST(TqsTransmitterData, RemoveEmptyGroupsKeepsGroupsWithAValue)
{
    CTqsTransmitterData t;
    // Both "" and "-1" count as no value, so the TavorB group goes. The integer 0 does count,
    // which keeps Lumo.
    t.SetString("TavorB.Device.Tag", "");
    t.SetString("TavorB.Device.Unit", "-1");
    t.SetInt("Lumo.Device.Flag", 0);
    t.SetString("TavorD.Device.Tag", "");
    t.SetString("TavorDX.Device.Tag", "X");
    t.TakeSnapshot();
    t.RemoveEmptyGroups(false);
    QStringList names;
    for (const TransmitterVariable& v : t.GetVariables())
        names << v.name;
    // "TavorD" counts the "TavorDX." values as its own.
    EXPECT_EQ(QStringList({"Lumo.Device.Flag", "TavorD.Device.Tag", "TavorDX.Device.Tag"}), names);
    EXPECT_EQ(5, t.GetSnapshot().size());
    // Brings all five values back, so that the second call has a group to remove again, this time
    // from the snapshot too.
    t.RestoreSnapshot();
    t.RemoveEmptyGroups(true);
    EXPECT_EQ(3, t.GetSnapshot().size());
}
} // namespace

namespace
{
// The record's measured table: end value, two rows and the rest point, and a value of the device's
// configuration beside it.
CTqsTransmitterData RecordWithItsTable()
{
    CTqsTransmitterData t;
    // Stored as strings to keep the spelling: SetDouble would turn 20.01 into a text with six
    // decimals.
    for (const auto& [name, value] : std::initializer_list<std::pair<const char*, const char*>>{
             {"TavorDX.Linearization.FlowMax", "300"},
             {"TavorDX.Linearization.Q_00", "300"},
             {"TavorDX.Linearization.I_00", "20.01"},
             {"TavorDX.Linearization.Q_01", "150"},
             {"TavorDX.Linearization.I_01", "12.02"},
             {"TavorDX.Linearization.Q_02", "0"},
             {"TavorDX.Linearization.I_02", "4.01"},
             {"TavorDX.Linearization.ManufacturerLinDate", "01.02.2026"},
             {"TavorDX.Device.SerialNo", "SN-1"}})
        t.SetString(QLatin1String(name), QLatin1String(value));
    t.TakeSnapshot();
    return t;
}

QStringList Texts(const QList<TransmitterVariable>& variables)
{
    // Keeps just the last part of the name, so TavorDX.Linearization.Q_00 with 300 becomes
    // "Q_00=300". Ids and types are left out of the comparison.
    QStringList texts;
    for (const TransmitterVariable& v : variables)
        texts << v.name.section(u'.', -1) + QLatin1Char('=') + v.value;
    return texts;
}
} // namespace

// What a device read leaves, read whole: the pages (the current values) show the device's; the
// record's measured table changes only where the record takes the device's table, whatever the
// read sent in between (a page sends its raw rows before it turns them into flows and currents).
TEST(TqsTransmitterData, ADeviceReadChangesTheRecordsTableOnlyWhenTheRecordTakesIt)
{
    const QStringList record = Texts(RecordWithItsTable().GetVariables());
    const struct
    {
        const char* name;
        // The read's values in the order they come.
        std::vector<std::pair<const char*, const char*>> read;
        // Whether the record's table is held apart afterwards.
        bool holds;
    } cases[] = {
        {"the same table, written otherwise, with its rows passing through raw values",
         {{"Q_00", "0.0"}, {"I_00", "4"}, {"Q_00", "300.0"}, {"I_00", "20.010"}, {"Q_02", "0.0"}, {"SerialNo", "SN-2"}},
         false},
        {"another calibration", {{"FlowMax", "250"}, {"Q_00", "250"}, {"I_00", "19.5"}, {"ManufacturerLinDate", "03.04.2025"}},
         true},
        {"a current the record does not have", {{"I_03", "7.7"}}, true},
        {"only the device's date and serial number", {{"ManufacturerLinDate", "03.04.2025"}, {"SerialNo", "SN-2"}}, false},
    };
    // The verdict depends on the numbers at the end of the read. In the first case Q_00 passes
    // through 0.0 and I_00 through 4, but they end at 300.0 and 20.010, equal to the record's 300
    // and 20.01, so nothing is held apart.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CTqsTransmitterData t = RecordWithItsTable();
        for (const auto& [name, value] : c.read)
        {
            const QString group = qstrcmp(name, "SerialNo") == 0 ? QStringLiteral("TavorDX.Device.")
                                                                 : QStringLiteral("TavorDX.Linearization.");
            t.SetDeviceValue(group + QLatin1String(name), QLatin1String(value));
        }
        EXPECT_EQ(t.HoldsDeviceTable(), c.holds);
        for (const auto& [name, value] : c.read)
            if (qstrcmp(name, "SerialNo") == 0 || qstrcmp(name, "ManufacturerLinDate") == 0)
            {
                // Date and serial number reach the record even while the table is held apart, as
                // in the second case with its new date.
                EXPECT_TRUE(Texts(t.GetRecordVariables()).contains(QLatin1String(name) + QLatin1Char('=') + QLatin1String(value)))
                    << name << ": the device's configuration is no measurement";
            }
        // Date and serial number are taken out on both sides, because the read may rightly have
        // changed them. What remains must match row for row, so the extra I_03 of the third case
        // must not show up here.
        QStringList table;
        for (const QString& text : Texts(t.GetRecordVariables()))
            if (!text.startsWith(QLatin1String("SerialNo")) && !text.startsWith(QLatin1String("ManufacturerLinDate")))
                table << text;
        QStringList recordTable;
        for (const QString& text : record)
            if (!text.startsWith(QLatin1String("SerialNo")) && !text.startsWith(QLatin1String("ManufacturerLinDate")))
                recordTable << text;
        if (c.holds)
        {
            EXPECT_EQ(table, recordTable) << "the record keeps its table";
            // The file and the snapshot are the record's; the pages keep the device's.
            t.TakeSnapshot();
            // In the second case the pages show 19.5 for I_00, while the snapshot, and the file
            // written below, keep the record's 20.01.
            EXPECT_EQ(t.GetSnapshotValue(QStringLiteral("TavorDX.Linearization.I_00")), QStringLiteral("20.01"));
            EXPECT_NE(Texts(t.GetVariables()), Texts(t.GetRecordVariables())) << "the pages show the device's";
            TiXmlElement root("device");
            t.WriteXml(&root, false);
            CTqsTransmitterData read;
            read.ReadXml(&root);
            EXPECT_EQ(read.GetText(QStringLiteral("TavorDX.Linearization.I_00")), QStringLiteral("20.01"));
            // Values arriving through SetDeviceValue don't count as edits; SetString on the held
            // table does.
            EXPECT_FALSE(t.HeldTableEdited());
            // A value typed into the device's table is an edit of it; the record takes the table.
            t.SetString(QStringLiteral("TavorDX.Linearization.I_01"), QStringLiteral("11.11"));
            EXPECT_TRUE(t.HeldTableEdited());
            t.TakeDeviceTable();
            EXPECT_FALSE(t.HoldsDeviceTable());
            EXPECT_EQ(t.GetRecordVariables(), t.GetVariables());
        }
        else
            EXPECT_EQ(t.GetRecordVariables(), t.GetVariables()) << "nothing held apart";
    }
}

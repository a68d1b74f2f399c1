// Enumeration tables from "harttable" documents: the plug-in's 22 tables, the extra data with its
// plain substring rules, duplicates, and filling a combo box that keeps the operator's selection.
#include "ExtensionTestSupport.h"

#include "HartComboBox.h"
#include "HartDataTable.h"
#include "TestSupport.h"

using namespace ExtensionTest;

namespace
{
// Adds the entries one by one in the order given. Duplicates stay in, which the test of
// RemoveDuplicates relies on.
CHartDataTable TableOf(std::initializer_list<HartDataEntry> entries)
{
    CHartDataTable table;
    for (const HartDataEntry& e : entries)
        table.AddEntry(e);
    return table;
}
} // namespace

TEST(HartDataTable, ThePluginsTablesReadInBothLanguages)
{
    // One row a table: its resource id, the number of entries, and the code and texts of the first
    // entry. Entries keep the order of the document and are not sorted by code: 1562 begins with
    // code 1.
    const struct
    {
        int id;
        int entries;
        int firstCode;
        const char* firstGerman;
        const char* firstEnglish;
    } tables[] = {
        {1547, 2, 0, "flüssig", "liquid"},   {1548, 2, 0, "normal", "standard"},
        {1549, 2, 0, "normal", "standard"},  {1550, 3, 1, "Volumendurchfluss", "Volume flow"},
        {1551, 1, 17854, "TavorDX", "TavorDX"}, {1552, 1, 69, "Tervan", "Tervan"},
        {1553, 3, 0, "absolut", "abs."},     {1554, 2, 0, "Aus", "off"},
        {1555, 2, 0, "Aus", "off"},          {1556, 2, 0, "normal", "normal"},
        {1557, 4, 0, "inaktiv", "inactive"}, {1558, 2, 0, "Nicht verfügbar", "not available"},
        {1559, 4, 1, "50 mS", "50 mS"},      {1560, 2, 0, "offen", "open"},
        {1561, 4, 0, "0 °", "0 °"},          {1562, 2, 1, "aus", "off"},
        {1563, 2, 0, "Normal", "normal"},    {1564, 2, 0, "hoch", "Alarm high"},
        {1565, 5, 0, "inaktiv", "inactive"}, {1566, 9, 0, "Englisch", "English"},
        {1567, 5, 0, "PV-Messwert", "PV measured value"}, {1568, 2, 0, "Aus", "Disabled"},
    };
    for (const auto& t : tables)
    {
        // The language goes in once in upper and once in lower case, and both must select their
        // texts.
        for (const auto& [language, text] : {std::pair{"DE", t.firstGerman}, std::pair{"en", t.firstEnglish}})
        {
            CHartDataTable table;
            ASSERT_TRUE(table.LoadFromResource(App().GetResources(), t.id, QString::fromLatin1(language), FALSE)) << t.id;
            // Fatal, because GetAt(0) below needs an entry.
            ASSERT_EQ(table.GetCount(), t.entries) << t.id;
            EXPECT_EQ(table.GetAt(0).idx, t.firstCode) << t.id;
            EXPECT_EQ(table.GetAt(0).text, QString::fromUtf8(text)) << t.id << " " << language;
            // An entry without a text in the requested language loads with an empty one instead of
            // failing, so a gap in a translation would show only here.
            for (int i = 0; i < table.GetCount(); ++i)
                EXPECT_FALSE(table.GetAt(i).text.isEmpty()) << t.id << " entry " << i;
        }
    }
    CHartDataTable flowTypes;
    ASSERT_TRUE(flowTypes.LoadFromResource(App().GetResources(), 1550, QStringLiteral("en"), FALSE));
    // Code 2 carries TQSID 1, so a lookup that mixed up code and id would fail here. The next line
    // goes the other way, from an id given as a number to the code.
    EXPECT_EQ(flowTypes.GetExtraData(2, QStringLiteral("TQSID")), QStringLiteral("1"));
    EXPECT_EQ(flowTypes.FindIdxByExtraData(QStringLiteral("TQSID"), 3), 3);
}

TEST(HartDataTable, LoadersFailWithoutTouchingAnAppendedTable)
{
    TestSupport::TempDir folder;
    CHartDataTable table;
    // Table 1554 supplies the two entries that every failed append below must leave in place.
    ASSERT_TRUE(table.LoadFromFile(ResourceFolder() + QStringLiteral("/HartTable1554.xml"), QStringLiteral("en"), FALSE));
    // The first document is not well formed, as its entry is never closed; the second is, but has
    // the wrong root element. Each holds an entry that would raise the count to 3 if it were taken
    // over.
    const struct
    {
        const char* name;
        QByteArray content;
    } bad[] = {
        {"broken.xml", "<harttable><entry idx=\"1\" en=\"x\"></harttable>"},
        {"other.xml", "<table><entry idx=\"1\" en=\"x\"/></table>"},
    };
    for (const auto& b : bad)
    {
        EXPECT_FALSE(table.LoadFromFile(folder.Write(QString::fromLatin1(b.name), b.content), QStringLiteral("en"), TRUE));
        EXPECT_EQ(table.GetCount(), 2) << b.name;
    }
    EXPECT_FALSE(table.LoadFromFile(folder.File(QStringLiteral("missing.xml")), QStringLiteral("en"), TRUE));
    EXPECT_EQ(table.GetCount(), 2);
    // Here append is FALSE: the old entries go even though the resource does not exist, unlike in
    // the appending calls above.
    EXPECT_FALSE(table.LoadFromResource(App().GetResources(), 1999, QStringLiteral("en"), FALSE));
    EXPECT_EQ(table.GetCount(), 0);
    // A table written by hand in the Western code page, without "idx" and without the language.
    const QByteArray legacy = "<harttable><entry idx=\"4\" de=\"fl\xFCssig\"/><entry de=\"Gr\xF6\xDF" "e\"/></harttable>";
    // The bytes FC, F6 and DF do not form valid UTF-8 here and must come out as ü, ö and ß. The
    // literal is split after \xDF because a hex escape takes in every hex digit that follows, and
    // "e" is one.
    ASSERT_TRUE(table.LoadFromFile(folder.Write(QStringLiteral("legacy.xml"), legacy), QStringLiteral("de"), FALSE));
    ASSERT_EQ(table.GetCount(), 2);
    EXPECT_EQ(table.GetAt(0).text, QStringLiteral("flüssig"));
    // A missing "idx" reads as code 0, and the entry is kept.
    EXPECT_EQ(table.GetAt(1).idx, 0);
    EXPECT_EQ(table.GetAt(1).text, QStringLiteral("Größe"));
    // Reads the file written above again. A language that no entry has is no error; the entries
    // load with empty texts.
    ASSERT_TRUE(table.LoadFromFile(folder.File(QStringLiteral("legacy.xml")), QStringLiteral("fr"), FALSE));
    EXPECT_TRUE(table.GetAt(0).text.isEmpty());
}

TEST(HartDataTable, ExtraDataIsAPlainSubstringSearch)
{
    const CHartDataTable table = TableOf({{1, QStringLiteral("a"), QStringLiteral("XTQSID=5|TQSID=7")},
                                          {2, QStringLiteral("b"), QStringLiteral("TQSID=12")},
                                          {3, QStringLiteral("c"), QStringLiteral("TQSID=12|A=3")},
                                          {4, QStringLiteral("d"), QStringLiteral("A=3|TQSID=9")},
                                          {5, QStringLiteral("e"), QString()}});
    // The search takes the first "TQSID=" it meets, even inside a longer key: "XTQSID=5|TQSID=7"
    // gives 5, not 7. A value ends at the next "|" or at the end. An empty key returns the whole
    // extra data; an unknown key or code returns an empty text.
    const struct
    {
        int code;
        const char* key;
        const char* value;
    } lookups[] = {
        {1, "TQSID", "5"}, {2, "TQSID", "12"}, {3, "TQSID", "12"}, {3, "A", "3"}, {4, "TQSID", "9"},
        {3, "", "TQSID=12|A=3"}, {5, "TQSID", ""}, {6, "TQSID", ""}, {2, "B", ""},
    };
    for (const auto& l : lookups)
        EXPECT_EQ(table.GetExtraData(l.code, QString::fromLatin1(l.key)), QString::fromLatin1(l.value)) << l.code << l.key;
    // The first matching entry in table order wins, so id 12 gives code 2 although code 3 has it
    // as well. Id 7 finds entry 1, for which GetExtraData returns 5. The value must match to its
    // end: "1" does not match "TQSID=12" and gives -1.
    const struct
    {
        const char* key;
        const char* value;
        int code;
    } finds[] = {{"TQSID", "12", 2}, {"TQSID", "7", 1}, {"A", "3", 3}, {"TQSID", "9", 4}, {"TQSID", "1", -1}};
    for (const auto& f : finds)
        EXPECT_EQ(table.FindIdxByExtraData(QString::fromLatin1(f.key), QString::fromLatin1(f.value)), f.code) << f.key << f.value;
}

TEST(HartDataTable, DuplicatesGoAndTheComboBoxKeepsTheSelection)
{
    // The third and fifth entries repeat the code and text of the first and second and differ only
    // in their extra data; "uno" shares just the code.
    CHartDataTable table = TableOf({{1, QStringLiteral("one"), QStringLiteral("TQSID=11")},
                                    {2, QStringLiteral("two"), QStringLiteral("TQSID=12")},
                                    {1, QStringLiteral("one"), QStringLiteral("TQSID=99")},
                                    {1, QStringLiteral("uno"), QString()},
                                    {2, QStringLiteral("two"), QString()}});
    CHartComboBox combo;
    table.FillComboBox(&combo);
    // Duplicate codes make duplicate items; the item map keeps the last id of a code.
    EXPECT_EQ(combo.count(), 5);
    // Code 1 occurs with the ids 11 and 99 and once without one; the lookup gives 11, the id of
    // its first entry.
    EXPECT_EQ(combo.TqsIdOf(1), 11);
    table.RemoveDuplicates();
    // Code and text decide what counts as a duplicate, not the extra data. The order stays, so
    // "uno" moves from index 3 to 2.
    ASSERT_EQ(table.GetCount(), 3);
    EXPECT_EQ(table.GetAt(2).text, QStringLiteral("uno"));

    // The value read from the device is 1 and the selection then moves to 2, which makes the state
    // "changed". The read value has to come first for the selection to differ from it.
    combo.SetReadValue(QStringLiteral("1"));
    combo.SetCurSel(combo.findData(2));
    ASSERT_EQ(combo.GetState(), CHartControlTexts::StateChanged);
    // Filling again must not pass for a new reading: selection and state both survive the exchange
    // of the items.
    table.FillComboBox(&combo);
    EXPECT_EQ(combo.GetGuiValue(), QStringLiteral("2"));
    EXPECT_EQ(combo.GetState(), CHartControlTexts::StateChanged);
    // The id 12 comes from the first "two", so RemoveDuplicates kept the earlier entry and not the
    // later one without extra data.
    EXPECT_EQ(combo.GetTqsId(), 12);
    // A code the new entries lack leaves nothing selected; an empty table an empty list.
    CHartDataTable other = TableOf({{5, QStringLiteral("five"), QString()}});
    other.FillComboBox(&combo);
    EXPECT_EQ(combo.GetGuiValue(), QStringLiteral("-1"));
    CHartDataTable().FillComboBox(&combo);
    EXPECT_EQ(combo.count(), 0);
    // A null combo box must be ignored; the check is that the call returns at all.
    table.FillComboBox(nullptr);

    // The SIL mode lists "off" (1) before "on" (0).
    CHartDataTable sil;
    ASSERT_TRUE(sil.LoadFromResource(App().GetResources(), 1562, QStringLiteral("en"), FALSE));
    sil.FillComboBox(&combo);
    EXPECT_EQ(combo.itemText(0), QStringLiteral("off"));
    // The item data holds the code, not the position: row 0 carries 1.
    EXPECT_EQ(combo.itemData(0).toInt(), 1);
}

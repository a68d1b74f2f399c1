// The factory order system's tables and the navigation between order revisions, on both engines.
#include "ProductionDbFixture.h"

#include <gtest/gtest.h>

namespace
{
// Run in order, so each table exists before its rows. B1 has three devices but no tag number for
// the second, position 2000 / 4 has an empty BARC, and B0 has no devices. The tag row of BARC X
// shares KOMN, POSI and NUMM with K-2 and must not be read for it.
const char* const kOrderSystem[] = {
    "CREATE TABLE Kunden_daten (BARC VARCHAR(9), KOMN VARCHAR(9), POSI INT, STCK INT)",
    "INSERT INTO Kunden_daten VALUES ('B1', '1000', 1, 3), ('', '2000', 4, 2), ('B0', '3000', 1, 0)",
    "CREATE TABLE TagNummern (BARC VARCHAR(9), KOMN VARCHAR(9), POSI INT, NUMM INT, TAGN VARCHAR(40))",
    "INSERT INTO TagNummern VALUES ('B1', '1000', 1, 1, ' FT-1 '), ('B1', '1000', 1, 3, 'FT-3'), "
    "('', '2000', 4, 1, 'K-1'), ('', '2000', 4, 2, 'K-2'), ('X', '2000', 4, 2, 'wrong')",
    "CREATE TABLE allgemeineauftragsdaten (BARC VARCHAR(9), KOMN VARCHAR(9), POSI INT, MEDI VARCHAR(80), TEMP DOUBLE, "
    "EHTE VARCHAR(20), DRUC DOUBLE, EHDR VARCHAR(20), DICH DOUBLE, EHBD VARCHAR(20), VISK DOUBLE, EHBV VARCHAR(20), "
    "MMAX DOUBLE, EHMB VARCHAR(20))",
    "INSERT INTO allgemeineauftragsdaten VALUES ('B1', '1000', 1, 'Wasser   Water', 20.5, '°C', 2.25, 'bar Ü   bar g', "
    "0.998, 'kg/l', 1.002, 'mPa s', 1500, 'l/h   l/h'), "
    "('', '2000', 4, 'Luft', -10, 'K', 1, 'bar', 1.2, 'kg/m3', 0.018, 'cP', 40, 'm3/h')",
    "CREATE TABLE pdtag (BARC VARCHAR(9), KOMN VARCHAR(9), POSI INT, NUMM INT, PDTG VARCHAR(40))",
    "INSERT INTO pdtag VALUES ('B1', '1000', 1, 1, 'PD-1'), ('B1', '1000', 1, 2, 'PD-2')",
    "CREATE TABLE longtag (BARC VARCHAR(9), KOMN VARCHAR(9), POSI INT, NUMM INT, LONGTAG VARCHAR(40))",
    "INSERT INTO longtag VALUES ('B1', '1000', 1, 1, 'Long tag of device 1')",
};
} // namespace

class ProductionErp : public ProductionDbFixture
{
protected:
    void SetUp() override
    {
        ProductionDbFixture::SetUp();
        // A failed ASSERT in the base SetUp returns only from that function, so the state is
        // checked again before statements go to a database that may not be open.
        if (IsSkipped() || HasFatalFailure())
            return;
        for (const char* sql : kOrderSystem)
            ASSERT_TRUE(Exec(QString::fromUtf8(sql)));
    }
};

TEST_P(ProductionErp, ReadsTheOrderPosition)
{
    ErpOrderInfo info;
    // No row has this KOMN or POSI: a BARC that is set finds the position alone.
    ASSERT_EQ(Db().ReadErpOrder(TqsOrderKey{"B1", "ignored", 99, 0}, &info), 1);
    EXPECT_EQ(info.DeviceCount, 3);
    // NUMM 2 has no row, so its place among the three devices stays empty and FT-3 does not move
    // up; the blanks around FT-1 are gone.
    EXPECT_EQ(info.TagNumbers, (QStringList{"FT-1", "", "FT-3"}));
    EXPECT_EQ(info.Medium, "Wasser   Water");
    EXPECT_EQ(info.Temperature, 20.5);
    EXPECT_EQ(info.TemperatureUnit, QString::fromUtf8("°C"));
    EXPECT_EQ(info.Pressure, 2.25);
    EXPECT_EQ(info.MaxFlow, 1500.0);
    EXPECT_EQ(info.MaxFlowUnit, "l/h   l/h");

    // Without BARC by KOMN and POSI.
    ASSERT_EQ(Db().ReadErpOrder(TqsOrderKey{"", "2000", 4, 0}, &info), 1);
    EXPECT_EQ(info.TagNumbers, (QStringList{"K-1", "K-2"}));
    EXPECT_EQ(info.Medium, "Luft");
    EXPECT_EQ(info.Viscosity, 0.018);

    EXPECT_EQ(Db().ReadErpOrder(TqsOrderKey{"B0", "", 0, 0}, &info), 0); // no devices
    // info still comes from a position with two devices, so the 0 must have been written by this
    // call.
    EXPECT_EQ(info.DeviceCount, 0);
    EXPECT_EQ(Db().ReadErpOrder(TqsOrderKey{"none", "", 0, 0}, &info), 0);
    EXPECT_EQ(Db().ReadErpOrder(TqsOrderKey{"B1", "", 0, 0}, nullptr), 0);
}

TEST_P(ProductionErp, TagsOfTheDevices)
{
    const TqsOrderKey byBarc{"B1", "1000", 1, 5};
    // Index 0 is NUMM 1. Unlike ReadErpOrder, this call keeps the stored blanks.
    EXPECT_EQ(Db().GetTagNumber(byBarc, 0), " FT-1 ");
    EXPECT_EQ(Db().GetTagNumber(byBarc, 1), "");
    EXPECT_EQ(Db().GetTagNumber(TqsOrderKey{"", "2000", 4, 0}, 1), "K-2");
    EXPECT_EQ(Db().GetPdTag(byBarc, 0), "PD-1");
    EXPECT_EQ(Db().GetPdTag(byBarc, 1), "PD-2");
    EXPECT_EQ(Db().GetPdTag(byBarc, 2), "");
    EXPECT_EQ(Db().GetLongTag(byBarc, 0), "Long tag of device 1");
    EXPECT_EQ(Db().GetLongTag(TqsOrderKey{"B1'", "1000", 1, 0}, 0), "");
}

TEST_P(ProductionErp, OrderDataInTheLanguagePartsAndNumberForms)
{
    const TqsOrderKey key{"B1", "1000", 1, 0};
    // Three blanks separate the two language parts of a stored text. Part 1 carries the number,
    // with a comma for "de" and a point for "en"; part 2 is the text alone: 2.25 with "bar Ü   bar
    // g" gives "2,25 bar Ü" and "bar g". Kind 5 gives the unit without its 1500.
    struct Case
    {
        int kind;
        const char* language;
        int part;
        const char* text;
    } cases[] = {
        {0, "de", 1, "Wasser"},        {0, "de", 2, "Water"},         {1, "de", 1, "20,5 °C"},
        {1, "en", 1, "20.5 °C"},       {1, "en", 2, ""},              {2, "de", 1, "2,25 bar Ü"},
        {2, "en", 2, "bar g"},         {3, "de", 1, "0,998 kg/l"},    {4, "en", 1, "1.002 mPa s"},
        {5, "de", 1, "l/h"},           {5, "en", 2, "l/h"},
    };
    for (const Case& c : cases)
    {
        // Preset so that a call answering 1 without writing the text fails the test.
        QString text = "unchanged";
        EXPECT_EQ(Db().GetErpOrderData(key, c.kind, c.language, c.part, text), 1) << c.kind;
        EXPECT_EQ(text, QString::fromUtf8(c.text)) << c.kind << ' ' << c.language << ' ' << c.part;
    }
    // The module's own number form is not touched.
    QString text = "unchanged";
    EXPECT_EQ(Db().GetErpOrderData(key, 6, "de", 1, text), 0);
    // B1 exists with POSI 1 only: here a BARC that is set is not enough, as it is for
    // ReadErpOrder.
    EXPECT_EQ(Db().GetErpOrderData(TqsOrderKey{"B1", "1000", 2, 0}, 0, "de", 1, text), 0);
    EXPECT_EQ(text, "unchanged");
    // "Luft" has no second part: the order is found, so the answer is 1 and the text is emptied.
    ASSERT_EQ(Db().GetErpOrderData(TqsOrderKey{"", "2000", 4, 0}, 0, "de", 2, text), 1);
    EXPECT_EQ(text, "");
}

TEST_P(ProductionErp, StepsThroughTheOrderRevisions)
{
    // The BARC letters do not follow the stepping order, which is KOMN as text, then POSI, then
    // Revision: a, b, c, d, g, e, f. "10000" comes between "1000" and "1001", and "999" is last.
    ASSERT_TRUE(Exec("INSERT INTO tqs_orders (BARC, KOMN, POSI, Revision) VALUES "
                     "('a', '1000', 1, 0), ('b', '1000', 1, 1), ('c', '1000', 1, 2), ('d', '1000', 2, 0), "
                     "('e', '1001', 1, 0), ('f', '999', 5, 0), ('g', '10000', 1, 0)"));
    // No stored order has BARC "x", so the start is placed by the other three values. An "x"
    // afterwards means the key was left alone: past either end or with step 0.
    struct Case
    {
        TqsOrderKey from;
        int step;
        int found;
        const char* barc;
    } cases[] = {
        {{"x", "1000", 1, 0}, 1, 1, "b"},  {{"x", "1000", 1, 0}, 2, 1, "c"},  {{"x", "1000", 1, 0}, 3, 1, "d"},
        {{"x", "1000", 1, 0}, 4, 1, "g"},  {{"x", "1000", 1, 2}, 1, 1, "d"},  {{"x", "1000", 1, 0}, -1, 0, "x"},  {{"x", "999", 5, 0}, -1, 1, "e"},
        {{"x", "1000", 2, 0}, -2, 1, "b"}, {{"x", "999", 5, 0}, 1, 0, "x"},  {{"x", "1000", 1, 0}, 0, 0, "x"},
        {{"x", "1000'", 1, 0}, 1, 1, "g"},
    };
    for (const Case& c : cases)
    {
        TqsOrderKey key = c.from;
        EXPECT_EQ(Db().FindAdjacentOrder(key, c.step), c.found) << qPrintable(c.from.KOMN) << ' ' << c.step;
        EXPECT_EQ(key.BARC, c.barc) << qPrintable(c.from.KOMN) << ' ' << c.step;
    }
    TqsOrderKey key{"x", "1000", 1, 0};
    ASSERT_EQ(Db().FindAdjacentOrder(key, 3), 1);
    EXPECT_EQ(key, (TqsOrderKey{"d", "1000", 2, 0}));
}

MIRENTOL_DB_ENGINES(ProductionErp);

/*
 * Checks the list of user-defined units: how names are normalised, which units are refused, and
 * how the list survives a trip through its XML file. A unit is identified by its name, group,
 * factor, offset and flags together, and AddUnit returns its index or -1. The file tests work in a
 * temporary folder and also cover unreadable input, refused versions and failed writes.
 */
#include "UserUnitList.h"

#include "TestSupport.h"
#include "TqsData.h"

#include <gtest/gtest.h>

namespace
{
using TestSupport::TempDir;

TEST(UserUnitList, NamesAreNormalisedAndDuplicatesFound)
{
    CUserUnitList list;
    EXPECT_EQ(0, list.AddUnit("mbar", 4, 100, 0, 0));
    EXPECT_EQ("* mbar", list.GetUnit(0).UnitName);
    // "*mbar" normalises to the same "* mbar" with equal numbers, so the existing index 0 comes
    // back. The next call differs in its factor and gets an entry of its own.
    EXPECT_EQ(0, list.AddUnit("*mbar", 4, 100, 0, 0));
    EXPECT_EQ(1, list.AddUnit("mbar", 4, 2, 0, 0));
    EXPECT_EQ(0, list.FindUnit("** mbar", 4, 100, 0, 0));
    EXPECT_EQ(-1, list.FindUnit("mbar", 5, 100, 0, 0));
    EXPECT_EQ(2, list.AddUnit("*", 1, 1, 0, 0));
    EXPECT_EQ("* ", list.GetUnit(2).UnitName);
    // An index outside the list, at either end, yields a default unit.
    EXPECT_EQ(UserUnit(), list.GetUnit(-1));
    EXPECT_EQ(UserUnit(), list.GetUnit(list.GetCount()));
    EXPECT_EQ(2, list.GetUnitsOfGroup(4).size());
}

TEST(UserUnitList, RefusesUnitsThatCannotConvert)
{
    CUserUnitList list;
    EXPECT_EQ(-1, list.AddUnit("", 4, 1, 0, 0));
    EXPECT_EQ(-1, list.AddUnit("leer", 4, 0, 0, 0));
    // An offset alone still divides by a factor of 0 on the way back.
    EXPECT_EQ(-1, list.AddUnit("Grad", 3, 0, 273, 0));
    // NaN compares unequal to 0, so a check for a zero factor alone would let it through.
    EXPECT_EQ(-1, list.AddUnit("nan", 3, std::nan(""), 0, 0));
    EXPECT_EQ(0, list.GetCount());
}

TEST(UserUnitList, SaveAndLoadKeepEveryUnitExactly)
{
    TempDir dir;
    CUserUnitList list;
    // Six decimals would cut this factor to 0.000001, and 1/24 and 5/9 have no finite decimal
    // form. Exact equality after loading therefore needs the full precision in the file.
    list.AddUnit(QString::fromUtf8("µbar"), 4, 0.0000012345, 0, 0);
    list.AddUnit("Nl/Tag", 1, 1.0 / 24.0, 0, 0);
    list.AddUnit("Rankine+", 3, 5.0 / 9.0, -0.15, 0);
    list.AddUnit("cSt*", 6, 1, 0, 1);
    const QString file = dir.File("UserUnits.xml");
    ASSERT_TRUE(list.Save(file));
    EXPECT_FALSE(TestSupport::ReadFile(file).startsWith("<?xml"));

    CUserUnitList back;
    back.AddUnit("alt", 2, 1, 0, 0);
    ASSERT_TRUE(back.Load(file));
    ASSERT_EQ(list.GetCount(), back.GetCount());
    // Stored by group: volume flow first.
    EXPECT_EQ(list.GetUnit(1), back.GetUnit(0));
    // Groups 1, 3 and 4 come back in that order, so the unit added first is now third.
    EXPECT_EQ(list.GetUnit(2), back.GetUnit(1));
    EXPECT_EQ(list.GetUnit(0), back.GetUnit(2));
    EXPECT_EQ(0.0000012345, back.GetUnit(2).ConversionFactor);
}

TEST(UserUnitList, LoadRules)
{
    TempDir dir;
    CUserUnitList list;
    list.AddUnit("alt", 2, 1, 0, 0);

    // Not XML: the list stays.
    EXPECT_FALSE(list.Load(dir.Write("a.xml", "kein xml <")));
    EXPECT_EQ(1, list.GetCount());
    EXPECT_FALSE(list.Load(dir.File("missing.xml")));
    EXPECT_EQ(1, list.GetCount());

    const char* refused[] = {"<Mirentol32-Units Version=\"0.2\"/>", "<Mirentol32-Units Version=\"0.10\"/>",
                             "<Mirentol32-Units/>", "<Units Version=\"0.1\"/>"};
    for (const char* text : refused)
    {
        // Added anew in each round, because a refused root or version empties the list, unlike a
        // file that isn't XML. Without it, a count of 0 would prove nothing after the first round.
        list.AddUnit("alt", 2, 1, 0, 0);
        EXPECT_FALSE(list.Load(dir.Write("b.xml", text))) << text;
        EXPECT_EQ(0, list.GetCount()) << text;
    }

    const QString file = dir.Write("c.xml", "<Mirentol32-Units Version=\"0.05\">"
                                            "<Pressure><Unit UnitName=\"mbar\" ConversionFactor=\"0.001000\" "
                                            "ConversionOffset=\"0.000000\" ConversionFlags=\"0\"/>"
                                            "<Unit UnitName=\"kaputt\" ConversionFactor=\"0.000000\" "
                                            "ConversionOffset=\"5\"/><Unit/></Pressure>"
                                            "<Other><Unit UnitName=\"x\" ConversionFactor=\"1\"/></Other>"
                                            "</Mirentol32-Units>");
    CTqsData doc;
    PhysicalValue v;
    v.UnitName = "aus Dokument";
    v.ConversionFactor = 3;
    CalculationData c;
    c.Substance[0].Density = v;
    doc.AddCalculation(&c);
    // The document must be linked before loading: Load appends the unit its density uses, in group
    // 5. From the file itself only mbar is taken; the zero factor, the empty Unit and the unknown
    // group are dropped.
    list.SetDocument(&doc);
    doc.m_pUserUnits = &list;
    ASSERT_TRUE(list.Load(file));
    ASSERT_EQ(2, list.GetCount());
    EXPECT_EQ((UserUnit{"* mbar", 0.001, 0.0, 0, 4}), list.GetUnit(0));
    EXPECT_EQ((UserUnit{"* aus Dokument", 3.0, 0.0, 0, 5}), list.GetUnit(1));
}

TEST(UserUnitList, FailedSaveIsReported)
{
    TempDir dir;
    CUserUnitList list;
    QString error;
    EXPECT_FALSE(list.Save(dir.File("no/folder/UserUnits.xml"), &error));
    EXPECT_FALSE(error.isEmpty());

    // A disk that fills up while the list is written: the old file stays whole.
    list.AddUnit("mbar", 4, 0.001, 0, 0);
    const QString file = dir.Write("UserUnits.xml", "old");
    {
        TestSupport::FileSizeLimit limit(64);
        // Cleared because the text of the first failure would otherwise satisfy the check below.
        error.clear();
        EXPECT_FALSE(list.Save(file, &error));
    }
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ("old", TestSupport::ReadFile(file));
}
} // namespace

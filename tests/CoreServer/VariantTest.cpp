/*
 * Checks CVariant from two sides. The Get accessors hand back the held value, or a zero or empty
 * one when another type was asked for. The To conversions translate between types, report success
 * by their return value and deliver through a reference. One table drives the numeric conversions,
 * each row being tried both as an integer and as a double.
 */
#include "Variant.h"

#include <gtest/gtest.h>

TEST(Variant, HoldsEachTypeAndAnswersZeroForOthers)
{
    EXPECT_TRUE(CVariant().IsEmpty());
    EXPECT_EQ(CVariant(true).GetType(), CVariant::Type::Bool);
    EXPECT_EQ(CVariant(int32_t(7)).GetInt(), 7);
    EXPECT_EQ(CVariant(2.5).GetDouble(), 2.5);
    EXPECT_EQ(CVariant("abc").GetString(), "abc");
    EXPECT_EQ(CVariant(QStringLiteral("äb")).ToQString(), QStringLiteral("äb"));
    EXPECT_EQ(CVariant(std::vector<uint8_t>{1, 2}).GetBytes().size(), 2u);
    // No conversion happens here: a held 2.5 answers 0, not 2.
    EXPECT_EQ(CVariant(2.5).GetInt(), 0);
    EXPECT_EQ(CVariant(int32_t(3)).GetString(), "");
    EXPECT_EQ(CVariant("x"), CVariant(std::string("x")));
    // Equality takes the type into account, although both values convert to 1.
    EXPECT_NE(CVariant(int32_t(1)), CVariant(true));
}

TEST(Variant, ConvertsBetweenNumbersAndTexts)
{
    struct Case
    {
        CVariant value;
        bool intOk;
        int32_t intValue;
        bool doubleOk;
        double doubleValue;
    };
    // Fractions are cut towards zero, so -2.9 gives -2. A decimal comma is refused, and 1e12 fits
    // a double but not an int32_t.
    const Case cases[] = {
        {CVariant(true), true, 1, true, 1.0},
        {CVariant(int32_t(-4)), true, -4, true, -4.0},
        {CVariant(2.9), true, 2, true, 2.9},
        {CVariant(-2.9), true, -2, true, -2.9},
        {CVariant(" 12.5 "), true, 12, true, 12.5},
        {CVariant("+3"), true, 3, true, 3.0},
        {CVariant("1e3"), true, 1000, true, 1000.0},
        {CVariant("1,5"), false, 0, false, 0.0},
        {CVariant(""), false, 0, false, 0.0},
        {CVariant("abc"), false, 0, false, 0.0},
        {CVariant(1e12), false, 0, true, 1e12},
        {CVariant(), false, 0, false, 0.0},
        {CVariant(std::vector<uint8_t>{1}), false, 0, false, 0.0},
    };
    for (const Case& c : cases)
    {
        // -99 occurs in no row, so it shows that a failed conversion leaves its target untouched.
        int32_t i = -99;
        double d = -99.0;
        EXPECT_EQ(c.value.ToInt(i), c.intOk);
        EXPECT_EQ(i, c.intOk ? c.intValue : -99);
        EXPECT_EQ(c.value.ToDouble(d), c.doubleOk);
        EXPECT_DOUBLE_EQ(d, c.doubleOk ? c.doubleValue : -99.0);
    }
    std::string text;
    EXPECT_TRUE(CVariant(0.25).ToText(text));
    EXPECT_EQ(text, "0.25");
    EXPECT_TRUE(CVariant(int32_t(-3)).ToText(text));
    EXPECT_EQ(text, "-3");
    EXPECT_FALSE(CVariant().ToText(text));
}

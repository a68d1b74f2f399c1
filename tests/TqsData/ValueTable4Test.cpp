/*
 * Packs a four-column table of doubles into a byte-array variant and unpacks it again, checking
 * the byte layout and how unusable input is handled. Unpacking consumes a byte array, so the
 * variant is empty afterwards, while a variant of another type keeps its value.
 */
#include "ValueTable4.h"

#include <QtEndian>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace
{
TEST(ValueTable4, EmptyTablePacksToFourZeroBytes)
{
    CValueTable4 t;
    CVariant packed = t.ToSafeArray();
    ASSERT_EQ(CVariant::Type::Bytes, packed.GetType());
    EXPECT_EQ(std::vector<uint8_t>(4, 0), packed.GetBytes());
    // Giving the table rows first shows that unpacking really clears them, down to a null column
    // pointer.
    t.SetSize(2);
    t.FromVariant(&packed);
    EXPECT_EQ(0, t.GetCount());
    EXPECT_EQ(nullptr, t.m_column1);
    EXPECT_TRUE(packed.IsEmpty());
}

TEST(ValueTable4, LayoutAndBitExactRoundTrip)
{
    CValueTable4 t;
    t.SetSize(3);
    const double inf = std::numeric_limits<double>::infinity();
    const double values[3][4] = {{1.5, -0.0, inf, -inf}, {1e-300, 2.0, 3.25, 0.0}, {-7.0, 8.0, 9.0, 1.0 / 3.0}};
    for (int i = 0; i < 3; ++i)
    {
        t.m_column1[i] = values[i][0];
        t.m_column2[i] = values[i][1];
        t.m_column3[i] = values[i][2];
        t.m_column4[i] = values[i][3];
    }
    CVariant packed = t.ToSafeArray();
    const std::vector<uint8_t> bytes = packed.GetBytes();
    // A 4-byte row count, then 3 rows of 4 doubles: 4 + 3 * 32 = 100.
    ASSERT_EQ(100u, bytes.size());
    EXPECT_EQ(3, qFromLittleEndian<int32_t>(bytes.data()));
    double at52 = 0;
    // Values lie row by row: 4 + 1 * 32 + 2 * 8 = 52.
    const uint64_t bits = qFromLittleEndian<uint64_t>(bytes.data() + 52);
    std::memcpy(&at52, &bits, 8);
    EXPECT_EQ(3.25, at52); // column 3 of row 1

    CValueTable4 back;
    back.FromVariant(&packed);
    EXPECT_TRUE(packed.IsEmpty());
    ASSERT_EQ(3, back.GetCount());
    for (int i = 0; i < 3; ++i)
    {
        const double got[4] = {back.m_column1[i], back.m_column2[i], back.m_column3[i], back.m_column4[i]};
        // Comparing bytes keeps -0.0 distinct from 0.0, which == would not.
        EXPECT_EQ(0, std::memcmp(values[i], got, sizeof got)) << "row " << i;
    }
    // Consumed: a second unpacking gives an empty table.
    back.FromVariant(&packed);
    EXPECT_EQ(0, back.GetCount());

    CValueTable4 copy = t;
    EXPECT_EQ(t.ToSafeArray(), copy.ToSafeArray());
}

TEST(ValueTable4, OtherValuesAndShortArraysGiveAnEmptyTable)
{
    CValueTable4 t;
    t.SetSize(1);
    t.FromVariant(nullptr);
    EXPECT_EQ(0, t.GetCount());

    // Anything but a byte array is left to its owner.
    for (CVariant other : {CVariant("text"), CVariant(int32_t(3)), CVariant()})
    {
        const CVariant before = other;
        t.SetSize(1);
        t.FromVariant(&other);
        EXPECT_EQ(0, t.GetCount());
        EXPECT_EQ(before, other);
    }

    // A count of 2 with only 3 bytes behind it, too few bytes for a count, and a count of -1 when
    // read as signed.
    for (const std::vector<uint8_t>& input :
         {std::vector<uint8_t>{2, 0, 0, 0, 1, 2, 3}, std::vector<uint8_t>{1, 0}, std::vector<uint8_t>{0xff, 0xff, 0xff, 0xff}})
    {
        CVariant packed(input);
        t.SetSize(1);
        t.FromVariant(&packed);
        EXPECT_EQ(0, t.GetCount());
        EXPECT_TRUE(packed.IsEmpty());
    }
}
} // namespace

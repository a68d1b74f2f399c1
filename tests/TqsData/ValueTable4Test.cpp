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
    std::vector<uint8_t> bytes = t.ToSafeArray();
    EXPECT_EQ(std::vector<uint8_t>(4, 0), bytes);
    t.SetSize(2);
    t.FromVariant(&bytes);
    EXPECT_EQ(0, t.GetCount());
    EXPECT_EQ(nullptr, t.m_column1);
    EXPECT_TRUE(bytes.empty());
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
    std::vector<uint8_t> bytes = t.ToSafeArray();
    ASSERT_EQ(100u, bytes.size());
    EXPECT_EQ(3, qFromLittleEndian<int32_t>(bytes.data()));
    double at52 = 0;
    const uint64_t bits = qFromLittleEndian<uint64_t>(bytes.data() + 52);
    std::memcpy(&at52, &bits, 8);
    EXPECT_EQ(3.25, at52); // column 3 of row 1

    CValueTable4 back;
    back.FromVariant(&bytes);
    EXPECT_TRUE(bytes.empty());
    ASSERT_EQ(3, back.GetCount());
    for (int i = 0; i < 3; ++i)
    {
        const double got[4] = {back.m_column1[i], back.m_column2[i], back.m_column3[i], back.m_column4[i]};
        EXPECT_EQ(0, std::memcmp(values[i], got, sizeof got)) << "row " << i;
    }
    // Consumed: a second unpacking gives an empty table.
    back.FromVariant(&bytes);
    EXPECT_EQ(0, back.GetCount());

    CValueTable4 copy = t;
    EXPECT_EQ(t.ToSafeArray(), copy.ToSafeArray());
}

TEST(ValueTable4, ShortOrMissingArraysGiveAnEmptyTable)
{
    CValueTable4 t;
    t.SetSize(1);
    t.FromVariant(nullptr);
    EXPECT_EQ(0, t.GetCount());

    for (const std::vector<uint8_t>& input :
         {std::vector<uint8_t>{2, 0, 0, 0, 1, 2, 3}, std::vector<uint8_t>{1, 0}, std::vector<uint8_t>{0xff, 0xff, 0xff, 0xff}})
    {
        std::vector<uint8_t> bytes = input;
        t.SetSize(1);
        t.FromVariant(&bytes);
        EXPECT_EQ(0, t.GetCount());
        EXPECT_TRUE(bytes.empty());
    }
}
} // namespace

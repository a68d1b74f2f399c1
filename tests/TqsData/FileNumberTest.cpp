/*
 * Checks that numbers written as text read back exactly, and which texts the readers take or
 * refuse. FormatFileNumber and ParseFileNumber are tested as a pair over random bit patterns. The
 * Parse functions need the whole text to be a number, apart from blanks around it, while the
 * Leading ones take the number at its start.
 */
#include "FileNumber.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace
{
TEST(FileNumber, ShortestExactForm)
{
    const std::pair<double, const char*> cases[] = {
        {20.0, "20.0"}, {0.0181, "0.0181"}, {1000.0, "1000.0"}, {1e-12, "1e-12"}, {-0.0, "-0.0"},
        {0.1, "0.1"},   {1.0 / 3.0, "0.3333333333333333"}, {2.5e-7, "2.5e-07"}, {0.0, "0.0"}};
    for (const auto& [value, text] : cases)
        EXPECT_EQ(QByteArray(text), FormatFileNumber(value)) << value;
    // ParseFileNumber refuses "nan" and "inf", so these values are written as a zero that can be
    // read back.
    EXPECT_EQ("0.0", FormatFileNumber(std::numeric_limits<double>::quiet_NaN()));
    EXPECT_EQ("0.0", FormatFileNumber(std::numeric_limits<double>::infinity()));
}

TEST(FileNumber, EveryDoubleReadsBackIdentically)
{
    // The fixed seed gives the same values on each run, so a failure can be repeated.
    std::mt19937_64 random(42);
    for (int i = 0; i < 20000; ++i)
    {
        // Random bits, unlike random numbers from a range, reach very large, very small and
        // negative values alike; the patterns for NaN and infinity are skipped below.
        const uint64_t bits = random();
        double value = 0;
        std::memcpy(&value, &bits, sizeof value);
        if (!std::isfinite(value))
            continue;
        double back = 1;
        ASSERT_TRUE(ParseFileNumber(FormatFileNumber(value).constData(), back)) << value;
        // Comparing the bytes tells -0.0 from 0.0, which == takes as equal.
        ASSERT_EQ(0, std::memcmp(&value, &back, sizeof value)) << FormatFileNumber(value).constData();
    }
}

TEST(FileNumber, StrictAndLeadingReading)
{
    struct Case
    {
        const char* text;
        bool ok;
        double value;
    };
    const Case cases[] = {{"1.5", true, 1.5},          {" -2e3 ", true, -2000},    {"+0.25", true, 0.25},
                          {".5", true, 0.5},           {"0.0000000001", true, 1e-10}, {"1,5", false, 0},
                          {"abc", false, 0},           {"1.5x", false, 0},         {"", false, 0},
                          {"nan", false, 0},           {"inf", false, 0},          {"1e999", false, 0},
                          {"0x10", false, 0},          {"+-1", false, 0}};
    for (const Case& c : cases)
    {
        // No row expects 99, so finding it afterwards shows that a refused text left the output as
        // it was.
        double value = 99;
        EXPECT_EQ(c.ok, ParseFileNumber(c.text, value)) << c.text;
        EXPECT_EQ(c.ok ? c.value : 99, value) << c.text;
    }
    double lead = 9;
    EXPECT_TRUE(LeadingFileNumber(" 12.5abc", lead));
    EXPECT_EQ(12.5, lead);
    // Unlike ParseFileNumber, this reader sets the output on failure: the 12.5 from before becomes
    // 0.
    EXPECT_FALSE(LeadingFileNumber("abc", lead));
    EXPECT_EQ(0.0, lead);

    long long n = 0;
    EXPECT_TRUE(ParseFileInt(" 42 ", 0, 100, n));
    EXPECT_EQ(42, n);
    EXPECT_FALSE(ParseFileInt("101", 0, 100, n));
    EXPECT_FALSE(ParseFileInt("4x", 0, 100, n));
    int i = 5;
    EXPECT_TRUE(LeadingFileInt("12abc", i));
    EXPECT_EQ(12, i);
    // The value lies below INT_MIN (-2147483648), so it is clamped to that and still counts as
    // read.
    EXPECT_TRUE(LeadingFileInt("-99999999999", i));
    EXPECT_EQ(INT_MIN, i);
}
} // namespace

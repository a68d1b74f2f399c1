// Numbers as the operator types them and as messages print them.
#include "DisplayNumber.h"
#include "DoubleFormat.h"

#include <gtest/gtest.h>

namespace
{
// The separator is state shared by the whole test program, so the destructor puts the point back
// on each way out of a test. It sets the point outright rather than the separator found before.
class DisplaySeparatorGuard
{
public:
    ~DisplaySeparatorGuard() { SetDecimalSeparator(QLatin1Char('.')); }
};
} // namespace

// Parsing takes the longest number at the start and ignores the rest: "12,5 bar" gives 12.5,
// "1,5,2" stops at the second separator, and "3e" drops an exponent without digits. Text without a
// number gives 0. Neither separator groups thousands, so "1.013" is 1.013, not 1013.
TEST(DisplayNumber, TypedNumbersTakeEitherSeparator)
{
    const struct
    {
        const char* text;
        double value;
    } cases[] = {
        {"1,5", 1.5},       {"1.5", 1.5},     {" -0,25", -0.25}, {"+3", 3.0},       {"12,5 bar", 12.5},
        {"1.013", 1.013},   {"1,5,2", 1.5},   {"1.5e3", 1500.0}, {"2E-2", 0.02},    {"3e", 3.0},
        {"7,", 7.0},        {",5", 0.5},      {"", 0.0},         {"abc", 0.0},      {"-", 0.0},
        {".", 0.0},         {"e5", 0.0},      {"\t42", 42.0},    {"1 000", 1.0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseDisplayNumber(QString::fromUtf8(c.text)), c.value) << c.text;
}

TEST(DisplayNumber, MessagesPrintTheLanguagesSeparator)
{
    DisplaySeparatorGuard guard;
    const QString limits = QStringLiteral("Min. %0.02f bar abs. bis Max. %0.02f bar abs. (akt. %0.02f bar abs.)");
    EXPECT_EQ(FormatDisplayMessage(limits, {1.0, 10.0, 1.013}), "Min. 1.00 bar abs. bis Max. 10.00 bar abs. (akt. 1.01 bar abs.)");
    EXPECT_EQ(FormatDisplayMessage(QStringLiteral(" %.0f%%"), {80.4}), " 80%");
    EXPECT_EQ(FormatDisplayMessage(QStringLiteral("zwischen %01.1f und %01.1f"), {0.3, 2.0}), "zwischen 0.3 und 2.0");
    // Conversions without a value, and those of other types, stay as written.
    EXPECT_EQ(FormatDisplayMessage(QStringLiteral("%0.1f und %0.1f"), {1.26}), "1.3 und %0.1f");
    EXPECT_EQ(FormatDisplayMessage(QStringLiteral("Tabelle \"%s\": %d"), {1.0}), "Tabelle \"%s\": %d");
    SetDecimalSeparator(QLatin1Char(','));
    EXPECT_EQ(FormatDisplayMessage(limits, {1.0, 10.0, 0.513}), "Min. 1,00 bar abs. bis Max. 10,00 bar abs. (akt. 0,51 bar abs.)");
    EXPECT_EQ(FormatDisplayMessage(QStringLiteral("%0.02f"), {2.5}), "2,50");
    // Input still takes the point while the comma is set for output.
    EXPECT_EQ(ParseDisplayNumber(QStringLiteral("2.5")), 2.5);
}

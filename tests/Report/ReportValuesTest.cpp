// The value syntaxes of report definitions, the coordinate conversion, point rotation and display
// conditions.
#include "ReportValues.h"
#include "ReportDocument.h"
#include "ReportPage.h"
#include "ReportText.h"

#include <gtest/gtest.h>

#include <climits>

// The parser joins digits across a point, comma or blank, so "12.5" becomes 125 and "1 000"
// becomes 1000. Signs split the text into terms that are summed: 1000+25-5 gives 1020 and -3-4
// gives -7. A sign with no digits after it adds nothing, and a value too large for an int stops at
// the int limit instead of wrapping.
TEST(ReportValues, Numbers)
{
    const struct
    {
        const char* text;
        int value;
    } cases[] = {
        {"1000+25-5", 1020},
        {"2100-100", 2000},
        {"12.5", 125},
        {"21,5", 215},
        {"10 mm", 10},
        {"1 000", 1000},
        {"", 0},
        {"-5", -5},
        {"+7", 7},
        {"abc", 0},
        {"5-", 5},
        {"-3-4", -7},
        {"99999999999", INT_MAX},
        {"-99999999999", INT_MIN},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseReportNumber(QString::fromUtf8(c.text)), c.value) << c.text;

    // Unlike ParseReportNumber, this reads one leading integer and stops at the first other
    // character: "12.5" gives 12 here but 125 above. Leading blanks are skipped, and text without
    // a leading number gives 0.
    const struct
    {
        const char* text;
        int value;
    } integers[] = {{" 42abc", 42}, {"-3", -3}, {"x1", 0}, {"", 0}, {"12.5", 12}};
    for (const auto& c : integers)
        EXPECT_EQ(ParseReportInteger(QString::fromUtf8(c.text)), c.value) << c.text;
}

TEST(ReportValues, ColoursBooleansKeywords)
{
    // Each pair of digits is read separately, so in "#g0a0b0" the bad pair costs just the red part
    // while a0 and b0 still give 160 and 176. Blanks, line ends and repeated hashes around the
    // digits are dropped. The three-digit short form is not expanded; it gives black, the same as
    // empty text.
    const struct
    {
        const char* text;
        COLORREF colour;
    } colours[] = {
        {"#ff0000", RGB(255, 0, 0)},
        {" 00FF00 ", RGB(0, 255, 0)},
        {"#fff", 0},
        {"", 0},
        {"#g0a0b0", RGB(0, 160, 176)}, // a bad first digit counts as 0
        {"#0g0000", 0},                // a bad second digit adds nothing
        {"##0000ff\n", RGB(0, 0, 255)},
    };
    for (const auto& c : colours)
        EXPECT_EQ(ParseReportColor(QString::fromUtf8(c.text)), c.colour) << c.text;
    EXPECT_EQ(FormatReportColor(RGB(0xAB, 0x01, 0xFF)), QStringLiteral("#ab01ff"));
    EXPECT_EQ(FormatReportColor(RGB(0xAB, 0x01, 0xFF), true), QStringLiteral("#AB01FF"));

    for (const char* yes : {"TRUE", "true", "True"})
        EXPECT_TRUE(ParseReportBool(QString::fromUtf8(yes))) << yes;
    // Blanks are not trimmed here as they are for colours, so "TRUE " is false.
    for (const char* no : {"1", "yes", "", "TRUE "})
        EXPECT_FALSE(ParseReportBool(QString::fromUtf8(no))) << no;

    const QStringList align = {QStringLiteral("LEFT"), QStringLiteral("RIGHT"), QStringLiteral("CENTER")};
    // Case is ignored and the result is the position in the list. The unknown word "middle" gives
    // 0, which is also the position of LEFT, so a caller cannot tell the two apart by the result.
    EXPECT_EQ(ParseReportKeyword(QStringLiteral("center"), align, 0), 2);
    EXPECT_EQ(ParseReportKeyword(QStringLiteral("middle"), align, 0), 0);
}

TEST(ReportValues, FourSides)
{
    // The order is top, left, bottom, right. Each of the first three values counts only once a
    // semicolon follows it: "1;2" sets just the top, and "1;2;3" leaves the bottom at 0. An empty
    // field ends the reading, so "1;;3;4" keeps only the 1, and a fifth value is ignored.
    const struct
    {
        const char* text;
        int top, left, bottom, right;
    } cases[] = {
        {"1;2;3;4", 1, 2, 3, 4}, {"1;2;3", 1, 2, 0, 0},  {"1;2;", 1, 2, 0, 0},   {"1;2", 1, 0, 0, 0},
        {"5", 0, 0, 0, 0},       {";1;2;3", 0, 0, 0, 0}, {"1;;3;4", 1, 0, 0, 0}, {"1;2;3;4;5", 1, 2, 3, 4},
    };
    for (const auto& c : cases)
    {
        int top = 0, left = 0, bottom = 0, right = 0;
        ParseReportFourSides(QString::fromUtf8(c.text), top, left, bottom, right);
        EXPECT_EQ(top, c.top) << c.text;
        EXPECT_EQ(left, c.left) << c.text;
        EXPECT_EQ(bottom, c.bottom) << c.text;
        EXPECT_EQ(right, c.right) << c.text;
    }
}

TEST(ReportValues, RotatePointTurnsCounterClockwiseOnAPageWithYDownwards)
{
    // The first row has the offset (100, 0) from the centre (10, 50). A quarter turn makes it (0,
    // -100), which gives (10, -50): a smaller y is higher on the page.
    const struct
    {
        QPoint point;
        double angle;
        QPoint expected;
    } cases[] = {
        {QPoint(110, 50), 90, QPoint(10, -50)}, // right of the centre: straight up
        {QPoint(110, 50), 0, QPoint(110, 50)},
        {QPoint(10, 150), 90, QPoint(110, 50)}, // below the centre: to the right
        {QPoint(110, 50), 180, QPoint(-90, 50)},
        {QPoint(10, 50), 45, QPoint(10, 50)}, // the centre itself stays
    };
    for (const auto& c : cases)
    {
        // RotatePoint changes its argument in place, so it gets a copy and the table row stays
        // intact for the failure message.
        QPoint p = c.point;
        RotatePoint(QPoint(10, 50), p, c.angle);
        EXPECT_EQ(p, c.expected) << c.point.x() << "," << c.point.y() << " by " << c.angle;
    }
}

namespace
{
// A document with one page whose text element carries the condition under test.
class Condition : public ::testing::Test
{
protected:
    // The text finds its variables through the page and the document, so both links must be in
    // place before a condition is evaluated.
    Condition() : m_page(&m_document) { m_text.SetPage(&m_page); }
    bool Evaluate(const char* condition)
    {
        m_text.SetDisplayCondition(QString::fromUtf8(condition));
        return m_text.EvaluateCondition() != FALSE;
    }
    // The order of declaration matters: members are destroyed in reverse, so the text goes before
    // the page it points to, and the page before its document.
    CReportDocument m_document;
    CReportPage m_page;
    CReportText m_text;
};
} // namespace

// AND does not bind tighter than OR. With Mode=A and no Flag the condition is (true OR false) AND
// false, hence false; the usual precedence would make it true.
TEST_F(Condition, TermsCombineFromLeftToRight)
{
    const struct
    {
        const char* mode;
        const char* flag;
        bool expected;
    } cases[] = {
        {"A", "", false}, {"B", "", false}, {"B", "1", true}, {"A", "1", true}, {"C", "1", false},
    };
    for (const auto& c : cases)
    {
        // Variables stay set between rounds, so both are written for every case.
        m_document.SetVariable(QStringLiteral("Mode"), QString::fromUtf8(c.mode));
        m_document.SetVariable(QStringLiteral("Flag"), QString::fromUtf8(c.flag));
        EXPECT_EQ(Evaluate("Mode==A OR Mode==B AND Flag"), c.expected) << c.mode << " " << c.flag;
    }
    m_document.SetVariable(QStringLiteral("Flag"), QStringLiteral("1"));
    EXPECT_TRUE(Evaluate("Flag AND Flag"));
    EXPECT_FALSE(Evaluate("Flag and Flag")) << "a lower-case and is part of the term";
    EXPECT_TRUE(Evaluate("Missing OR Flag"));
    EXPECT_FALSE(Evaluate("Flag AND Missing"));
    EXPECT_TRUE(Evaluate(""));
}

// A comparison is numeric when both sides are numbers, and otherwise goes by character code: "1,5"
// against 1.5 is false because a comma sorts before a point. "!!X" is true for an unset X, so the
// second mark does not cancel the first. With nothing after the operator, "Name==" gives the same
// result as the bare name: true for 5, false when empty.
TEST_F(Condition, Terms)
{
    const struct
    {
        const char* variable;
        const char* value; // empty: unset
        const char* term;
        bool expected;
    } cases[] = {
        {"X", "", "X==0", true}, // the empty value is the number 0
        {"X", "", "X!=0", false},
        {"X", "", "X", false},
        {"X", "", "!X", true},
        {"X", "", "!!X", true},
        {"Qmax", "9.5", "Qmax>10", false},
        {"Qmax", "10.5", "Qmax>10", true},
        {"Qmax", "9", "Qmax<10", true},
        {"Qmax", "10", "Qmax<10", false},
        {"Qmax", "10", "Qmax<=10", true},
        {"Qmax", "10.0", "Qmax>=10", true},
        {"Qmax", "010", "Qmax==10", true},   // numeric
        {"Qmax", "1,5", "Qmax>=1.5", false}, // no decimal comma: compared as text
        {"Name", "Bob", "Name>Anna", true},
        {"Name", "bob", "Name>Anna", true}, // lower case sorts after upper case
        {"Name", "Anna", "Name==anna", false},
        {"Name", "5", "Name == 5", false}, // the name read has a trailing blank
        {"Name", "5", "Name==5", true},
        {"Name", "5", "Name==", true},
        {"Name", "", "Name==", false},
        {"Name", "5", "==5", false}, // operator at position 0: a variable named "==5"
        {"==5", "x", "==5", true},
        {"Name", "5", "!Name==5", false}, // "!Name" is the name
    };
    for (const auto& c : cases)
    {
        // Each row must see only its own variable, not one left from an earlier row.
        m_document.Clear();
        m_document.SetVariable(QString::fromUtf8(c.variable), QString::fromUtf8(c.value));
        EXPECT_EQ(Evaluate(c.term), c.expected) << c.term << " with " << c.variable << "=" << c.value;
    }
    // Outside a document every term holds.
    CReportText loose;
    loose.SetDisplayCondition(QStringLiteral("X AND Y"));
    EXPECT_TRUE(loose.EvaluateCondition());
}

TEST_F(Condition, NumbersUseTheDecimalPoint)
{
    // These rows fit the comparisons above: empty text is a number, while a decimal comma makes
    // "1,5" plain text. A sign may only lead, and blanks, exponents and a second point are
    // refused.
    const struct
    {
        const char* text;
        bool number;
    } cases[] = {{"", true},     {"12", true},   {"-1.5", true}, {"+3", true},  {"1.2.3", false},
                 {"1,5", false}, {"1-2", false}, {" 1", false},  {"1e3", false}};
    for (const auto& c : cases)
        EXPECT_EQ(CReportPlacedElement::IsNumber(QString::fromUtf8(c.text)) != FALSE, c.number) << c.text;
}

TEST(ReportCoordinates, DefinitionUnitsToDrawingUnits)
{
    CReportDocument document;
    CReportPage page(&document);
    CReportText text;
    // Without a page the coordinate is kept.
    EXPECT_EQ(text.ToDeviceY(10, 1.0), 10);
    text.SetPage(&page);
    // The y axis is flipped, and a negative result comes out one unit nearer zero. So 10 at scale
    // 2 gives x = 20 but y = -19, while for -10 it is x that is shortened, to -9, and y is the
    // full 10.
    const struct
    {
        int value;
        double scale;
        int x;
        int y;
    } cases[] = {
        {0, 1.0, 0, 0}, {10, 1.0, 10, -9}, {100, 1.0, 100, -99}, {10, 2.0, 20, -19}, {-10, 1.0, -9, 10}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(text.ToDeviceX(c.value, c.scale), c.x) << c.value;
        EXPECT_EQ(text.ToDeviceY(c.value, c.scale), c.y) << c.value;
    }
}

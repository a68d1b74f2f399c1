// The HTML colour rule and the link colour from the registry store.
#include "HtmlColor.h"

#include "Registry.h"

#include <gtest/gtest.h>

namespace
{
const QString kSettingsKey = QStringLiteral("Software\\Microsoft\\Internet Explorer\\Settings");
const QString kAnchorColor = QStringLiteral("Anchor Color");
} // namespace

// Six digits must remain after stripping, or the result is black. In "#gf0000" the pair "gf" gives
// 0 * 16 + 15 = 15; in "#f g hi" the pair "f " gives 15 * 16 + 0 = 240.
TEST(HtmlColor, ParsesSixHexDigitsAfterHashesAndBlanks)
{
    const struct
    {
        const char* text;
        COLORREF expected;
    } cases[] = {
        {"#00ff00", RGB(0, 255, 0)},
        {"#00FF00", RGB(0, 255, 0)},
        {"00ff00", RGB(0, 255, 0)},
        {" # #112233\t\n", RGB(0x11, 0x22, 0x33)},
        {"##ff8000", RGB(255, 128, 0)},
        {"#0f0", 0},       // short form: black
        {"#00ff00a", 0},   // seven digits
        {"", 0},
        {"#gf0000", RGB(15, 0, 0)}, // a non-hexadecimal character counts as 0
        {"#f g hi", RGB(240, 0, 0)},
        {"\t#ff0000", 0},  // a leading tab is not stripped
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseHtmlColor(QString::fromUtf8(c.text)), c.expected) << c.text;
}

TEST(HtmlColor, LinkColourFromTheRegistryOrMagenta)
{
    using Platform::CRegistry;
    using Platform::RegHive;
    // Starts without a stored value, so that the first expectation tests the fallback.
    CRegistry::DeleteValue(RegHive::CurrentUser, kSettingsKey, kAnchorColor);
    EXPECT_EQ(GetLinkColor(), RGB(255, 0, 255)) << "missing value";

    // At least three numbers are needed and a fourth is ignored. Length counts as well: 5 + 58 =
    // 63 characters are still read, while 5 + 61 = 66 give magenta.
    const struct
    {
        QString value;
        COLORREF expected;
    } cases[] = {
        {QStringLiteral("0,0,255"), RGB(0, 0, 255)},
        {QStringLiteral("10, 20, 30"), RGB(10, 20, 30)},
        {QStringLiteral("1,2"), RGB(255, 0, 255)},
        {QStringLiteral("red"), RGB(255, 0, 255)},
        {QStringLiteral("1,2,3,4"), RGB(1, 2, 3)},
        {QStringLiteral("1,2,3") + QString(61, QLatin1Char(' ')), RGB(255, 0, 255)}, // 64 characters
        {QStringLiteral("1,2,3") + QString(58, QLatin1Char(' ')), RGB(1, 2, 3)},     // 63 characters
    };
    for (const auto& c : cases)
    {
        // If the write failed, GetLinkColor would be judged by the value of the previous case.
        ASSERT_TRUE(CRegistry::WriteString(RegHive::CurrentUser, kSettingsKey, kAnchorColor, c.value));
        EXPECT_EQ(GetLinkColor(), c.expected) << c.value.toStdString();
    }
    // Removes the last value, so that other users of this setting find none.
    CRegistry::DeleteValue(RegHive::CurrentUser, kSettingsKey, kAnchorColor);
}

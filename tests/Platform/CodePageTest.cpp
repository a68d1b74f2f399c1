#include "CodePage.h"

#include <gtest/gtest.h>

namespace
{
TEST(CodePage, Windows1252)
{
    EXPECT_EQ(Platform::DecodeWindows1252("Pr\xFC"
                                          "fstand Ma\xDF"),
              QString::fromUtf8("Prüfstand Maß"));
    EXPECT_EQ(Platform::DecodeWindows1252("\x80\x84\x8A\x96\x9F\xA0\xFF"), QString::fromUtf8("€„Š–Ÿ\u00A0ÿ"));
    // Unassigned codes keep their C1 control.
    EXPECT_EQ(Platform::DecodeWindows1252("\x81\x9D"), QString::fromUtf8("\u0081\u009D"));
    EXPECT_TRUE(Platform::DecodeWindows1252(QByteArray()).isEmpty());
}

TEST(CodePage, LegacyTextToUtf8)
{
    struct
    {
        QByteArray in;
        QByteArray out;
    } const cases[] = {
        {"plain ASCII", "plain ASCII"},
        {"Pr\xC3\xBC"
         "fstand",
         "Pr\xC3\xBC"
         "fstand"}, // UTF-8 stays
        {"Pr\xFC"
         "fstand",
         "Pr\xC3\xBC"
         "fstand"},                           // 1252
        {"\xE2\x82\xAC 5", "\xE2\x82\xAC 5"}, // euro sign in UTF-8
        {"\x80 5", "\xE2\x82\xAC 5"},         // euro sign in 1252
        {"ok \xC3", "ok \xC3\x83"},           // cut UTF-8 sequence
        {"\xC0\xAF", "\xC3\x80\xC2\xAF"},     // overlong form
        {QByteArray(), QByteArray()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Platform::LegacyTextToUtf8(c.in), c.out) << c.in.toHex().constData();
}
} // namespace

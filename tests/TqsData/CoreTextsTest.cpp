/*
 * Pins the texts that error codes and warning bits turn into, in German, English and French. An
 * error code selects one text; a warning is a bit mask read in two ways, GetCoreWarningText giving
 * a line per set bit and GetCoreWarningBitText one text for the highest set bit. Some French rows
 * expect English wording, and a changed text has to be changed here too.
 */
#include "CoreTexts.h"

#include <gtest/gtest.h>

namespace
{
QString S(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

TEST(CoreTexts, ErrorTextsPerLanguage)
{
    struct
    {
        int code;
        const char* language;
        const char* text;
    } const cases[] = {
        {0, "de", "Kein Fehler"},
        {0, "en", "No error"},
        {0, "fr", "Pas d'erreur"},
        {6, "de", "Ru-Max zu groß"},
        {6, "fr", "Ru-Max trop grand"},
        {11, "de", "Delta-Max ausserhalb der ARU-abellen-Grenze"},
        {16, "en", "Wrong temperaturecorrection index"},
        {19, "fr", "Densité trop élevée"},
        {24, "fr", "Scale length too big"},
        {25, "de", "Skalenlänge zu klein"},
        {25, "en", "Scale length too small"},
        {25, "fr", "Echelle trop faible"},
        // Any code but exactly "de", "en" or "fr" gives English.
        {6, "DE", "Ru-Max too big"},
        {6, "EN", "Ru-Max too big"},
        {6, "it", "Ru-Max too big"},
        {6, "", "Ru-Max too big"},
        {6, "de ", "Ru-Max too big"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetCoreErrorText(c.code, S(c.language)), S(c.text)) << c.code << " " << c.language;
}

TEST(CoreTexts, EveryCodeHasATextAndOthersNone)
{
    for (const char* language : {"de", "en", "fr"})
    {
        for (int code = 0; code <= 25; ++code)
        {
            const QString text = GetCoreErrorText(code, S(language));
            EXPECT_FALSE(text.isEmpty()) << code << " " << language;
            // size() counts UTF-16 units, so an umlaut counts once here although it takes two
            // bytes in UTF-8.
            EXPECT_LE(text.size(), 56) << code << " " << language;
        }
        // These are the neighbours of the range 0 to 25 and two far values; the smallest int is
        // written as a difference because 2147483648 does not fit an int.
        for (int code : {-1, 26, 1000, -2147483647 - 1})
            EXPECT_TRUE(GetCoreErrorText(code, S(language)).isNull()) << code;
    }
}

TEST(CoreTexts, WarningTextsOneLinePerSetBit)
{
    // 0x009 is bits 0 and 3; their lines come in rising bit order, with no line break after the
    // last.
    EXPECT_EQ(GetCoreWarningText(0x009, S("en")), S("Temperature too low\nTemperature too high"));
    EXPECT_EQ(GetCoreWarningText(0x020, S("de")), S("Dämpfung nötig"));
    EXPECT_EQ(GetCoreWarningText(0x300, S("fr")),
              S("No temperaturecorrection\nPressure- and temperaturelimits could not be checked"));
    EXPECT_TRUE(GetCoreWarningText(0, S("en")).isEmpty());
    EXPECT_TRUE(GetCoreWarningText(0x400, S("en")).isEmpty());
    // Bits 10 and up have no text and are passed over, so of 0xFFFFFC01 just bit 0 gives a line.
    // The unknown language "xx" falls back to English.
    EXPECT_EQ(GetCoreWarningText(0xFFFFFC01u, S("xx")), S("Temperature too low"));
    const QString all = GetCoreWarningText(0x3FF, S("de"));
    // Ten set bits give ten lines and so nine breaks.
    EXPECT_EQ(all.count(QLatin1Char('\n')), 9);
    EXPECT_TRUE(all.startsWith(S("Temperatur zu niedrig\n")));
    EXPECT_TRUE(all.endsWith(S("\nDruck- und Temperaturgrenzen konnten nicht geprüft werden")));
}

TEST(CoreTexts, WarningBitTextOfTheHighestSetBit)
{
    // The highest set bit decides alone: 3 gives the text of bit 1, not of bit 0. 0x401 gives
    // none, since bit 10 has no text and bit 0 is not tried instead; -1 has the top bit set and
    // gives none either.
    struct
    {
        int warning;
        const char* language;
        const char* text; // null: none
    } const cases[] = {
        {0, "de", "Alles OK"},
        {0, "fr", "Fonctionnement correct"},
        {0x020, "de", "Dämpfung nötig"},
        {1, "en", "Temperature too low"},
        {4, "en", "Temperature possibly too high"},
        {3, "en", "Temperature possibly too low"},
        {0x200, "en", "Pressure- and temperaturelimits could not be checked"},
        {0x3FF, "fr", "Pressure- and temperaturelimits could not be checked"},
        {0x080, "fr", "Pression trop élevée"},
        {0x400, "de", nullptr},
        {0x401, "de", nullptr},
        {-1, "en", nullptr},
    };
    for (const auto& c : cases)
    {
        const QString text = GetCoreWarningBitText(c.warning, S(c.language));
        // A null and an empty QString compare equal, so a missing text is checked with isNull.
        if (c.text)
            EXPECT_EQ(text, S(c.text)) << c.warning;
        else
            EXPECT_TRUE(text.isNull()) << c.warning;
    }
    for (int k = 0; k < 10; ++k)
        EXPECT_LE(GetCoreWarningBitText(1 << k, S("fr")).size(), 63);
}
} // namespace

// The calibration program's string tables keep their texts exactly as written: blanks inside a
// text, at its start and at its end belong to it (texts are joined with others or filled in).
#include "ModuleResources.h"
#include "ShellFixture.h"

#include <gtest/gtest.h>

TEST(StringTable, TextsKeepTheirBlanks)
{
    Platform::CModuleResources german(QStringLiteral("Mirentol"));
    Platform::CModuleResources english(QStringLiteral("Mirentol"));
    ASSERT_TRUE(english.LoadLanguageLibrary(ShellTest::BinFolder() + QStringLiteral("Mirentol_en.rcc")));
    const struct
    {
        int id;
        const char* german;
        const char* english;
    } table[] = {
        {127, "Der Druck ist ausserhalb des gültigen Bereiches.\nMin. %0.02f bar abs. bis Max. %0.02f bar abs.  (akt. %0.02f bar abs.)",
         "The pressure is outside the valid range.\nMin. %0.02f bar abs. to max. %0.02f bar abs.  (current %0.02f bar abs.)"},
        {140, "Wert=%s  Strom=%s mA", "Value=%s  Current=%s mA"},
        {161, "Falscher HART®-Treiber ", "Wrong HART® driver "},
        {237, "Bitte geben Sie einen Wert in folgendem Feld ein: ", "Please enter a value in the following field: "},
        {365, "Messbereiche für ", "Flow ranges for "},
    };
    for (const auto& row : table)
    {
        QString text;
        ASSERT_TRUE(german.LoadString(row.id, text)) << row.id;
        EXPECT_EQ(text, QString::fromUtf8(row.german)) << row.id;
        ASSERT_TRUE(english.LoadString(row.id, text)) << row.id;
        EXPECT_EQ(text, QString::fromUtf8(row.english)) << row.id;
    }
}

// The TavorBX test page in the real plug-in: the additional status decoded into warnings and
// errors, and the acknowledgement by command 167 alone with a fresh status read.
#include "TavorBXFixture.h"

#include "DialogLayoutCheck.h"
#include "HartDriver.h"
#include "TestSupport.h"
#include "TransmitterHartModule.h"

#include <QPlainTextEdit>
#include <QPushButton>

using namespace TavorBXTest;

namespace TestPageId
{
enum : int
{
    Warnings = 1440,
    Errors = 1157,
    Infos = 1442,
    ClearErrors = 1110,
    StatusMapping = 1354,
};
} // namespace TestPageId

TEST_F(TavorBXPlugin, TestPageDecodesTheAdditionalStatus)
{
    // fields set -> warnings, errors
    const struct
    {
        // Field name and decimal value of command 48; a field not named here is 0. Each value is a
        // sum of bits: "StatusByte 0" = 132 is 128 + 4, which gives the restart and the missing
        // temperature compensation, and "Reserved 1" = 65 is 64 + 1, the missing prelinearisation
        // and multidrop.
        std::vector<std::pair<const char*, const char*>> fields;
        // The success text stands here only when no bit with a text is set. An error alone leaves
        // this box empty, and bits without a text (128 in "Reserved 1", the upper half of
        // "StatusByte 2") still count as success.
        const char* warnings;
        const char* errors;
    } cases[] = {
        {{}, "Alle Tests waren erfolgreich", ""},
        {{{"StatusByte 0", "3"}}, "kein Nullpunktabgleich\nkein Endwertabgleich\n", ""},
        {{{"StatusByte 1", "4"}}, "", "Linearisierungstabelle in Konfiguration\n"},
        {{{"Reserved 1", "65"}}, "Ger\u00E4t im Multidrop-Betrieb\nkeine Vorlinearisierung\n", ""},
        {{{"Reserved 1", "128"}, {"StatusByte 2", "240"}, {"Reserved 0", "255"}}, "Alle Tests waren erfolgreich", ""},
        {{{"StatusByte 2", "9"}, {"StatusByte 3", "6"}, {"StatusByte 0", "132"}},
         "B1 aktiv\nB1 Z\u00E4hler > Grenzwert\nB2 Durchfluss >= Grenzwert\nB2 Durchfluss < Grenzwert\n",
         "keine Temperaturkompensation\nNeustart des Ger\u00E4tes\n"},
    };
    CreateModule(1);
    ShowPage(TestPage);
    for (const auto& c : cases)
    {
        // The simulator keeps its values between cases, so all six fields go back to 0 first;
        // otherwise the 3 in "StatusByte 0" would still show its warnings in the next case.
        for (const char* field : {"StatusByte 0", "StatusByte 1", "StatusByte 2", "StatusByte 3", "Reserved 0", "Reserved 1"})
            simulator.SetValueText(48, QLatin1String(field), QStringLiteral("0"));
        for (const auto& [field, value] : c.fields)
            simulator.SetValueText(48, QLatin1String(field), QLatin1String(value));
        ASSERT_TRUE(module->ReadAll(Page(TestPage)));
        // Compared whole, so the order of the lines and the newline after each one count too.
        EXPECT_EQ(Control<QPlainTextEdit>(TestPage, TestPageId::Warnings)->toPlainText(), QString::fromUtf8(c.warnings))
            << c.warnings;
        EXPECT_EQ(Control<QPlainTextEdit>(TestPage, TestPageId::Errors)->toPlainText(), QString::fromUtf8(c.errors)) << c.errors;
    }
    // A warning response heads the errors box even without a status bit.
    simulator.SetResponseCode(48, 8);
    // The read still succeeds with this response code: it is a warning, not a failure.
    ASSERT_TRUE(module->ReadAll(Page(TestPage)));
    // Only the start is compared, because the status bits of the last case are still set and their
    // texts follow the heading.
    EXPECT_TRUE(Control<QPlainTextEdit>(TestPage, TestPageId::Errors)->toPlainText().startsWith(QStringLiteral("Update In Progress\n\n")))
        << Control<QPlainTextEdit>(TestPage, TestPageId::Errors)->toPlainText().toStdString();
    simulator.SetResponseCode(48, 0);
    // No infos box and no status mapping on this transmitter.
    EXPECT_FALSE(Shown(TestPage, TestPageId::Infos));
    EXPECT_FALSE(Shown(TestPage, TestPageId::StatusMapping));
    EXPECT_TRUE(TestSupport::SaveScreenshot(Page(TestPage), QStringLiteral("TavorBXTestPage")));
}

TEST_F(TavorBXPlugin, TestPageAcknowledgesWithTheResetAloneAndReadsTheStatusAgain)
{
    CreateModule(1);
    ShowPage(TestPage);
    auto* button = Control<QPushButton>(TestPage, TestPageId::ClearErrors);
    ASSERT_NE(button, nullptr);
    // 128 is the top bit, the restart of the device, which belongs in the errors box.
    simulator.SetValueText(48, QStringLiteral("StatusByte 0"), QStringLiteral("128"));
    // 0 accepts the reset, 7 refuses it as write-protected.
    for (const BYTE code : {BYTE(0), BYTE(7)})
    {
        simulator.SetResponseCode(167, code);
        answerer.asked.clear();
        // Called only to drop the requests sent so far, so that the list taken after the click
        // holds nothing older.
        TakeRequests();
        // The click returns after its commands have been sent, so the requests can be taken at
        // once.
        button->click();
        // The reset (a refused one with the driver's tries), then the status alone.
        const std::vector<int> sent = TakeRequests();
        // Stops the test before back() and size() - 1 are used on a list that is too short.
        ASSERT_GE(sent.size(), 2u);
        EXPECT_EQ(sent.back(), 48);
        // With 48 in last place, this count leaves room for no other command: 167, 167, 48 passes
        // with two of three, while a further read in between would fail.
        EXPECT_EQ(std::count(sent.begin(), sent.end(), 167), static_cast<long>(sent.size() - 1)) << int(code);
        // A refused reset is shown, and the boxes are refreshed all the same.
        EXPECT_EQ(answerer.asked.size(), code ? 1 : 0);
        if (code)
        {
            // The index is valid only for a refused reset, hence the condition around it.
            EXPECT_TRUE(answerer.asked[0].text.contains(QStringLiteral("In Write Protect Mode")));
        }
        // Expected after the accepted reset as well, since the simulator still answers 128 in
        // "StatusByte 0"; the box shows what was read, not an assumed success.
        EXPECT_EQ(Control<QPlainTextEdit>(TestPage, TestPageId::Errors)->toPlainText(), QStringLiteral("Neustart des Ger\u00E4tes\n"));
    }
}

TEST(TavorBXStatusTexts, EveryStatusBitHasAGermanTextAndItsKeyInEnglish)
{
    // The keys of the status bits, byte by byte: what the English table shows unchanged.
    const char* const keys[] = {
        "no Zero calibration", "no FS calibration", "no Temperature Compensation", "no Output Linearization",
        "Counter Value lost or Overflow", "FRAM Error", "ROM Error", "Restart of Device",
        "no Linearization Table valid", "new Linearization Table bad", "Linearization Table under configuration",
        "Conflict between Unit System and Unit Code", "too few Number of x y values", "x y values not increasing",
        "first x value not 0%", "last y value not 100%", "B1 active", "B1 Flow >= limit", "B1 Flow < limit",
        "B1 Counter > limit", "B2 active", "B2 Flow >= limit", "B2 Flow < limit", "B2 Counter > limit",
        "Device is in Multidrop Mode", "Crystal failure", "Reference voltage failure", "Sensor A failure",
        "Sensor B failure", "Memory corruption detected", "No prelinearization"};
    // One driver for each language, both loaded from the same device table, so the same key can be
    // looked up in both.
    CHartDriver german(nullptr, FALSE);
    CHartDriver english(nullptr, FALSE);
    ASSERT_TRUE(german.LoadDriverDataFromText(CTavorBXSimulatorProfile::DeviceTable(), QStringLiteral("de"), FALSE));
    ASSERT_TRUE(english.LoadDriverDataFromText(CTavorBXSimulatorProfile::DeviceTable(), QStringLiteral("en"), FALSE));
    QStringList germanTexts;
    for (const char* key : keys)
    {
        const QString text = german.GetMessageText(QLatin1String(key));
        // A text equal to its key would mean that the German table has no translation for it.
        EXPECT_NE(text, QLatin1String(key)) << key;
        EXPECT_FALSE(text.isEmpty()) << key;
        EXPECT_EQ(english.GetMessageText(QLatin1String(key)), QLatin1String(key));
        germanTexts << text;
    }
    // No two bits share a German text.
    germanTexts.removeDuplicates();
    // 31 keys must leave 31 texts once duplicates are removed; two bits with the same text would
    // look alike in the boxes.
    EXPECT_EQ(germanTexts.size(), static_cast<qsizetype>(std::size(keys)));
}
